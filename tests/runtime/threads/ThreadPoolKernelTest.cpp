/*
 * Checks the wrappers around kernel objects: events, mutexes, semaphores, critical sections, wait
 * collections, the thread queue, threads and the owning pointer. Most checks use a zero timeout to
 * read an object's state without blocking. Failures surface in three ways that the tests keep
 * apart: a thrown error code, a code kept for GetLastError, and a line in the debugger output,
 * which is sent to a temporary file through an environment variable.
 */
#include "runtime/threads/ThreadPoolKernel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../../platform/KernelNamespace.h"
#include "../../common/TempFolder.h"

namespace {

// The debugger output of a test, read back from the file it goes to.
class DebugOutput {
 public:
  // The folder is declared before the path, which is built from it. An instance has to exist
  // before the error is raised, since its constructor sets the variable that names the file.
  DebugOutput() : m_path(m_folder.Path() + "/debug.txt") { setenv("HALVEX_DEBUG_OUTPUT", m_path.c_str(), 1); }
  ~DebugOutput() { unsetenv("HALVEX_DEBUG_OUTPUT"); }
  std::string Text() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  hxtest::TempFolder m_folder{"hx-pool-"};
  std::string m_path;
};

TEST(ThreadPoolKernel, NamedObjectsShowWhetherTheyExisted) {
  // The process id keeps test processes that run at the same time from sharing the name.
  std::string name = "pool-ev-" + std::to_string(getpid());
  VMThreadPoolSysEvent first(true, false, name.c_str());
  VMThreadPoolSysEvent second(true, false, name.c_str());
  EXPECT_EQ(first.GetLastError(), 0u);
  EXPECT_EQ(second.GetLastError(), hx::ERROR_ALREADY_EXISTS);
  VMThreadPoolSysEvent unnamed(false, false);
  EXPECT_EQ(unnamed.GetLastError(), 0u);
  EXPECT_TRUE(second.Set());
  EXPECT_EQ(first.Wait(0), hx::kWaitObject0);
  // The first event is manual-reset and stays set after the wait above. Waiting for both times out
  // because the unnamed one is unset; waiting for either succeeds at once.
  EXPECT_EQ(first.WaitWith(unnamed, true, 0), hx::kWaitTimeout);
  EXPECT_EQ(first.WaitWith(unnamed, false, 0), hx::kWaitObject0);

  // This constructor opens an existing mutex. A missing name does not throw: it leaves a zero
  // handle and the error code.
  VMThreadPoolMutex missing(("no-such-" + name).c_str(), false, 0);
  EXPECT_EQ(missing.GetHandle(), 0u);
  EXPECT_EQ(missing.GetLastError(), hx::ERROR_FILE_NOT_FOUND);
}

TEST(ThreadPoolKernel, CreateFailuresRaiseThePoolError) {
  DebugOutput debug;
  try {
    // An initial count of 3 above the maximum of 2 is refused with code 87, which is 0x57 in the
    // debugger line.
    VMThreadPoolSemaphore bad(3, 2);
    FAIL() << "no error raised";
  } catch (uint32_t code) {
    EXPECT_EQ(code, hx::ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(debug.Text(),
            "C Library Win32 Error 0x00000057(87) at Utilities/InterpreterCore/VMThreadPool/VMThreadPoolKernelHandle "
            "line 85\n");
}

TEST(ThreadPoolKernel, AScopedLockReportsAFailedReleaseWithoutThrowing) {
  DebugOutput debug;
  VMThreadPoolMutex mutex(false);
  {
    VMThreadPoolAutoLock lock(mutex);
    // The mutex is released once here, so the lock's own release at the end of the scope fails
    // with 288, not owner. An exception leaving that destructor would end the process, so the
    // failure is only written out.
    EXPECT_TRUE(mutex.Release());  // taken away under the lock's feet
  }
  EXPECT_EQ(debug.Text(),
            "C Library Win32 Error 0x00000120(288) at Utilities/InterpreterCore/VMThreadPool/VMThreadPoolAutoLock "
            "line 156\n");
  VMThreadPoolCriticalSection section;
  std::atomic<int> inside{0}, most{0};
  std::thread a([&] {
    for (int i = 0; i < 1000; ++i) {
      VMThreadPoolAutoLock lock(section);
      // Updated while the lock is held, so the load and the store cannot interleave with the other
      // thread's. The two threads build their locks from the section object and from its inner
      // critical section, which must exclude each other.
      most = std::max(most.load(), ++inside);
      --inside;
    }
  });
  for (int i = 0; i < 1000; ++i) {
    VMThreadPoolAutoLock lock(section.GetCriticalSection());
    most = std::max(most.load(), ++inside);
    --inside;
  }
  a.join();
  EXPECT_EQ(most.load(), 1);
}

TEST(ThreadPoolKernel, SemaphoreCollectionAndQueueEdges) {
  VMThreadPoolSemaphore sem(1, 1);
  int32_t previous = 55;
  // The semaphore is already at its maximum of 1, so the release fails and leaves previous at 55.
  // After a wait takes the count to 0, the release succeeds and reports that 0.
  EXPECT_FALSE(sem.Release(1, &previous));
  EXPECT_EQ(previous, 55);
  EXPECT_EQ(sem.Wait(0), hx::kWaitObject0);
  EXPECT_TRUE(sem.Release(1, &previous));
  EXPECT_EQ(previous, 0);

  VMThreadPoolWaitableCollection empty;
  EXPECT_EQ(empty.Wait(false, hx::kWaitInfinite), hx::kWaitFailed);
  VMThreadPoolWaitableCollection full;
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(full.Add(sem));
  EXPECT_FALSE(full.Add(sem));
  EXPECT_EQ(full.GetCount(), 64u);
  VMThreadPoolWaitableCollection copy(full);
  EXPECT_EQ(copy.GetCount(), 64u);
  VMThreadPoolWaitableCollection some;
  some.Add(sem);
  // The collection takes 63 of the 64 objects before it is full. False therefore means that not
  // everything fitted, not that nothing was added.
  EXPECT_FALSE(some.AddAll(full));
  EXPECT_EQ(some.GetCount(), 64u);

  VMThreadQueue queue;
  uint32_t value = 99;
  // Pop returns how many entries remain, so 0 comes back both for an empty queue and after the
  // last entry. Here the queue is empty and the value is set to 0.
  EXPECT_EQ(queue.Pop(&value), 0u);
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(queue.Wait(0));
  EXPECT_TRUE(queue.Push(7));
  EXPECT_TRUE(queue.Push(8));
  EXPECT_TRUE(queue.Wait(0));
  EXPECT_FALSE(queue.Wait(0));  // one set, one wake
  EXPECT_EQ(queue.Pop(&value), 1u);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(queue.Pop(&value), 0u);
  EXPECT_EQ(value, 8u);
}

struct CountingHandler : VMThreadPoolThreadHandler {
  std::atomic<int> runs{0};
  uint32_t VMThreadPoolThreadHandlerProc() override {
    ++runs;
    return 5;
  }
};

// An exception that leaves the handler must not escape the thread; the test below expects an
// ordinary end with exit code 0.
struct ThrowingHandler : VMThreadPoolThreadHandler {
  uint32_t VMThreadPoolThreadHandlerProc() override { throw 17; }
};

TEST(ThreadPoolKernel, ThreadsStartAtResumeAndGiveTheirExitCode) {
  CountingHandler handler;
  VMThreadPoolThread thread(&handler, kCreateSuspended);
  EXPECT_NE(thread.GetThreadId(), 0u);
  // The thread was created suspended, so it can neither finish nor count a run before Resume,
  // which returns the earlier suspend count of 1.
  EXPECT_EQ(thread.Wait(20), hx::kWaitTimeout);
  EXPECT_EQ(handler.runs.load(), 0);
  EXPECT_TRUE(thread.SetPriority(1));
  EXPECT_EQ(thread.GetPriority(), 1);
  EXPECT_EQ(thread.Resume(), 1u);
  EXPECT_EQ(thread.Wait(hx::kWaitInfinite), hx::kWaitObject0);
  uint32_t code = 0;
  EXPECT_TRUE(thread.GetExitCode(&code));
  EXPECT_EQ(code, 5u);
  EXPECT_FALSE(thread.Terminate(0));

  ThrowingHandler throwing;
  VMThreadPoolThread second(&throwing);
  EXPECT_EQ(second.Wait(hx::kWaitInfinite), hx::kWaitObject0);
  EXPECT_TRUE(second.GetExitCode(&code));
  EXPECT_EQ(code, 0u);
}

TEST(ThreadPoolKernel, AutoPointersDeleteWhatTheyHold) {
  VMThreadPoolDerivedAutoPtr<VMThreadPoolThread> empty;
  EXPECT_TRUE(empty.IsNull());
  CountingHandler handler;
  auto* thread = new VMThreadPoolThread(&handler);
  // Copied out now because the thread object is deleted with its holder, and the handle is needed
  // afterwards.
  HANDLE h = thread->GetHandle();
  {
    VMThreadPoolDerivedAutoPtr<VMThreadPoolThread> held(thread);
    EXPECT_EQ(held.GetHandle(), h);
    EXPECT_EQ(held.GetLastError(), 0u);
    held->Wait(hx::kWaitInfinite);
    // Deleting the old pointer without comparing it would leave the holder with a dead object.
    held.reset(thread);  // the same object: kept
    EXPECT_EQ(held.get(), thread);
  }
  EXPECT_FALSE(hx::CloseHandle(h));  // closed with the object
}

}  // namespace
