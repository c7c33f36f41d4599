// The debugger hook: its event and flags, and the name tables the compiler fills.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "CompilerTestSupport.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMDebuggerHook.h"
#include "platform/Paths.h"

namespace {

class RecordingHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t, const char*, int32_t) override {}
  void OnNotify() override {}
};

TEST(VMDebuggerHook, StartsWithItsFlagsAndAnUnsignalledAutoResetEvent) {
  RecordingHook hook;
  EXPECT_EQ(hook.GetStopFlag(), 0);
  EXPECT_EQ(hook.GetNoMoreStops(), 0);
  EXPECT_EQ(hook.GetSingleStep(), 1);
  EXPECT_FALSE(hook.WaitForContinue(0));
  hook.SignalContinue();
  EXPECT_TRUE(hook.WaitForContinue(0));
  EXPECT_FALSE(hook.WaitForContinue(0));  // reset by the wait

  // The owner's thread sets a flag and signals; the engine's thread sees the flag after
  // its wait.
  std::atomic<bool> waiting{false};
  std::thread engine([&] {
    waiting = true;
    hook.WaitForContinue();
    EXPECT_EQ(hook.GetStopFlag(), 1);
  });
  while (!waiting) std::this_thread::yield();
  hook.SetStopFlag(1);
  hook.SignalContinue();
  engine.join();
}

TEST(VMDebuggerHook, CallStackKeepsTheInnermostAtTheFront) {
  RecordingHook hook;
  hook.PopCall();  // empty: nothing happens
  hook.PushCall(0, 1);
  hook.PushCall(0, 2);
  hook.PushCall(3, 1);
  ASSERT_EQ(hook.GetCallStack().size(), 3u);
  EXPECT_EQ(hook.GetCallStack().front(), (VMDebuggerHook::FunctionKey{3, 1}));
  hook.PopCall();
  EXPECT_EQ(hook.GetCallStack().front(), (VMDebuggerHook::FunctionKey{0, 2}));
}

class HookedCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_oHarness.m_iInit, 1);
    m_oHarness.m_oState.SetDebuggerHook(&m_oHook);
  }
  void Compile(const std::string& text, const char* name) {
    CapturedOutput out;
    std::unique_ptr<VMException> error = m_oHarness.Compile(text, name);
    ASSERT_FALSE(error) << out.Take();
  }
  int32_t FileIdOf(const char* function) { return TarvelBytecode::GetFunctionFileId(m_oHarness.Function(function)); }

  CompilerHarness m_oHarness;
  RecordingHook m_oHook;
};

TEST_F(HookedCompile, TablesNameLocalsParametersAndFunctions) {
  Compile(
      "class A { v; f(); }\n"
      "A::f(x, y; t, u) { }\n"
      "g() { }\n"
      "h(a;) { }\n"
      "#define m(p; q) [ ]\n",
      "/hooked/one.orvin");
  int32_t file = FileIdOf("g");
  using Names = VMDebuggerHook::NameList;
  // Element k is the name numbered k: the last-declared first, "this" last.
  EXPECT_EQ(m_oHook.GetLocalsTable().at("A::f"), (Names{"u", "t"}));
  EXPECT_EQ(m_oHook.GetParametersTable().at("A::f"), (Names{"y", "x", "this"}));
  EXPECT_EQ(m_oHook.GetParametersTable().at("h"), (Names{"a"}));
  EXPECT_EQ(m_oHook.GetLocalsTable().count("h"), 0u);
  // A function without locals or parameters has only its name; a macro has nothing.
  EXPECT_EQ(m_oHook.GetLocalsTable().count("g"), 0u);
  EXPECT_EQ(m_oHook.GetParametersTable().count("g"), 0u);
  EXPECT_EQ(m_oHook.GetLocalsTable().count("m"), 0u);
  EXPECT_EQ(m_oHook.GetParametersTable().count("m"), 0u);
  ASSERT_EQ(m_oHook.GetFunctionNameTable().size(), 3u);
  EXPECT_EQ(*m_oHook.FindFunctionName(file, 1), "A::f");
  EXPECT_EQ(*m_oHook.FindFunctionName(file, 2), "g");
  EXPECT_EQ(*m_oHook.FindFunctionName(file, 3), "h");

  // A second compile under the same hook: the first entries stay.
  Compile("g(; other) { }\nA::f(; w) { }\n", "/hooked/two.orvin");
  EXPECT_EQ(m_oHook.GetLocalsTable().at("g"), (Names{"other"}));  // new key: added
  EXPECT_EQ(m_oHook.GetLocalsTable().at("A::f"), (Names{"u", "t"}));
  // Both files have a function number 1; keyed by file, each keeps its own name.
  int32_t second = FileIdOf("g");
  EXPECT_NE(second, file);
  EXPECT_EQ(*m_oHook.FindFunctionName(second, 1), "g");
  EXPECT_EQ(*m_oHook.FindFunctionName(second, 2), "A::f");
  EXPECT_EQ(*m_oHook.FindFunctionName(file, 1), "A::f");
}

TEST_F(HookedCompile, ImportedFilesNumberFromOneUnderTheirOwnId) {
  std::string folder = hx::TempFolder() + "hx-hook-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder.data()));
  std::string lib = folder + "/lib.orvin";
  std::ofstream(lib) << "libf(a) { }\n";
  Compile("mainf() { }\n#import \"" + lib + "\"\n", "/hooked/main.orvin");
  unlink(lib.c_str());
  rmdir(folder.c_str());
  EXPECT_EQ(*m_oHook.FindFunctionName(FileIdOf("mainf"), 1), "mainf");
  EXPECT_EQ(*m_oHook.FindFunctionName(FileIdOf("libf"), 1), "libf");
  EXPECT_NE(FileIdOf("mainf"), FileIdOf("libf"));
  // With no more stops set the tables are still filled.
  m_oHook.SetNoMoreStops(1);
  Compile("later(b) { }\n", "/hooked/later.orvin");
  EXPECT_EQ(*m_oHook.FindFunctionName(FileIdOf("later"), 1), "later");
}

}  // namespace
