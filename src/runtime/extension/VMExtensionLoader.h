#pragma once
// Loads an extension library of a script's choice for one call and calls its three
// entries: "Init" (), "RunCmd" (three 32-bit integers, a value cell or null) and
// "Cleanup" (), each returning a 32-bit integer. A library that cannot be loaded and an
// entry that is missing answer -1. The library is unloaded when the loader goes.
#include <cstdint>
#include <string>

class VMValueCell;

// The entries of an extension library (C linkage, the caller removes the arguments).
extern "C" {
typedef int32_t (*VMExtensionInitFunction)(void);
typedef int32_t (*VMExtensionRunCmdFunction)(int32_t, int32_t, int32_t, VMValueCell*);
typedef int32_t (*VMExtensionCleanupFunction)(void);
}

class VMExtensionLoader {
 public:
  // Loads the library (the name goes to dlopen unchanged, so a bare name follows the
  // system's search order and a name with a path is loaded from there) and looks up its
  // entries.
  explicit VMExtensionLoader(const char* libraryName);
  VMExtensionLoader(const VMExtensionLoader&) = delete;
  VMExtensionLoader& operator=(const VMExtensionLoader&) = delete;
  ~VMExtensionLoader();

  void* LoadLibraryByName(const char* libraryName);
  void ResolveExports();
  int32_t CallInit();
  int32_t CallRunCmd(int32_t first, int32_t second, int32_t third, VMValueCell* cell);
  int32_t CallCleanup();
  void Unload();

  // Loaded, and all three entries found.
  bool IsValid() const { return m_bValid; }
  bool IsLoaded() const { return m_hModule != nullptr; }
  // What the dynamic loader said of a failed load or of the first missing entry ("" when
  // the library and all its entries were found).
  const std::string& GetLoadError() const { return m_sLoadError; }

  // The cell a script's value passes as, or null: only integers, strings, handles, double
  // words, doubles and bytes reach an extension.
  static VMValueCell* CellToPass(VMValueCell* cell);
  static bool IsPassedType(int32_t typeCode);
  // The whole call of a script: load, "Init", "RunCmd" with the value's cell (or null),
  // "Cleanup", unload; the result of "RunCmd", or -1.
  static int32_t Run(const char* libraryName, int32_t first, int32_t second, int32_t third, VMValueCell* value);

 private:
  bool m_bValid = false;
  void* m_hModule = nullptr;
  VMExtensionInitFunction m_pfnInit = nullptr;
  VMExtensionRunCmdFunction m_pfnRunCmd = nullptr;
  VMExtensionCleanupFunction m_pfnCleanup = nullptr;
  std::string m_sLoadError;
};
