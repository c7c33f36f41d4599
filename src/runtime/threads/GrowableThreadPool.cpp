/*
 * Runs dispatched jobs on worker threads and adjusts their number to the load. Dispatch first
 * claims a worker, by taking an idle count or creating a thread, then queues a record and releases
 * the pending-jobs semaphore. The worker this wakes takes the record, runs it and gives its idle
 * count back. A worker that times out can retire through RemoveSelf; the destructor claims the
 * thread objects still listed, sets the exit event and waits for them.
 */
#include "runtime/threads/GrowableThreadPool.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// Held while the sink runs, and not recursive: a sink must neither trace nor replace the sink.
std::mutex g_sinkLock;
VMThreadPoolTraceSink* g_sink = nullptr;

unsigned long Tid() { return hx::GetCurrentThreadId(); }

}  // namespace

void SetThreadPoolTraceSink(VMThreadPoolTraceSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkLock);
  delete g_sink;
  g_sink = sink ? new VMThreadPoolTraceSink(std::move(sink)) : nullptr;
}

void VMThreadPoolTrace(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_sinkLock);
  if (g_sink) {
    (*g_sink)(text);
  } else {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}

// ---------------------------------------------------------------------------------------

VMGrowableThreadPool::VMGrowableThreadPool(int minimumThreads, int maximumThreads, int idleTimeoutMs)
    : m_oExitEvent(true, false),
      m_dwIdleTimeout(static_cast<uint32_t>(idleTimeoutMs)),
      m_vThreadTable(static_cast<size_t>(maximumThreads > 0 ? maximumThreads : 0)),
      m_oPendingJobs(0, maximumThreads),
      m_iMinThreads(minimumThreads),
      m_iMaxThreads(maximumThreads),
      m_oIdleThreads(0, maximumThreads) {
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::ThreadPoolBase\n", Tid());
  VMThreadPoolAutoLock lock(m_oPoolLock);
  while (m_iThreadCount < m_iMinThreads) CreateWorker(true);
  // A minimum of 3 posts three idle counts at once; a minimum of 0 posts none, so the first
  // Dispatch has to create a worker.
  if (m_iThreadCount > 0) m_oIdleThreads.Release(m_iThreadCount);
}

// Callers hold the pool lock. No idle count is posted here: the constructor posts its own, and
// Dispatch reserves the new worker for the job that asked for it.
bool VMGrowableThreadPool::CreateWorker(bool raise) {
  VMThreadPoolThread* thread = nullptr;
  try {
    // Suspended, so that the list and the table hold the thread before it can run and look itself
    // up by thread id.
    thread = new (std::nothrow) VMThreadPoolThread(this, kCreateSuspended);
  } catch (uint32_t) {
    if (raise) throw;
    return false;
  }
  if (!thread) {
    if (raise) VMThreadPoolRaiseError(hx::ERROR_OUTOFMEMORY, kPoolSource, 94);
    return false;
  }
  m_oThreads.Append(thread);
  for (ThreadEntry& e : m_vThreadTable) {
    if (e.inUse) continue;
    e = ThreadEntry{true, thread->GetThreadId(), thread};
    break;
  }
  thread->Resume();
  ++m_iThreadCount;
  return true;
}

uint32_t VMGrowableThreadPool::GetThreadCount() {
  VMThreadPoolAutoLock lock(m_oPoolLock);
  return static_cast<uint32_t>(m_iThreadCount);
}

bool VMGrowableThreadPool::Dispatch(VMThreadPoolRunnableBase* runnable, uint32_t argument) {
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::Dispatch called\n", Tid());
  // With a minimum of 1 and a maximum of 2, the first call takes the only idle count, a second
  // made while that job runs creates a worker, and a third made while both are busy returns false.
  if (m_oIdleThreads.Wait(0) != hx::kWaitObject0) {
    VMThreadPoolAutoLock lock(m_oPoolLock);
    if (m_iThreadCount < m_iMaxThreads) {
      VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::Dispatch thread creating new thread\n", Tid());
      if (!CreateWorker(false)) return false;
    } else {
      VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::Dispatch hit max threads\n", Tid());
      return false;
    }
  }
  VMThreadPoolDispatchRecord record;
  record.m_poRunnable = runnable;
  record.m_dwArgument = argument;
  {
    VMThreadPoolAutoLock lock(m_oPoolLock);
    // Queued before the pending count is released, so that a woken worker finds the record.
    m_oJobs.Append(record);
  }
  auto release = [this] { return m_oPendingJobs.Release(1); };
  if (m_fnPendingSignal ? m_fnPendingSignal(release) : release()) {
    VMThreadPoolTrace("Signaled jobs pending.\n");
    return true;
  }
  VMThreadPoolTrace("Failed to signaled jobs pending.\n");
  // No worker was told of the job: take it back while it is still queued, so the caller
  // keeps its runnable and nobody runs it later. A worker that already took it runs it.
  VMThreadPoolAutoLock lock(m_oJobs.Lock());
  // Records compare by runnable alone and the search starts at the tail, so the newest entry for
  // this runnable goes. No match means a worker has taken it, and the job counts as accepted.
  if (!m_oJobs.RemoveLast([&](const VMThreadPoolDispatchRecord& r) { return r == record; })) return true;
  // Takes back the count that Append added for the removed record.
  m_oJobs.Items().Wait(0);
  // The worker this job was meant for (the idle one it counted on, or the one made for
  // it) stays free: its idle count goes back.
  m_oIdleThreads.Release(1);
  return false;
}

