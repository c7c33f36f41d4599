/*
 * Links a running script's line reports to the editor and the debug panes. OnLine hands each
 * report to ShowLine on the GUI thread, which marks the line and decides whether to stop; a plain
 * line is signalled onwards at once. At a stop m_bStopped is set and FillPanes walks the engine's
 * cells into rows, with ShowVariable descending into containers. ContinueRun, RunOn and
 * BeginShutdown each clear m_bStopped and signal if it was set.
 */
#include "ide/DebuggerBridge.h"

#include "editor/ColorTextBuffer.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMCore.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMVirtualChip.h"
#include "ide/EngineLink.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ide/VariablesDisplay.h"
#include "ui/GuiThread.h"
#include "ui/WinApp.h"

void CDebuggerBridge::OnLine(int32_t fileId, const char* fileName, int32_t line) {
  bool bStop = false;
  // Shutdown is tested here to skip the hand-off, and again inside it because it may begin while
  // the hand-off waits for the GUI thread.
  if (!m_bShutdown) {
    // One hand-off does all the GUI work; refused (shutdown), the line counts as plain.
    CGuiThread::Run([&] { bStop = !m_bShutdown && ShowLine(fileName, line); });
  }
  // A refused hand-off leaves bStop false, so the report is still signalled and the engine does
  // not wait for a release nobody will give.
  if (!bStop || m_bShutdown) {
    m_bStopped = false;
    SignalContinue();
  }
}

bool CDebuggerBridge::ShowLine(const char* pszFile, int32_t nLine) {
  // The Messages pane shows what the run printed before this line.
  CHalvexWindowSink::Instance().FlushOutput();
  CWinApp* pApp = CWinApp::Get();
  COrvinScriptDoc* pDocument =
      pApp && pszFile ? dynamic_cast<COrvinScriptDoc*>(pApp->OpenDocumentFile(QString::fromUtf8(pszFile))) : nullptr;
  auto* pView = pDocument ? dynamic_cast<COrvinScriptView*>(pDocument->GetFirstView()) : nullptr;
  if (!pView || !pDocument->GetBuffer().IsInitialised()) {
    // No document to show the line in: the run waits there like at a stop.
    m_bStopped = true;
    return true;
  }
  CColorTextBuffer& buffer = pDocument->GetBuffer();
  const int nBufferLine = nLine - 1;
  if (nBufferLine < 0 || nBufferLine >= buffer.CountLines()) return GetSingleStep() != 0;
  // The bridge's own mark does not count: a line reported twice in a row runs on.
  const uint32_t nFlags = buffer.GetLineFlagWord(nBufferLine) & ~uint32_t(LINE_EXEC_POINT);
  m_nCurrentLine = nBufferLine;
  pView->ScrollIntoView(CTextPosition{0, nBufferLine});
  pView->SetTextCursor(CTextPosition{0, nBufferLine});
  buffer.ChangeLineFlag(nBufferLine, LINE_EXEC_POINT, true, true);
  // Decided after the cursor and mark have moved, so a run that does not stop still shows each
  // line it passes.
  if (nFlags == 0 && GetSingleStep() == 0) return false;
  m_bStopped = true;
  FillPanes();
  // The status panes show the stopped line straight away.
  if (m_pFrame) m_pFrame->UpdateAllCommands();
  return true;
}

void CDebuggerBridge::FillPanes() {
  if (!m_pFrame) return;
  m_pFrame->ResetDebugPanes();
  // The begin and end messages bracket the rows; the end is sent even when there is no core to
  // read.
  m_pFrame->OnVariablesUpdate(ENGINE_ROWS_BEGIN, nullptr);
  if (m_poCore) {
    // Built-ins get their entries when first looked up: the walk must meet every one.
    m_poCore->GetMachine().BindDeferredFunctions();
    VMValueCell& globals = m_poCore->GetMachine().GetGlobalDictionary();
    if (globals.v_type == DT_DICTIONARY && globals.v.pDictionary) {
      // Each variable block holds the cell that leads to the next one; the chain ends at a cell
      // that is not DT_VAR or has no block.
      for (const VMValueCell* pEntry = &globals.v.pDictionary->m_oChain; pEntry->v_type == DT_VAR && pEntry->v.pVar;
           pEntry = &pEntry->v.pVar->m_oNext) {
        VMVarBlock* pVar = pEntry->v.pVar;
        if (IsDisplayableType(pVar->m_oValue.v_type, false))
          ShowVariable(pVar->m_oValue, pVar->GetName() ? pVar->GetName() : "", 0);
      }
    }
    VMValueCell* pFrameBase = m_poCore->GetMachine().GetVirtualChip()->m_psFramePointer;
    if (pFrameBase && !GetCallStack().empty()) {
      const FunctionKey key = GetCallStack().front();
      if (const std::string* pName = FindFunctionName(key.m_iFileId, key.m_iNumber)) {
        if (auto it = GetParametersTable().find(*pName); it != GetParametersTable().end())
          for (size_t i = 0; i < it->second.size(); ++i) {
            // Parameters lie upwards from the frame pointer, starting at slot 3: the second one is
            // pFrameBase[4].
            const VMValueCell& cell = pFrameBase[3 + i];
            if (IsDisplayableType(cell.v_type, false)) ShowVariable(cell, it->second[i], -1);
          }
        if (auto it = GetLocalsTable().find(*pName); it != GetLocalsTable().end())
          for (size_t j = 0; j < it->second.size(); ++j) {
            // Locals lie downwards from the frame pointer: the first is one cell below it, the
            // second two.
            const VMValueCell& cell = *(pFrameBase - static_cast<std::ptrdiff_t>(j + 1));
            if (IsDisplayableType(cell.v_type, true)) ShowVariable(cell, it->second[j], -1);
          }
      }
    }
  }
  m_pFrame->OnVariablesUpdate(ENGINE_ROWS_END, nullptr);
}

