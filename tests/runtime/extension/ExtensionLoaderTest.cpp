/*
 * Loads small test libraries through VMExtensionLoader and checks how its calls to Init, RunCmd
 * and Cleanup answer. Run does the whole sequence in one call and returns RunCmd's result, while a
 * loader object exposes each step. The library's call log reveals the order of the calls, and a
 * second handle keeps that log in memory between loaders. Failures are reported as -1 and a load
 * error, not as exceptions.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/VMValueCell.h"
#include "runtime/extension/VMExtensionLoader.h"

namespace {

// Keeps the full test library loaded, so that its call log outlives each loader.
class FullLibrary {
 public:
  // dlopen counts references, so a loader opening the same path shares this instance, and its log
  // survives the loader's own dlclose.
  FullLibrary() : m_hModule(dlopen(HX_TEST_EXTENSION, RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(m_hModule, nullptr) << dlerror();
  }
  ~FullLibrary() {
    if (m_hModule != nullptr) dlclose(m_hModule);
  }
  std::string Log() {
    // A missing symbol yields "?", so the comparison fails instead of calling a null pointer.
    auto log = reinterpret_cast<const char* (*)()>(dlsym(m_hModule, "CallLog"));
    return log != nullptr ? log() : "?";
  }
  void ClearLog() {
    auto clear = reinterpret_cast<void (*)()>(dlsym(m_hModule, "ClearCallLog"));
    if (clear != nullptr) clear();
  }

 private:
  void* m_hModule;
};

TEST(ExtensionLoaderTest, CallsTheThreeEntriesWithAScriptValue) {
  FullLibrary library;
  library.ClearLog();
  VMValueCell value;
  value.MakeInteger(5);
  // The result is 1 * 10000 + 2 * 100 + 3 plus the cell's 5.
  EXPECT_EQ(VMExtensionLoader::Run(HX_TEST_EXTENSION, 1, 2, 3, &value), 10203 + 5);
  EXPECT_EQ(library.Log(), "Init;RunCmd(1,2,3,4);Cleanup;");
  EXPECT_EQ(value.v.iValue, 10) << "the extension sees the script's own cell";

  // Each expected value is 10203 plus what the extension read from the cell: 2.5 counts as 25, and
  // a cell passed as null adds nothing.
  struct {
    const char* what;
    int32_t expected;
  } cases[] = {{"double", 10203 + 25}, {"byte", 10203 + 7}, {"handle", 10203 + 0x40}, {"map", 10203}, {"nil", 10203}};
  for (const auto& c : cases) {
    VMValueCell cell;
    std::string w = c.what;
    if (w == "double") cell.MakeDouble(2.5);
    if (w == "byte") cell.MakeByte(7);
    if (w == "handle") cell.MakeHandle(DT_KERNEL_HANDLE, 0x40);
    if (w == "map") cell.MakeHandle(DT_HASHTABLE, 0);  // an object type: passed as null
    EXPECT_EQ(VMExtensionLoader::Run(HX_TEST_EXTENSION, 1, 2, 3, &cell), c.expected) << c.what;
  }
  EXPECT_EQ(VMExtensionLoader::Run(HX_TEST_EXTENSION, -1, 0, 7, nullptr), -10000 + 7);

  VMExtensionLoader loader(HX_TEST_EXTENSION);
  EXPECT_TRUE(loader.IsValid());
  EXPECT_EQ(loader.GetLoadError(), "");
  // The entry's own return value comes through unchanged.
  EXPECT_EQ(loader.CallInit(), 11);
  EXPECT_EQ(loader.CallCleanup(), 22);
  loader.Unload();
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_EQ(loader.CallRunCmd(1, 2, 3, nullptr), -1) << "after unloading every entry answers -1";
  // A repeated Unload must do nothing.
  loader.Unload();
}

TEST(ExtensionLoaderTest, MissingEntriesAnswerMinusOne) {
  VMExtensionLoader loader(HX_TEST_EXTENSION_RUNCMD);
  EXPECT_TRUE(loader.IsLoaded());
  // Loaded means the library is open; valid also requires the entries, and Init is absent here.
  EXPECT_FALSE(loader.IsValid());
  EXPECT_NE(loader.GetLoadError().find("Init"), std::string::npos) << loader.GetLoadError();
  EXPECT_EQ(loader.CallInit(), -1);
  EXPECT_EQ(loader.CallRunCmd(1, 2, 3, nullptr), 6);
  EXPECT_EQ(loader.CallCleanup(), -1);
  VMValueCell value;
  value.MakeInteger(1);
  // Run goes on without Init and Cleanup and still returns RunCmd's answer.
  EXPECT_EQ(VMExtensionLoader::Run(HX_TEST_EXTENSION_RUNCMD, 1, 2, 3, &value), 1006);

  // A bare name follows the system's search order: zlib loads, but is no extension.
  VMExtensionLoader system("libz.so.1");
  EXPECT_TRUE(system.IsLoaded());
  EXPECT_FALSE(system.IsValid());
  EXPECT_EQ(system.CallRunCmd(1, 2, 3, nullptr), -1);
}

TEST(ExtensionLoaderTest, LibrariesThatCannotLoadGiveMinusOne) {
  // dlopen(nullptr) succeeds with a handle to the main program, so the loader has to reject a null
  // name itself.
  for (const char* name : {"libhx-no-such-extension.so", "/nonexistent/libx.so", "", static_cast<const char*>(nullptr)}) {
    VMExtensionLoader loader(name);
    EXPECT_FALSE(loader.IsValid());
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_FALSE(loader.GetLoadError().empty());
    EXPECT_EQ(loader.CallInit(), -1);
    EXPECT_EQ(loader.CallRunCmd(1, 2, 3, nullptr), -1);
    EXPECT_EQ(loader.CallCleanup(), -1);
    EXPECT_EQ(VMExtensionLoader::Run(name, 1, 2, 3, nullptr), -1);
  }
  VMExtensionLoader missing("libhx-no-such-extension.so");
  EXPECT_NE(missing.GetLoadError().find("libhx-no-such-extension.so"), std::string::npos) << missing.GetLoadError();
}

TEST(ExtensionLoaderTest, OnlyPlainValuesArePassed) {
  const std::set<int32_t> passed = {DT_INTEGER, DT_STRING,  DT_KERNEL_HANDLE, DT_GENERIC_HANDLE,
                                    DT_DWORD,   DT_NT_FILE_HANDLE, DT_DOUBLE, DT_BYTE};
  // The range runs past the listed codes at both ends, so unlisted types must be refused as well.
  for (int32_t code = -1; code <= 50; ++code)
    EXPECT_EQ(VMExtensionLoader::IsPassedType(code), passed.count(code) == 1) << code;
  VMValueCell cell;
  EXPECT_EQ(VMExtensionLoader::CellToPass(&cell), nullptr);
  cell.MakeDword(3);
  // The same pointer comes back, not a copy, so the extension's writes reach the caller's cell.
  EXPECT_EQ(VMExtensionLoader::CellToPass(&cell), &cell);
  EXPECT_EQ(VMExtensionLoader::CellToPass(nullptr), nullptr);
}

}  // namespace
