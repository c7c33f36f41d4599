#pragma once
// The one waitable layer: events, mutexes, semaphores, threads, child processes and file
// mappings behind one table of handles, with the waits of the Windows kernel.
//
// Handles: values are handed out once and never again (never 0, never -1), so closing a
// handle twice fails with 6 and can never close a newer object. Child-process handles of
// Process.h come from the same counter and are waited on and closed here as well.
//
// Objects without a name live in this process and are guarded by one process lock.
// Named objects live in /dev/shm, one owner-only (0600) file per object in one per-user
// namespace shared by every kind (the prefix comes from HX_KERNEL_NAMESPACE, else
// "hx-<uid>-"); their state is guarded by one robust, process-shared lock of that
// namespace, so a wait over named and unnamed objects together still takes all of them
// at once or none. An object lives while any process holds a handle to it; a process that
// was killed stops counting the next time the name is looked up. "Global\" and "Local\"
// name the same namespace; any byte may appear in a name ('/' too).
//
// Mutexes are recursive and released only by their owner; a mutex whose owning thread or
// process ends is abandoned: the next taker gets WAIT_ABANDONED_0 + i. Waits block on
// condition variables (never by polling); a killed owner or child is noticed by a watcher
// thread blocked on its pidfd.
//
// Linux cannot stop or kill one thread of a process safely: SuspendThread on a running
// thread and TerminateThread fail with 50 (ERROR_NOT_SUPPORTED). A thread made suspended
// waits at a start gate until ResumeThread opens it.
//
// Every call may be made from any thread; failures set the thread's last error.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Process.h"

namespace hx {

using Handle = uintptr_t;
constexpr Handle kInvalidHandleValue = static_cast<Handle>(-1);
constexpr uint32_t kMaximumWaitObjects = 64;
constexpr uint32_t kWaitAbandoned0 = 0x80;

// A fresh handle value: never 0 or -1, never handed out before in this process.
Handle NewHandleValue();

// The Linux thread id of the calling thread.
uint32_t GetCurrentThreadId();

// Events. Create with an existing name opens that event (last error 183; initial values
// ignored); a name held by another kind gives 0 with 6; Open of a missing name 0 with 2.
Handle CreateEvent(bool manualReset, bool initialState, const char* name);
Handle OpenEvent(const char* name);
bool SetEvent(Handle event);
bool ResetEvent(Handle event);
// Releases the waiters present now (manual reset: all of them, auto reset: at most one)
// and leaves the event reset.
bool PulseEvent(Handle event);

Handle CreateMutex(bool initialOwner, const char* name);
Handle OpenMutex(const char* name);
// Only the owner releases (else 288).
bool ReleaseMutex(Handle mutex);

Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount, const char* name);
Handle OpenSemaphore(const char* name);
// Past the maximum: false with 298 and previous untouched.
bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t* previous);

// Threads: the handle is signalled when the routine has returned.
using ThreadRoutine = std::function<uint32_t()>;
Handle CreateThread(ThreadRoutine routine, bool suspended, uint32_t* threadId);
// The previous suspend count, or 0xFFFFFFFF with the last error.
uint32_t ResumeThread(Handle thread);
uint32_t SuspendThread(Handle thread);
bool TerminateThread(Handle thread, uint32_t exitCode);
// kStillActive while the thread runs.
bool GetExitCodeThread(Handle thread, uint32_t* code);
// Best effort on the scheduler; GetThreadPriority gives what was set (0 at first).
bool SetThreadPriority(Handle thread, int priority);
int GetThreadPriority(Handle thread);
uint32_t GetThreadIdOf(Handle thread);
// The handle of the calling thread when CreateThread made it, else 0.
Handle CurrentThreadHandle();

// File mappings of the page file; views are read-write. A named mapping's bytes start at
// kMappingDataOffset in its /dev/shm file (the object's own header comes first).
// A view offset must be a multiple of the page size (else 1132).
constexpr size_t kMappingDataOffset = 4096;
Handle CreateFileMapping(uint64_t size, const char* name);
Handle OpenFileMapping(const char* name);
void* MapViewOfFile(Handle mapping, uint64_t offset, size_t length);
bool UnmapViewOfFile(void* view);
uint64_t MappingSize(Handle mapping);

// Closes any handle of the table (process handles included).
bool CloseHandle(Handle handle);

// WAIT_OBJECT_0 (+ i), WAIT_ABANDONED_0 (+ i), 258 on time-out, 0xFFFFFFFF on failure
// (a bad handle: 6; no handle or more than 64: 87). Wait-all takes every object at once.
uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds);
uint32_t WaitForMultipleObjects(uint32_t count, const Handle* handles, bool waitAll, uint32_t milliseconds);

// How many threads of any process block in a wait on the object now (for tests and
// diagnostics: the number may change at once).
uint32_t WaitersOn(Handle handle);

// The name of the file a named object of this name has under /dev/shm (the namespace
// prefix and the encoded name).
std::string KernelObjectFileName(const char* name);

}  // namespace hx
