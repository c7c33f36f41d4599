/*
 * Links the typed edits' key filters and amount formats to the Qt widget. Each typed character is
 * judged against the current text and the selection it would replace, under the maximum read when
 * the rule was set. Money and decimal edits also rewrite their text on gaining and losing focus.
 */
#include "formctl/XMLFormTypedEdits.h"

#include "platform/Numbers.h"

namespace {
// Bytes of the UTF-8 text before a Qt (UTF-16) position.
size_t Utf8Offset(const QString& text, int position) {
  // QString::left returns the whole string for a negative count, so the clamp turns position -1
  // into offset 0.
  return size_t(text.left(std::max(0, position)).toUtf8().size());
}
}  // namespace

CXMLFormTypedEdit::CXMLFormTypedEdit(TypedEditKind kind, QWidget* parent) : CXMLFormEdit(parent), m_eKind(kind) {}

void CXMLFormTypedEdit::SetValidationRule(XmlFormValidationRule* rule) {
  CXMLFormEdit::SetValidationRule(rule);
  m_dMaximum = m_iMaximum;
  if (FormatsAmounts()) {
    // Arguments without a comma leave -1, no maximum; "0,99.50" gives 99.5.
    m_dMaximum = -1.0;
    if (rule && !rule->m_strArguments.empty()) {
      const size_t comma = rule->m_strArguments.find(',');
      if (comma != std::string::npos) m_dMaximum = hx::CStrtod(rule->m_strArguments.c_str() + comma + 1);
    }
  }
}

bool CXMLFormTypedEdit::FilterChar(uint32_t code) {
  const QString text = this->text();
  EditSpot spot;
  if (hasSelectedText()) {
    spot.start = Utf8Offset(text, selectionStart());
    spot.end = Utf8Offset(text, selectionStart() + int(selectedText().size()));
  } else {
    spot.start = spot.end = Utf8Offset(text, cursorPosition());
  }
  return AcceptTypedChar(m_eKind, text.toStdString(), spot, code, m_dMaximum);
}

void CXMLFormTypedEdit::OnSetFocusText() {
  if (!FormatsAmounts()) return;
  const std::string text = GetWindowText();
  const std::string shown = AmountTextOnFocus(text);
  if (shown != text) SetWindowText(shown);
}

void CXMLFormTypedEdit::OnKillFocusText() {
  if (!FormatsAmounts()) return;
  const std::string text = GetWindowText();
  const std::string shown = AmountTextOnLeave(text);
  if (shown != text) SetWindowText(shown);
}
