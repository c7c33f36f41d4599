#pragma once
// The date field of the forms (kind 17): a QDateEdit with its calendar popup, in the C
// locale ("MM/dd/yyyy" reads the same in Qt), with the form controls' colours, focus frame,
// tip below and validation of its text. After a validate-now message a focused calendar
// tells the form it lost the focus, whatever the outcome, though it may keep the keyboard
// focus. The month calendar paints month background, text and trailing days in the
// control's colours (CXMLFormCalendarWidget; Qt has no setters for them). GUI thread only.
#include <QCalendarWidget>
#include <QDateEdit>

#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormControl.h"
#include "platform/WinTypes.h"

class CXMLFormCalendarWidget : public QCalendarWidget {
 public:
  explicit CXMLFormCalendarWidget(QWidget* parent = nullptr);
  void SetColors(COLORREF monthBack, COLORREF text, COLORREF trailingText, COLORREF titleBack, COLORREF titleText);
  COLORREF MonthBack() const { return m_crMonthBack; }

 protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

 private:
  COLORREF m_crMonthBack, m_crText, m_crTrailing;
};

class CXMLFormCalendarControl : public QDateEdit, public CXMLFormControl {
 public:
  explicit CXMLFormCalendarControl(QWidget* parent = nullptr);

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = 0);
  const char* GetWindowClassName() const override { return "SysDateTimePick32"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool SetFocusBackColor(COLORREF color);
  bool SetFocusTextColor(COLORREF color);

  void SetFormat(const std::string& format);
  bool SetTime(const SYSTEMTIME& time);
  bool GetTime(SYSTEMTIME& time) const;
  std::string GetWindowText() const { return text().toStdString(); }
  bool IsFocused() const { return m_bFocused; }
  CXMLFormCalendarWidget* GetMonthCalendar() const { return m_pCalendar; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ApplyColors();
  COLORREF m_crFocusText, m_crFocusBack, m_crText, m_crBack;
  bool m_bFocused = false;
  CFormFocusFrame m_frame;
  CXMLFormCalendarWidget* m_pCalendar;
};
