/*
 * Converts between bytes and hex text, fills buffers from a generator the caller seeds so that a
 * run can be repeated, and keeps scratch files in a directory whose life is tied to an object.
 */
#pragma once
// Small helpers shared by the checksum, digest and cipher tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace crypto_test {

inline std::vector<uint8_t> Unhex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Takes two digits at a time; an odd last digit is dropped, so "abc" gives the single byte 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline std::string Hex(const uint8_t* data, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

inline std::vector<uint8_t> RandomBytes(std::mt19937_64& rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// A directory of its own under the temporary folder, removed with its files at the end.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hx-crypto-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy; if it
    // fails, the path stays empty.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) m_sPath = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!m_sPath.empty()) std::filesystem::remove_all(m_sPath, ignored);
  }
  const std::string& Path() const { return m_sPath; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string path = m_sPath + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      // With no bytes to write, opening and closing still leave a file of length 0.
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }

 private:
  std::string m_sPath;
};

}  // namespace crypto_test
