/*
 * Lets many readers or one writer at a time hold a script value, using two binary semaphores and a
 * reader count. The guard classes take a reference, enter their side when asked, and on
 * destruction leave it before dropping the reference.
 */
#include "engine/VMDataMonitor.h"

#include "engine/VMAssert.h"

namespace {
constexpr const char* kUnit = "Utilities/InterpreterCore/VMCoreDataMonitor";
}

void VMBinarySemaphore::Wait() {
  std::unique_lock<std::mutex> lock(m_oMutex);
  // The predicate is tested under the mutex, so a spurious wake-up goes back to sleep and one
  // release lets just one waiter through.
  m_oCondition.wait(lock, [this] { return m_bAvailable; });
  m_bAvailable = false;
}

bool VMBinarySemaphore::TryWait() {
  std::lock_guard<std::mutex> lock(m_oMutex);
  if (!m_bAvailable) return false;
  m_bAvailable = false;
  return true;
}

bool VMBinarySemaphore::Release() {
  {
    std::lock_guard<std::mutex> lock(m_oMutex);
    if (m_bAvailable) return false;
    m_bAvailable = true;
  }
  // Notified after the mutex is free, so the woken thread need not block on it again.
  m_oCondition.notify_one();
  return true;
}

bool VMBinarySemaphore::IsAvailable() {
  std::lock_guard<std::mutex> lock(m_oMutex);
  return m_bAvailable;
}

VMDataMonitor::VMDataMonitor() = default;

VMDataMonitor::~VMDataMonitor() = default;

void VMDataMonitor::EnterRead() {
  AddRef();  // kept for the wait: nobody destroys the monitor under a waiting thread
  m_oReaderGuard.Wait();
  // The first reader waits for a writer while holding the reader guard, so later readers queue
  // behind it at the guard.
  if (m_iReaderCount++ == 0) m_oDataLock.Wait();
  m_oReaderGuard.Release();
  Release();
}

void VMDataMonitor::LeaveRead() {
  AddRef();
  m_oReaderGuard.Wait();
  // With two readers inside, the first to leave only lowers the count to 1; the second lowers it
  // to 0 and frees the data lock.
  if (m_iReaderCount > 0 && m_iReaderCount-- == 1) m_oDataLock.Release();
  m_oReaderGuard.Release();
  Release();
}

void VMDataMonitor::EnterWrite() {
  AddRef();
  m_oDataLock.Wait();
  Release();
}

void VMDataMonitor::LeaveWrite() { m_oDataLock.Release(); }

int32_t VMDataMonitor::GetReaderCount() {
  AddRef();
  // May block: while a first reader waits for a writer, the guard is taken.
  m_oReaderGuard.Wait();
  int32_t n = m_iReaderCount;
  m_oReaderGuard.Release();
  Release();
  return n;
}

// Only a snapshot; another thread may enter right after.
bool VMDataMonitor::IsFree() { return m_oDataLock.IsAvailable(); }

VMReadLock::VMReadLock(VMDataMonitor* monitor, bool lockNow) : m_poDataMonitor(monitor) {
  if (!VM_ASSERT(m_poDataMonitor != nullptr, "m_poDataMonitor", kUnit, 280)) return;
  m_poDataMonitor->AddRef();
  if (lockNow) Lock();
}

VMReadLock::~VMReadLock() {
  if (!m_poDataMonitor) return;
  // Leaving must come before Release, which may delete the monitor.
  if (m_bLocked) Unlock();
  m_poDataMonitor->Release();
}

void VMReadLock::Lock() {
  if (!m_poDataMonitor) return;
  m_poDataMonitor->EnterRead();
  m_bLocked = true;
}

void VMReadLock::Unlock() {
  if (!m_poDataMonitor || !m_bLocked) return;
  m_poDataMonitor->LeaveRead();
  m_bLocked = false;
}

VMWriteLock::VMWriteLock(VMDataMonitor* monitor, bool lockNow) : m_poDataMonitor(monitor) {
  if (!VM_ASSERT(m_poDataMonitor != nullptr, "m_poDataMonitor", kUnit, 394)) return;
  m_poDataMonitor->AddRef();
  if (lockNow) {
    m_poDataMonitor->EnterWrite();
    m_bLocked = true;
  }
}

VMWriteLock::~VMWriteLock() {
  if (!m_poDataMonitor) return;
  if (m_bLocked) m_poDataMonitor->LeaveWrite();
  m_poDataMonitor->Release();
}
