// The six entry points of the module loader that the linked-in ODBC driver manager calls,
// each forwarding to the real loader library, which is loaded the first time one is called.
//
// Only a script that connects to a database through ODBC reaches them, so every other run
// no longer maps the library, binds it and relocates it at start-up. The library is loaded
// into the global scope with lazy binding, as it would have been as a start-up dependency,
// so drivers loaded through it see what they saw before. The host exports no symbols, so
// the loader's own calls between its entry points stay inside it.
//
// Thread rule: the first call may come from any thread; the loading happens once.
#include <dlfcn.h>

#include <cstdio>

namespace {

constexpr char kLibrary[] = "libltdl.so.7";

struct LoaderEntries {
  int (*init)() = nullptr;
  void* (*open)(const char*) = nullptr;
  void* (*sym)(void*, const char*) = nullptr;
  int (*close)(void*) = nullptr;
  const char* (*error)() = nullptr;
  int (*setSearchPath)(const char*) = nullptr;
  bool loaded = false;
  char why[512] = "";
};

template <typename F>
void Bind(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(library, name));
}

const LoaderEntries& Entries() {
  static const LoaderEntries entries = [] {
    LoaderEntries e;
    void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
      const char* reason = dlerror();
      snprintf(e.why, sizeof e.why, "cannot load %s: %s", kLibrary, reason ? reason : "unknown error");
      return e;
    }
    Bind(library, "lt_dlinit", e.init);
    Bind(library, "lt_dlopen", e.open);
    Bind(library, "lt_dlsym", e.sym);
    Bind(library, "lt_dlclose", e.close);
    Bind(library, "lt_dlerror", e.error);
    Bind(library, "lt_dlsetsearchpath", e.setSearchPath);
    e.loaded = e.init && e.open && e.sym && e.close && e.error && e.setSearchPath;
    if (!e.loaded) snprintf(e.why, sizeof e.why, "%s lacks an entry point of the module loader", kLibrary);
    return e;
  }();
  return entries;
}

}  // namespace

// The loader's handles are opaque pointers; these keep its C calling convention.
extern "C" {

int lt_dlinit() {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.init() : 1;  // the number of errors, as the loader counts them
}

void* lt_dlopen(const char* filename) {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.open(filename) : nullptr;
}

void* lt_dlsym(void* handle, const char* name) {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.sym(handle, name) : nullptr;
}

int lt_dlclose(void* handle) {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.close(handle) : 1;
}

const char* lt_dlerror() {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.error() : e.why;
}

int lt_dlsetsearchpath(const char* path) {
  const LoaderEntries& e = Entries();
  return e.loaded ? e.setSearchPath(path) : 1;
}

}  // extern "C"
