#pragma once
// The combo box of the forms: a widget of our own that keeps its items (CSuperComboItems),
// paints its field and button on a CDC, hosts an edit part (a CXMLFormChildEdit with id
// 108) for CBS_DROPDOWN, answers the CB_ messages the runtime and the value reader send by
// number, and reports CBN_ codes to its form. Validation and tips as the other form
// controls, the tip to the right; a data type entry "as.index" validates the current index.
// Painting changes state: a current item's text replaces the stored text, and the first
// such paint fills the edit part once. GUI thread only.
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "formctl/FormFocusFrame.h"
#include "formctl/SuperComboItems.h"
#include "formctl/XMLFormControl.h"
#include "formctl/XMLFormEdit.h"

#include <QScrollBar>

class CXMLFormSuperComboBox;

// The drop-down's vertical scroll bar: its value is the top row.
class CXMLFormComboBoxDropScrollBar : public QScrollBar {
 public:
  explicit CXMLFormComboBoxDropScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
};

// The drop-down: a top-level window that never takes the keyboard focus (keys keep going
// to the combo and its edit part), showing a copy of the items; rows are drawn on a CDC,
// the row under the mouse is highlighted (never a disabled one), and a release on a row
// posts the choice (1025) and then the close (1026) to the combo as queued calls.
class CXMLFormComboBoxDropWindow : public QWidget {
 public:
  CXMLFormComboBoxDropWindow(CXMLFormSuperComboBox* owner, std::vector<ComboItem> items, int rowHeight);
  int GetHighlight() const { return m_iHighlight; }
  // Highlights row, stepping over disabled rows in the direction of the move; answers the
  // row highlighted (or the disabled row asked for, which changes nothing).
  int SelectRow(int row);
  int RowAt(const QPoint& point) const;
  void Choose(int row);
  const std::vector<ComboItem>& Rows() const { return m_vItems; }
  int GetTopRow() const { return m_iTop; }
  void SetTopRow(int row);
  CXMLFormComboBoxDropScrollBar* GetScrollBar() const { return m_pScroll; }
  CRect GripRect() const;
  // The window size a grip drag to (x, y) gives (never below the scroll-bar metrics + 1).
  QSize SizeForDrag(const QPoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CXMLFormSuperComboBox* m_pOwner;
  std::vector<ComboItem> m_vItems;
  int m_iRowHeight;
  int m_iHighlight = -1;
  int m_iTop = 0;
  CXMLFormComboBoxDropScrollBar* m_pScroll;
  bool m_bSizing = false;
  QSize m_restSize;
};

class CXMLFormSuperComboBox : public QWidget, public CXMLFormControl, public CFormKeyTarget {
 public:
  static constexpr int32_t kEditId = 108;

  explicit CXMLFormSuperComboBox(int unused = 0, QWidget* parent = nullptr);
  ~CXMLFormSuperComboBox() override;

  virtual QFont* GetFont() { return m_bHasFont ? &m_font : nullptr; }
  virtual void SetFont(const QFont& font);
  virtual bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id);

  const char* GetWindowClassName() const override { return "XMLFormComboBox"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;
  intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void OnChildCommand(CFormChild* child, int32_t id, uint32_t code) override;

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool GetBackColor(COLORREF* color) const;
  bool GetTextColor(COLORREF* color) const;
  void ModifyFlags(uint32_t remove, uint32_t add);
  uint32_t GetFlags() const { return m_uFlags; }

  CSuperComboItems& Items() { return m_items; }
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text) { return m_items.InsertString(index, text); }
  int DeleteString(int index) { return m_items.DeleteString(index); }
  void ResetContent();
  int GetCount() const { return m_items.GetCount(); }
  int SetCurSel(int index);
  int GetCurSel() const { return m_items.GetCurSel(); }
  int FindString(int start, const std::string& text) const { return m_items.FindString(start, text); }
  int FindStringExact(int start, const std::string& text) const { return m_items.FindStringExact(start, text); }
  int SetItemData(int index, intptr_t value) { return m_items.SetItemData(index, value); }
  intptr_t GetItemData(int index) const { return m_items.GetItemData(index); }
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  int LimitText(int n);
  CXMLFormChildEdit* GetEditPart() const { return m_pEdit; }
  CRect GetButtonRect() const;

  void ShowDropDown(bool show);
  bool GetDroppedState() const { return m_bDropped; }
  CXMLFormComboBoxDropWindow* GetDropWindow() const { return m_pDrop; }
  // The row height of the drop-down: the combo font's height.
  int RowHeight() const;
  int SetMinVisibleItems(int n) { return m_iMinBelow = n; }
  int SetMaxVisibleItems(int n) { return m_iMaxVisible = n; }

  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;

  // Up and Down: move the drop-down's highlight when it is open, else make the nearest
  // enabled item in that direction current (CBN_SELENDOK, CBN_SELCHANGE when it changed).
  void SelectPrevItem();
  void SelectNextItem();
  // The edit part's selection packed as start | end << 16; -1 without an edit part.
  intptr_t GetEditSel() const;
  int SetEditSel(int start, int end);
  // The open drop-down's screen rectangle; rect is left alone while not dropped.
  void GetDroppedControlRect(CRect* rect) const;
  // The open drop-down's first visible row; -1 while not dropped.
  int GetTopIndex() const;
  // 0 when the row exists, else -1 (also while not dropped).
  int SetTopIndex(int index);
  bool IsMouseOverButton() const { return m_bMouseOverButton; }
  bool IsHoverTimerRunning() const { return m_hoverTimer.isActive(); }
  int GetWheelAccumulator() const { return m_iWheel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SelectStep(int step);
  // The hover area: the button for the editable style, the whole field for the list style.
  bool InHoverArea(const QPoint& local) const;
  void OnHoverTimer();
  QTimer m_hoverTimer;
  bool m_bMouseOverButton = false;
  int m_iWheel = 0;
  uint32_t m_uComboStyle = 0;
  void SyncEditText();
  // Opens over a copy of the given rows (all items when none are given).
  void OpenDropDown(const std::vector<ComboItem>* rows = nullptr);
  void CloseDropDown();
  void OnItemChosen(int row);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QPointer<CXMLFormComboBoxDropWindow> m_pDrop;
  bool m_bDropped = false;
  bool m_bChoiceMade = false;
  bool m_bClosing = false;
  bool m_bCompletionAllowed = true;
  void Complete();
  int m_iMinBelow = 5;
  int m_iMaxVisible = -1;
  CSuperComboItems m_items;
  QPointer<CXMLFormChildEdit> m_pEdit;
  std::string m_strEditMirror;
  QFont m_font;
  bool m_bHasFont = false;
  uint32_t m_uFlags = SCF_3DBORDER;
  bool m_bPushTextOnce = true;
  bool m_bEditFocusNotified = false;
  COLORREF m_crText, m_crBack;
  CFormFocusFrame m_frame;
};

// The data exchange of a combo by id: its current index, or its text.
void DDX_XMLFormCBIndex(QWidget* parent, int32_t id, bool saving, int& index);
void DDX_XMLFormCBString(QWidget* parent, int32_t id, bool saving, std::string& text);
