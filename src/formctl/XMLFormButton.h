#pragma once
// The button of the forms: push buttons (kind 1) drawn by DrawItem on a CDC (a flat fill,
// a grey bevel, the caption, a sunken look while pressed, grey text while disabled), and
// radio buttons and check boxes (kinds 2 and 3) drawn by the style with the system's auto
// behaviour: a radio click checks it and clears the other radios of its run (from its
// WS_GROUP sibling to the next WS_GROUP, in sibling order).
//
// Characters: Tab, Space and the codes 37 to 40 go to the form as characters; every other
// character clicks (Enter included, unless the form's pre-translation takes it first).
// Keys that type nothing stop at the button. Every click reaches the form as a command with
// code 0. A button is never Qt's default button. No tip, no rule. GUI thread only.
#include <QAbstractButton>

#include <string>

#include "formctl/XMLFormControl.h"
#include "gdi/GdiObjects.h"

class CDC;

// Button styles beyond the type (the system's values).
constexpr uint32_t BS_LEFT = 0x0100;
constexpr uint32_t BS_RIGHT = 0x0200;
constexpr uint32_t BS_CENTER = 0x0300;
constexpr uint32_t BS_TOP = 0x0400;
constexpr uint32_t BS_BOTTOM = 0x0800;
constexpr uint32_t BS_VCENTER = 0x0C00;
constexpr uint32_t BS_MULTILINE = 0x2000;

// The application font is taller than 16 pixels.
bool IsLargeFontDesktop();

class CXMLFormButton : public QAbstractButton, public CXMLFormControl {
 public:
  // Draw-item state bits.
  enum : uint32_t { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

  explicit CXMLFormButton(QWidget* parent = nullptr);

  // A push button: the style plus BS_OWNERDRAW.
  bool Create(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  // Radio buttons and check boxes: the style as given.
  bool CreatePlain(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  // Configures the button the parent holds under the id (this one after Create).
  bool SubclassButton(int32_t id, QWidget* parent, COLORREF back, COLORREF text, COLORREF disabled, int32_t bevel);
  void SetColors(COLORREF back, COLORREF text, COLORREF disabled);
  void SetFont(const std::string& face, int32_t points, bool bold, bool italic);

  const char* GetWindowClassName() const override { return "Button"; }
  void SetValidationRule(XmlFormValidationRule*) override {}
  void SetSecondarySetting(const XmlFormDataTypeEntry*) override {}
  intptr_t OnValidate(QWidget*, int*) override { return 1; }

  // The push button's picture in rect for the draw-item state.
  void DrawItem(CDC& dc, const CRect& rect, uint32_t state);
  uint32_t StyleToDrawTextFormat() const;
  // The character handler.
  void OnChar(uint32_t code, Qt::KeyboardModifiers modifiers);
  bool IsOwnerDraw() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
  bool IsRadio() const;

  static void FillSolid(CDC& dc, const CRect& rect, COLORREF color);
  static void DrawLine(CDC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color);
  static void DrawBevel(CDC& dc, const CRect& rect, int32_t width);
  void DrawButtonText(CDC& dc, const CRect& rect, const std::string& caption, COLORREF color);
  // The caption font of SetFont (height -MulDiv(points, dpi, 92 on large fonts, else 72)).
  LOGFONT OwnFont(int32_t logPixelsY) const;

  // Integer hue-lightness-saturation (HLSMAX 240, RGBMAX 255, undefined hue 160).
  static void RgbToHls(COLORREF rgb, int* hue, int* lightness, int* saturation);
  static COLORREF HlsToRgb(int hue, int lightness, int saturation);
  static COLORREF LightenColor(COLORREF color);
  static COLORREF DarkenColor(COLORREF color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void nextCheckState() override;

 private:
  COLORREF m_crText = 0;
  COLORREF m_crBack = 0;
  COLORREF m_crDisabled = RGB(128, 128, 128);
  int32_t m_iBevel;
  std::string m_strFace;
  int32_t m_iSize = 0;
  bool m_bOwnFont = false;
  bool m_bBold = false;
  bool m_bItalic = false;
  bool m_bLargeFonts;
};
