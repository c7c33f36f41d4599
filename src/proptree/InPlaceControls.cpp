/*
 * Translates the key, click and focus events of the two in-place controls into calls of Report,
 * which asks the parent synchronously and passes its answer back. The flags m_bHiding and
 * m_bReporting keep a focus loss caused by the control's own hiding, or by the host's work during
 * a click, from being reported as well.
 */
#include "proptree/InPlaceControls.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

namespace {

// Only the direct parent is asked; a host further up the widget chain is not searched for.
intptr_t Report(QWidget* control, QWidget* sender, int32_t reason, intptr_t detail) {
  auto* host = dynamic_cast<CInPlaceControlHost*>(control->parentWidget());
  if (!host) return 0;
  InPlaceControlNotify notify;
  notify.pSender = sender;
  notify.iReason = reason;
  notify.iDetail = detail;
  const QPoint pos = QCursor::pos();
  notify.x = pos.x();
  notify.y = pos.y();
  return host->OnInPlaceControlNotify(notify);
}

bool IsEnterOrEscape(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

intptr_t KeyCode(int key) { return key == Qt::Key_Escape ? 27 : 13; }

}  // namespace

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : CInPlaceControl(parent) { setFrame(false); }

void CInPlaceEdit::Shown() {
  setTextMargins(2, 0, 0, 0);
  selectAll();
  setFocus(Qt::OtherFocusReason);
}

bool CInPlaceEdit::event(QEvent* event) {
  // Enter and Escape are ours: a surrounding dialog must not close or press its default.
  if (event->type() == QEvent::ShortcutOverride && IsEnterOrEscape(static_cast<QKeyEvent*>(event)->key())) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
  if (!IsEnterOrEscape(event->key())) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  // Hide, not hide: it moves the focus to the parent under m_bHiding, so focusOutEvent does not
  // send a second report for the same ending.
  if (Report(this, this, IPC_REASON_KEY, KeyCode(event->key())) != 0) Hide();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
  // A popup such as the edit's context menu takes the focus only for a while, so it must not end
  // the edit.
  if (isVisible() && !m_bHiding && event->reason() != Qt::PopupFocusReason) {
    QWidget* next = QApplication::focusWidget();
    if (next == this) next = nullptr;
    // The focus has already moved on, so plain hide() is used; Hide() is for handing it to the
    // parent.
    if (Report(this, this, IPC_REASON_FOCUS, reinterpret_cast<intptr_t>(next)) != 0) hide();
  }
  QLineEdit::focusOutEvent(event);
}

CInPlaceButton::CInPlaceButton(QWidget* parent, int id) : CInPlaceControl(parent), m_nId(id) {
  setFocusPolicy(Qt::StrongFocus);
  // The host may open a dialog while it handles the click. That takes the focus from the button,
  // and m_bReporting stops focusOutEvent from treating it as the end of the edit.
  connect(this, &QPushButton::clicked, this, [this] {
    m_bReporting = true;
    Report(this, nullptr, IPC_REASON_CLICK, m_nId);
    m_bReporting = false;
  });
}

bool CInPlaceButton::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QPushButton::event(event);
}

void CInPlaceButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    // The answer is not used here: hiding the button after Escape is up to the host.
    Report(this, this, IPC_REASON_KEY, 27);
    return;
  }
  QPushButton::keyPressEvent(event);
}

void CInPlaceButton::focusOutEvent(QFocusEvent* event) {
  if (isVisible() && !m_bReporting && !m_bHiding && event->reason() != Qt::PopupFocusReason) {
    QWidget* next = QApplication::focusWidget();
    if (next == this) next = nullptr;
    if (Report(this, nullptr, IPC_REASON_FOCUS, reinterpret_cast<intptr_t>(next)) != 0) hide();
  }
  QPushButton::focusOutEvent(event);
}
