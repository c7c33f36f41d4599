/*
 * Loads a shared library, looks up its three entries and calls them through stored pointers. Run
 * shows the whole path: the constructor loads and resolves, then come "Init", "RunCmd" and
 * "Cleanup", and the destructor unloads. An entry that was not found stays a null pointer, which
 * its Call method turns into -1, so a failed load needs no separate check in Run.
 */
#include "runtime/extension/VMExtensionLoader.h"

#include <dlfcn.h>

#include "engine/VMValueCell.h"
#include "engine/VMValueType.h"

VMExtensionLoader::VMExtensionLoader(const char* libraryName) {
  m_bValid = true;
  m_hModule = LoadLibraryByName(libraryName);
  ResolveExports();
}

VMExtensionLoader::~VMExtensionLoader() { Unload(); }

void* VMExtensionLoader::LoadLibraryByName(const char* libraryName) {
  // A missing or empty name would give the program itself, which is no extension.
  if (libraryName == nullptr || *libraryName == '\0') {
    m_sLoadError = "no library name";
    m_bValid = false;
    return nullptr;
  }
  // The command-line host loads the C math library only at its first math function: an
  // extension written in C that calls it without naming it as a dependency found it in
  // the process before, and still does.
  static void* const mathLibrary = dlopen("libm.so.6", RTLD_LAZY | RTLD_GLOBAL);
  (void)mathLibrary;
  // Discards any older error, so that the text read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of in the middle of a call; RTLD_LOCAL
  // keeps the library's symbols from serving libraries loaded later.
  void* module = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* text = dlerror();
    m_sLoadError = text != nullptr ? text : "the library could not be loaded";
    m_bValid = false;
  }
  return module;
}

void VMExtensionLoader::ResolveExports() {
  // Keeps the load error and the false m_bValid set by LoadLibraryByName.
  if (m_hModule == nullptr) return;
  auto resolve = [this](const char* name) -> void* {
    dlerror();
    void* address = dlsym(m_hModule, name);
    if (address == nullptr && m_sLoadError.empty()) {  // the first missing entry is reported
      const char* text = dlerror();
      m_sLoadError = text != nullptr ? text : std::string("no entry ") + name;
    }
    return address;
  };
  // The order decides which error is kept: if all three are missing, the text is about "RunCmd".
  m_pfnRunCmd = reinterpret_cast<VMExtensionRunCmdFunction>(resolve("RunCmd"));
  m_pfnInit = reinterpret_cast<VMExtensionInitFunction>(resolve("Init"));
  m_pfnCleanup = reinterpret_cast<VMExtensionCleanupFunction>(resolve("Cleanup"));
  m_bValid = m_pfnRunCmd != nullptr && m_pfnInit != nullptr && m_pfnCleanup != nullptr;
}

int32_t VMExtensionLoader::CallInit() { return m_pfnInit != nullptr ? m_pfnInit() : -1; }

int32_t VMExtensionLoader::CallRunCmd(int32_t first, int32_t second, int32_t third, VMValueCell* cell) {
  return m_pfnRunCmd != nullptr ? m_pfnRunCmd(first, second, third, cell) : -1;
}

int32_t VMExtensionLoader::CallCleanup() { return m_pfnCleanup != nullptr ? m_pfnCleanup() : -1; }

// The pointers lead into the library's code, so they go before it is closed. A second call does
// nothing, which lets the destructor follow an explicit Unload.
void VMExtensionLoader::Unload() {
  m_pfnInit = nullptr;
  m_pfnRunCmd = nullptr;
  m_pfnCleanup = nullptr;
  if (m_hModule != nullptr) {
    dlclose(m_hModule);
    m_hModule = nullptr;
  }
}

bool VMExtensionLoader::IsPassedType(int32_t typeCode) {
  switch (typeCode) {
    case DT_INTEGER:
    case DT_STRING:
    case DT_KERNEL_HANDLE:
    case DT_GENERIC_HANDLE:
    case DT_DWORD:
    case DT_NT_FILE_HANDLE:
    case DT_DOUBLE:
    case DT_BYTE:
      return true;
    default:
      return false;
  }
}

// Passes the same cell, not a copy, so the extension's changes land in the caller's value.
VMValueCell* VMExtensionLoader::CellToPass(VMValueCell* cell) {
  return cell != nullptr && IsPassedType(cell->v_type) ? cell : nullptr;
}

int32_t VMExtensionLoader::Run(const char* libraryName, int32_t first, int32_t second, int32_t third,
                               VMValueCell* value) {
  VMExtensionLoader loader(libraryName);
  loader.CallInit();
  // Runs whatever "Init" answered; only this result reaches the caller.
  int32_t result = loader.CallRunCmd(first, second, third, CellToPass(value));
  loader.CallCleanup();
  return result;
}
