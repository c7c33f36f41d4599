#pragma once
// A fresh folder for one test (mkdtemp) with a registry store of its own in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/RegistryStore.h"

namespace hxos {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hx-os-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    // The canonical form, so paths compare with what the objects resolve.
    m_sPath = std::filesystem::canonical(pattern).string();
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

inline void WriteAll(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Each test gets its own temporary folder and registry store file.
class OsTest : public ::testing::Test {
 protected:
  void SetUp() override { hx::RegistryStore::SetStorePath(m_oDir.File("registry.db")); }
  void TearDown() override { hx::RegistryStore::SetStorePath(""); }
  TempFolder m_oDir;
};

}  // namespace hxos
