#include "ui/MdiChildWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

#include <algorithm>

#include "ui/DocTemplate.h"
#include "ui/Document.h"
#include "ui/MdiFrameWnd.h"
#include "ui/WinApp.h"

CMDIChildWnd::CMDIChildWnd(QWidget* pParent) : QMdiSubWindow(pParent) {
  setAttribute(Qt::WA_DeleteOnClose);
}

CMDIChildWnd::~CMDIChildWnd() {
  // The views go first, while their document (and the buffer they are attached to) is
  // still alive; then the template closes the document unless another frame shows it.
  delete widget();
  // A close still pending when the application went may find its template, or its
  // document, gone already.
  if (m_pDocument && m_pTemplate && !m_templateLife.expired() && m_pTemplate->HoldsDocument(m_pDocument))
    m_pTemplate->OnFrameClosing(this, m_pDocument);
}

bool CMDIChildWnd::LoadFrame(CCreateContext& context) {
  m_pDocument = context.m_pCurrentDoc;
  m_pTemplate = context.m_pTemplate;
  if (m_pTemplate) m_templateLife = m_pTemplate->GetLifeGuard();
  if (!OnCreateClient(context)) return false;
  for (CView* pView : GetViews()) pView->OnInitialUpdate();
  OnUpdateFrameTitle();
  return true;
}

CView* CMDIChildWnd::CreateView(CCreateContext& context, QWidget* pParent) {
  if (!context.m_fnNewView) return nullptr;
  CView* pView = context.m_fnNewView();
  if (!pView) return nullptr;
  if (pParent) pView->setParent(pParent);
  if (context.m_pCurrentDoc) context.m_pCurrentDoc->AddView(pView);
  return pView;
}

bool CMDIChildWnd::OnCreateClient(CCreateContext& context) {
  CView* pView = CreateView(context, nullptr);
  if (!pView) return false;
  setWidget(pView);
  return true;
}

QList<CView*> CMDIChildWnd::GetViews() const {
  QList<CView*> views;
  if (auto* pOnly = qobject_cast<CView*>(widget())) views.append(pOnly);
  for (CView* pView : findChildren<CView*>())
    if (!views.contains(pView)) views.append(pView);
  return views;
}

CView* CMDIChildWnd::GetActiveView() const {
  const QList<CView*> views = GetViews();
  for (QWidget* pFocus = QApplication::focusWidget(); pFocus; pFocus = pFocus->parentWidget())
    if (auto* pView = qobject_cast<CView*>(pFocus); pView && views.contains(pView)) return pView;
  return views.isEmpty() ? nullptr : views.front();
}

void CMDIChildWnd::ActivateFrame() {
  // A new frame takes two thirds of the area instead of its content's small size hint.
  if (!isVisible() && mdiArea() && !isMaximized()) {
    resize(std::max(320, mdiArea()->width() * 2 / 3), std::max(200, mdiArea()->height() * 2 / 3));
    CascadeIntoArea();
  }
  show();
  if (mdiArea()) mdiArea()->setActiveSubWindow(this);
  if (CView* pView = GetActiveView()) pView->setFocus();
}

void CMDIChildWnd::CascadeIntoArea() {
  // The area placed the frame at its small size hint, so once grown it could reach past
  // the area's edges. Frames cascade instead: one caption's height down and right of the
  // one before, back to the corner when the next step would leave the area.
  const QSize area = mdiArea()->viewport()->size();
  const int nStep = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  const int nFit = std::max(1, std::min((area.width() - width()) / nStep, (area.height() - height()) / nStep) + 1);
  int nOthers = 0;
  for (QMdiSubWindow* pOther : mdiArea()->subWindowList())
    if (pOther != this && pOther->isVisible()) ++nOthers;
  const int nOffset = (nOthers % nFit) * nStep;
  move(nOffset, nOffset);
}

void CMDIChildWnd::OnUpdateFrameTitle() {
  if (m_pDocument) setWindowTitle(m_pDocument->GetTitle());
}

void CMDIChildWnd::closeEvent(QCloseEvent* pEvent) {
  if (m_pDocument && m_pTemplate) {
    bool bLast = true;
    for (CView* pView : m_pDocument->GetViews()) {
      QWidget* pOwner = pView;
      while (pOwner && pOwner != this) pOwner = pOwner->parentWidget();
      if (!pOwner) bLast = false;
    }
    if (bLast && !m_pDocument->SaveModified()) {
      pEvent->ignore();
      return;
    }
  }
  QMdiSubWindow::closeEvent(pEvent);
}
