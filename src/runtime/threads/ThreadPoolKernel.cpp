/*
 * Wraps handles of the platform layer in objects that close them on destruction, and adds scoped
 * locks, multiple-object waits and a queue of values. Each creating constructor passes its new
 * handle through Created, which throws the error code on failure, while the opening ones use
 * Opened and only record the error. A thread object runs its handler's loop through
 * VMThreadPoolThreadEntry.
 */
#include "runtime/threads/ThreadPoolKernel.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/DebugOutput.h"

void VMThreadPoolReportError(uint32_t code, const char* file, int line) {
  char text[512];
  std::snprintf(text, sizeof text, "C Library Win32 Error 0x%08x(%d) at %s line %d\n", code, static_cast<int>(code),
                file, line);
  hx::OutputDebugString(text);
}

void VMThreadPoolRaiseError(uint32_t code, const char* file, int line) {
  VMThreadPoolReportError(code, file, line);
  // Throws the bare uint32_t, so a handler has to catch that type, as the pool's CreateWorker
  // does.
  throw code;
}

// ---------------------------------------------------------------------------------------

VMThreadPoolCriticalSection::VMThreadPoolCriticalSection(bool enterNow) {
  if (enterNow) Enter();
}

VMThreadPoolCriticalSection::~VMThreadPoolCriticalSection() {
  if (m_bEntered) Leave();
}

void VMThreadPoolCriticalSection::Enter() {
  m_oSection.lock();
  m_bEntered = true;
}

void VMThreadPoolCriticalSection::Leave() {
  // Cleared while the section is still held; after the unlock it could overwrite the flag just set
  // by the next thread to enter.
  m_bEntered = false;
  m_oSection.unlock();
}

// ---------------------------------------------------------------------------------------

VMThreadPoolKernelHandle::~VMThreadPoolKernelHandle() {
  if (m_hHandle != 0 && m_hHandle != hx::kInvalidHandleValue) hx::CloseHandle(m_hHandle);
  m_hHandle = 0;
}

uint32_t VMThreadPoolKernelHandle::Wait(uint32_t milliseconds) const {
  return hx::WaitForSingleObject(GetHandle(), milliseconds);
}

uint32_t VMThreadPoolKernelHandle::WaitWith(const VMThreadPoolWaitableObject& other, bool waitAll,
                                            uint32_t milliseconds) const {
  // This object has index 0 and the other index 1, so when waiting for either one, kWaitObject0 +
  // 1 means the other was signaled.
  HANDLE both[2] = {GetHandle(), other.GetHandle()};
  return hx::WaitForMultipleObjects(2, both, waitAll, milliseconds);
}

// Call it directly after the create call, before anything else can change the last error. When it
// throws, the base destructor still runs and skips the null or invalid handle.
void VMThreadPoolKernelHandle::Created(HANDLE handle, const char* name) {
  m_hHandle = handle;
  if (handle == 0 || handle == hx::kInvalidHandleValue) {
    m_dwLastError = hx::GetLastError();
    VMThreadPoolRaiseError(m_dwLastError, kKernelHandleSource, 85);
  }
  m_dwLastError = name && *name ? hx::GetLastError() : 0;
}

void VMThreadPoolKernelHandle::Opened(HANDLE handle) {
  m_hHandle = handle;
  m_dwLastError = handle ? 0 : hx::GetLastError();
}

VMThreadPoolSysEvent::VMThreadPoolSysEvent(bool manualReset, bool initiallySet, const char* name, void*) {
  Created(hx::CreateEvent(manualReset, initiallySet, name), name);
}

VMThreadPoolSysEvent::VMThreadPoolSysEvent(const char* name, bool, uint32_t) { Opened(hx::OpenEvent(name)); }

bool VMThreadPoolSysEvent::Set() { return hx::SetEvent(m_hHandle); }
bool VMThreadPoolSysEvent::Reset() { return hx::ResetEvent(m_hHandle); }
bool VMThreadPoolSysEvent::Pulse() { return hx::PulseEvent(m_hHandle); }

