#pragma once
// Script runs: each run is a detached worker thread with an engine of its own. The
// starting command fills a ScriptRunRecord, and the worker owns it from then on. The
// run registry only counts the workers alive (they are never joined or waited for) so
// that shutdown can give them a bounded grace, and refuses new runs once shutdown has
// begun. A listener hears of each run's end on the worker's thread; it must only post.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/CAppContext.h"

class VMDebuggerHook;
class VMHostWindowSink;

struct ScriptRunRecord {
  std::string m_sScriptPath;                    // the full path the user chose
  VMHostWindowSink* m_pMainWindow = nullptr;    // where the engine's messages go
  VMDebuggerHook* m_pDebuggerHook = nullptr;    // the bridge for a debug run, else none
  std::unique_ptr<AppEnvFieldMap> m_pValues = std::make_unique<AppEnvFieldMap>();
  // Called on the worker's thread when the run has ended (may be empty).
  std::function<void()> m_fnOnEnd;
  // A template run: the script is a template to expand; the expansion's file goes to
  // this callback on the worker's thread (it must only post).
  bool m_bTemplate = false;
  std::function<void(const std::string&)> m_fnTemplateExpanded;
};

class CRunRegistry {
 public:
  // Starts a worker for the record; false (nothing started) after shutdown began.
  static bool StartScript(std::unique_ptr<ScriptRunRecord> pRecord);
  static int ActiveRuns();
  static void BeginShutdown();
  static bool IsShuttingDown();
  // Called on a worker's thread after its run has ended (null: none).
  static void SetEndListener(std::function<void()> fnListener);
  // For a new application object in the same process (tests).
  static void Restart();
};

// The body of a script worker: compile the file and run "Debug", or expand the template;
// then free the values.
void ScriptWorkerThread(std::unique_ptr<ScriptRunRecord> pRecord);
