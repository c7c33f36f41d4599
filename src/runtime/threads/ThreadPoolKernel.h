#pragma once
// The kernel objects the thread pool and the script runnable are built from: scoped
// locks, owning pointers, critical sections, events, mutexes, semaphores, threads, a
// collection of handles for one multiple-object wait and a locked queue of 32-bit values.
// All of them sit on the one waitable layer of src/platform (handles, waits, names).
//
// Failures to make a kernel object throw the pool error: the Windows error code as a
// uint32_t, after the line "C Library Win32 Error 0x%08x(%d) at %s line %d\n" went to the
// debugger output. Opening by name never throws: the object then holds a null handle and
// the error. A scoped lock whose mutex release fails reports the same line and does not
// throw (a destructor must not).
//
// No class adds locking beyond the kernel object it wraps, except VMThreadQueue, which any
// number of producers and consumers may share.
#include <cstdint>
#include <mutex>

#include "platform/Waitable.h"
#include "platform/Win32Error.h"

using HANDLE = hx::Handle;
constexpr uint32_t kCreateSuspended = 4;

// Where the pool's kernel objects raise their errors.
constexpr const char* kAutoLockSource = "Utilities/InterpreterCore/VMThreadPool/VMThreadPoolAutoLock";
constexpr const char* kKernelHandleSource = "Utilities/InterpreterCore/VMThreadPool/VMThreadPoolKernelHandle";

// Writes the pool error line to the debugger output and returns it.
void VMThreadPoolReportError(uint32_t code, const char* file, int line);
[[noreturn]] void VMThreadPoolRaiseError(uint32_t code, const char* file, int line);

class VMThreadPoolThreadHandler {
 public:
  virtual ~VMThreadPoolThreadHandler() = default;
  virtual uint32_t VMThreadPoolThreadHandlerProc() = 0;
};

class VMThreadPoolCriticalSection {
 public:
  explicit VMThreadPoolCriticalSection(bool enterNow = false);
  virtual ~VMThreadPoolCriticalSection();
  VMThreadPoolCriticalSection(const VMThreadPoolCriticalSection&) = delete;
  VMThreadPoolCriticalSection& operator=(const VMThreadPoolCriticalSection&) = delete;
  void Enter();
  void Leave();
  std::recursive_mutex* GetCriticalSection() { return &m_oSection; }

 private:
  std::recursive_mutex m_oSection;
  bool m_bEntered = false;
};

class VMThreadPoolWaitableObject {
 public:
  virtual HANDLE GetHandle() const = 0;
};

class VMThreadPoolKernelHandle : public VMThreadPoolWaitableObject {
 public:
  VMThreadPoolKernelHandle() = default;
  VMThreadPoolKernelHandle(const VMThreadPoolKernelHandle&) = delete;
  VMThreadPoolKernelHandle& operator=(const VMThreadPoolKernelHandle&) = delete;
  HANDLE GetHandle() const override { return m_hHandle; }
  virtual uint32_t GetLastError() const { return m_dwLastError; }
  virtual ~VMThreadPoolKernelHandle();
  operator HANDLE() const { return GetHandle(); }
  uint32_t Wait(uint32_t milliseconds) const;
  uint32_t WaitWith(const VMThreadPoolWaitableObject& other, bool waitAll, uint32_t milliseconds) const;

 protected:
  // A create call's result: raises on failure; otherwise records the last error (183
  // when a named object already existed, 0 without a name).
  void Created(HANDLE handle, const char* name);
  // An open call's result: 0 on success, the error otherwise (never raises).
  void Opened(HANDLE handle);

  HANDLE m_hHandle = 0;
  uint32_t m_dwLastError = hx::ERROR_INVALID_HANDLE;
};

class VMThreadPoolSysEvent : public VMThreadPoolKernelHandle {
 public:
  VMThreadPoolSysEvent(bool manualReset, bool initiallySet, const char* name = nullptr, void* security = nullptr);
  VMThreadPoolSysEvent(const char* name, bool inherit, uint32_t desiredAccess);
  bool Set();
  bool Reset();
  bool Pulse();
};

class VMThreadPoolMutex : public VMThreadPoolKernelHandle {
 public:
  VMThreadPoolMutex(bool initiallyOwned, const char* name = nullptr, void* security = nullptr);
  VMThreadPoolMutex(const char* name, bool inherit, uint32_t desiredAccess);
  bool Release();
};

class VMThreadPoolSemaphore : public VMThreadPoolKernelHandle {
 public:
  VMThreadPoolSemaphore(int32_t initialCount, int32_t maximumCount, const char* name = nullptr,
                        void* security = nullptr);
  VMThreadPoolSemaphore(const char* name, bool inherit, uint32_t desiredAccess);
  bool Release(int32_t count, int32_t* previous = nullptr);
};