VMThreadPoolMutex::VMThreadPoolMutex(bool initiallyOwned, const char* name, void*) {
  Created(hx::CreateMutex(initiallyOwned, name), name);
}

VMThreadPoolMutex::VMThreadPoolMutex(const char* name, bool, uint32_t) { Opened(hx::OpenMutex(name)); }

bool VMThreadPoolMutex::Release() { return hx::ReleaseMutex(m_hHandle); }

VMThreadPoolSemaphore::VMThreadPoolSemaphore(int32_t initialCount, int32_t maximumCount, const char* name, void*) {
  Created(hx::CreateSemaphore(initialCount, maximumCount, name), name);
}

VMThreadPoolSemaphore::VMThreadPoolSemaphore(const char* name, bool, uint32_t) { Opened(hx::OpenSemaphore(name)); }

bool VMThreadPoolSemaphore::Release(int32_t count, int32_t* previous) {
  int32_t before = 0;
  // The previous count is stored only on success: releasing 2 onto a count of 1 stores 1, while a
  // failed release leaves the caller's variable untouched.
  if (!hx::ReleaseSemaphore(m_hHandle, count, &before)) return false;
  if (previous) *previous = before;
  return true;
}

// ---------------------------------------------------------------------------------------

uint32_t VMThreadPoolThreadEntry(VMThreadPoolThreadHandler* handler) {
  // Also stops pool errors, which are thrown as plain integers, from leaving the thread's entry.
  try {
    return handler->VMThreadPoolThreadHandlerProc();
  } catch (...) {
    return 0;
  }
}

// The handler is not owned and must outlive the thread. Without kCreateSuspended the thread may
// already be running the handler before this constructor returns. Other creation flags have no
// effect.
VMThreadPoolThread::VMThreadPoolThread(VMThreadPoolThreadHandler* handler, uint32_t creationFlags, void*, uint32_t)
    : m_poHandler(handler) {
  // The thread layer gives every thread its own stack of the system's default size.
  m_hHandle = hx::CreateThread([handler]() { return VMThreadPoolThreadEntry(handler); },
                               (creationFlags & kCreateSuspended) != 0, &m_dwThreadId);
  if (m_hHandle == 0) {
    m_dwLastError = hx::GetLastError();
    VMThreadPoolRaiseError(m_dwLastError, kKernelHandleSource, 85);
  }
  m_dwLastError = 0;
}

uint32_t VMThreadPoolThread::Suspend() { return hx::SuspendThread(m_hHandle); }
uint32_t VMThreadPoolThread::Resume() { return hx::ResumeThread(m_hHandle); }
bool VMThreadPoolThread::Terminate(uint32_t exitCode) { return hx::TerminateThread(m_hHandle, exitCode); }
bool VMThreadPoolThread::GetExitCode(uint32_t* code) { return hx::GetExitCodeThread(m_hHandle, code); }
bool VMThreadPoolThread::SetPriority(int priority) { return hx::SetThreadPriority(m_hHandle, priority); }
int VMThreadPoolThread::GetPriority() { return hx::GetThreadPriority(m_hHandle); }

// ---------------------------------------------------------------------------------------

VMThreadPoolAutoPtr::~VMThreadPoolAutoPtr() { delete m_poHeld; }

// Each constructor sets just one of the four members, and the destructor uses that to pick the
// matching release.
VMThreadPoolAutoLock::VMThreadPoolAutoLock(HANDLE mutex) : m_hMutex(mutex) {
  hx::WaitForSingleObject(mutex, hx::kWaitInfinite);
}

VMThreadPoolAutoLock::VMThreadPoolAutoLock(VMThreadPoolMutex& mutex) : m_poMutex(&mutex) {
  mutex.Wait(hx::kWaitInfinite);
}

VMThreadPoolAutoLock::VMThreadPoolAutoLock(std::recursive_mutex* section) : m_poSection(section) { section->lock(); }

