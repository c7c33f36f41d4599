#pragma once
// A fresh folder for one test (mkdtemp), removed with everything in it afterwards, and
// whole-file reads and writes. Shared by the test folders: include it by its path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace hxtest {

class TempFolder {
 public:
  // A folder named prefix and six random characters in the temporary folder; canonical
  // keeps its canonical path, so that paths compare with what the code under test resolves.
  explicit TempFolder(const char* prefix, bool canonical = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_sPath = canonical ? std::filesystem::canonical(pattern).string() : pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_sPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_sPath; }
  std::string File(const std::string& name) const { return m_sPath + "/" + name; }

 private:
  std::string m_sPath;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the file, making the folders above it.
inline void WriteAll(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace hxtest
