/*
 * Exercises events, mutexes, semaphores, threads, processes and file mappings through one family
 * of handles and wait calls. The tests for blocked waits start threads and use WaitForWaiters to
 * learn that these are really asleep before signalling, so the outcome does not hang on timing.
 * Sharing between processes is checked with a helper program that reports on its standard output
 * and may then be killed. Named objects get their names from UniqueName, which keeps the tests
 * from meeting in each other's objects.
 */
#include "platform/Waitable.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KernelNamespace.h"
#include "SpawnedChild.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

namespace {

using hx::Handle;

// Gives a thread time to do what it must not do (only absence is checked after it).
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// Until exactly n threads block in a wait on h.
void WaitForWaiters(Handle h, uint32_t n) {
  while (hx::WaitersOn(h) != n) std::this_thread::yield();
}

// One counter serves all stems, so two calls in this process give different results even for the
// same stem, for example "mixed0" and then "map1".
std::string UniqueName(const char* stem) {
  static std::atomic<int> n{0};
  return std::string(stem) + std::to_string(n++);
}

// The helper process: hx_waitable_helper VERB NAME.
struct Helper : hxtest::SpawnedChild {
  Helper(const char* verb, const std::string& name) : SpawnedChild({HX_WAITABLE_HELPER, verb, name}) {}
};

// Meant for verbs that end by themselves. With own-mutex or hold-event the helper pauses after its
// line, and the wait here would not return.
std::string RunHelper(const char* verb, const std::string& name) {
  Helper h(verb, name);
  std::string line = h.Line();
  h.Wait();
  return line;
}

TEST(WaitableHandles, ValuesAreNeverReusedAndASecondCloseFails) {
  std::vector<Handle> seen;
  for (int i = 0; i < 50; ++i) {
    Handle h = hx::CreateEvent(false, false, nullptr);
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, hx::kInvalidHandleValue);
    // The handle in each round was closed before the next is made, so a value handed out again
    // would show up here.
    for (Handle old : seen) ASSERT_NE(old, h);
    seen.push_back(h);
    ASSERT_TRUE(hx::CloseHandle(h));
  }
  // Auto-reset and created set, so that the zero wait below succeeds just once and proves that the
  // object is still alive.
  Handle newer = hx::CreateEvent(false, true, nullptr);
  EXPECT_FALSE(hx::CloseHandle(seen.back()));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  // The newer object is untouched by the failed close.
  EXPECT_EQ(hx::WaitForSingleObject(newer, 0), hx::kWaitObject0);
  EXPECT_TRUE(hx::CloseHandle(newer));
  EXPECT_FALSE(hx::CloseHandle(0));
  EXPECT_FALSE(hx::CloseHandle(hx::kInvalidHandleValue));
}

// Starts n threads waiting on h; returns how many of them got through.
struct Waiters {
  std::vector<std::thread> threads;
  // Counts the waits that ended with kWaitObject0. The threads write to it through this object, so
  // Join must run before the object goes away; destroying a joinable std::thread would also end
  // the program.
  std::atomic<int> through{0};
  Waiters(Handle h, int n) {
    for (int i = 0; i < n; ++i)
      threads.emplace_back([this, h] {
        if (hx::WaitForSingleObject(h, hx::kWaitInfinite) == hx::kWaitObject0) ++through;
      });
  }
  void Join() {
    for (auto& t : threads) t.join();
  }
};

TEST(WaitableEvents, PulsesReleaseOnlyThoseWaitingNow) {
  struct Case {
    bool manual;
    int released;
  };
  for (Case c : {Case{true, 3}, Case{false, 1}}) {
    Handle e = hx::CreateEvent(c.manual, false, nullptr);
    Waiters w(e, 3);
    // A pulse reaches only threads already blocked, so all three must be in the wait before it is
    // sent.
    WaitForWaiters(e, 3);
    ASSERT_TRUE(hx::PulseEvent(e));
    // Those released leave the wait; the others stay in it.
    WaitForWaiters(e, 3 - c.released);
    while (w.through.load() < c.released) std::this_thread::yield();
    EXPECT_EQ(w.through.load(), c.released) << (c.manual ? "manual" : "auto");
    EXPECT_EQ(hx::WaitersOn(e), 3u - c.released);
    // The event is reset after the pulse: a fresh wait times out.
    EXPECT_EQ(hx::WaitForSingleObject(e, 0), hx::kWaitTimeout);
    // A pulse with nobody waiting is lost.
    if (c.manual) {
      hx::PulseEvent(e);
      EXPECT_EQ(hx::WaitForSingleObject(e, 0), hx::kWaitTimeout);
    }
    // An auto-reset event frees one thread per set, and setting it again before that thread has
    // taken it adds nothing. The loop therefore repeats until all three are counted, while a
    // manual event frees the rest with a single set.
    while (w.through.load() < 3) {
      hx::SetEvent(e);
      if (c.manual) break;
      std::this_thread::yield();
    }
    w.Join();
    EXPECT_EQ(w.through.load(), 3);
    hx::CloseHandle(e);
  }
}

