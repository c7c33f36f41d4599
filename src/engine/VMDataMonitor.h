#pragma once
// The many-readers/one-writer lock of a synchronized script value, and its scoped guards.
//
// First-readers-writers scheme on two binary semaphores: the first reader in takes the
// data lock for every reader, the last one out gives it back; a writer takes it alone.
// Neither side is re-entrant. The semaphores belong to no thread, so a side may be left
// by another thread than the one that entered it; a release beyond the maximum count of
// 1 is ignored, and so is a LeaveRead with no reader inside.
//
// Lifetime: a monitor is reference-counted. Each value cell that carries it holds one
// reference (cells that share it lock together); the last Release deletes it. A thread
// waiting in EnterRead/EnterWrite holds a reference of its own for the time of the wait,
// and each guard holds one for its lifetime, so a monitor is never destroyed while a
// thread waits on it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A semaphore with initial count 1 or 0 and maximum count 1.
class VMBinarySemaphore {
 public:
  explicit VMBinarySemaphore(bool available = true) : m_bAvailable(available) {}
  VMBinarySemaphore(const VMBinarySemaphore&) = delete;
  VMBinarySemaphore& operator=(const VMBinarySemaphore&) = delete;

  // Waits without time limit until the count is 1, then takes it.
  void Wait();
  // Takes the count when it is 1; false otherwise.
  bool TryWait();
  // Gives the count back; false (and nothing changes) when it is already at its maximum.
  bool Release();
  bool IsAvailable();

 private:
  std::mutex m_oMutex;
  std::condition_variable m_oCondition;
  bool m_bAvailable;
};

class VMDataMonitor {
 public:
  // A free monitor (no reader, data lock available) with one reference, the creator's.
  VMDataMonitor();
  VMDataMonitor(const VMDataMonitor&) = delete;
  VMDataMonitor& operator=(const VMDataMonitor&) = delete;
  virtual ~VMDataMonitor();

  void EnterRead();
  void LeaveRead();
  void EnterWrite();
  void LeaveWrite();

  // Readers inside (for tests and the debugger's display).
  int32_t GetReaderCount();
  // True when neither a reader nor a writer holds the data lock.
  bool IsFree();

  void AddRef() { m_iRefs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (m_iRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetRefCount() const { return m_iRefs.load(std::memory_order_relaxed); }

 private:
  VMBinarySemaphore m_oReaderGuard;  // guards the reader count
  VMBinarySemaphore m_oDataLock;     // held by the writer, or for all readers
  int32_t m_iReaderCount = 0;
  std::atomic<int32_t> m_iRefs{1};
};

// Holds the read side of a monitor while it is locked.
class VMReadLock {
 public:
  VMReadLock(VMDataMonitor* monitor, bool lockNow);
  VMReadLock(const VMReadLock&) = delete;
  VMReadLock& operator=(const VMReadLock&) = delete;
  virtual ~VMReadLock();

  void Lock();
  void Unlock();
  bool& IsLocked() { return m_bLocked; }

 private:
  VMDataMonitor* m_poDataMonitor;
  bool m_bLocked = false;
};

// Holds the write side of a monitor while it is locked.
class VMWriteLock {
 public:
  VMWriteLock(VMDataMonitor* monitor, bool lockNow);
  VMWriteLock(const VMWriteLock&) = delete;
  VMWriteLock& operator=(const VMWriteLock&) = delete;
  virtual ~VMWriteLock();

  bool& IsLocked() { return m_bLocked; }

 private:
  VMDataMonitor* m_poDataMonitor;
  bool m_bLocked = false;
};
