/*
 * Runs a script function as a pool job and decides, line by line, whether it goes on. Run builds
 * an engine for the job, installs this object as its debugger hook, compiles the script, calls the
 * entry function and then publishes the outcome. While the script runs, the engine's line reports
 * arrive in OnLine, which either polls the stop counter and the wait handles or hands the report
 * to a parent hook. m_oRunLock covers the facade, core and host pointers that other threads may
 * touch during a run.
 */
#include "runtime/threads/ThreadPoolRunnable.h"

#include <memory>
#include <vector>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMAssert.h"
#include "engine/VMFacade.h"

namespace {

constexpr const char* kRunnableSource = "Utilities/InterpreterCore/VMThreadPool/VMThreadPoolRunnableBase";

// The host's table of named values (a protected member of every context).
struct ContextValues : CThreadSafeAppContext {
  // Naming the member through the derived struct satisfies protected access, and the resulting
  // member pointer applies to a plain context without a cast.
  static AppEnvFieldMap* Of(CThreadSafeAppContext& context) { return context.*(&ContextValues::m_poValues); }
};

}  // namespace

VMThreadPoolWaitableBase::VMThreadPoolWaitableBase(HANDLE quitEvent) : m_hQuitEvent(quitEvent) {
  VM_ASSERT((hx::kInvalidHandleValue != quitEvent) && (0 != quitEvent),
            "( INVALID_HANDLE_VALUE != hQuitEvent ) && ( NULL != hQuitEvent )", kRunnableSource, 52);
  for (int i = 0; i < kMaxWaitHandles; ++i) {
    m_ahWaitHandles[i] = hx::kInvalidHandleValue;
    m_aiWaitIds[i] = -1;
  }
  m_ahWaitHandles[0] = quitEvent;
  m_aiWaitIds[0] = 1;
}

bool VMThreadPoolWaitableBase::AddWaitHandle(HANDLE handle, int16_t id) {
  if (m_iWaitArrayDepth >= kMaxWaitHandles) return false;
  m_ahWaitHandles[m_iWaitArrayDepth] = handle;
  m_aiWaitIds[m_iWaitArrayDepth] = id;
  ++m_iWaitArrayDepth;
  return true;
}

void VMThreadPoolWaitableBase::ClearWaitHandles() {
  // Starts at 2, so the quit event in entry 0 and the first added handle in entry 1 survive.
  for (int i = 2; i < kMaxWaitHandles; ++i) {
    m_ahWaitHandles[i] = hx::kInvalidHandleValue;
    m_aiWaitIds[i] = -1;
  }
}

uint32_t VMThreadPoolWaitableBase::SetWaitTimeout(uint32_t milliseconds) {
  uint32_t previous = m_dwWaitTimeout;
  m_dwWaitTimeout = milliseconds;
  return previous;
}

// Packs the used entries together for the wait and maps the answer back. With entries 0 and 3 in
// use and 1 and 2 free, index is {0, 3}, so a wait result of 1 is returned as 3. PollStop relies
// on these entry numbers.
uint32_t VMThreadPoolWaitableBase::WaitOnHandles() const {
  HANDLE handles[kMaxWaitHandles];
  int index[kMaxWaitHandles];
  uint32_t n = 0;
  for (int i = 0; i < m_iWaitArrayDepth; ++i) {
    if (m_ahWaitHandles[i] == hx::kInvalidHandleValue) continue;
    index[n] = i;
    handles[n++] = m_ahWaitHandles[i];
  }
  uint32_t r = hx::WaitForMultipleObjects(n, handles, false, m_dwWaitTimeout);
  if (r < n) return static_cast<uint32_t>(index[r]);
  if (r >= hx::kWaitAbandoned0 && r < hx::kWaitAbandoned0 + n)
    return hx::kWaitAbandoned0 + static_cast<uint32_t>(index[r - hx::kWaitAbandoned0]);
  return r;
}

// ---------------------------------------------------------------------------------------

VMThreadRunnableObject::VMThreadRunnableObject(HANDLE quitEvent) : VMThreadPoolWaitableBase(quitEvent) {
  m_dwWaitTimeout = 1;
  m_hDoneEvent = hx::CreateEvent(false, false, nullptr);
}

VMThreadRunnableObject::~VMThreadRunnableObject() { hx::CloseHandle(m_hDoneEvent); }

void VMThreadRunnableObject::SetScriptPath(const char* text) {
  if (text && *text) m_sScriptPath = text;
}

void VMThreadRunnableObject::SetFunctionName(const char* text) {
  if (text && *text) m_sFunctionName = text;
}

// Run copies this pointer once at its start, so a change made during a run takes effect at the
// next one.
void VMThreadRunnableObject::SetHostContext(CThreadSafeAppContext* context) {
  std::lock_guard<std::mutex> lock(m_oRunLock);
  m_poHostContext = context;
}