class VMThreadPoolThread : public VMThreadPoolKernelHandle {
 public:
  VMThreadPoolThread(VMThreadPoolThreadHandler* handler, uint32_t creationFlags = 0, void* security = nullptr,
                     uint32_t stackSize = 0);
  uint32_t Suspend();
  uint32_t Resume();
  bool Terminate(uint32_t exitCode);
  bool GetExitCode(uint32_t* code);
  bool SetPriority(int priority);
  int GetPriority();
  uint32_t GetThreadId() const { return m_dwThreadId; }

 private:
  uint32_t m_dwThreadId = 0;
  VMThreadPoolThreadHandler* m_poHandler;
};

// The thread's entry: the handler's loop; an exception that escapes gives exit code 0.
uint32_t VMThreadPoolThreadEntry(VMThreadPoolThreadHandler* handler);

// Owns one object of the kernel-handle family and deletes it.
class VMThreadPoolAutoPtr {
 public:
  explicit VMThreadPoolAutoPtr(VMThreadPoolKernelHandle* held = nullptr) : m_poHeld(held) {}
  virtual ~VMThreadPoolAutoPtr() = 0;
  VMThreadPoolAutoPtr(const VMThreadPoolAutoPtr&) = delete;
  VMThreadPoolAutoPtr& operator=(const VMThreadPoolAutoPtr&) = delete;
  void reset(VMThreadPoolKernelHandle* held) {
    if (m_poHeld && m_poHeld != held) delete m_poHeld;
    m_poHeld = held;
  }
  bool IsNull() const { return m_poHeld == nullptr; }
  HANDLE GetHandle() const { return m_poHeld->GetHandle(); }
  uint32_t GetLastError() const { return m_poHeld->GetLastError(); }

 protected:
  VMThreadPoolKernelHandle* m_poHeld;
};

template <typename T>
class VMThreadPoolDerivedAutoPtr : public VMThreadPoolAutoPtr {
 public:
  explicit VMThreadPoolDerivedAutoPtr(T* held = nullptr) : VMThreadPoolAutoPtr(held) {}
  ~VMThreadPoolDerivedAutoPtr() override = default;
  T* get() const { return static_cast<T*>(m_poHeld); }
  T* operator->() const { return get(); }
};

class VMThreadPoolAutoLock {
 public:
  explicit VMThreadPoolAutoLock(HANDLE mutex);
  explicit VMThreadPoolAutoLock(VMThreadPoolMutex& mutex);
  explicit VMThreadPoolAutoLock(std::recursive_mutex* section);
  explicit VMThreadPoolAutoLock(VMThreadPoolCriticalSection& section);
  virtual ~VMThreadPoolAutoLock();
  VMThreadPoolAutoLock(const VMThreadPoolAutoLock&) = delete;
  VMThreadPoolAutoLock& operator=(const VMThreadPoolAutoLock&) = delete;

 private:
  HANDLE m_hMutex = 0;
  std::recursive_mutex* m_poSection = nullptr;
  VMThreadPoolMutex* m_poMutex = nullptr;
  VMThreadPoolCriticalSection* m_poCriticalSection = nullptr;
};

class VMThreadPoolWaitableCollection {
 public:
  VMThreadPoolWaitableCollection() = default;
  VMThreadPoolWaitableCollection(const VMThreadPoolWaitableCollection& other) = default;
  VMThreadPoolWaitableCollection& operator=(const VMThreadPoolWaitableCollection& other) = default;
  virtual ~VMThreadPoolWaitableCollection() = default;
  bool Add(const VMThreadPoolWaitableObject& waitable) { return AddHandle(waitable.GetHandle()); }
  bool AddHandle(HANDLE handle);
  bool AddAll(const VMThreadPoolWaitableCollection& other);
  uint32_t GetCount() const { return m_dwCount; }
  uint32_t Wait(bool waitAll, uint32_t milliseconds) const;

 private:
  HANDLE m_ahHandles[hx::kMaximumWaitObjects] = {};
  uint32_t m_dwCount = 0;
};

class VMThreadQueue {
 public:
  VMThreadQueue();
  virtual ~VMThreadQueue();
  VMThreadQueue(const VMThreadQueue&) = delete;
  VMThreadQueue& operator=(const VMThreadQueue&) = delete;
  bool Push(uint32_t value);
  // The count after the removal; an empty queue writes 0 and gives 0.
  uint32_t Pop(uint32_t* value);
  // True unless the wait timed out.
  bool Wait(uint32_t milliseconds);

 private:
  struct Node {
    uint32_t value;
    Node* next;
  };
  std::mutex m_oSection;
  Node* m_poHead = nullptr;
  Node* m_poTail = nullptr;
  HANDLE m_hEvent = 0;
  uint32_t m_dwCount = 0;
};
