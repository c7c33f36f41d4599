/*
 * Builds an auto-reset event from a mutex, a condition variable and a flag, and keeps name tables
 * in which the first entry for a key wins. The event mutex guards only the flag. The tables and
 * the call stack take no lock here, so callers must order access to them.
 */
#include "engine/VMDebuggerHook.h"

#include <chrono>

VMDebuggerHook::VMDebuggerHook() = default;

VMDebuggerHook::~VMDebuggerHook() = default;

void VMDebuggerHook::SignalContinue() {
  {
    std::lock_guard<std::mutex> lock(m_oEventMutex);
    m_bSignalled = true;
  }
  m_oEventSignal.notify_one();
}

void VMDebuggerHook::WaitForContinue() {
  std::unique_lock<std::mutex> lock(m_oEventMutex);
  // The predicate handles spurious wake-ups and a signal that came before the wait; two signals
  // before one wait release it once.
  m_oEventSignal.wait(lock, [this] { return m_bSignalled; });
  m_bSignalled = false;
}

bool VMDebuggerHook::WaitForContinue(int milliseconds) {
  std::unique_lock<std::mutex> lock(m_oEventMutex);
  // A negative time counts as 0, which just polls the flag.
  if (!m_oEventSignal.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                               [this] { return m_bSignalled; }))
    return false;
  m_bSignalled = false;
  return true;
}

bool VMDebuggerHook::AddLocals(const std::string& function, const NameList& names) {
  return m_oLocals.emplace(function, names).second;
}

bool VMDebuggerHook::AddParameters(const std::string& function, const NameList& names) {
  return m_oParameters.emplace(function, names).second;
}

bool VMDebuggerHook::AddFunctionName(int32_t fileId, int32_t number, const std::string& name) {
  return m_oFunctionNames.emplace(FunctionKey{fileId, number}, name).second;
}

// The pointer leads into the map, so don't keep it across CopyReportState.
const std::string* VMDebuggerHook::FindFunctionName(int32_t fileId, int32_t number) const {
  auto it = m_oFunctionNames.find(FunctionKey{fileId, number});
  return it == m_oFunctionNames.end() ? nullptr : &it->second;
}

void VMDebuggerHook::CopyReportState(const VMDebuggerHook& from) {
  m_oCallStack = from.m_oCallStack;
  m_oFunctionNames = from.m_oFunctionNames;
  m_oLocals = from.m_oLocals;
  m_oParameters = from.m_oParameters;
}
