/*
 * Hosts the views of one document in a splitter and serves as the grid through which they find
 * each other. OnCreateClient creates the splitter with a factory that makes a view for each pane,
 * and the grid methods pass their questions on to it. Until the splitter exists they answer with
 * zero, null or false.
 */
#include "ide/ChildFrame.h"

#include <QApplication>

#include "ide/HalvexApp.h"
#include "ui/CommandIds.h"
#include "ui/Document.h"
#include "ui/SplitterWnd.h"

CChildFrame::CChildFrame(QWidget* pParent) : CMDIChildWnd(pParent) {}

bool CChildFrame::OnCreateClient(CCreateContext& context) {
  // Copied because the factory below runs again at later splits, after this call has returned.
  m_oContext = context;
  m_pSplitter = new CSplitterWnd(this);
  const bool bOk = m_pSplitter->CreateDynamic(2, 2, QSize(30, 30), [this](QWidget* pParent) -> CView* {
    CView* pView = CreateView(m_oContext, pParent);
    if (auto* pText = dynamic_cast<CColorTextView*>(pView)) pText->SetPaneGrid(this);
    // Panes made by a later split are initialised here; the first by LoadFrame.
    if (pView && m_bLoaded) pView->OnInitialUpdate();
    return pView;
  });
  if (!bOk) return false;
  // The text views keep their siblings in step through the pane grid.
  m_pSplitter->SetSyncScrollBars(dynamic_cast<CColorTextView*>(m_pSplitter->GetPane(0, 0)) == nullptr);
  setWidget(m_pSplitter);
  // Set after the first pane is made, so the factory leaves that one uninitialised.
  m_bLoaded = true;
  return true;
}

// Climbs from the focused widget through its parents until one is a pane, so focus inside a view's
// child still finds the view. Focus elsewhere gives the top-left pane.
CView* CChildFrame::GetActiveView() const {
  for (QWidget* pFocus = QApplication::focusWidget(); pFocus; pFocus = pFocus->parentWidget()) {
    int nRow = 0, nCol = 0;
    if (m_pSplitter && m_pSplitter->FindPane(pFocus, nRow, nCol)) return m_pSplitter->GetPane(nRow, nCol);
  }
  return m_pSplitter ? m_pSplitter->GetPane(0, 0) : CMDIChildWnd::GetActiveView();
}

int CChildFrame::GetRowCount() const { return m_pSplitter ? m_pSplitter->GetRowCount() : 0; }

int CChildFrame::GetColumnCount() const { return m_pSplitter ? m_pSplitter->GetColumnCount() : 0; }

QWidget* CChildFrame::GetPane(int nRow, int nColumn) const { return m_pSplitter ? m_pSplitter->GetPane(nRow, nColumn) : nullptr; }

bool CChildFrame::FindPane(const QWidget* pView, int& nRow, int& nColumn) const {
  return m_pSplitter && m_pSplitter->FindPane(pView, nRow, nColumn);
}

bool CChildFrame::OnCommand(unsigned nID) {
  if (nID == CMD_WINDOW_SPLIT && m_pSplitter) {
    if (!m_pSplitter->SplitRow()) m_pSplitter->SplitColumn();
    return true;
  }
  return false;
}

bool CChildFrame::OnUpdateCommand(CCmdUI& ui) {
  if (ui.m_nID == CMD_WINDOW_SPLIT) {
    // Stays enabled while either direction has room: a 2 x 1 grid can still split.
    ui.Enable(m_pSplitter && (m_pSplitter->GetRowCount() < 2 || m_pSplitter->GetColumnCount() < 2));
    return true;
  }
  return false;
}

void CChildFrame::showEvent(QShowEvent* pEvent) {
  if (m_bFirstShow) {
    // Cleared before showMaximized, so a show event raised by that call goes straight to the base
    // class.
    m_bFirstShow = false;
    CHalvexApp* pApp = CHalvexApp::Get();
    if (pApp && (pApp->m_nOptions & CHalvexApp::kOptionMaximiseChild)) {
      showMaximized();
      return;
    }
  }
  CMDIChildWnd::showEvent(pEvent);
}
