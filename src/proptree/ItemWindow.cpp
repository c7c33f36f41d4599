/*
 * Connects a small child window of the list's viewport with the row that owns it. The window
 * passes painting, clicks and focus changes to its owner, and the row decides when the window is
 * placed, shown, focused and hidden. A focus loss travels from focusOutEvent to FocusLost, which
 * closes the edit only when the focus stays within the tree.
 */
#include "proptree/ItemWindow.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "proptree/OptionTree.h"
#include "ui/QtDC.h"

COptionTreeItemWindow::COptionTreeItemWindow(IItemWindowOwner* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer erases the background, so paintEvent has to cover the whole window; it does so
  // with an image of the window's full size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void COptionTreeItemWindow::paintEvent(QPaintEvent*) {
  if (!m_pOwner->CanPaintWindow()) return;
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    m_pOwner->PaintWindow(dc, CRect(0, 0, width(), height()));
  }
  QPainter(this).drawImage(0, 0, image);
}

void COptionTreeItemWindow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void COptionTreeItemWindow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  // Qt sends the release to the widget that took the press, so the point can lie outside the
  // window when the mouse was dragged away.
  m_pOwner->ClickAt(CPoint(p.x(), p.y()));
}

void COptionTreeItemWindow::keyPressEvent(QKeyEvent* event) { event->accept(); }

void COptionTreeItemWindow::focusInEvent(QFocusEvent* event) {
  m_pOwner->FocusGained();
  QWidget::focusInEvent(event);
}

void COptionTreeItemWindow::focusOutEvent(QFocusEvent* event) {
  m_pOwner->FocusLost(QApplication::focusWidget(), event->reason());
  QWidget::focusOutEvent(event);
}

QWidget* COptionTreeWindowItem::MakeWindow() {
  // The row must already be in a tree. As a child of the viewport, the window can use the value
  // rectangle's coordinates unchanged.
  auto* window = new COptionTreeItemWindow(this, GetTree()->GetListWindow()->viewport());
  window->setFont(GetTree()->GetNormalQFont());
  // PlaceWindow finds the window through GetEditor, so it has to be registered first.
  SetEditor(window);
  PlaceWindow();
  window->hide();
  return window;
}

void COptionTreeWindowItem::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeWindowItem::OnActivate() {
  COptionTreeItem::OnActivate();
  if (QWidget* w = GetEditor()) {
    w->show();
    PlaceWindow();
    // A hidden widget cannot take the focus, so this comes after show().
    w->setFocus(Qt::OtherFocusReason);
  }
}

void COptionTreeWindowItem::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeWindowItem::OnCommit() {
  COptionTreeItem::OnCommit();
  // Hiding the focused window is the tree's own move; the row is drawn again at once.
  m_bFocus = false;
  HideEditor();
}

void COptionTreeWindowItem::OnDeselect() {
  COptionTreeItem::OnDeselect();
  CommitChanges(false);
}

void COptionTreeWindowItem::OnSelect() {
  COptionTreeItem::OnSelect();
  CommitChanges(false);
}

void COptionTreeWindowItem::FocusLost(QWidget* next, Qt::FocusReason reason) {
  if (reason == Qt::PopupFocusReason || IsHidingEditor() || !GetTree()) return;
  if (IsInsideTree(next)) {
    m_bFocus = false;
    CommitChanges(NotifyOnFocusMove());
  }
}
