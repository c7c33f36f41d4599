#include "runtime/threads/GrowableThreadPool.h"

#include <gtest/gtest.h>

#include <cstdio>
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

    GatedJob jobs[5] = {GatedJob(true), GatedJob(true), GatedJob(true), GatedJob(true), GatedJob(true)};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.Dispatch(&jobs[i], 10 + i));
    for (int i = 0; i < 4; ++i) jobs[i].WaitStarted(1);
    EXPECT_EQ(pool.GetThreadCount(), 4u);
    EXPECT_EQ(rec.Count("Dispatch thread creating new thread"), 2);
    EXPECT_EQ(rec.Count("Signaled jobs pending."), 4);
    EXPECT_FALSE(pool.Dispatch(&jobs[4], 99));
    EXPECT_EQ(rec.Count(Id(hx::GetCurrentThreadId()) + "VMGrowableThreadPool::Dispatch hit max threads\n"), 1);
    for (int i = 0; i < 4; ++i) jobs[i].Open();
    for (int i = 0; i < 4; ++i) jobs[i].WaitFinished(1);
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

TEST(GrowableThreadPool, AWorkerTimingOutWhileADispatchCountsOnItStays) {
  PoolRecorder rec;
  GatedJob job;
  {
    // Long enough that the second dispatch comes before the worker's first time-out.
    VMGrowableThreadPool pool(0, 1, 1000);
    ASSERT_TRUE(pool.Dispatch(&job, 1));
    job.WaitFinished(1);
    // The next dispatch takes the worker's idle count, then holds until the worker timed
    // out once.
    int timeoutsBefore = rec.Count("timed out");
    pool.SetPendingSignalForTest([&](const std::function<bool()>& release) {
      rec.WaitFor("timed out", timeoutsBefore + 1);
      return release();
    });
    // The worker gives its idle count back just after the job's end.
    while (!pool.Dispatch(&job, 2)) std::this_thread::yield();
    job.WaitFinished(2);
    pool.SetPendingSignalForTest(nullptr);
    // The worker's last line comes after its "exiting".
    rec.WaitFor("done, 2 jobs handled", 1);
    std::vector<std::string> lines = rec.Lines();
    // After the time-out while the dispatch held its count, that worker's next line is the
    // job, not its exit.
    size_t timedOut = 0;
    int seen = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("timed out") != std::string::npos && ++seen == timeoutsBefore + 1) timedOut = i;
    ASSERT_GT(timedOut, 0u);
    std::string worker = lines[timedOut].substr(0, 13);
    size_t next = timedOut + 1;
    while (next < lines.size() && lines[next].compare(0, 13, worker) != 0) ++next;
    ASSERT_LT(next, lines.size());
    EXPECT_EQ(lines[next], worker + "GrowableThreadPool::VMThreadPoolThreadHandlerProc have a job to do\n");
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
    VMGrowableThreadPool pool(1, 1, 100000);
    pool.SetPendingSignalForTest([](const std::function<bool()>&) { return false; });
    EXPECT_FALSE(pool.Dispatch(&lost, 1));
    EXPECT_EQ(rec.Count("Failed to signaled jobs pending.\n"), 1);
    pool.SetPendingSignalForTest(nullptr);
    // The one worker is still free for the next job.
    ASSERT_TRUE(pool.Dispatch(&kept, 2));
    kept.WaitFinished(1);
    while (!pool.Dispatch(&kept, 3)) std::this_thread::yield();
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
    VMGrowableThreadPool pool(1, 1, 100000);
    ASSERT_TRUE(pool.Dispatch(&thrower, 0));
    rec.WaitFor("Threaded Object Threw an error", 1);
    while (!pool.Dispatch(&after, 0)) std::this_thread::yield();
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
