#include "ui/Document.h"

#include <algorithm>

CView::CView(QWidget* pParent) : QAbstractScrollArea(pParent) {}

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CDocument::~CDocument() {
  // Views outlive their document only during teardown; unbind them so none points here.
  for (CView* pView : m_views) pView->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView) {
  if (!pView || pView->m_pDocument == this) return;
  if (pView->m_pDocument) pView->m_pDocument->RemoveView(pView);
  m_views.push_back(pView);
  pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_views.begin(), m_views.end(), pView);
  if (it == m_views.end()) return;
  m_views.erase(it);
  pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, void* pHint) {
  // A view may close itself in OnUpdate: walk a copy.
  const std::vector<CView*> views = m_views;
  for (CView* pView : views)
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
}
