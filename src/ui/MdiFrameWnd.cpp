/*
 * Commands reach their targets here by one walk: active view, its document, the child frame, this
 * frame, the application. QueryCommand walks it for a command's state, and RouteCommand asks that
 * first, then walks it again to run the command. A 200 ms timer and a change of active subwindow
 * push the answers into the actions and status panes held in the two id maps. The chain is looked
 * up afresh on each walk, so no pointer to a view or document is kept between calls.
 */
#include "ui/MdiFrameWnd.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

#include "ui/Document.h"
#include "ui/MdiChildWnd.h"
#include "ui/WinApp.h"

namespace {
const char kCommandProperty[] = "hxCommandId";
}

CMDIFrameWnd::CMDIFrameWnd(QWidget* pParent) : QMainWindow(pParent), m_pMdiArea(new QMdiArea(this)) {
  setCentralWidget(m_pMdiArea);
  // A new active document changes what its commands can do: update at once rather than
  // at the next idle tick, so its keys work straight away.
  connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
    OnUpdateFrameTitle();
    UpdateAllCommands();
  });
  // Five passes a second query all registered ids, so update handlers have to be cheap and free of
  // side effects.
  m_oIdleTimer.setInterval(200);
  connect(&m_oIdleTimer, &QTimer::timeout, this, [this] { UpdateAllCommands(); });
  m_oIdleTimer.start();
}

CMDIFrameWnd::~CMDIFrameWnd() = default;

QAction* CMDIFrameWnd::AddCommand(unsigned nID, const QString& sText, const QList<QKeySequence>& keys,
                                  const QString& sPrompt) {
  // An id has one action: a second call gets the first one back, and its text, keys and prompt are
  // ignored.
  if (QAction* pExisting = GetCommandAction(nID)) return pExisting;
  auto* pAction = new QAction(sText, this);
  pAction->setProperty(kCommandProperty, nID);
  // UpdateCommandAction overwrites the visible text when a handler supplies one; this copy lets it
  // put the original back.
  pAction->setProperty("hxBaseText", sText);
  if (!keys.isEmpty()) pAction->setShortcuts(keys);
  pAction->setShortcutContext(Qt::WindowShortcut);
  // Only the part before the first line break is shown: "Save the file\nSave" gives the tip "Save
  // the file".
  if (!sPrompt.isEmpty()) pAction->setStatusTip(sPrompt.section(QLatin1Char('\n'), 0, 0));
  addAction(pAction);
  connect(pAction, &QAction::triggered, this, [this, nID] { RouteCommand(nID); });
  m_actions[nID] = pAction;
  return pAction;
}

QAction* CMDIFrameWnd::GetCommandAction(unsigned nID) const {
  auto it = m_actions.find(nID);
  return it == m_actions.end() ? nullptr : it->second;
}

bool CMDIFrameWnd::RouteCommand(unsigned nID) {
  // A command that its update handler disables does not run, whoever handles it.
  bool bHandled = false;
  const CCmdUI ui = QueryCommand(nID, &bHandled);
  if (!bHandled || !ui.m_bEnabled) return false;
  // The walk stops at the first target whose OnCommand returns true, which need not be the one
  // that answered the query.
  CView* pView = GetActiveView();
  if (pView && pView->OnCommand(nID)) return true;
  // The view may have closed its frame: look the chain up again.
  CMDIChildWnd* pFrame = MDIGetActive();
  CDocument* pDocument = pFrame ? pFrame->GetActiveDocument() : nullptr;
  if (pDocument && pDocument->OnCommand(nID)) return true;
  if (pFrame && pFrame->OnCommand(nID)) return true;
  if (OnCommand(nID)) return true;
  CWinApp* pApp = CWinApp::Get();
  return pApp && pApp->OnCommand(nID);
}