TEST(WaitableEvents, AutoResetReleasesOneWaitPerSet) {
  Handle e = hx::CreateEvent(false, true, nullptr);
  // Created set: the first wait takes the signal and resets the event, so the second finds
  // nothing.
  EXPECT_EQ(hx::WaitForSingleObject(e, 0), hx::kWaitObject0);
  EXPECT_EQ(hx::WaitForSingleObject(e, 0), hx::kWaitTimeout);
  hx::SetEvent(e);
  hx::ResetEvent(e);
  EXPECT_EQ(hx::WaitForSingleObject(e, 10), hx::kWaitTimeout);
  hx::CloseHandle(e);
}

TEST(WaitableMutexes, RecursiveOwnedAndAbandonedByAnEndedThread) {
  // Created already owned by this thread. Together with the wait below that makes two holds, so
  // two releases succeed and a third fails.
  Handle m = hx::CreateMutex(true, nullptr);
  EXPECT_EQ(hx::WaitForSingleObject(m, 0), hx::kWaitObject0);  // recursion
  uint32_t otherResult = 0, releaseError = 0;
  std::thread other([&] {
    otherResult = hx::WaitForSingleObject(m, 0);
    // The last error is kept per thread, so it must be read here and carried out in a variable.
    if (!hx::ReleaseMutex(m)) releaseError = hx::GetLastError();
  });
  other.join();
  EXPECT_EQ(otherResult, hx::kWaitTimeout);
  EXPECT_EQ(releaseError, hx::ERROR_NOT_OWNER);
  EXPECT_TRUE(hx::ReleaseMutex(m));
  EXPECT_TRUE(hx::ReleaseMutex(m));
  EXPECT_FALSE(hx::ReleaseMutex(m));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_NOT_OWNER);

  // This thread ends while it owns the mutex, without a release.
  std::thread taker([&] { EXPECT_EQ(hx::WaitForSingleObject(m, 0), hx::kWaitObject0); });
  taker.join();
  // An abandoned result still grants ownership, hence the release that follows. The state is
  // reported once: the wait after that release succeeds normally.
  EXPECT_EQ(hx::WaitForSingleObject(m, hx::kWaitInfinite), hx::kWaitAbandoned0);
  EXPECT_TRUE(hx::ReleaseMutex(m));
  EXPECT_EQ(hx::WaitForSingleObject(m, 0), hx::kWaitObject0);
  EXPECT_TRUE(hx::ReleaseMutex(m));
  hx::CloseHandle(m);
}

