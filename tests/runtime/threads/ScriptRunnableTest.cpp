/*
 * Exercises runnables that carry a script path, a function name, wait handles and, if set, a host
 * context or a parent debugger hook. Some tests call Run on the test thread or on plain threads;
 * others dispatch the runnable to a pool and wait for its done event. Results come back through
 * values the scripts set in a host context or through reports a fake hook collects. Where a pool
 * is used it is declared after the runnables, so it is destroyed first and its workers are
 * finished before the objects they use go away.
 */
#include "runtime/threads/ThreadPoolRunnable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../common/TempFolder.h"
#include "PoolRecorder.h"
#include "engine/AppEnvField.h"
#include "engine/VMFacade.h"
#include "runtime/threads/GrowableThreadPool.h"

namespace {

// The temporary stream is closed at the end of its statement, so the script is complete on disk
// when the path is returned.
std::string WriteScript(const hxtest::TempFolder& folder, const std::string& name, const std::string& text) {
  std::string path = folder.File(name);
  std::ofstream(path) << text;
  return path;
}

// A host with named values the runs share.
// The context owns its map, so values the scripts replace go with it, as the ones left in.
struct Host {
  // Declared before the context, and so destroyed after it, because the context holds a pointer to
  // this map.
  AppEnvFieldMap values;
  VMFacade context{false, nullptr};
  Host() { context.AttachValueMap(&values, true); }
  // An absent value gives "(none)", which lets a test tell a script that never set the name from
  // one that did. The text goes through a 256-byte buffer, so the values used here are kept short.
  std::string Text(const char* name) {
    AppEnvField* f = context.GetValue(name);
    if (!f) return "(none)";
    char buffer[256];
    f->ValueToText(buffer);
    return buffer;
  }
};

// The recorder comes first so that the lines the pool traces while it is being destroyed still
// find their sink. Minimum and maximum are the same number, so the pool neither grows nor shrinks.
struct QuietPool {
  PoolRecorder recorder;  // keeps the trace off standard output
  VMGrowableThreadPool pool;
  explicit QuietPool(int workers) : pool(workers, workers, 100000) {}
};

TEST(ScriptRunnable, WaitHandleTableAndSetters) {
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  VMThreadRunnableObject r(quit);
  EXPECT_EQ(r.GetWaitDepth(), 1);
  // The quit event given to the constructor already holds one of the 64 entries, so 63 more fit
  // and the next is refused.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(r.AddWaitHandle(quit, static_cast<int16_t>(i + 2)));
  EXPECT_FALSE(r.AddWaitHandle(quit, 99));
  r.ClearWaitHandles();
  // Clearing frees the added entries but does not lower the depth, so code that walks the table up
  // to the depth has to cope with free entries.
  EXPECT_EQ(r.GetWaitDepth(), 64);
  // The setter returns the previous timeout: 1 from construction, then the 5 just set.
  EXPECT_EQ(r.SetWaitTimeout(5), 1u);
  EXPECT_EQ(r.SetWaitTimeout(1), 5u);
  std::string longPath(400, 'p');
  r.SetScriptPath(longPath.c_str());
  // An empty or null path leaves the earlier one in place; the function name treats an empty
  // string likewise.
  r.SetScriptPath("");
  r.SetScriptPath(nullptr);
  EXPECT_EQ(r.GetScriptPath(), longPath);  // kept whole
  r.SetFunctionName("Debug");
  r.SetFunctionName("");
  EXPECT_EQ(r.GetFunctionName(), "Debug");
  EXPECT_EQ(r.GetRunnable(7), &r);
  // The result is the number of requests made so far, not a success flag.
  EXPECT_EQ(r.RequestStop(), 1);
  EXPECT_EQ(r.RequestStop(), 2);
  hx::CloseHandle(quit);
}

TEST(ScriptRunnable, AStopRequestEndsOnlyTheRunItWasMadeFor) {
  hxtest::TempFolder folder("hx-runnable-");
  std::string path = WriteScript(folder, "stop.orvin",
                                 "Debug()\n{\n  SetAppEnvField(\"reached\", 1);\n  return 0;\n}\n");
  Host host;
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  VMThreadRunnableObject r(quit);
  r.SetHostContext(&host.context);
  r.SetScriptPath(path.c_str());
  r.SetFunctionName("Debug");
  // Made before the run starts, the request must still stop it: the script's first statement is
  // not reached, yet the done event is set so that a waiter is not left hanging. That run uses the
  // request up, and the second one gets through.
  r.RequestStop();
  r.Run(0);
  EXPECT_EQ(hx::WaitForSingleObject(r.GetDoneEvent(), 0), hx::kWaitObject0);
  EXPECT_EQ(host.Text("reached"), "(none)");
  r.Run(0);
  EXPECT_EQ(host.Text("reached"), "1");
  EXPECT_TRUE(r.LastRunResult());
  // Nothing to run: only the done event.
  VMThreadRunnableObject empty(quit);
  // Neither path nor function name is set. The event must be set here as well, or whoever
  // dispatched such a runnable would wait forever.
  empty.Run(0);
  EXPECT_EQ(hx::WaitForSingleObject(empty.GetDoneEvent(), 0), hx::kWaitObject0);
  EXPECT_FALSE(empty.LastRunCompiled());
  hx::CloseHandle(quit);
}

TEST(ScriptRunnable, TheQuitEventEndsAnEndlessLoopEvenAfterClearedEntries) {
  hxtest::TempFolder folder("hx-runnable-");
  std::string path = WriteScript(folder, "loop.orvin",
                                 "Debug(; i)\n{\n  SetAppEnvField(\"started\", 1);\n  i = 0;\n"
                                 "  while (1) {\n    i++;\n  }\n  return 0;\n}\n");
  Host host;
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  HANDLE other = hx::CreateEvent(false, false, nullptr);
  VMThreadRunnableObject r(quit);
  // Fills two entries after the quit event so that clearing them leaves a gap in the table. The
  // stop check has to notice the quit event in spite of that gap.
  r.AddWaitHandle(other, 2);
  r.AddWaitHandle(other, 3);
  r.ClearWaitHandles();  // entry 2 is free now (-1) and still within the depth
  r.SetHostContext(&host.context);
  r.SetScriptPath(path.c_str());
  r.SetFunctionName("Debug");
  QuietPool pool(1);
  ASSERT_TRUE(pool.pool.Dispatch(&r, 0));
  while (host.Text("started") != "1") std::this_thread::yield();
  // The script has shown that it started and cannot leave its loop by itself, so the done event
  // must still be unset. Only the quit event, set next, can bring the run to an end.
  EXPECT_EQ(hx::WaitForSingleObject(r.GetDoneEvent(), 0), hx::kWaitTimeout);
  hx::SetEvent(quit);
  EXPECT_EQ(hx::WaitForSingleObject(r.GetDoneEvent(), hx::kWaitInfinite), hx::kWaitObject0);
  hx::CloseHandle(other);
  hx::CloseHandle(quit);
}

TEST(ScriptRunnable, FourRunsShareOneHostContext) {
  hxtest::TempFolder folder("hx-runnable-");
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  Host host;
  std::vector<std::unique_ptr<VMThreadRunnableObject>> runs;
  // One worker per run, so the four scripts can overlap while they write to the same value map.
  QuietPool pool(4);
  for (int i = 0; i < 4; ++i) {
    std::string path = WriteScript(folder, "set" + std::to_string(i) + ".orvin",
                                   "Debug(; k, n)\n{\n  n = 0;\n  for (k = 0; k < 200; k++) {\n    n = n + k;\n"
                                   "  }\n  SetAppEnvField(\"run" + std::to_string(i) + "\", \"value " +
                                       std::to_string(i) + "\");\n  return 0;\n}\n");
    runs.push_back(std::make_unique<VMThreadRunnableObject>(quit));
    runs.back()->SetHostContext(&host.context);
    runs.back()->SetScriptPath(path.c_str());
    runs.back()->SetFunctionName("Debug");
  }
  for (auto& r : runs) ASSERT_TRUE(pool.pool.Dispatch(r.get(), 0));
  for (auto& r : runs) EXPECT_EQ(hx::WaitForSingleObject(r->GetDoneEvent(), hx::kWaitInfinite), hx::kWaitObject0);
  // Each run sets a name of its own, so run 2 must leave "value 2" under "run2". A lost or
  // mixed-up write to the shared map would show here.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(host.Text(("run" + std::to_string(i)).c_str()), "value " + std::to_string(i));
  hx::CloseHandle(quit);
}

// A debugger stand-in: records every report and lets a controller answer one at a time.
class FakeHook : public VMDebuggerHook {
 public:
  struct Report {
    std::string file;
    int line;
    std::vector<std::string> stack;
  };
  // Runs on the thread of the reporting engine. m_iInside goes up here and comes down in Answer,
  // so if a second engine reported before the first was answered, m_iMostInside would reach 2.
  void OnLine(int32_t, const char* fileName, int32_t line) override {
    std::lock_guard<std::mutex> lock(m_oLock);
    if (++m_iInside > m_iMostInside) m_iMostInside = m_iInside;
    Report r{fileName, line, {}};
    for (const FunctionKey& k : GetCallStack()) {
      // A key without a known name is recorded as "?", which matches no expected name and so fails
      // the stack check later.
      const std::string* name = FindFunctionName(k.m_iFileId, k.m_iNumber);
      r.stack.push_back(name ? *name : "?");
    }
    m_vReports.push_back(std::move(r));
    m_oChanged.notify_all();
  }
  void OnNotify() override {}
  // Answers reports until stop() is true and none is waiting.
  void Answer(const std::function<bool()>& stop) {
    // Reports are only appended, so the ones beyond this number are those still waiting for an
    // answer.
    size_t answered = 0;
    std::unique_lock<std::mutex> lock(m_oLock);
    while (true) {
      // The wait is timed because nothing signals m_oChanged when the stop condition becomes true;
      // without the limit the loop could sleep on after the last engine ended.
      m_oChanged.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_vReports.size() > answered; });
      if (m_vReports.size() > answered) {
        ++answered;
        // Done under m_oLock before the engine is let go, so the next OnLine finds this report
        // already counted out.
        --m_iInside;
        SignalContinue();
      } else if (stop()) {
        return;
      }
    }
  }
  std::mutex m_oLock;
  std::condition_variable m_oChanged;
  int m_iInside = 0;
  int m_iMostInside = 0;
  std::vector<Report> m_vReports;
};