void VMGrowableThreadPool::RunRecord(const VMThreadPoolDispatchRecord& record) {
  if (!record.m_poRunnable) {
    hx::SetLastError(hx::ERROR_INVALID_DATA);
    return;
  }
  record.m_poRunnable->m_hThread = hx::CurrentThreadHandle();
  // Exceptions stop here, so the worker lives on and returns its idle count.
  try {
    record.m_poRunnable->Run(record.m_dwArgument);
  } catch (...) {
    VMThreadPoolTrace("[0x%08lx] Threaded Object Threw an error\n", Tid());
  }
}

bool VMGrowableThreadPool::RemoveSelf() {
  VMThreadPoolThread* self = nullptr;
  uint32_t tid = hx::GetCurrentThreadId();
  for (ThreadEntry& e : m_vThreadTable) {
    if (!e.inUse || e.threadId != tid) continue;
    if (!self) self = e.thread;
    e.inUse = false;
  }
  if (!self) return false;
  // Each count stands for one listed thread. When none is left, the destructor has claimed the
  // thread objects and will delete them, so this worker must not.
  if (m_oThreads.Items().Wait(0) != hx::kWaitObject0) return false;
  if (!m_oThreads.RemoveLast([&](VMThreadPoolThread* t) { return t == self; })) {
    m_oThreads.Items().Release(1);
    return false;
  }
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc exiting\n", Tid());
  // The thread layer's threads are detached: closing our own handle leaves this thread
  // running to its end.
  delete self;
  return true;
}

uint32_t VMGrowableThreadPool::VMThreadPoolThreadHandlerProc() {
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc started\n", Tid());
  int handled = 0;
  VMThreadPoolWaitableCollection waits;
  // The order of adding fixes the results tested below: exit is kWaitObject0, pending jobs
  // kWaitObject0 + 1.
  waits.Add(m_oExitEvent);
  waits.Add(m_oPendingJobs);
  for (bool running = true; running;) {
    uint32_t r = waits.Wait(false, m_dwIdleTimeout);
    if (r == hx::kWaitObject0) {
      VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc exit signaled\n", Tid());
      break;
    }
    if (r == hx::kWaitObject0 + 1) {
      VMThreadPoolTrace("[0x%08lx] GrowableThreadPool::VMThreadPoolThreadHandlerProc have a job to do\n", Tid());
      VMThreadPoolDispatchRecord record;
      uint32_t wait = m_oJobs.Items().Wait(hx::kWaitInfinite);
      {
        VMThreadPoolAutoLock lock(m_oJobs.Lock());
        m_oJobs.m_dwLastWait = wait;
        if (wait == hx::kWaitObject0) m_oJobs.TakeFirst(record);
      }
      RunRecord(record);
      ++handled;
      m_oIdleThreads.Release(1);
      continue;
    }
    if (r == hx::kWaitTimeout) {
      VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc timed out\n", Tid());
      VMThreadPoolAutoLock lock(m_oPoolLock);
      // The lock makes timeouts decide one by one: with a minimum of 2 and three idle workers, the
      // first retires and the others see a count of 2 and wait again.
      if (m_iThreadCount > m_iMinThreads) {
        // A dispatch that took this worker's idle count is about to queue its job.
        if (m_oIdleThreads.Wait(0) != hx::kWaitObject0) continue;
        --m_iThreadCount;
        RemoveSelf();
        running = false;
      } else {
        VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc min threads hit\n", Tid());
      }
      continue;
    }
    VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc other failure\n", Tid());
    VMThreadPoolAutoLock lock(m_oPoolLock);
    --m_iThreadCount;
    uint32_t tid = hx::GetCurrentThreadId();
    // Only the table entry is cleared; the thread object stays listed for the destructor to wait
    // on and delete.
    for (ThreadEntry& e : m_vThreadTable)
      if (e.inUse && e.threadId == tid) e.inUse = false;
    running = false;
  }
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::VMThreadPoolThreadHandlerProc done, %d jobs handled\n", Tid(),
                    handled);
  return 0;
}

VMGrowableThreadPool::~VMGrowableThreadPool() {
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::~ThreadPoolBase entered\n", Tid());
  VMThreadPoolLinkedList<VMThreadPoolThread*> local;
  {
    VMThreadPoolAutoLock lock(m_oPoolLock);
    // Emptying the list under the pool lock settles who deletes each thread object: a worker that
    // times out later finds no count in RemoveSelf.
    while ((m_oThreads.m_dwLastWait = m_oThreads.Items().Wait(0)) == hx::kWaitObject0) {
      VMThreadPoolThread* thread = nullptr;
      if (m_oThreads.TakeFirst(thread)) local.Append(thread);
    }
  }
  // Set after the pool lock is released, because a worker in its timeout branch needs that lock to
  // finish. The event is manual-reset, so it stays set for all workers.
  m_oExitEvent.Set();
  while (true) {
    std::vector<VMThreadPoolDerivedAutoPtr<VMThreadPoolThread>*> round;
    VMThreadPoolWaitableCollection waits;
    VMThreadPoolThread* thread = nullptr;
    while (round.size() < hx::kMaximumWaitObjects && local.Items().Wait(0) == hx::kWaitObject0 &&
           local.TakeFirst(thread)) {
      round.push_back(new VMThreadPoolDerivedAutoPtr<VMThreadPoolThread>(thread));
      waits.Add(*thread);
    }
    if (round.empty()) break;
    // Has no time limit, so a job still running holds up the destructor until it returns.
    waits.Wait(true, hx::kWaitInfinite);
    for (auto* p : round) delete p;
  }
  VMThreadPoolTrace("[0x%08lx] VMGrowableThreadPool::~VMThreadPoolThreadPoolBase returning\n", Tid());
}
