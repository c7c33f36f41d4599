#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/VMDataMonitor.h"
#include "engine/VMValueCell.h"

namespace {

using namespace std::chrono_literals;

// How long a thread that should be blocked is given to (wrongly) get through.
constexpr auto kBlockedWindow = 100ms;

// Waits until flag is set (bounded, so a fault fails the test instead of hanging it).
bool WaitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 2000 && !flag.load(); ++i) std::this_thread::sleep_for(1ms);
  return flag.load();
}

TEST(VMDataMonitor, ReadersShareAndAWriterWaitsForAllOfThem) {
  VMDataMonitor monitor;
  std::atomic<bool> readerIn{false}, writerIn{false};
  monitor.EnterRead();
  std::thread reader([&] {
    monitor.EnterRead();  // a second reader gets in at once
    readerIn = true;
  });
  ASSERT_TRUE(WaitFor(readerIn));
  reader.join();
  EXPECT_EQ(monitor.GetReaderCount(), 2);

  std::thread writer([&] {
    monitor.EnterWrite();
    writerIn = true;
    monitor.LeaveWrite();
  });
  std::this_thread::sleep_for(kBlockedWindow);
  EXPECT_FALSE(writerIn.load());
  monitor.LeaveRead();
  std::this_thread::sleep_for(kBlockedWindow);
  EXPECT_FALSE(writerIn.load());  // one reader is still inside
  monitor.LeaveRead();             // the last reader gives the data lock to the writer
  EXPECT_TRUE(WaitFor(writerIn));
  writer.join();
  EXPECT_TRUE(monitor.IsFree());
}

TEST(VMDataMonitor, AReaderWaitsForTheWriter) {
  VMDataMonitor monitor;
  std::atomic<bool> readerIn{false};
  monitor.EnterWrite();
  std::thread reader([&] {
    monitor.EnterRead();
    readerIn = true;
    monitor.LeaveRead();
  });
  std::this_thread::sleep_for(kBlockedWindow);
  EXPECT_FALSE(readerIn.load());
  monitor.LeaveWrite();
  EXPECT_TRUE(WaitFor(readerIn));
  reader.join();
  EXPECT_EQ(monitor.GetReaderCount(), 0);
  EXPECT_TRUE(monitor.IsFree());
}

TEST(VMDataMonitor, AnotherThreadMayLeaveAndExtraReleasesAreIgnored) {
  VMDataMonitor monitor;
  monitor.EnterWrite();
  std::thread other([&] { monitor.LeaveWrite(); });  // the lock belongs to no thread
  other.join();
  EXPECT_TRUE(monitor.IsFree());

  // Releases beyond the maximum count change nothing: the lock still excludes.
  monitor.LeaveWrite();
  monitor.LeaveRead();
  EXPECT_EQ(monitor.GetReaderCount(), 0);
  monitor.EnterWrite();
  std::atomic<bool> writerIn{false};
  std::thread second([&] {
    monitor.EnterWrite();
    writerIn = true;
    monitor.LeaveWrite();
  });
  std::this_thread::sleep_for(kBlockedWindow);
  EXPECT_FALSE(writerIn.load());
  monitor.LeaveWrite();
  EXPECT_TRUE(WaitFor(writerIn));
  second.join();
}

TEST(VMDataMonitor, Guards) {
  VMDataMonitor monitor;
  {
    VMReadLock idle(&monitor, false);
    EXPECT_FALSE(idle.IsLocked());
    idle.Unlock();  // not locked: leaves nothing
  }
  EXPECT_TRUE(monitor.IsFree());
  {
    VMReadLock read(&monitor, true);
    EXPECT_TRUE(read.IsLocked());
    EXPECT_EQ(monitor.GetReaderCount(), 1);
    EXPECT_EQ(monitor.GetRefCount(), 2);  // the guard holds the monitor
  }
  EXPECT_TRUE(monitor.IsFree());
  {
    VMWriteLock write(&monitor, true);
    EXPECT_TRUE(write.IsLocked());
    EXPECT_FALSE(monitor.IsFree());
  }
  EXPECT_TRUE(monitor.IsFree());
  EXPECT_EQ(monitor.GetRefCount(), 1);
}

TEST(VMDataMonitor, CellsThatShareAMonitorLockTogether) {
  VMValueCell a;
  a.MakeInteger(1);
  a.m_bSynchronized = 1;
  a.SetMonitor(new VMDataMonitor());
  VMValueCell b;
  AssignValue(b, a);
  ASSERT_EQ(a.m_poMonitor, b.m_poMonitor);

  std::atomic<bool> storeDone{false};
  a.m_poMonitor->EnterRead();
  std::thread writer([&] {
    VMWriteLock lock(b.m_poMonitor, true);
    b.MakeInteger(2);
    storeDone = true;
  });
  std::this_thread::sleep_for(kBlockedWindow);
  EXPECT_FALSE(storeDone.load());
  // The last holder but one lets go while the writer waits: the monitor stays.
  VMDataMonitor* monitor = a.m_poMonitor;
  monitor->AddRef();
  a.Clear(true);
  monitor->LeaveRead();
  monitor->Release();
  EXPECT_TRUE(WaitFor(storeDone));
  writer.join();
  EXPECT_EQ(b.v.iValue, 2);
  EXPECT_EQ(b.m_poMonitor->GetRefCount(), 1);
}

TEST(VMDataMonitor, ManyThreadsKeepTheWriterAlone) {
  VMDataMonitor monitor;
  std::atomic<int> readersInside{0};
  std::atomic<int> writersInside{0};
  std::atomic<bool> violation{false};
  int shared = 0;
  auto readerLoop = [&] {
    for (int i = 0; i < 2000; ++i) {
      VMReadLock lock(&monitor, true);
      readersInside++;
      if (writersInside.load() != 0) violation = true;
      volatile int seen = shared;
      (void)seen;
      readersInside--;
    }
  };
  auto writerLoop = [&] {
    for (int i = 0; i < 2000; ++i) {
      VMWriteLock lock(&monitor, true);
      if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0) violation = true;
      ++shared;
      writersInside--;
    }
  };
  std::thread r1(readerLoop), r2(readerLoop), w1(writerLoop), w2(writerLoop);
  r1.join();
  r2.join();
  w1.join();
  w2.join();
  EXPECT_FALSE(violation.load());
  EXPECT_EQ(shared, 4000);
  EXPECT_TRUE(monitor.IsFree());
}

}  // namespace
