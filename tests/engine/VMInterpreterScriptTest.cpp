// Scripts compiled by the compiler and run by the interpreter: calls, recursion, argument
// and local numbering, classes along a base chain with *-> and new, element access on
// strings, vectors and maps, loops, and a debugger hook stepping a script.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InterpreterTestSupport.h"
#include "engine/VMDebuggerHook.h"

namespace {

class ScriptTest : public EngineTest {
 protected:
  std::string CompileFile(const std::string& name) {
    std::string path = std::string(HX_TEST_DATA) + "/interp/" + name;
    FILE* f = fopen(path.c_str(), "re");
    if (!f) return "cannot open " + path;
    m_oCompiler.SetSourceFileName(path.c_str());
    std::unique_ptr<VMException> e = CatchException([&] { m_oCompiler.CompileStream(f); });
    fclose(f);
    m_oCompiler.SetSourceFileName("");
    m_sCompileOutput = Output();
    return e ? DescriptionOf(*e) : "";
  }
  // On a new machine (as the engine core starts every compile), compiles the text and
  // runs Main; the result's text, or the error.
  std::string RunMain(const std::string& text) {
    Init();
    std::string error = Compile(text);
    if (!error.empty()) return "compile error: " + error;
    error = Run("Main");
    if (!error.empty()) return "run error: " + error;
    return ResultText();
  }
};

TEST_F(ScriptTest, CallsAndRecursion) {
  EXPECT_EQ(RunMain("fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                    "Main() { return fib(20); }\n"),
            "6765");
  EXPECT_EQ(RunMain("even(n) { if (n == 0) return 1; return odd(n - 1); }\n"
                    "odd(n) { if (n == 0) return 0; return even(n - 1); }\n"
                    "Main() { return even(101) * 10 + odd(101); }\n"),
            "1");
  EXPECT_EQ(RunMain("fact(n) { return n < 2 ? 1 : n * fact(n - 1); }\n"
                    "Main() { return fact(10); }\n"),
            "3628800");
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(ScriptTest, ArgumentsAndLocalsKeepTheirNumbers) {
  EXPECT_EQ(RunMain("digits(a, b, c) { return a * 100 + b * 10 + c; }\n"
                    "Main() { return digits(1, 2, 3); }\n"),
            "123");
  // Parameters and locals side by side; an assignment to a parameter stays local.
  EXPECT_EQ(RunMain("mix(a, b; t, u) { t = a - b; u = b - a; a = 0; return t * 10 + u + a; }\n"
                    "Main(; x) { x = 9; return mix(x, 4) + x * 1000; }\n"),
            "9045");
  // Globals are shared between functions; a name seen first becomes a global.
  EXPECT_EQ(RunMain("bump() { counter = counter + 1; }\n"
                    "Main() { counter = 40; bump(); bump(); return counter; }\n"),
            "42");
  // Built-ins take their arguments in source order.
  EXPECT_EQ(RunMain("Main() { return Sum(1, 2, 3, 4); }\n"), "10");
}

TEST_F(ScriptTest, LoopsAndConditions) {
  EXPECT_EQ(RunMain("Main(; i, s) {\n"
                    "  s = 0;\n"
                    "  for (i = 0; i < 10; i = i + 1) { if (i == 3) continue; if (i == 8) break; s = s + i; }\n"
                    "  while (s < 100) s = s * 2;\n"
                    "  do { s = s - 1; } while (s > 120);\n"
                    "  return s;\n"
                    "}\n"),
            "99");  // 0+1+2+4+5+6+7 = 25, doubled to 100, then once down to 99
}

TEST_F(ScriptTest, ClassesAlongABaseChain) {
  ASSERT_EQ(CompileFile("shapes.orvin"), "");
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(ResultText(), "point: 0;square: 9;cube: 24;");
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(ScriptTest, NewWithoutAConstructorKeepsTheObjectAndReportsTheSend) {
  EXPECT_EQ(RunMain("class Bare { x; }\n"
                    "Bare::get() { return x; }\n"
                    "Main(; b) { b = new Bare(); b->get(); return b; }\n")
                .substr(0, 9),
            "#<Object-");
  EXPECT_EQ(Output(), "Error:[ No method for selector 'Bare' ]\r\n");
  EXPECT_TRUE(m_oInterpreter.HasRunError());
}

TEST_F(ScriptTest, MethodsAndMembers) {
  EXPECT_EQ(RunMain("class Counter { count; step; add(n); value(); }\n"
                    "Counter::Counter(s) { count = 0; step = s; return this; }\n"
                    "Counter::add(n) { count = count + n * step; return this; }\n"
                    "Counter::value() { return count; }\n"
                    "Main(; c) { c = new Counter(3); c->add(1); c->add(2)->add(4); return c->value(); }\n"),
            "21");
  // A member function calling another one by its bare name sends it to this.
  EXPECT_EQ(RunMain("class P { v; get(); twice(); }\n"
                    "P::P() { v = 21; return this; }\n"
                    "P::get() { return v; }\n"
                    "P::twice() { return get() * 2; }\n"
                    "Main() { return (new P())->twice(); }\n"),
            "42");
  EXPECT_EQ(Output(), "");
}

TEST_F(ScriptTest, ElementAccessOnStringsVectorsAndMaps) {
  EXPECT_EQ(RunMain("Main(; s) { s = \"abc\"; s[1] = 66; return s + \":\" + s[0] + \":\" + s[3]; }\n"),
            "aBc:97:0");
  EXPECT_EQ(RunMain("Main(; v, i, s) {\n"
                    "  v = Vector();\n"
                    "  v[0] = 10; v[1] = 30; v[1] = 20; v[9] = 40;\n"
                    "  s = 0;\n"
                    "  for (i = 0; i < 4; i = i + 1) s = s * 100 + v[i];\n"
                    "  if (v[7] == nil) s = s + 1;\n"
                    "  return s;\n"
                    "}\n"),
            "10203040");  // v[7] is NIL, and NIL == NIL is no comparison with a row
  EXPECT_EQ(RunMain("Main(; m) {\n"
                    "  m = Map();\n"
                    "  m[\"one\"] = 1; m[\"two\"] = 2; m[\"one\"] = 11; m[3] = \"three\";\n"
                    "  return m[\"one\"] + m[\"two\"] * 10 + \":\" ;\n"
                    "}\n"),
            "21");  // INTEGER 1 + 20; adding ":" to an INTEGER only pops
  EXPECT_EQ(RunMain("Main(; m) { m = Map(); m[3] = \"three\"; return m[3] + \"/\" + m[4]; }\n"), "three/");
  // Compound assignment on an element: DUP2, VREF, ADD, VSET; on a USERVECTOR the VSET
  // inserts the sum in front of the element.
  EXPECT_EQ(RunMain("Main(; v) { v = Vector(); v[0] = 5; v[0] += 2; return v[0] + v[1]; }\n"), "12");
  EXPECT_EQ(Output(), "");
}

TEST_F(ScriptTest, StringsBuildAndCompare) {
  EXPECT_EQ(RunMain("Main(; s, i) { s = \"\"; for (i = 0; i < 5; i = i + 1) s = s + i; return s; }\n"), "01234");
  EXPECT_EQ(RunMain("Main() { if (\"abc\" < \"abd\" && \"b\" > \"abc\" && \"x\" != 1) return \"yes\"; return \"no\"; }\n"),
            "yes");
  EXPECT_EQ(RunMain("Main() { return \"pi=\" + 3.25; }\n"), "pi=3.25");
}

TEST_F(ScriptTest, RunTimeErrorsArePrintedAndTheRunGoesOn) {
  EXPECT_EQ(RunMain("Main(; x) { x = 5; x(); x = x + 1; return x; }\n"), "6");
  EXPECT_EQ(Output(), "Error:[ Call to non-procedure, Type INTEGER ]\r\n");
  EXPECT_TRUE(m_oInterpreter.HasRunError());
  EXPECT_EQ(RunMain("Main(; s) { s = \"ab\"; s[5] = 1; return 7; }\n"), "7");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: 5 ]\r\n");
  // Unbounded recursion ends the run with one report.
  EXPECT_EQ(RunMain("down(n) { return down(n + 1); }\nMain() { return down(0); }\n").substr(0, 0), "");
  EXPECT_EQ(Output(), "Error:[ Stack overflow ]\r\n");
  // A built-in's exception leaves the run.
  EXPECT_EQ(RunMain("Main() { Echo(); return 1; }\n"), "run error: Function: Echo Invalid Parameter Count.");
  EXPECT_EQ(Output(), "Error:[ Too few arguments\r\n ]\r\n");
}

TEST_F(ScriptTest, ABuiltInMayRunAFunctionWhileTheScriptRuns) {
  // The inner run works on the free cells below the outer one's: the outer frames, its
  // locals and its registers are whole afterwards.
  EXPECT_EQ(RunMain("inner(a; t) { t = \"inner\"; return 40; }\n"
                    "deeper() { return Callback(\"inner\") + 1; }\n"
                    "Main(; a, b) {\n"
                    "  a = \"outer\"; b = 1;\n"
                    "  b = b + Callback(\"inner\") + Callback(\"deeper\");\n"
                    "  return a + b;\n"
                    "}\n"),
            "outer82");
  EXPECT_EQ(Output(), "");
  // A run-time error inside counts for the run around it; so does a built-in entry.
  EXPECT_EQ(RunMain("bad() { nil(); return 1; }\n"
                    "Main() { return Callback(\"bad\") + Callback(\"Answer\"); }\n"),
            "43");
  EXPECT_EQ(Output(), "Error:[ Call to non-procedure, Type NIL ]\r\n");
  EXPECT_TRUE(m_oInterpreter.HasRunError());
  // Afterwards the outer run's result is the top cell again.
  EXPECT_EQ(m_oMachine.StackCell(0)->v.iValue, 43);
}

// ---------------------------------------------------------------------------------------
// Stepping with a debugger hook

class StepHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t fileId, const char* fileName, int32_t line) override {
    m_vLines.push_back(line);
    m_sFile = fileName;
    std::string function;
    if (!GetCallStack().empty()) {
      const FunctionKey& key = GetCallStack().front();
      const std::string* name = FindFunctionName(key.m_iFileId, key.m_iNumber);
      function = name ? *name : "?";
    }
    m_vFunctions.push_back(function);
    if (static_cast<int>(m_vLines.size()) == m_iStopAt) SetStopFlag(1);
    SignalContinue();
  }
  void OnNotify() override {}
  std::vector<int32_t> m_vLines;
  std::vector<std::string> m_vFunctions;
  std::string m_sFile;
  int m_iStopAt = -1;
};

class SteppingTest : public ScriptTest {};

TEST_F(SteppingTest, AHookStepsEveryLineAndSeesTheCallStack) {
  StepHook hook;
  m_oInterpreter.SetDebuggerHook(&hook);
  ASSERT_EQ(CompileFile("stepper.orvin"), "");
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(ResultText(), "3");
  EXPECT_EQ(Output(), "[ 1 ]\r\n[ 2 ]\r\n[ 3 ]\r\n");
  EXPECT_EQ(hook.m_vLines, (std::vector<int32_t>{10, 11, 12, 6, 13, 14, 15, 16}));
  EXPECT_EQ(hook.m_vFunctions,
            (std::vector<std::string>{"Main", "Main", "Main", "Twice", "Main", "Main", "Main", "Main"}));
  EXPECT_NE(hook.m_sFile.find("stepper.orvin"), std::string::npos);
  EXPECT_TRUE(hook.GetCallStack().empty());
  // The compiler named the locals and parameters for the debugger.
  EXPECT_EQ(hook.GetLocalsTable().at("Main"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(hook.GetParametersTable().at("Twice"), (std::vector<std::string>{"x"}));
}

TEST_F(SteppingTest, AStopEndsTheRunAtItsLine) {
  StepHook hook;
  hook.m_iStopAt = 3;  // the line "b = Twice(a);"
  m_oInterpreter.SetDebuggerHook(&hook);
  ASSERT_EQ(CompileFile("stepper.orvin"), "");
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(hook.m_vLines, (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(Output(), "[ 1 ]\r\n");
  EXPECT_EQ(m_oInterpreter.GetRunFlag(), 0);
  EXPECT_EQ(Run("Main"), "");  // nothing runs after a stop
  EXPECT_EQ(hook.m_vLines.size(), 3u);
  EXPECT_EQ(Output(), "");
}

// The owner answers on its own thread, as the environment's user-interface thread does:
// it waits for each report, then sets the flags and signals the continue event.
class ThreadedHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t, const char*, int32_t line) override {
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_vLines.push_back(line);
    m_bReported = true;
    m_oReport.notify_one();
  }
  void OnNotify() override {}
  // The owner's loop: answer n reports, stop at the last.
  void Answer(int n) {
    for (int i = 1; i <= n; ++i) {
      std::unique_lock<std::mutex> lock(m_oMutex);
      // Bounded, so that a run with fewer lines cannot hang the test.
      if (!m_oReport.wait_for(lock, std::chrono::seconds(20), [&] { return m_bReported; })) return;
      m_bReported = false;
      if (i == n) SetStopFlag(1);
      lock.unlock();
      SignalContinue();
    }
  }
  std::mutex m_oMutex;
  std::condition_variable m_oReport;
  bool m_bReported = false;
  std::vector<int32_t> m_vLines;
};

TEST_F(SteppingTest, TheOwnersThreadAnswersEachReport) {
  ThreadedHook hook;
  m_oInterpreter.SetDebuggerHook(&hook);
  ASSERT_EQ(CompileFile("stepper.orvin"), "");
  std::thread owner([&] { hook.Answer(5); });
  EXPECT_EQ(Run("Main"), "");
  owner.join();
  EXPECT_EQ(hook.m_vLines, (std::vector<int32_t>{10, 11, 12, 6, 13}));
  EXPECT_EQ(Output(), "[ 1 ]\r\n");
}

}  // namespace
