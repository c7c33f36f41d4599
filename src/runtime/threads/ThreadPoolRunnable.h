#pragma once
// Jobs of the thread pool. VMThreadPoolRunnableBase is what the pool runs;
// VMThreadPoolWaitableBase adds the quit event and further handles a job polls to learn
// whether it should stop; VMThreadRunnableObject runs one script function through an
// engine of its own on the worker thread and is that engine's debugger hook.
//
// A runnable with a parent hook (normally the environment's debugger bridge) passes each
// line report on: under its own report mutex (the interpreter holds it) it takes the
// parent's, replaces the parent's call stack and name tables with its own, reports, waits
// on the parent's continue event, copies the flags back and lets go. Locks are taken in
// that one order, so engines on several workers and one attached to the parent directly
// stop at the parent one at a time.
//
// A stop request ends the run it was made for (one made before a run ends that run at its
// first line) and is cleared when that run ends, so a runnable can be run again. Free wait
// entries (-1) never signal: the quit event counts whatever entries were cleared.
//
// Run and the line reports happen on the worker; RequestStop, SetParentHook and the host
// context may be used from any thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/VMDebuggerHook.h"
#include "runtime/threads/ThreadPoolKernel.h"

class CThreadSafeAppContext;
class VMFacade;

class VMThreadPoolRunnableBase {
 public:
  virtual ~VMThreadPoolRunnableBase() = default;
  virtual void Run(uint32_t argument) = 0;

  // The worker running this job (set by the pool before each run).
  HANDLE m_hThread = 0;
};

class VMThreadPoolWaitableBase : public VMThreadPoolRunnableBase {
 public:
  static constexpr int kMaxWaitHandles = 64;

  // quitEvent must be a valid handle; it stays the caller's.
  explicit VMThreadPoolWaitableBase(HANDLE quitEvent);
  ~VMThreadPoolWaitableBase() override = default;

  // False when all 64 entries are in use.
  virtual bool AddWaitHandle(HANDLE handle, int16_t id);
  // Entries 2 to 63 become free; the depth stays.
  virtual void ClearWaitHandles();
  // Returns the previous time-out.
  virtual uint32_t SetWaitTimeout(uint32_t milliseconds);

  int16_t GetWaitDepth() const { return m_iWaitArrayDepth; }

 protected:
  // Waits at most the time-out for any of the first depth entries (free ones left out):
  // the entry's index (+ WAIT_ABANDONED_0 when abandoned), 258 or 0xFFFFFFFF.
  uint32_t WaitOnHandles() const;

  HANDLE m_hQuitEvent;
  HANDLE m_ahWaitHandles[kMaxWaitHandles];
  int16_t m_aiWaitIds[kMaxWaitHandles];
  int16_t m_iWaitArrayDepth = 1;
  uint32_t m_dwWaitTimeout = 0;
};

class VMThreadRunnableObject : public VMThreadPoolWaitableBase, public VMDebuggerHook {
 public:
  explicit VMThreadRunnableObject(HANDLE quitEvent);
  ~VMThreadRunnableObject() override;

  void Run(uint32_t argument) override;
  virtual VMThreadRunnableObject* GetRunnable(uint32_t) { return this; }

  void OnLine(int32_t fileId, const char* fileName, int32_t line) override;
  void OnNotify() override;

  // A non-empty text replaces the field; paths and names are kept whole.
  void SetScriptPath(const char* text);
  void SetFunctionName(const char* text);
  const std::string& GetScriptPath() const { return m_sScriptPath; }
  const std::string& GetFunctionName() const { return m_sFunctionName; }

  VMDebuggerHook* SetParentHook(VMDebuggerHook* parent);
  int32_t RequestStop() { return ++m_lStopRequests; }
  // The named values runs share with the host (its lock guards them); null: none.
  void SetHostContext(CThreadSafeAppContext* context);

  // Auto-reset, set when a run ends.
  HANDLE GetDoneEvent() const { return m_hDoneEvent; }
  VMThreadQueue& GetQueue() { return m_oQueue; }
  // How the last run went: compiled, and the entry function's result.
  bool LastRunCompiled() const { return m_bLastCompiled.load(); }
  bool LastRunResult() const { return m_bLastResult.load(); }

 private:
  // The stop conditions: true when the run is to end.
  bool PollStop();

  VMThreadQueue m_oQueue;
  std::string m_sScriptPath;
  std::string m_sFunctionName;
  std::atomic<int32_t> m_lStopRequests{0};
  HANDLE m_hDoneEvent = 0;
  std::atomic<VMDebuggerHook*> m_poParentHook{nullptr};
  // Guards the facade and host-context fields between the worker and other threads.
  std::mutex m_oRunLock;
  VMFacade* m_poFacade = nullptr;
  CThreadSafeAppContext* m_poHostContext = nullptr;
  std::atomic<bool> m_bLastCompiled{false};
  std::atomic<bool> m_bLastResult{false};
};