CCmdUI CMDIFrameWnd::QueryCommand(unsigned nID, bool* pbHandled) {
  CCmdUI ui(nID);
  CMDIChildWnd* pFrame = MDIGetActive();
  CView* pView = GetActiveView();
  CDocument* pDocument = pFrame ? pFrame->GetActiveDocument() : nullptr;
  CWinApp* pApp = CWinApp::Get();
  // The || chain ends at the first target that answers, so a view's answer hides the document's
  // and the application is asked last.
  bool bHandled = (pView && pView->OnUpdateCommand(ui)) || (pDocument && pDocument->OnUpdateCommand(ui)) ||
                  (pFrame && pFrame->OnUpdateCommand(ui)) || OnUpdateCommand(ui) || (pApp && pApp->OnUpdateCommand(ui));
  if (!bHandled) ui.Enable(false);
  if (pbHandled) *pbHandled = bHandled;
  return ui;
}

void CMDIFrameWnd::UpdateCommandAction(QAction* pAction) {
  bool bOk = false;
  const unsigned nID = pAction->property(kCommandProperty).toUInt(&bOk);
  // Separators and submenu entries carry no command id; they leave here with their state
  // untouched.
  if (!bOk) return;
  const CCmdUI ui = QueryCommand(nID);
  pAction->setEnabled(ui.m_bEnabled);
  if (ui.m_bCheckSet) {
    // A check mark shows only on a checkable action, so this comes first. Triggering such an
    // action flips its mark by itself, and the next update puts the handler's answer back.
    pAction->setCheckable(true);
    pAction->setChecked(ui.m_nCheck != 0);
  }
  pAction->setText(ui.m_bTextSet ? ui.m_sText : pAction->property("hxBaseText").toString());
}

void CMDIFrameWnd::UpdateAllCommands() {
  for (auto& [nID, pAction] : m_actions) UpdateCommandAction(pAction);
  for (auto& [nID, pLabel] : m_statusPanes) {
    const CCmdUI ui = QueryCommand(nID);
    pLabel->setEnabled(ui.m_bEnabled);
    pLabel->setText(ui.m_bEnabled && ui.m_bTextSet ? ui.m_sText
                    : ui.m_bEnabled               ? pLabel->property("hxBaseText").toString()
                                                  : QString());
  }
}

void CMDIFrameWnd::WatchMenu(QMenu* pMenu) {
  connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu] {
    for (QAction* pAction : pMenu->actions()) UpdateCommandAction(pAction);
  });
}

QLabel* CMDIFrameWnd::AddStatusPane(unsigned nID, const QString& sSample) {
  auto* pLabel = new QLabel(this);
  pLabel->setProperty("hxBaseText", sSample);
  pLabel->setObjectName(QStringLiteral("pane%1").arg(nID));
  // The sample text fixes the least width, with 8 pixels to spare, so shorter texts do not make
  // the pane shrink.
  pLabel->setMinimumWidth(pLabel->fontMetrics().horizontalAdvance(sSample) + 8);
  statusBar()->addPermanentWidget(pLabel);
  m_statusPanes[nID] = pLabel;
  return pLabel;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  QMdiSubWindow* pSub = m_pMdiArea->activeSubWindow();
  // While the application is inactive there is no active subwindow; the current one keeps commands
  // and the title tied to the same document.
  if (!pSub) pSub = m_pMdiArea->currentSubWindow();
  return qobject_cast<CMDIChildWnd*>(pSub);
}

CView* CMDIFrameWnd::GetActiveView() const {
  CMDIChildWnd* pFrame = MDIGetActive();
  return pFrame ? pFrame->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
  CMDIChildWnd* pFrame = MDIGetActive();
  return pFrame ? pFrame->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::SetBaseTitle(const QString& sTitle) {
  m_sBaseTitle = sTitle;
  OnUpdateFrameTitle();
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
  CDocument* pDocument = GetActiveDocument();
  // A document with an empty title counts as none here, which avoids a dangling " - " after the
  // base title.
  setWindowTitle(pDocument && !pDocument->GetTitle().isEmpty() ? m_sBaseTitle + QStringLiteral(" - ") + pDocument->GetTitle()
                                                                : m_sBaseTitle);
}