// Lines a script reports when it runs alone (a hook that continues at once).
class CountingHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t, const char*, int32_t) override {
    ++m_iLines;
    SignalContinue();
  }
  void OnNotify() override {}
  int m_iLines = 0;
};

// The prefix keeps the helper names of different scripts apart: "Alpha" gives AlphaLeaf and
// AlphaMiddle, while the entry is Debug in them all. Middle returns (x + 1) * 2, so s runs through
// 0, 2, 6, 14 and 30 over the four passes.
std::string CallingScript(const std::string& prefix) {
  return prefix + "Leaf(x)\n{\n  return x + 1;\n}\n" + prefix + "Middle(x)\n{\n  return " + prefix +
         "Leaf(x) * 2;\n}\nDebug(; i, s)\n{\n  s = 0;\n  for (i = 0; i < 4; i++) {\n    s = " + prefix +
         "Middle(s);\n  }\n  return 0;\n}\n";
}

// An engine attached to hook directly, as the environment attaches its debugger.
struct DirectEngine {
  VMFacade facade{false, nullptr};
  DirectEngine(VMDebuggerHook* hook, const std::string& path) {
    // Line reporting and the hook are set up before CompileFile, because compiling already fills
    // the hook's tables.
    facade.GetCore().GetCompiler().SetShowLines(true);
    facade.GetCore().GetInterpreter().SetDebuggerHook(hook);
    facade.m_poDebuggerHook = hook;
    hook->m_poCore = &facade.GetCore();
    EXPECT_TRUE(facade.CompileFile(path.c_str()));
  }
  void Run() { EXPECT_TRUE(facade.RunEntry("Debug")); }
};

