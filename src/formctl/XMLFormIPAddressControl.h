#pragma once
// The IP address field of the forms (kind 18): four small edits, one per octet, between
// drawn points. Typing follows the dotted way: a third digit (checked against 255 unless the
// style's bit 0x0001 says not to) or a point moves to the next octet, a point right after
// such a move is swallowed, Left at the start and Right at the end of an octet move between
// them, other characters beep. The control reads and sets the address as four bytes or as
// dotted text, and takes part in validation like the other form controls (tip below, focus
// frame, one gained and one lost notification for the whole control, whichever octet has
// the focus). Boxes go through hx::Host().MessageBox, refusals through MessageBeep.
// GUI thread only.
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <string>

#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormControl.h"

// The record of IPAddressGetMessage: the four bytes, then the bad field (1 to 4; 0: valid).
struct IPAddressRecord {
  uint8_t bytes[4];
  uint32_t badField;
};

class CXMLFormIPAddressControl;

// A host that lays the octets out and paints the points itself (the property tree's row):
// the control then draws in the plain look, with no border, focus frame or tip.
class CIPAddressLayoutHook {
 public:
  virtual ~CIPAddressLayoutHook() = default;
  // The four octet rectangles and the three point rectangles in a client area of that size.
  virtual void LayoutFields(int32_t width, int32_t height, CRect octets[4], CRect points[3]) = 0;
  // Paints the control's own area (the octets paint themselves on top).
  virtual void PaintControl(CDC& dc, const CRect& client, const CRect points[3]) = 0;
};

class CXMLFormIPAddressEditControl : public QLineEdit {
 public:
  CXMLFormIPAddressEditControl(CXMLFormIPAddressControl* owner, int index);
  void SetColors(COLORREF text, COLORREF back);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CXMLFormIPAddressControl* m_pOwner;
  int m_iIndex;
};

class CXMLFormIPAddressControl : public QWidget, public CXMLFormControl {
 public:
  enum : uint32_t { kNoRangeCheck = 0x0001 };
  // The characters of OnChildChar beyond the typed ones.
  enum : uint32_t { kAdvance = 0x10000, kLeft = 0x10001, kRight = 0x10002 };

  explicit CXMLFormIPAddressControl(QWidget* parent = nullptr);
  ~CXMLFormIPAddressControl() override;

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = 0);
  const char* GetWindowClassName() const override { return "IPAddr"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;
  intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool SetFocusBackColor(COLORREF color);
  bool SetFocusTextColor(COLORREF color);

  // 1061: 1 with the four bytes, else 0 with the bad field (and a box when report is set).
  int GetAddress(IPAddressRecord* record, bool report);
  // 1062 and 1063.
  void SetAddress(const uint8_t bytes[4]);
  void SetReadOnly(bool readOnly);
  // WM_SETTEXT and WM_GETTEXT: the dotted text; reading gives "" while an octet is empty or
  // out of range.
  void SetWindowText(const std::string& text);
  std::string GetWindowText();

  // The operations of the system's address control, for any host: the number of octets
  // that are not blank, the address as four bytes; blank every octet; whether all are
  // blank; the range an octet accepts (the typing check uses it); the focus to an octet.
  int GetAddress(uint8_t& b0, uint8_t& b1, uint8_t& b2, uint8_t& b3) const;
  void ClearAddress();
  bool IsBlank() const;
  void SetFieldRange(int field, uint8_t low, uint8_t high);
  void SetFieldFocus(int field);

  // The plain look with the host's layout and painting; null gives the form's look back.
  void SetLayoutHook(CIPAddressLayoutHook* hook);
  CIPAddressLayoutHook* GetLayoutHook() const { return m_pHook; }
  // Lays the octets out again now (a hidden control hears of a new size only when shown).
  void Relayout() { Layout(); }

  CXMLFormIPAddressEditControl* Octet(int index) const { return m_octets[size_t(index)]; }
  const CRect& OctetRect(int index) const { return m_rcOctets[size_t(index)]; }
  const CRect& PointRect(int index) const { return m_rcPoints[size_t(index)]; }
  bool IsFocused() const { return m_bFocused; }

  // A character or move of an octet (Tab, Enter, space, point, kAdvance, kLeft, kRight).
  void OnChildChar(uint32_t code, int index, Qt::KeyboardModifiers modifiers);
  // Step 1 of an octet's characters: digits and control characters are the octet's.
  void ClearJustAdvanced() { m_bJustAdvanced = false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void OnStyleChanged() override;

 private:
  void Layout();
  void Gain();
  void Lose();
  void MoveTo(int index, bool selectAll);
  void OnFocusChanged(QWidget* old, QWidget* now);
  bool Owns(const QWidget* widget) const;

  std::array<CXMLFormIPAddressEditControl*, 4> m_octets{};
  std::array<CRect, 4> m_rcOctets;
  std::array<CRect, 3> m_rcPoints;
  std::array<uint8_t, 4> m_lowRange{0, 0, 0, 0};
  std::array<uint8_t, 4> m_highRange{255, 255, 255, 255};
  CIPAddressLayoutHook* m_pHook = nullptr;
  bool m_bJustAdvanced = false;
  bool m_bReadOnly = false;
  bool m_bFocused = false;
  COLORREF m_crFocusText, m_crFocusBack, m_crText, m_crBack;
  CFormFocusFrame m_frame;
};

// The data exchange of an IP field by id: four bytes, or the dotted text ("%d.%d.%d.%d"
// when saving). Saving reports a bad octet and answers false.
bool DDX_IPAddress(QWidget* parent, int32_t id, bool saving, uint8_t bytes[4]);
bool DDX_IPAddress(QWidget* parent, int32_t id, bool saving, std::string& text);
