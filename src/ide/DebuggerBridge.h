#pragma once
// The environment's debugger hook. The interpreter reports each line of a debug run here
// on the engine thread; the bridge makes one blocking hand-off to the GUI thread that
// opens the document, reads the line's flag word, shows the line, moves the execution
// mark and, at a stop, fills the Variables and Call Stack panes. The engine thread never
// touches a document, view or buffer, and the GUI thread reads the hook's tables and the
// engine's cells only inside that hand-off, while the reporting thread is blocked in it.
//
// A run stops at a line whose flag word (other than the bridge's own execution mark) is
// not 0, and at every line while single step is on. Each report ends with exactly one
// signal of the continue event: the bridge's own at once for a plain line; Continue, Run
// On or shutdown for a stop. Continue releases only a stopped run. After shutdown began
// the stop flag is set, a stopped run is released and every later report is answered at
// once, so every run that reports a line ends.
#include <QString>

#include <atomic>
#include <string>
#include <vector>

#include "engine/VMDebuggerHook.h"
#include "ide/MainFrame.h"

class VMValueCell;

class CDebuggerBridge : public VMDebuggerHook, public ICallStackSource {
 public:
  explicit CDebuggerBridge(CMainFrame* pFrame) : m_pFrame(pFrame) {}

  void OnLine(int32_t fileId, const char* fileName, int32_t line) override;
  void OnNotify() override {}

  // Before a run's worker starts (GUI thread): tables and call stack emptied, no-more-
  // stops off, current line 0, single step as given, the run's script.
  void ResetBridgeForRun(bool bSingleStep, const QString& sScriptPath);
  void ContinueRun();
  void RunOn();
  void ToggleSingleStep(bool bChecked) { SetSingleStep(bChecked ? 1 : 0); }
  // Ends waiting and later reports at once; no report stops from now on.
  void BeginShutdown();

  bool IsStopped() const { return m_bStopped; }
  int GetCurrentLine() const { return m_nCurrentLine; }
  // Debug runs alive (started and not yet ended).
  std::atomic<int> m_nDebugRuns{0};

  // The active functions' names, innermost first (inside a stop's hand-off).
  std::vector<std::string> GetCallStackNames() override;

 private:
  // On the GUI thread: true when the run stops at this line.
  bool ShowLine(const char* pszFile, int32_t nLine);
  void FillPanes();
  void ShowVariable(const VMValueCell& cell, const std::string& sName, intptr_t nParent, int nDepth = 0);

  CMainFrame* m_pFrame;
  std::atomic<bool> m_bStopped{false};
  std::atomic<bool> m_bShutdown{false};
  int m_nCurrentLine = 0;
  QString m_sScriptPath;
};