// Null detaches, and OnLine then polls for itself. The return value is the parent just given, not
// the previous one.
VMDebuggerHook* VMThreadRunnableObject::SetParentHook(VMDebuggerHook* parent) {
  m_poParentHook = parent;
  if (parent) {
    SetStopFlag(parent->GetStopFlag());
    SetSingleStep(parent->GetSingleStep());
    m_hHostWindow = parent->m_hHostWindow;
    // Run lock first, then the parent's report mutex, as in Run; the opposite order could
    // deadlock. If Run has set the facade but not yet the core, its later locked block hands the
    // core to the parent.
    std::lock_guard<std::mutex> lock(m_oRunLock);
    if (m_poFacade) {
      std::lock_guard<std::recursive_mutex> report(parent->GetReportMutex());
      parent->m_poCore = m_poCore;
    }
  }
  return parent;
}

void VMThreadRunnableObject::Run(uint32_t) {
  auto facade = std::make_unique<VMFacade>(false, nullptr);
  VMCore& core = facade->GetCore();
  core.GetCompiler().SetShowLines(true);
  core.GetMachine().m_hHostWindow = nullptr;
  CThreadSafeAppContext* host;
  {
    std::lock_guard<std::mutex> lock(m_oRunLock);
    m_poFacade = facade.get();
    host = m_poHostContext;
  }
  if (host) {
    // Host and scripts exclude each other through the host's own lock.
    facade->AttachValueMap(ContextValues::Of(*host), false);
    if (facade->OwnsLock()) facade->ShareLock(*host);
  }
  // The hook must be in place before the entry function runs, or line reports would miss OnLine
  // and stop requests would go unseen.
  core.GetInterpreter().SetDebuggerHook(this);
  facade->m_poDebuggerHook = this;
  core.GetMachine().m_poRunnable = this;
  {
    std::lock_guard<std::mutex> lock(m_oRunLock);
    m_poCore = &core;
    if (VMDebuggerHook* parent = m_poParentHook.load()) {
      // The parent's fields change only under its report mutex.
      std::lock_guard<std::recursive_mutex> report(parent->GetReportMutex());
      parent->m_poCore = m_poCore;
    }
  }

  bool compiled = false, result = false;
  if (!m_sScriptPath.empty() && !m_sFunctionName.empty()) {
    try {
      compiled = facade->CompileFile(m_sScriptPath.c_str());
      // The inner try keeps the two outcomes apart: a throwing entry function gives compiled true
      // and result false, while a throwing compile skips the entry and leaves both false.
      try {
        result = facade->RunEntry(m_sFunctionName.c_str());
      } catch (...) {
        result = false;
      }
    } catch (...) {
      compiled = false;
    }
  }
  m_bLastCompiled = compiled;
  m_bLastResult = result;
  {
    // The pointers go before the engine does, so SetParentHook on another thread cannot hand out a
    // core that is being destroyed.
    std::lock_guard<std::mutex> lock(m_oRunLock);
    m_poFacade = nullptr;
    m_poCore = nullptr;
  }
  facade.reset();
  // Cleared before the event is set, so a request from a thread that has seen the event counts for
  // the next run.
  m_lStopRequests = 0;
  hx::SetEvent(m_hDoneEvent);
}

// A pending request wins without a wait. Otherwise a time-out clears the flag, the quit event or
// an abandoned entry sets it, and another signalled entry or a failed wait leaves it as it was.
bool VMThreadRunnableObject::PollStop() {
  if (m_lStopRequests.load() > 0) {
    SetStopFlag(1);
    return true;
  }
  uint32_t r = WaitOnHandles();
  if (r == hx::kWaitTimeout) SetStopFlag(0);
  else if (r == hx::kWaitObject0) SetStopFlag(1);
  else if (r >= hx::kWaitAbandoned0 && r < hx::kWaitAbandoned0 + static_cast<uint32_t>(m_iWaitArrayDepth))
    SetStopFlag(1);
  return GetStopFlag() != 0;
}

void VMThreadRunnableObject::OnLine(int32_t fileId, const char* fileName, int32_t line) {
  VMDebuggerHook* parent = m_poParentHook.load();
  if (!parent) {
    PollStop();
  } else if (!parent->GetNoMoreStops()) {
    std::lock_guard<std::recursive_mutex> report(parent->GetReportMutex());
    // The parent's mutex is held from this copy until the wait is over, so another worker cannot
    // replace the state while the parent is stopped on it.
    parent->CopyReportState(*this);
    parent->OnLine(fileId, fileName, line);
    parent->WaitForContinue();
    SetStopFlag(parent->GetStopFlag());
    SetSingleStep(parent->GetSingleStep());
    m_hHostWindow = parent->m_hHostWindow;
  }
  SignalContinue();
}

void VMThreadRunnableObject::OnNotify() {
  // The pointer is loaded once, since another thread may detach the parent between the test and
  // the call.
  if (VMDebuggerHook* parent = m_poParentHook.load()) parent->OnNotify();
}
