#include "runtime/threads/GrowableThreadPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "PoolRecorder.h"

namespace {

std::string Id(uint32_t tid) {
  char text[32];
  std::snprintf(text, sizeof text, "[0x%08lx] ", static_cast<unsigned long>(tid));
  return text;
}

// Every line names a thread in the fixed form, except the two signalling lines.
void ExpectWellFormed(const std::vector<std::string>& lines) {
  std::regex form(R"(^\[0x[0-9a-f]{8}\] [A-Za-z:~ ,0-9]+\n$)");
  for (const std::string& l : lines) {
    if (l == "Signaled jobs pending.\n" || l == "Failed to signaled jobs pending.\n") continue;
    EXPECT_TRUE(std::regex_match(l, form)) << l;
  }
}

TEST(GrowableThreadPool, GrowsToTheMaximumAndShrinksBackToTheMinimum) {
  PoolRecorder rec;
  std::vector<std::string> lines;
  {
    VMGrowableThreadPool pool(2, 4, 150);
    rec.WaitFor("ThreadHandlerProc started", 2);
    lines = rec.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], Id(hx::GetCurrentThreadId()) + "VMGrowableThreadPool::ThreadPoolBase\n");

    GatedJob job(true);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.Dispatch(&job, 10 + i));
    job.WaitStarted(4);
    EXPECT_EQ(pool.GetThreadCount(), 4u);
    EXPECT_EQ(rec.Count("Dispatch thread creating new thread"), 2);
    EXPECT_EQ(rec.Count("Signaled jobs pending."), 4);
    EXPECT_FALSE(pool.Dispatch(&job, 99));
    EXPECT_EQ(rec.Count(Id(hx::GetCurrentThreadId()) + "VMGrowableThreadPool::Dispatch hit max threads\n"), 1);
    job.Open();
    job.WaitFinished(4);
    rec.WaitFor("ThreadHandlerProc exiting", 2);
    rec.WaitFor("min threads hit", 4);  // the two left keep timing out and stay
    EXPECT_EQ(pool.GetThreadCount(), 2u);
    EXPECT_EQ(rec.Count("ThreadHandlerProc exiting"), 2);
    EXPECT_EQ(rec.Count("done, 1 jobs handled"), 2);
    EXPECT_EQ(rec.Count("have a job to do"), 4);
  }
  lines = rec.Lines();
  ExpectWellFormed(lines);
  EXPECT_EQ(rec.Count("exit signaled"), 2);
  EXPECT_EQ(lines.back(), Id(hx::GetCurrentThreadId()) + "VMGrowableThreadPool::~VMThreadPoolThreadPoolBase returning\n");
}

// A pool whose pending-jobs signal waits for a latch, or fails.
class SeamPool : public VMGrowableThreadPool {
 public:
  SeamPool(int min, int max, int idle) : VMGrowableThreadPool(min, max, idle) {}
  std::function<bool()> m_fnBefore;
  bool m_bFail = false;

 protected:
  bool SignalJobsPending() override {
    if (m_fnBefore && !m_fnBefore()) return false;
    return m_bFail ? false : VMGrowableThreadPool::SignalJobsPending();
  }
  void OnWorkerIdle() override {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    ++m_iIdle;
    m_idleChanged.notify_all();
  }

 public:
  // Waits until workers have come back idle n times in all (a job's end is seen before
  // its worker counts as idle again).
  void WaitIdle(int n) {
    std::unique_lock<std::mutex> lock(m_idleMutex);
    m_idleChanged.wait(lock, [&] { return m_iIdle >= n; });
  }

 private:
  std::mutex m_idleMutex;
  std::condition_variable m_idleChanged;
  int m_iIdle = 0;
};