TEST(WaitableSemaphores, CountsAndTheMaximum) {
  Handle s = hx::CreateSemaphore(1, 2, nullptr);
  int32_t previous = 77;
  // The count goes from 1 to the maximum of 2, and the value reported is the one before the
  // release.
  EXPECT_TRUE(hx::ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 1);
  previous = 77;
  // A third unit would exceed the maximum. The call changes neither the count nor the output,
  // which is why previous is set to 77 beforehand.
  EXPECT_FALSE(hx::ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(previous, 77);
  EXPECT_EQ(hx::WaitForSingleObject(s, 0), hx::kWaitObject0);
  EXPECT_EQ(hx::WaitForSingleObject(s, 0), hx::kWaitObject0);
  EXPECT_EQ(hx::WaitForSingleObject(s, 0), hx::kWaitTimeout);
  // An initial count of 3 above the maximum of 2 is refused.
  EXPECT_EQ(hx::CreateSemaphore(3, 2, nullptr), 0u);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  hx::CloseHandle(s);
}

TEST(WaitableThreads, StartGateEndSignalAndUnsupportedControls) {
  std::atomic<bool> ran{false};
  Handle gate = hx::CreateEvent(true, false, nullptr);
  uint32_t tid = 0;
  // Created suspended, with a suspend count of 1, so the body does not run until the count falls
  // to 0.
  Handle t = hx::CreateThread(
      [&]() -> uint32_t {
        ran = true;
        // Keeps the thread alive and running while the calls below are tried on it.
        hx::WaitForSingleObject(gate, hx::kWaitInfinite);
        return 42;
      },
      true, &tid);
  ASSERT_NE(t, 0u);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(hx::GetThreadIdOf(t), tid);
  // Both calls return the count from before: suspending goes from 1 to 2, the first resume from 2
  // to 1, and the second from 1 to 0, which starts the thread.
  EXPECT_EQ(hx::SuspendThread(t), 1u);  // still at the gate: counts
  EXPECT_EQ(hx::ResumeThread(t), 2u);
  Settle();
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(hx::WaitForSingleObject(t, 0), hx::kWaitTimeout);
  EXPECT_EQ(hx::ResumeThread(t), 1u);
  uint32_t code = 0;
  EXPECT_TRUE(hx::GetExitCodeThread(t, &code));
  EXPECT_EQ(code, hx::kStillActive);
  while (!ran.load()) std::this_thread::yield();
  // Once the body runs, suspending is refused; 0xFFFFFFFF is the failure value here, not a count.
  EXPECT_EQ(hx::SuspendThread(t), 0xFFFFFFFFu);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(hx::TerminateThread(t, 1));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(hx::SetThreadPriority(t, 2));
  EXPECT_EQ(hx::GetThreadPriority(t), 2);
  EXPECT_TRUE(hx::SetThreadPriority(t, -1));
  EXPECT_EQ(hx::GetThreadPriority(t), -1);
  hx::SetEvent(gate);
  EXPECT_EQ(hx::WaitForSingleObject(t, hx::kWaitInfinite), hx::kWaitObject0);
  EXPECT_TRUE(hx::GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  hx::CloseHandle(t);
  hx::CloseHandle(gate);
}

TEST(WaitableWaits, WaitAllOverNamedAndUnnamedTakesAllOrNone) {
  std::string name = UniqueName("mixed");
  Handle sem = hx::CreateSemaphore(1, 1, nullptr);
  Handle ev = hx::CreateEvent(false, false, name.c_str());
  Handle both[2] = {sem, ev};
  // The semaphore is ready but the event is not, so waiting for both must time out without taking
  // the semaphore's unit.
  EXPECT_EQ(hx::WaitForMultipleObjects(2, both, true, 0), hx::kWaitTimeout);
  EXPECT_EQ(hx::WaitForMultipleObjects(2, both, true, 20), hx::kWaitTimeout);
  // Nothing was taken by the failed waits.
  int32_t previous = -1;
  // The semaphore has a maximum of 1, so this release can fail only if its unit is still there.
  EXPECT_FALSE(hx::ReleaseSemaphore(sem, 1, &previous));
  // Wait-any gives the index of the first one ready.
  Handle reversed[2] = {ev, sem};
  // The event at index 0 is not set and the semaphore at index 1 is, hence the offset of 1. The
  // wait takes the unit, which the next line puts back.
  EXPECT_EQ(hx::WaitForMultipleObjects(2, reversed, false, 0), hx::kWaitObject0 + 1);
  hx::ReleaseSemaphore(sem, 1, nullptr);

  uint32_t result = 0;
  std::thread waiter([&] { result = hx::WaitForMultipleObjects(2, both, true, hx::kWaitInfinite); });
  // The semaphore is ready already, so the waiter sleeps for the event alone and setting it
  // completes the pair.
  WaitForWaiters(ev, 1);
  hx::SetEvent(ev);
  waiter.join();
  EXPECT_EQ(result, hx::kWaitObject0);
  // The successful wait took both: the semaphore's unit is gone and the auto-reset event is reset.
  EXPECT_EQ(hx::WaitForSingleObject(sem, 0), hx::kWaitTimeout);
  EXPECT_EQ(hx::WaitForSingleObject(ev, 0), hx::kWaitTimeout);

  // An unnamed object signalled while the waiter sleeps on the namespace still wakes it.
  hx::SetEvent(ev);
  // Now the roles are swapped: the named event is set beforehand and the unnamed semaphore is the
  // one still missing.
  std::thread second([&] { result = hx::WaitForMultipleObjects(2, both, true, hx::kWaitInfinite); });
  WaitForWaiters(sem, 1);
  hx::ReleaseSemaphore(sem, 1, nullptr);
  second.join();
  EXPECT_EQ(result, hx::kWaitObject0);
  hx::CloseHandle(sem);
  hx::CloseHandle(ev);
}

TEST(WaitableWaits, BadArgumentsFailAtOnce) {
  std::vector<Handle> handles;
  // One more than the 64 handles a wait accepts. All are manual and set, so the wait for 64 of
  // them succeeds at once.
  for (int i = 0; i < 65; ++i) handles.push_back(hx::CreateEvent(true, true, nullptr));
  EXPECT_EQ(hx::WaitForMultipleObjects(65, handles.data(), false, 0), hx::kWaitFailed);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(hx::WaitForMultipleObjects(64, handles.data(), true, 0), hx::kWaitObject0);
  EXPECT_EQ(hx::WaitForMultipleObjects(0, handles.data(), false, 0), hx::kWaitFailed);
  // The first handle is set and could satisfy the wait, yet one unknown handle makes the whole
  // call fail.
  Handle withBad[2] = {handles[0], 0x7777770};
  EXPECT_EQ(hx::WaitForMultipleObjects(2, withBad, false, 0), hx::kWaitFailed);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  for (Handle h : handles) hx::CloseHandle(h);
}

TEST(WaitableWaits, AChildProcessIsSignalledWhenItEnds) {
  hx::SpawnRequest r;
  r.argv = {"/bin/sleep", "0.2"};
  pid_t pid = hx::SpawnProcess(r);
  ASSERT_GT(pid, 0);
  hx::ProcessHandle child = hx::OpenProcessHandle(pid);
  Handle never = hx::CreateEvent(true, false, nullptr);
  Handle both[2] = {never, child};
  // The child sleeps for 0.2 seconds, so it should still be running at this zero wait; the endless
  // wait after it returns index 1 when the child ends.
  EXPECT_EQ(hx::WaitForMultipleObjects(2, both, false, 0), hx::kWaitTimeout);
  EXPECT_EQ(hx::WaitForMultipleObjects(2, both, false, hx::kWaitInfinite), hx::kWaitObject0 + 1);
  EXPECT_TRUE(hx::CloseHandle(child));
  EXPECT_FALSE(hx::CloseHandle(child));
  hx::CloseHandle(never);
}

TEST(WaitableNamed, CreateOpenKindsAndNames) {
  std::string name = UniqueName("Local\\dir/sub/name ");
  Handle first = hx::CreateEvent(true, false, name.c_str());
  ASSERT_NE(first, 0u);
  EXPECT_EQ(hx::GetLastError(), 0u);
  // Drops the six characters of "Local\". The name with that prefix, with "Global\" and with
  // neither leads to the same object.
  std::string bare = name.substr(6);
  std::string global = "Global\\" + bare;
  // Asks for an auto-reset event that is set, but gets the existing manual one, which is not set.
  // The error code is what tells the caller that nothing new was made.
  Handle second = hx::CreateEvent(false, true, global.c_str());  // initial values ignored
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(hx::WaitForSingleObject(second, 0), hx::kWaitTimeout);
  Handle third = hx::OpenEvent(bare.c_str());
  ASSERT_NE(third, 0u);
  hx::SetEvent(third);
  EXPECT_EQ(hx::WaitForSingleObject(first, 0), hx::kWaitObject0);
  EXPECT_EQ(hx::WaitForSingleObject(second, 0), hx::kWaitObject0);  // manual: stays set

  // Kinds share one set of names. A name in use by another kind gives an invalid handle error,
  // unlike a name that does not exist.
  EXPECT_EQ(hx::CreateMutex(false, bare.c_str()), 0u);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  EXPECT_EQ(hx::OpenSemaphore(bare.c_str()), 0u);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  EXPECT_EQ(hx::OpenMutex(UniqueName("missing").c_str()), 0u);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_FILE_NOT_FOUND);

  // Every entry of this run's namespace is owner-only.
  int entries = 0;
  DIR* d = opendir("/dev/shm");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string file = e->d_name;
    // Other programs keep entries in this directory too, so those without this run's prefix are
    // skipped.
    if (file.rfind(hxtest::KernelNamespace(), 0) != 0) continue;
    struct stat st{};
    ASSERT_EQ(lstat(("/dev/shm/" + file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ++entries;
  }
  closedir(d);
  EXPECT_GE(entries, 2);  // the namespace and this event

  // The object lives as long as one handle is open, so all three must be closed before the open
  // below can fail.
  for (Handle h : {first, second, third}) EXPECT_TRUE(hx::CloseHandle(h));
  // The last handle gone, so is the object.
  EXPECT_EQ(hx::OpenEvent(bare.c_str()), 0u);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_FILE_NOT_FOUND);
  // An empty name makes an unnamed object.
  Handle unnamed = hx::CreateEvent(true, false, "");
  EXPECT_NE(unnamed, 0u);
  EXPECT_EQ(hx::GetLastError(), 0u);
  hx::CloseHandle(unnamed);
}

TEST(WaitableNamed, SecondProcessOpensSignalsAndOutlivesAKilledHolder) {
  std::string name = UniqueName("Global\\shared/ev");
  Handle ev = hx::CreateEvent(false, false, name.c_str());
  // The helper prints 0 when the open succeeds and the last error otherwise; 2 stands for a name
  // that was not found.
  EXPECT_EQ(RunHelper("open-event", name), "0");
  EXPECT_EQ(RunHelper("open-event", name + "x"), "2");
  uint32_t result = 0;
  std::thread waiter([&] { result = hx::WaitForSingleObject(ev, hx::kWaitInfinite); });
  // The waiter must be asleep before the helper sets the event, so that the wake-up really crosses
  // from one process to the other.
  WaitForWaiters(ev, 1);
  EXPECT_EQ(RunHelper("set-event", name), "1");
  waiter.join();
  EXPECT_EQ(result, hx::kWaitObject0);
  hx::CloseHandle(ev);

  // Made by another process that is then killed: it lives on while we hold it.
  std::string held = UniqueName("held");
  Helper holder("hold-event", held);
  // The helper prints this after creating the event, so once the line is read the name can be
  // opened.
  ASSERT_EQ(holder.Line(), "holding 1");
  Handle mine = hx::OpenEvent(held.c_str());
  ASSERT_NE(mine, 0u);
  holder.Kill();
  // Opening by name once more shows that the object and its name both survive the death of their
  // creator.
  Handle again = hx::OpenEvent(held.c_str());
  EXPECT_NE(again, 0u);
  hx::CloseHandle(again);
  hx::CloseHandle(mine);
  // The killed process never closed its handle, yet that handle does not keep the object alive.
  EXPECT_EQ(hx::OpenEvent(held.c_str()), 0u);
}

TEST(WaitableNamed, AMutexOfAKilledProcessIsAbandoned) {
  std::string name = UniqueName("owned");
  Helper owner("own-mutex", name);
  ASSERT_EQ(owner.Line(), "owned 1");
  Handle m = hx::OpenMutex(name.c_str());
  ASSERT_NE(m, 0u);
  EXPECT_EQ(hx::WaitForSingleObject(m, 0), hx::kWaitTimeout);
  uint32_t result = 0;
  std::thread waiter([&] {
    result = hx::WaitForSingleObject(m, hx::kWaitInfinite);
    // Released on this thread because it is the owner; the main thread could not do it.
    hx::ReleaseMutex(m);
  });
  // The owner is killed only once the waiter sleeps, so its death has to wake a blocked wait and
  // not just be noticed by a new one.
  WaitForWaiters(m, 1);
  owner.Kill();
  waiter.join();
  EXPECT_EQ(result, hx::kWaitAbandoned0);
  EXPECT_EQ(hx::WaitForSingleObject(m, 0), hx::kWaitObject0);
  EXPECT_TRUE(hx::ReleaseMutex(m));
  hx::CloseHandle(m);
}

TEST(WaitableMappings, NamedViewsShareBytesAndOffsetsAreAligned) {
  std::string name = UniqueName("map");
  Handle a = hx::CreateFileMapping(8192, name.c_str());
  Handle b = hx::OpenFileMapping(name.c_str());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(hx::MappingSize(b), 8192u);
  // A length of 0 maps everything from the offset to the end, here all 8192 bytes. The other view
  // covers 16 bytes from offset 4096.
  auto* va = static_cast<char*>(hx::MapViewOfFile(a, 0, 0));
  auto* vb = static_cast<char*>(hx::MapViewOfFile(b, 4096, 16));
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  // Byte 4096 of the first view is byte 0 of the second, so the text shows up there without any
  // copying.
  std::strcpy(va + 4096, "hello");
  EXPECT_STREQ(vb, "hello");
  EXPECT_EQ(hx::MapViewOfFile(a, 100, 0), nullptr);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_MAPPED_ALIGNMENT);
  // A mapping is a valid handle but nothing that can be waited on, so the wait fails instead of
  // timing out.
  EXPECT_EQ(hx::WaitForSingleObject(a, 0), hx::kWaitFailed);
  EXPECT_TRUE(hx::UnmapViewOfFile(va));
  EXPECT_FALSE(hx::UnmapViewOfFile(va));
  EXPECT_TRUE(hx::UnmapViewOfFile(vb));
  EXPECT_EQ(hx::CreateEvent(true, false, name.c_str()), 0u);  // the name is a mapping's
  hx::CloseHandle(a);
  hx::CloseHandle(b);
}

}  // namespace
