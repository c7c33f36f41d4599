#pragma once
// The masked date and time field: a line edit whose text always has the shape of its mask.
// Digits overtype in place (the caret skips the separators), Up and Down (and a spin's
// line scrolls) step the field under the caret, and a change that would make no real
// date-time is not taken. Paste, cut, drops and undo change nothing; Left, Right, Home and
// End move the caret. After every SetDateTime the control posts "WM_DATETIME_EDIT" (one
// number for the process, from QEvent::registerEventType) to itself and hands it to the
// form's OnControlMessage (wParam 1, lParam 0). Colours, tip below, focus frame and
// validation as the other form edits. GUI thread only.
#include "formctl/DateTimeMask.h"
#include "formctl/XMLFormEdit.h"

class CXMLFormDateTimeEdit : public CXMLFormEdit {
 public:
  explicit CXMLFormDateTimeEdit(int maskKind = DATETIME_MASK_TIME, QWidget* parent = nullptr);

  // The number of "WM_DATETIME_EDIT".
  static uint32_t DateTimeEditMessage();

  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetDateTime(const CFormDateTime& value);
  CFormDateTime GetDateTime() const { return ParseMaskedText(GetWindowText(), m_strMask); }
  void GetDisplayText(std::string& out) const { out = FormatDisplay(GetDateTime(), m_strFormat); }
  void ChangeMask(const std::string& mask);
  const std::string& GetMask() const { return m_strMask; }
  // A spin's vertical scroll: line down acts as Down, line up as Up.
  void OnVScroll(int32_t code);

  void OnChar(uint32_t code, QKeyEvent* event) override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Step(int delta);
  void SkipSeparators(int position);

  std::string m_strMask;
  std::string m_strFormat;
};
