#include "designer/DiagramPropertyDlg.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QWindow>

CDiagramPropertyDlg::CDiagramPropertyDlg(uint32_t templateId, QWidget* parent)
    : QDialog(nullptr), m_pAnchor(parent), m_uTemplateId(templateId) {
  setModal(false);
  // Hiding is all a close does: the next showing reuses the window and its controls.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CDiagramPropertyDlg::~CDiagramPropertyDlg() = default;

bool CDiagramPropertyDlg::Create(uint32_t templateId, QWidget* parent) {
  m_uTemplateId = templateId;
  if (parent != nullptr) m_pAnchor = parent;
  SetRedrawWindow(parent);
  if (!m_bCreated) {
    if (!OnInitDialog()) return false;
    m_bCreated = true;
  }
  if (m_pAnchor != nullptr) {
    // Above the canvas's window without being owned by it.
    winId();
    QWidget* top = m_pAnchor->window();
    if (top != nullptr && windowHandle() != nullptr) {
      top->winId();
      windowHandle()->setTransientParent(top->windowHandle());
    }
  }
  return true;
}

void CDiagramPropertyDlg::ShowWindow(bool show) {
  if (!m_bCreated) return;
  if (show) {
    this->show();
    raise();
  } else {
    hide();
  }
}

void CDiagramPropertyDlg::SetFocus() {
  if (!m_bCreated) return;
  activateWindow();
  // The first edit takes the keys, as a dialog's first tab stop would.
  QWidget* first = nextInFocusChain();
  if (first != nullptr && first != this && isAncestorOf(first)) {
    first->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
}

void CDiagramPropertyDlg::Redraw() {
  QWidget* window = GetRedrawWindow();
  if (window == nullptr) return;
  // A canvas paints on its viewport: that is what must be repainted now.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) window = area->viewport();
  window->repaint();
}

QRect CDiagramPropertyDlg::DialogUnits(const QWidget* dialog, int x, int y, int cx, int cy) {
  const QFontMetrics metrics(dialog->font());
  const int baseX = metrics.averageCharWidth();
  const int baseY = metrics.height();
  return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}