void RunDirect(VMDebuggerHook* hook, const std::string& path) { DirectEngine(hook, path).Run(); }

TEST(ScriptRunnable, EnginesOnSeveralThreadsStopAtOneHookOneAtATime) {
  hxtest::TempFolder folder("hx-runnable-");
  std::map<std::string, std::string> paths;
  std::map<std::string, int> alone;
  for (const char* prefix : {"Alpha", "Beta", "Gamma"}) {
    paths[prefix] = WriteScript(folder, std::string(prefix) + ".orvin", CallingScript(prefix));
    CountingHook counter;
    RunDirect(&counter, paths[prefix]);
    // The number of lines from an undisturbed run is the yardstick for the concurrent run below.
    alone[prefix] = counter.m_iLines;
    ASSERT_GT(counter.m_iLines, 10);
  }
  FakeHook fake;
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  VMThreadRunnableObject alpha(quit), beta(quit);
  alpha.SetScriptPath(paths["Alpha"].c_str());
  beta.SetScriptPath(paths["Beta"].c_str());
  for (VMThreadRunnableObject* r : {&alpha, &beta}) {
    r->SetFunctionName("Debug");
    r->SetParentHook(&fake);
  }
  std::atomic<int> ended{0};
  // Compiled before the runnables start: compiling fills the hook's tables, which only
  // stopped engines' reports may touch.
  DirectEngine gamma(&fake, paths["Gamma"]);
  std::thread direct([&] {
    gamma.Run();
    ++ended;
  });
  std::thread first([&] {
    alpha.Run(0);
    ++ended;
  });
  std::thread second([&] {
    beta.Run(0);
    ++ended;
  });
  // The test thread plays the debugger. Each thread raises ended only after its run has returned,
  // so at 3 no engine is left waiting for an answer. The joins must come after this call, since
  // the engines need the answers to finish.
  fake.Answer([&] { return ended.load() == 3; });
  direct.join();
  first.join();
  second.join();
  EXPECT_EQ(fake.m_iMostInside, 1);
  std::map<std::string, int> reported;
  for (const FakeHook::Report& r : fake.m_vReports) {
    std::string prefix = r.file.find("Alpha") != std::string::npos  ? "Alpha"
                         : r.file.find("Beta") != std::string::npos ? "Beta"
                                                                    : "Gamma";
    ++reported[prefix];
    // A runnable's report carries its own call stack and names; the direct engine's
    // stack and names are whatever a runnable last left in the hook.
    if (prefix == "Gamma") continue;
    ASSERT_FALSE(r.stack.empty()) << r.file << ":" << r.line;
    // The innermost function comes first in the recorded stack, so the entry function is last.
    EXPECT_EQ(r.stack.back(), "Debug");
    for (const std::string& name : r.stack)
      EXPECT_TRUE(name == "Debug" || name.rfind(prefix, 0) == 0) << prefix << " saw " << name;
  }
  // Equal maps mean that no report was lost, doubled or credited to another script.
  EXPECT_EQ(reported, alone);
  EXPECT_TRUE(alpha.LastRunResult());
  EXPECT_TRUE(beta.LastRunResult());
  hx::CloseHandle(quit);
}

TEST(ScriptRunnable, AParentThatWantsNoMoreStopsGetsNoReports) {
  hxtest::TempFolder folder("hx-runnable-");
  std::string path = WriteScript(folder, "quiet.orvin", CallingScript("Quiet"));
  FakeHook fake;
  // Set before the run, and nothing calls Answer here, so the script has to get to its end without
  // a continue from this hook.
  fake.SetNoMoreStops(1);
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  VMThreadRunnableObject r(quit);
  r.SetParentHook(&fake);
  r.SetScriptPath(path.c_str());
  r.SetFunctionName("Debug");
  r.Run(0);
  EXPECT_TRUE(r.LastRunResult());
  EXPECT_TRUE(fake.m_vReports.empty());
  hx::CloseHandle(quit);
}

}  // namespace
