#pragma once
// One namespace of named kernel objects per test run, so runs never see each other's
// objects; its /dev/shm entries are removed when the run ends.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace hxtest {

inline const std::string& KernelNamespace() {
  static const std::string prefix = [] {
    std::string p = "hxtest-" + std::to_string(getpid()) + "-";
    setenv("HX_KERNEL_NAMESPACE", p.c_str(), 1);
    std::atexit([] {
      std::string mine = "hxtest-" + std::to_string(getpid()) + "-";
      if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
          if (std::string(e->d_name).rfind(mine, 0) == 0) unlink(("/dev/shm/" + std::string(e->d_name)).c_str());
        closedir(d);
      }
    });
    return p;
  }();
  return prefix;
}

// Set before any test touches a named object.
inline const bool kKernelNamespaceSet = !KernelNamespace().empty();

}  // namespace hxtest
