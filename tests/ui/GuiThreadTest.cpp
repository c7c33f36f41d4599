/*
 * Checks the hand-off of functions from worker threads to the GUI thread, which here is the test
 * thread. Run blocks its caller until the function has run or shutdown begins, so a test has to
 * process events while its workers wait and may join them only afterwards. The last test switches
 * shutdown on and then off again, since that state is shared by the callers of Run.
 */
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "GuiTestSupport.h"
#include "ui/GuiThread.h"

namespace {
QThread* GuiThread() { return QCoreApplication::instance()->thread(); }
}  // namespace

TEST(GuiThread, RunsOnTheGuiThreadAndBlocksTheCaller) {
  std::atomic<bool> finished{false};
  bool ran = false, onGui = false, callerSawResult = false;
  int value = 0;
  std::thread worker([&] {
    EXPECT_FALSE(CGuiThread::IsGuiThread());
    ran = CGuiThread::Run([&] {
      onGui = QThread::currentThread() == GuiThread();
      value = 42;
    });
    callerSawResult = value == 42;  // the function has run when Run returns
    finished = true;
  });
  // Joining first would deadlock: the worker waits for this thread, which would no longer be
  // processing events.
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(onGui);
  EXPECT_TRUE(callerSawResult);
}

TEST(GuiThread, RunsDirectlyOnTheGuiThread) {
  EXPECT_TRUE(CGuiThread::IsGuiThread());
  int depth = 0;
  EXPECT_TRUE(CGuiThread::Run([&] {
    ++depth;
    CGuiThread::Run([&] { ++depth; });  // a nested hand-off cannot wait on itself
  }));
  EXPECT_EQ(depth, 2);
}

TEST(GuiThread, ExceptionsReachTheCaller) {
  std::atomic<bool> finished{false};
  std::string caught;
  std::thread worker([&] {
    try {
      CGuiThread::Run([] { throw std::runtime_error("from the GUI"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    finished = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(caught, "from the GUI");
}

TEST(GuiThread, ManyWorkersAtOnce) {
  std::atomic<int> done{0}, sum{0};
  std::vector<std::thread> workers;
  for (int i = 1; i <= 8; ++i)
    workers.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) CGuiThread::Run([&] { sum += i; });
      ++done;
    });
  EXPECT_TRUE(PumpUntil([&] { return done.load() == 8; }));
  for (auto& w : workers) w.join();
  // The workers add 1 to 8, which makes 36 per round, over 20 rounds: 720.
  EXPECT_EQ(sum.load(), 20 * 36);
}

TEST(GuiThread, ShutdownReleasesWaitingCallersAndRefusesNewOnes) {
  std::atomic<bool> started{false}, finished{false};
  std::atomic<bool> ran{false};
  bool result = true;
  std::thread worker([&] {
    started = true;
    result = CGuiThread::Run([&] { ran = true; });  // the GUI thread is not looking
    finished = true;
  });
  while (!started) std::this_thread::yield();
  // Gives the worker time to get into Run. This thread processes no events meanwhile, so the
  // function cannot have run.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load());  // still waiting for the GUI thread
  CGuiThread::BeginShutdown();
  worker.join();  // released without the GUI thread ever running the function
  EXPECT_FALSE(result);
  // Handles the leftover call while the variables it refers to still exist.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());  // the posted call, run late, does nothing

  bool later = true;
  std::thread another([&] { later = CGuiThread::Run([] {}); });
  another.join();  // refused at once
  EXPECT_FALSE(later);
  EXPECT_FALSE(CGuiThread::Run([] {}));  // on the GUI thread too
  // Without this, later calls to Run in the same process would be refused.
  CGuiThread::Restart();
  EXPECT_TRUE(CGuiThread::Run([] {}));
}
