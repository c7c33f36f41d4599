#include "formctl/XMLFormSwipeEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"

CXMLFormSwipeEdit::CXMLFormSwipeEdit(QWidget* parent) : CXMLFormEdit(parent) { setMouseTracking(true); }

CXMLFormSwipeEdit::~CXMLFormSwipeEdit() = default;

void CXMLFormSwipeEdit::SetSwipeData(const std::string& record) {
  ReadSwipeRecord(record, m_fields);
  SetWindowText(m_fields.m_strNumber);
}

void CXMLFormSwipeEdit::ClearCardData() {
  m_fields.Clear();
  m_bSwiping = false;
  SetWindowText(std::string());
}

bool CXMLFormSwipeEdit::PreTranslateKey(QWidget* focus, QKeyEvent* event) {
  if (focus != this) return false;
  const uint32_t vk = CFormKeys::VirtualKey(event);
  if (vk == VK_RETURN) {
    std::string text = GetWindowText();
    // A number typed by hand has no track: it stays the card number.
    if (!ParseSwipe(text, m_fields)) CSwipeFields::Replace(m_fields.m_strNumber, text);
    std::fill(text.begin(), text.end(), '\0');
    // setText also forgets the undo history, which held the raw tracks.
    SetWindowText(m_fields.m_strNumber);
    m_bSwiping = false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, event->modifiers() & ~Qt::KeypadModifier, QStringLiteral("\t"));
    QApplication::sendEvent(this, &tab);
    return true;
  }
  // Track 1 starts with "%"; a reader that sends track 2 alone starts with ";", which
  // typing by hand never puts first (it would be refused as a non-digit).
  if (event->text() == QStringLiteral("%") || (event->text() == QStringLiteral(";") && text().isEmpty())) {
    m_bSwiping = true;
    hx::Host().Beep(500, 100);
  }
  return false;
}

bool CXMLFormSwipeEdit::FilterChar(uint32_t code) {
  const int32_t length = GetTextLength();
  if (m_iLimit > 0 && code != 8 && length >= m_iLimit) return false;
  if (m_bSwiping || code == 8) return true;
  return length < kMaxTypedLength && code >= '0' && code <= '9';
}

void CXMLFormSwipeEdit::OnKillFocusText() {
  CSwipeFields::Replace(m_fields.m_strNumber, GetWindowText());
}

void CXMLFormSwipeEdit::keyPressEvent(QKeyEvent* event) {
  if (m_iLimit > 0 && event->matches(QKeySequence::Paste)) {
    // Paste what fits under the limit, counting what the paste replaces.
    const int32_t room = m_iLimit - GetTextLength() + int32_t(selectedText().size());
    QString pasted = QApplication::clipboard()->text();
    if (room > 0) insert(pasted.left(room));
    event->accept();
    return;
  }
  CXMLFormEdit::keyPressEvent(event);
}

void CXMLFormSwipeEdit::focusInEvent(QFocusEvent* event) {
  // Taking the focus back during a swipe is no new focus.
  if (m_bSwiping) {
    CFormLineEdit::focusInEvent(event);
    return;
  }
  CXMLFormEdit::focusInEvent(event);
}

void CXMLFormSwipeEdit::focusOutEvent(QFocusEvent* event) {
  if (m_bSwiping && event->reason() != Qt::PopupFocusReason) {
    // The reader is still typing: keep the focus (and the tracks typed so far).
    setFocus(Qt::OtherFocusReason);
    return;
  }
  CXMLFormEdit::focusOutEvent(event);
}

void CXMLFormSwipeEdit::mouseMoveEvent(QMouseEvent* event) {
  if (m_bSwiping) {
    hx::Host().Beep(400, 100);
    return;
  }
  CXMLFormEdit::mouseMoveEvent(event);
}