// The section is recursive, so a thread may lock it again through a nested call, as Dispatch does
// when it calls RemoveLast with the job list locked.
VMThreadPoolAutoLock::VMThreadPoolAutoLock(VMThreadPoolCriticalSection& section) : m_poCriticalSection(&section) {
  section.Enter();
}

VMThreadPoolAutoLock::~VMThreadPoolAutoLock() {
  if (m_poSection) m_poSection->unlock();
  if (m_poCriticalSection) m_poCriticalSection->Leave();
  bool released = true;
  if (m_hMutex) released = hx::ReleaseMutex(m_hMutex);
  if (m_poMutex) released = m_poMutex->Release();
  // A destructor must not throw: the failure is reported as the pool error would be.
  if (!released) VMThreadPoolReportError(hx::GetLastError(), kAutoLockSource, 156);
}

// ---------------------------------------------------------------------------------------

bool VMThreadPoolWaitableCollection::AddHandle(HANDLE handle) {
  if (m_dwCount >= hx::kMaximumWaitObjects) return false;
  // Only the handle value is stored, so the object behind it must stay alive until the wait ends.
  // Its position here is the index a wait reports.
  m_ahHandles[m_dwCount++] = handle;
  return true;
}

// Stops at the first handle that does not fit and keeps those already added: with one slot free
// and three to add, one goes in and the result is false.
bool VMThreadPoolWaitableCollection::AddAll(const VMThreadPoolWaitableCollection& other) {
  for (uint32_t i = 0; i < other.m_dwCount; ++i)
    if (!AddHandle(other.m_ahHandles[i])) return false;
  return true;
}

uint32_t VMThreadPoolWaitableCollection::Wait(bool waitAll, uint32_t milliseconds) const {
  if (m_dwCount == 0) return hx::kWaitFailed;
  return hx::WaitForMultipleObjects(m_dwCount, m_ahHandles, waitAll, milliseconds);
}

// ---------------------------------------------------------------------------------------

VMThreadQueue::VMThreadQueue() {
  // Auto-reset and initially unset: one successful wait consumes the signal.
  m_hEvent = hx::CreateEvent(false, false, nullptr);
  if (m_hEvent == 0) VMThreadPoolRaiseError(hx::GetLastError(), kKernelHandleSource, 85);
}

// Takes no lock, so no other thread may still be using the queue.
VMThreadQueue::~VMThreadQueue() {
  while (m_poHead) {
    Node* next = m_poHead->next;
    delete m_poHead;
    m_poHead = next;
  }
  hx::CloseHandle(m_hEvent);
}

bool VMThreadQueue::Push(uint32_t value) {
  {
    std::lock_guard<std::mutex> lock(m_oSection);
    Node* node = new Node{value, nullptr};
    if (m_poTail) m_poTail->next = node;
    else m_poHead = node;
    m_poTail = node;
    ++m_dwCount;
  }
  // Signals do not add up: after pushes of 5 and 7 a single Wait may consume the only signal, so a
  // consumer should go on popping. Pop then gives 5 and returns 1, then gives 7 and returns 0.
  return hx::SetEvent(m_hEvent);
}

uint32_t VMThreadQueue::Pop(uint32_t* value) {
  std::lock_guard<std::mutex> lock(m_oSection);
  if (!m_poHead) {
    if (value) *value = 0;
    return 0;
  }
  Node* node = m_poHead;
  if (value) *value = node->value;
  m_poHead = node->next;
  // Without this the next Push would link its node to the one deleted below.
  if (!m_poHead) m_poTail = nullptr;
  delete node;
  return --m_dwCount;
}

bool VMThreadQueue::Wait(uint32_t milliseconds) {
  // A failed wait also gives true, and another consumer may empty the queue first, so true does
  // not promise that Pop finds a value.
  return hx::WaitForSingleObject(m_hEvent, milliseconds) != hx::kWaitTimeout;
}
