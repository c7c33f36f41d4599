/*
 * Derives a library's version texts from its file name alone, without reading the file's contents.
 * A path comes from an address through dladdr, straight from the caller, or from
 * FromLoadedLibrary's walk over the loaded modules. Each way ends in ReadFile, which follows links
 * and has SplitLibraryName take the real name apart.
 */
#include "runtime/db/odbc/VMFileVersionInfo.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Paths.h"

namespace {

bool IsVersionText(const std::string& text) {
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  return true;
}

// Splits "libname.so.1.2" or "libname-1.2.so" into the name and the version.
void SplitLibraryName(const std::string& file, std::string& name, std::string& version) {
  name = file;
  version.clear();
  size_t so = file.find(".so");
  if (so != std::string::npos) {
    name = file.substr(0, so);
    if (so + 3 < file.size() && file[so + 3] == '.') version = file.substr(so + 4);
  }
  // The dash form is tried only when no version followed ".so". Asking for digits and dots keeps a
  // dash that is part of the name: libfoo-bar.so gives foo-bar and no version.
  size_t dash = name.rfind('-');
  if (version.empty() && dash != std::string::npos && IsVersionText(name.substr(dash + 1))) {
    version = name.substr(dash + 1);
    name = name.substr(0, dash);
  }
  if (!IsVersionText(version)) version.clear();
  if (name.compare(0, 3, "lib") == 0 && name.size() > 3) name = name.substr(3);
}

struct LibrarySearch {
  std::string wanted;
  std::string path;
};

int FindLibrary(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<LibrarySearch*>(data);
  // The main program is listed with an empty name; returning 0 goes on to the next module.
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string file = hx::FileNameOf(info->dlpi_name);
  if (file == search->wanted || file == "lib" + search->wanted) {
    search->path = info->dlpi_name;
    // A result other than 0 ends dl_iterate_phdr, so the first match wins.
    return 1;
  }
  return 0;
}

}  // namespace

VMFileVersionInfo::VMFileVersionInfo(const void* moduleAddress) {
  if (!moduleAddress) return;
  Dl_info info{};
  if (dladdr(moduleAddress, &info) && info.dli_fname) ReadFile(info.dli_fname);
}

VMFileVersionInfo::VMFileVersionInfo(const char* fileName) {
  if (fileName) ReadFile(fileName);
}

VMFileVersionInfo VMFileVersionInfo::FromLoadedLibrary(const char* name) {
  if (!name || !*name) return VMFileVersionInfo();
  LibrarySearch search{hx::FileNameOf(name), {}};
  dl_iterate_phdr(FindLibrary, &search);
  if (search.path.empty()) return VMFileVersionInfo();
  return VMFileVersionInfo(search.path.c_str());
}

void VMFileVersionInfo::ReadFile(const char* fileName) {
  struct stat st {};
  if (stat(fileName, &st) != 0) return;
  char resolved[PATH_MAX];
  // When the links cannot be resolved, the path as given supplies the name and version instead.
  std::string real = realpath(fileName, resolved) ? resolved : fileName;
  std::string originalName = hx::FileNameOf(real);
  std::string name;
  std::string version;
  SplitLibraryName(originalName, name, version);
  OriginalFilename = originalName.c_str();
  InternalName = hx::FileNameOf(fileName).c_str();
  ProductName = name.c_str();
  FileVersion = version.c_str();
  ProductVersion = version.c_str();
}
