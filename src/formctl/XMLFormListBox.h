#pragma once
// The list of the forms (CXMLFormListBox) and the scroll bar (CXMLFormScrollBar).
//
// The list: extended selection, the form's colours (the list's own background until the
// first SetBackColor), the list variant of the focus frame (4 pixels out left, top and
// bottom, 2 in on the right), a tip to its right, Tab to the form, and validation of the
// current item's text (a failure adds the first item to the selection). With LBS_SORT
// items go to their sorted place by our own order: ASCII letters without case, other bytes
// by value, equal texts in the order they came.
//
// The scroll bar moves its own thumb: a line is 1, a page a tenth of the maximum (never
// Qt's page step, which stays 0 like the bar's page size); line and page moves stop at
// the range, thumb positions are taken as given. GUI thread only.
#include <QListWidget>
#include <QScrollBar>

#include <string>

#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormControl.h"

// True when a sorts before b in the list order.
bool ListTextLess(const std::string& a, const std::string& b);

class CXMLFormListBox : public QListWidget, public CXMLFormControl {
 public:
  explicit CXMLFormListBox(QWidget* parent = nullptr);

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = WS_EX_CLIENTEDGE);
  const char* GetWindowClassName() const override { return "ListBox"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool GetBackColor(COLORREF* color) const;
  bool GetTextColor(COLORREF* color) const;

  // Items: indexes as the list shows them; -1 when there is none.
  int32_t AddString(const std::string& text);
  int32_t InsertString(int32_t index, const std::string& text);
  int32_t DeleteString(int32_t index);
  void ResetContent() { clear(); }
  int32_t GetCount() const { return count(); }
  int32_t GetCurSel() const { return currentRow(); }
  int32_t SetCurSel(int32_t index);
  std::string GetText(int32_t index) const;
  int32_t FindStringExact(int32_t start, const std::string& text) const;
  int32_t SetItemData(int32_t index, intptr_t data);
  intptr_t GetItemData(int32_t index) const;

 protected:
  void OnStyleChanged() override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ApplyColors();
  COLORREF m_crText;
  COLORREF m_crBack;
  bool m_bHasBrush = false;
  CFormFocusFrame m_frame;
};

// Scroll codes, with the system's values.
enum : int32_t { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5 };

class CXMLFormScrollBar : public QScrollBar, public CXMLFormControl {
 public:
  explicit CXMLFormScrollBar(QWidget* parent = nullptr);

  // SBS_VERT in the style makes it vertical.
  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  const char* GetWindowClassName() const override { return "ScrollBar"; }
  void SetValidationRule(XmlFormValidationRule*) override {}
  void SetSecondarySetting(const XmlFormDataTypeEntry*) override {}
  intptr_t OnValidate(QWidget*, int*) override { return 1; }

  void SetScrollRange(int32_t minimum, int32_t maximum);
  // The new position of a scroll code (pure: the bar's range and position).
  static int32_t ScrollTarget(int32_t code, int32_t position, int32_t given, int32_t minimum, int32_t maximum);
  void OnScroll(int32_t code, int32_t position);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
