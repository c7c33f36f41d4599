/*
 * Runs a script or expands a template on a detached thread that owns its record and builds its own
 * engine. Process-wide state counts the runs, refuses new ones after shutdown begins and holds the
 * end listener. A run ends in a fixed order: values freed, the record's end callback, the engine
 * destroyed, the count lowered, the listener called.
 */
#include "ide/ScriptRun.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/AppEnvField.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMFacade.h"
#include "engine/VMTemplate.h"

namespace {

std::atomic<int> g_nActive{0};
std::atomic<bool> g_bShuttingDown{false};
std::mutex g_listenerMutex;
std::function<void()> g_fnListener;

}  // namespace

void ScriptWorkerThread(std::unique_ptr<ScriptRunRecord> pRecord) {
  {
    VMFacade facade(false, pRecord->m_pMainWindow);
    facade.GetCore().GetCompiler().SetShowLines(true);
    facade.AttachValueMap(pRecord->m_pValues.get(), false);
    if (pRecord->m_pDebuggerHook) {
      // The hook and the engine must know each other before the compile and run below.
      pRecord->m_pDebuggerHook->m_poCore = &facade.GetCore();
      facade.GetCore().GetInterpreter().SetDebuggerHook(pRecord->m_pDebuggerHook);
      facade.m_poDebuggerHook = pRecord->m_pDebuggerHook;
    }
    if (pRecord->m_bTemplate) {
      char szOutput[VMTemplateProcessor::kMaxPath] = {};
      VMTemplateProcessor processor(facade);
      if (processor.ProcessTemplate(pRecord->m_sScriptPath.c_str(), szOutput, sizeof szOutput) &&
          pRecord->m_fnTemplateExpanded)
        pRecord->m_fnTemplateExpanded(processor.GetOutputPath());
    } else {
      // The compile's result is not looked at: a script that did not compile as far as
      // "Debug" has no such function and the run does nothing.
      facade.CompileFile(pRecord->m_sScriptPath.c_str());
      facade.RunEntry("Debug");
    }
    // The map holds raw pointers, so the values are deleted here, before m_fnOnEnd, which must not
    // use them.
    for (auto& [name, pValue] : *pRecord->m_pValues) delete pValue;
    pRecord->m_pValues->clear();
    if (pRecord->m_fnOnEnd) pRecord->m_fnOnEnd();
    pRecord.reset();
  }
}

bool CRunRegistry::StartScript(std::unique_ptr<ScriptRunRecord> pRecord) {
  if (g_bShuttingDown) return false;
  // Counted before the thread exists, so ActiveRuns includes the run as soon as StartScript
  // returns.
  ++g_nActive;
  std::thread([pRecord = std::move(pRecord)]() mutable {
    ScriptWorkerThread(std::move(pRecord));
    // The listener goes under its lock, so clearing it waits for a call in progress.
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    // Lowered before the call, so the listener no longer counts this run. The mutex is not
    // recursive: a listener that calls SetEndListener would deadlock.
    --g_nActive;
    if (g_fnListener) g_fnListener();
  }).detach();
  return true;
}

int CRunRegistry::ActiveRuns() { return g_nActive; }

void CRunRegistry::BeginShutdown() { g_bShuttingDown = true; }

bool CRunRegistry::IsShuttingDown() { return g_bShuttingDown; }

void CRunRegistry::SetEndListener(std::function<void()> fnListener) {
  std::lock_guard<std::mutex> lock(g_listenerMutex);
  g_fnListener = std::move(fnListener);
}

void CRunRegistry::Restart() { g_bShuttingDown = false; }