TEST(GrowableThreadPool, AWorkerTimingOutWhileADispatchCountsOnItStays) {
  PoolRecorder rec;
  GatedJob job;
  {
    SeamPool pool(0, 1, 60);
    ASSERT_TRUE(pool.Dispatch(&job, 1));
    job.WaitFinished(1);
    pool.WaitIdle(1);
    // The next dispatch takes the worker's idle count, then holds until the worker timed
    // out once.
    int timeoutsBefore = rec.Count("timed out");
    pool.m_fnBefore = [&] {
      rec.WaitFor("timed out", timeoutsBefore + 1);
      return true;
    };
    ASSERT_TRUE(pool.Dispatch(&job, 2));
    job.WaitFinished(2);
    pool.m_fnBefore = nullptr;
    rec.WaitFor("ThreadHandlerProc exiting", 1);
    std::vector<std::string> lines = rec.Lines();
    // After the time-out while the dispatch held its count: no further line of that
    // round; the job is the worker's next line.
    size_t timedOut = 0;
    int seen = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("timed out") != std::string::npos && ++seen == timeoutsBefore + 1) timedOut = i;
    ASSERT_GT(timedOut, 0u);
    size_t next = timedOut + 1;
    while (next < lines.size() && lines[next].find("Dispatch") == std::string::npos &&
           lines[next].find("jobs pending") == std::string::npos &&
           lines[next].find("have a job") == std::string::npos)
      ++next;
    ASSERT_LT(next, lines.size());
    // The woken worker and the dispatcher trace in either order.
    EXPECT_TRUE(lines[next] == "Signaled jobs pending.\n" || lines[next].find("have a job") != std::string::npos)
        << lines[next];
    EXPECT_EQ(rec.Count("done, 2 jobs handled"), 1);
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    // A dispatch after the worker left makes a new one.
    ASSERT_TRUE(pool.Dispatch(&job, 3));
    job.WaitFinished(3);
  }
  EXPECT_EQ(job.Finished(), 3);
  EXPECT_EQ(job.LastArgument(), 3u);
}

TEST(GrowableThreadPool, AFailedPendingSignalTakesTheJobBack) {
  PoolRecorder rec;
  GatedJob lost, kept;
  {
    SeamPool pool(1, 2, 100000);
    pool.m_bFail = true;
    EXPECT_FALSE(pool.Dispatch(&lost, 1));
    EXPECT_EQ(rec.Count("Failed to signaled jobs pending.\n"), 1);
    pool.m_bFail = false;
    ASSERT_TRUE(pool.Dispatch(&kept, 2));
    kept.WaitFinished(1);
    pool.WaitIdle(1);
    ASSERT_TRUE(pool.Dispatch(&kept, 3));
    kept.WaitFinished(2);
  }
  EXPECT_EQ(lost.Started(), 0);
  EXPECT_EQ(kept.Finished(), 2);
  EXPECT_EQ(kept.LastArgument(), 3u);
}

TEST(GrowableThreadPool, AThrowingJobLeavesItsWorkerWorking) {
  PoolRecorder rec;
  GatedJob thrower(false, true), after;
  {
    SeamPool pool(1, 1, 100000);
    ASSERT_TRUE(pool.Dispatch(&thrower, 0));
    rec.WaitFor("Threaded Object Threw an error", 1);
    pool.WaitIdle(1);
    ASSERT_TRUE(pool.Dispatch(&after, 0));
    after.WaitFinished(1);
    EXPECT_NE(after.m_hThread, 0u);
    EXPECT_EQ(after.m_hThread, thrower.m_hThread);  // the same worker
  }
  EXPECT_EQ(rec.Count("done, 2 jobs handled"), 1);
  std::string started;
  for (const std::string& l : rec.Lines())
    if (l.find("ThreadHandlerProc started") != std::string::npos) started = l.substr(0, 13);
  for (const std::string& l : rec.Lines())
    if (l.find("Threw an error") != std::string::npos) {
      EXPECT_EQ(l.substr(0, 13), started);
    }
}

TEST(GrowableThreadPool, DestructionWaitsForBusyWorkersAndDropsQueuedJobs) {
  PoolRecorder rec;
  GatedJob busy(true), queued;
  auto* pool = new VMGrowableThreadPool(1, 1, 100000);
  ASSERT_TRUE(pool->Dispatch(&busy, 0));
  busy.WaitStarted(1);
  std::thread destroyer([&] { delete pool; });
  rec.WaitFor("~ThreadPoolBase entered", 1);
  EXPECT_EQ(busy.Finished(), 0);
  busy.Open();
  destroyer.join();
  EXPECT_EQ(busy.Finished(), 1);
  EXPECT_EQ(rec.Count("exit signaled"), 1);
  EXPECT_EQ(rec.Count("returning"), 1);
  EXPECT_EQ(queued.Started(), 0);
}

TEST(GrowableThreadPool, ARecordWithoutARunnableCountsAsHandled) {
  PoolRecorder rec;
  {
    VMGrowableThreadPool pool(1, 1, 100000);
    ASSERT_TRUE(pool.Dispatch(nullptr, 0));
    rec.WaitFor("have a job to do", 1);
    GatedJob job;
    // The one worker is free again once the empty record is through.
    while (!pool.Dispatch(&job, 0)) std::this_thread::yield();
    job.WaitFinished(1);
  }
  EXPECT_EQ(rec.Count("done, 2 jobs handled"), 1);
}

}  // namespace