// Adds a row for the cell, then calls itself for its children. A cell FormatVariable refuses gets
// no row, and its children are not visited.
void CDebuggerBridge::ShowVariable(const VMValueCell& cell, const std::string& sName, intptr_t nParent, int nDepth) {
  std::string sType, sValue;
  if (!FormatVariable(cell, sType, sValue)) return;
  // The row borrows the local strings' text, so its pointers are good only during this call. The 0
  // is the place for the new row's handle.
  VariableRowInfo row{nParent, 0, sName.c_str(), sType.c_str(), sValue.c_str()};
  m_pFrame->OnVariablesUpdate(ENGINE_ROWS_ADD, &row);
  // A container that holds itself would nest without end.
  constexpr int kMaxDepth = 16;
  // Without a handle there is no row to hang children on. A row at depth 16 still appears, but its
  // children do not.
  if (row.m_hNewRow == 0 || nDepth >= kMaxDepth) return;
  ForEachChild(cell, [&](const VMValueCell& element, const std::string& sLabel) {
    ShowVariable(element, sLabel, row.m_hNewRow, nDepth + 1);
  });
  // Holds the latest row at each depth, so a detail of depth n hangs under parents[n]. Depths 0,
  // 1, 1, 0 give a row, two rows below it, and a second row beside the first. A detail that skips
  // a level, such as 2 straight after 0, is left out.
  std::vector<intptr_t> parents{row.m_hNewRow};
  ForEachDetailRow(cell, [&](const SDetailRow& detail) {
    if (detail.nDepth < 0 || detail.nDepth >= static_cast<int>(parents.size())) return;
    VariableRowInfo sub{parents[detail.nDepth], 0, detail.sName.c_str(), detail.sType.c_str(), detail.sValue.c_str()};
    m_pFrame->OnVariablesUpdate(ENGINE_ROWS_ADD, &sub);
    parents.resize(detail.nDepth + 1);
    parents.push_back(sub.m_hNewRow);
  });
  ForEachHashEntry(cell, [&](const VMValueCell& key, const VMValueCell& value, int nIndex) {
    const std::string sEntry = "Entry[ " + std::to_string(nIndex) + " ]";
    VariableRowInfo entry{row.m_hNewRow, 0, sEntry.c_str(), "Table Node", " "};
    m_pFrame->OnVariablesUpdate(ENGINE_ROWS_ADD, &entry);
    if (entry.m_hNewRow == 0) return;
    ShowVariable(key, "Key", entry.m_hNewRow, nDepth + 1);
    ShowVariable(value, "Value", entry.m_hNewRow, nDepth + 1);
  });
}

// Functions without a known name are left out, so positions here may differ from those in the call
// stack.
std::vector<std::string> CDebuggerBridge::GetCallStackNames() {
  std::vector<std::string> names;
  for (const FunctionKey& key : GetCallStack())
    if (const std::string* pName = FindFunctionName(key.m_iFileId, key.m_iNumber)) names.push_back(*pName);
  return names;
}

void CDebuggerBridge::ResetBridgeForRun(bool bSingleStep, const QString& sScriptPath) {
  // An empty hook's state empties the three tables and the call stack.
  struct CEmptyHook : VMDebuggerHook {
    void OnLine(int32_t, const char*, int32_t) override {}
    void OnNotify() override {}
  } empty;
  CopyReportState(empty);
  // A run prepared after shutdown began starts with its stop flag already set.
  SetStopFlag(m_bShutdown ? 1 : 0);
  SetNoMoreStops(0);
  SetSingleStep(bSingleStep ? 1 : 0);
  m_nCurrentLine = 0;
  m_sScriptPath = sScriptPath;
}

void CDebuggerBridge::ContinueRun() {
  // Testing and clearing in one atomic step lets one caller release a stop; a second call finds
  // false and sends no extra signal.
  if (!m_bStopped.exchange(false)) return;
  SignalContinue();
  // While this runs on the GUI thread the next line's hand-off has to wait, so the reset cannot
  // wipe the rows of the next stop.
  if (m_pFrame) m_pFrame->ResetDebugPanes();
}

void CDebuggerBridge::RunOn() {
  if (m_pFrame) m_pFrame->ResetDebugPanes();
  CWinApp* pApp = CWinApp::Get();
  if (auto* pDocument = pApp ? dynamic_cast<COrvinScriptDoc*>(pApp->OpenDocumentFile(m_sScriptPath)) : nullptr) {
    CColorTextBuffer& buffer = pDocument->GetBuffer();
    if (buffer.IsInitialised() && m_nCurrentLine < buffer.CountLines() && buffer.GetLineFlagWord(m_nCurrentLine) != 0)
      buffer.ChangeLineFlag(m_nCurrentLine, LINE_EXEC_POINT, false, true);
  }
  // Set before the signal, so a released engine already finds it in place.
  SetNoMoreStops(1);
  // A running run goes on by itself; only a stopped one needs the signal.
  if (m_bStopped.exchange(false)) SignalContinue();
}

void CDebuggerBridge::BeginShutdown() {
  // Set first, so reports arriving from here on are answered without a hand-off; a stopped run is
  // released last, once both flags are set.
  m_bShutdown = true;
  SetStopFlag(1);
  SetNoMoreStops(1);
  if (m_bStopped.exchange(false)) SignalContinue();
}
