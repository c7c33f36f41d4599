/*
 * Edits a date-time in place, with the displayed text as the only store of the value. A typed
 * digit or a step parses that text, builds a candidate and writes it back through SetDateTime only
 * if it is valid. Positions in the text and in the mask correspond one to one, so the caret's mask
 * letter names the field being edited.
 */
#include "formctl/XMLFormDateTimeEdit.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>

#include "formctl/FormKeys.h"
#include "formctl/XMLFormListBox.h"

CXMLFormDateTimeEdit::CXMLFormDateTimeEdit(int maskKind, QWidget* parent)
    : CXMLFormEdit(parent), m_strMask(MaskOf(maskKind)), m_strFormat(DisplayFormatOf(maskKind)) {
  // The standard menu's paste, cut and undo would change the text without passing keyPressEvent,
  // and so would a drop.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
}

uint32_t CXMLFormDateTimeEdit::DateTimeEditMessage() {
  static const uint32_t number = uint32_t(QEvent::registerEventType());
  return number;
}

void CXMLFormDateTimeEdit::SetDateTime(const CFormDateTime& value) {
  // Replacing the text moves the caret to the end, so it is saved and put back; a selection
  // collapses to its start.
  const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
  SetWindowText(FormatMasked(value, m_strMask));
  setCursorPosition(caret);
  // Posted, not sent: the form is told from the event loop, after OnChar has also moved the caret
  // on.
  QCoreApplication::postEvent(this, new QEvent(QEvent::Type(DateTimeEditMessage())));
}

void CXMLFormDateTimeEdit::ChangeMask(const std::string& mask) {
  // Read before the mask changes, because GetDateTime parses the present text by the present mask.
  const CFormDateTime value = GetDateTime();
  m_strMask = mask;
  SetDateTime(value);
}

bool CXMLFormDateTimeEdit::event(QEvent* event) {
  if (uint32_t(event->type()) == DateTimeEditMessage()) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnControlMessage(this, DateTimeEditMessage(), 1, 0);
    return true;
  }
  return CXMLFormEdit::event(event);
}

void CXMLFormDateTimeEdit::SkipSeparators(int position) {
  // With the mask "hh:mm", position 2 is the colon, so the caret lands on 3.
  const int end = int(m_strMask.size());
  while (position < end && !IsFieldLetter(m_strMask[size_t(position)])) ++position;
  setCursorPosition(std::min(position, int(text().size())));
}

void CXMLFormDateTimeEdit::OnChar(uint32_t code, QKeyEvent* event) {
  const int s = hasSelectedText() ? selectionStart() : cursorPosition();
  if (code == 9) {
    CXMLFormEdit::OnChar(9, event);
    return;
  }
  // Backspace only steps the caret left; nothing is deleted.
  if (code == 8 || code == '&') {
    setCursorPosition(std::max(0, s - 1));
    return;
  }
  const std::string current = GetWindowText();
  // In "12:30" with the caret at 0, typing 2 gives "22:30", while 9 would make hour 92 and is
  // dropped. The caret advances in both cases, as it does for a repeated digit, which posts no
  // message.
  if (code >= '0' && code <= '9' && s < int(current.size()) && s < int(m_strMask.size()) &&
      current[size_t(s)] != char(code) && IsFieldLetter(m_strMask[size_t(s)])) {
    std::string copy = current;
    copy[size_t(s)] = char(code);
    const CFormDateTime value = ParseMaskedText(copy, m_strMask);
    if (value.valid) {
      setCursorPosition(s);
      SetDateTime(value);
    }
  }
  SkipSeparators(s + 1);
}

void CXMLFormDateTimeEdit::Step(int delta) {
  int at = cursorPosition();
  if (at >= int(m_strMask.size())) return;
  char field = m_strMask[size_t(at)];
  // On a separator the field to its left is stepped.
  if (!IsFieldLetter(field) && at > 0) field = m_strMask[size_t(at - 1)];
  CFormDateTime v = GetDateTime();
  switch (field) {
    case 'D': v.day += delta; break;
    case 'M': v.month += delta; break;
    case 'Y': v.year += delta; break;
    case 'h': v.hour += delta; break;
    case 'm': v.minute += delta; break;
    case 's': v.second += delta; break;
    default: break;
  }
  // The other fields are not adjusted: a month step from 31 January would give 31 February, so the
  // text stays.
  const CFormDateTime next = CFormDateTime::Make(v.year, v.month, v.day, v.hour, v.minute, v.second);
  if (next.valid) SetDateTime(next);
}

void CXMLFormDateTimeEdit::OnVScroll(int32_t code) {
  if (code == SB_LINEDOWN) Step(-1);
  if (code == SB_LINEUP) Step(1);
}

void CXMLFormDateTimeEdit::keyPressEvent(QKeyEvent* event) {
  event->accept();
  const uint32_t code = CFormKeys::CharCode(event);
  if (code) {
    OnChar(code, event);
    return;
  }
  switch (CFormKeys::VirtualKey(event)) {
    case VK_UP:
    case VK_DOWN:
      // Behind the last mask position there is no field to step, so the key goes to QLineEdit.
      if (cursorPosition() < int(m_strMask.size())) {
        Step(CFormKeys::VirtualKey(event) == VK_UP ? 1 : -1);
        return;
      }
      QLineEdit::keyPressEvent(event);
      return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      // Delete, Insert, paste, cut and undo change nothing: the text follows the mask only.
      return;
  }
}

void CXMLFormDateTimeEdit::dropEvent(QDropEvent* event) { event->ignore(); }
