/*
 * Paints, clicks and groups the buttons of a form and holds the arithmetic for lighter and darker
 * shades. The type bits of the style decide the path: an owner-drawn button goes from paintEvent
 * to DrawItem, DrawBevel and DrawButtonText with the stored colours, bevel and font, while other
 * types are left to the Qt style. Mouse clicks arrive through Qt's clicked signal and typed
 * characters through OnChar, and both end in NotifyParent with BN_CLICKED. Qt runs nextCheckState
 * before it emits clicked, so a radio run is settled by then.
 */
#include "formctl/XMLFormButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "gdi/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/SystemMetrics.h"

namespace {
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNTEXT = 18;

// Gives one component at a position on a hue circle of 240: a ramp from n1 up to n2, level, a ramp
// down, level at n1. One correction by 240 is enough, as HlsToRgb shifts the hue by at most 80.
// Adding 20 before dividing by 40 rounds: n1 0, n2 240 and hue 20 give 4820 / 40 = 120.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + (kHlsMax / 12)) / (kHlsMax / 6));
  if (hue < kHlsMax / 2) return n2;
  if (hue < (kHlsMax * 2) / 3) return n1 + (((n2 - n1) * (((kHlsMax * 2) / 3) - hue) + (kHlsMax / 12)) / (kHlsMax / 6));
  return n1;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }
}  // namespace

bool IsLargeFontDesktop() { return QFontMetrics(QApplication::font()).height() > 16; }

CXMLFormButton::CXMLFormButton(QWidget* parent)
    : QAbstractButton(parent),
      CXMLFormControl(this),
      m_crText(hx::Host().GetSysColor(COLOR_BTNTEXT)),
      m_crBack(hx::Host().GetSysColor(COLOR_BTNFACE)),
      m_iBevel(GetFormSystemMetrics(SM_CXEDGE)),
      m_bLargeFonts(IsLargeFontDesktop()) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt's own exclusion would take the auto-exclusive siblings as one group and refuse to uncheck
  // the checked one; nextCheckState keeps the runs instead.
  setAutoExclusive(false);
  connect(this, &QAbstractButton::clicked, this, [this] { NotifyParent(this, BN_CLICKED); });
}

bool CXMLFormButton::Create(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent,
                            int32_t id) {
  return CreatePlain(caption, (style & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, parent, id);
}

bool CXMLFormButton::CreatePlain(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent,
                                 int32_t id) {
  setText(QString::fromUtf8(caption.data(), int(caption.size())));
  const uint32_t type = style & BS_TYPEMASK;
  // setChecked has no effect on a button that is not checkable, so the radio runs in
  // nextCheckState depend on this.
  setCheckable(type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON || type == BS_AUTOCHECKBOX ||
               type == BS_CHECKBOX || type == BS_AUTO3STATE || type == BS_3STATE);
  return CreateFormChild(this, parent, rect, id, style, 0);
}

// Changes the button found under the id, not the object it is called on. A missing child or one of
// another class gives false and changes nothing.
bool CXMLFormButton::SubclassButton(int32_t id, QWidget* parent, COLORREF back, COLORREF text, COLORREF disabled,
                                    int32_t bevel) {
  auto* button = dynamic_cast<CXMLFormButton*>(findChildById(parent, id));
  if (!button) return false;
  button->SetColors(back, text, disabled);
  button->m_iBevel = bevel;
  button->update();
  return true;
}

void CXMLFormButton::SetColors(COLORREF back, COLORREF text, COLORREF disabled) {
  m_crBack = back;
  m_crText = text;
  m_crDisabled = disabled;
  update();
}

// Switches DrawButtonText from the widget's font to OwnFont and makes DrawItem shift the caption
// by 2 pixels.
void CXMLFormButton::SetFont(const std::string& face, int32_t points, bool bold, bool italic) {
  m_strFace = face;
  m_iSize = points;
  m_bBold = bold;
  m_bItalic = italic;
  m_bOwnFont = true;
  update();
}

bool CXMLFormButton::IsRadio() const {
  const uint32_t type = GetStyle() & BS_TYPEMASK;
  return type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
}

LOGFONT CXMLFormButton::OwnFont(int32_t logPixelsY) const {
  LOGFONT log{};
  // A negative height asks for character height, not cell height. MulDiv rounds: 10 points at 96
  // dpi give 13, or 10 with large fonts (960 / 92).
  log.lfHeight = -MulDiv(m_iSize, logPixelsY, m_bLargeFonts ? 92 : 72);
  log.lfWeight = m_bBold ? FW_BOLD : 200;
  log.lfItalic = m_bItalic ? 1 : 0;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfQuality = PROOF_QUALITY;
  CopyFaceName(log.lfFaceName, m_strFace.c_str());
  return log;
}

uint32_t CXMLFormButton::StyleToDrawTextFormat() const {
  const uint32_t style = GetStyle();
  uint32_t format = 0;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked value is compared as a whole; a test
  // of single bits would take centred text for left. With neither bit set the text is centred too.
  switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
  }
  switch (style & BS_VCENTER) {
    case BS_TOP: format |= DT_TOP; break;
    case BS_BOTTOM: format |= DT_BOTTOM; break;
    default: format |= DT_VCENTER; break;
  }
  format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  return format;
}

void CXMLFormButton::FillSolid(CDC& dc, const CRect& rect, COLORREF color) { dc.FillSolidRect(rect, color); }

void CXMLFormButton::DrawLine(CDC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color) {
  CPen pen(PS_SOLID, 1, color);
  CPen old = dc.SelectObject(pen);
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
  dc.SelectObject(old);
}

// Draws nested one-pixel rings from the outside in, raised for a positive width, sunken for a
// negative one, nothing for 0.
void CXMLFormButton::DrawBevel(CDC& dc, const CRect& rect, int32_t width) {
  const int32_t n = width < 0 ? -width : width;
  CRect r = rect;
  for (int32_t i = 0; i < n; ++i) {
    COLORREF light, dark;
    if (n == 1) {
      light = RGB(255, 255, 255);
      dark = RGB(128, 128, 128);
    } else {
      // For width 2 the outer ring gets light 192 + 63 = 255 and dark 255 / 2 = 127, the inner one
      // 192 + 31 = 223 and 255 / 3 = 85.
      const uint8_t l = uint8_t((192 + 63 / (i + 1)) % 256);
      const uint8_t d = uint8_t(255 / (i + 2));
      light = RGB(l, l, l);
      dark = RGB(d, d, d);
    }
    COLORREF topLeft = width > 0 ? light : dark;
    COLORREF bottomRight = width > 0 ? dark : light;
    if (width < 0 && n > 1 && i == n - 1) bottomRight = RGB(1, 1, 1);
    DrawLine(dc, r.left, r.top, r.right, r.top, topLeft);
    DrawLine(dc, r.left, r.top, r.left, r.bottom, topLeft);
    DrawLine(dc, r.left + 1, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
    DrawLine(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom, bottomRight);
    r.DeflateRect(1, 1);
  }
}

void CXMLFormButton::DrawButtonText(CDC& dc, const CRect& rect, const std::string& caption, COLORREF color) {
  const COLORREF oldColor = dc.SetTextColor(color);
  CFont made(m_bOwnFont ? OwnFont(dc.GetDeviceCaps(LOGPIXELSY)) : LogFontOf(font()));
  CFont oldFont = dc.SelectObject(made);
  dc.SetBkMode(TRANSPARENT);
  const uint32_t format = StyleToDrawTextFormat();
  CRect r = rect;
  const uint32_t style = GetStyle();
  if ((style & BS_VCENTER) == BS_TOP) r.top += 2;
  if ((style & BS_VCENTER) == BS_BOTTOM) r.top -= 3;
  // DrawText centres vertically for single lines only, so wrapped text is measured on a copy and
  // moved: 26 high in a box of 40 goes down by 7.
  if (style & BS_MULTILINE) {
    CRect measure = r;
    dc.DrawText(caption, &measure, DT_CALCRECT | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    r.OffsetRect(0, (r.Height() - measure.Height()) / 2);
  }
  dc.DrawText(caption, &r, format);
  dc.SetTextColor(oldColor);
  dc.SelectObject(oldFont);
}

// Paints the normal look first and the state over it. The pressed look needs both ODS_FOCUS and
// ODS_SELECTED, and the disabled caption is drawn only without focus.
void CXMLFormButton::DrawItem(CDC& dc, const CRect& rect, uint32_t state) {
  CRect r = rect;
  CRect focus = rect;
  focus.DeflateRect(4, 4);
  std::string caption = text().toStdString();
  if (caption.size() > 511) caption.resize(511);
  FillSolid(dc, r, m_crBack);
  DrawBevel(dc, r, m_iBevel);
  if (m_bOwnFont) {
    r.left += 2;
    r.top += 2;
  }
  DrawButtonText(dc, r, caption, m_crText);
  if (state & ODS_FOCUS) {
    DrawFocusRect(dc, focus);
    if (state & ODS_SELECTED) {
      // This pass covers the first focus rectangle, which is therefore drawn again. With an own
      // font r is already shifted by 2, so the face starts 2 pixels in and the caption box 4.
      FillSolid(dc, r, m_crBack);
      DrawBevel(dc, r, -1);
      if (m_bOwnFont) {
        r.left += 2;
        r.top += 2;
      }
      DrawButtonText(dc, r, caption, m_crText);
      DrawFocusRect(dc, focus);
    }
  } else if (state & ODS_DISABLED) {
    DrawButtonText(dc, r, caption, m_crDisabled);
  }
}

void CXMLFormButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (IsOwnerDraw()) {
    CQtDC dc(&painter);
    uint32_t state = 0;
    if (hasFocus()) state |= ODS_FOCUS;
    if (isDown()) state |= ODS_SELECTED;
    if (!isEnabled()) state |= ODS_DISABLED;
    DrawItem(dc, CRect(0, 0, width(), height()), state);
    return;
  }
  QStyleOptionButton option;
  option.initFrom(this);
  option.text = text();
  option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
  if (isDown()) option.state |= QStyle::State_Sunken;
  style()->drawControl(IsRadio() ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option, &painter, this);
}

// The direct NotifyParent bypasses QAbstractButton::click, so this method neither emits clicked
// nor runs nextCheckState. Without a sink, a character meant for the form is dropped and no click
// follows.
void CXMLFormButton::OnChar(uint32_t code, Qt::KeyboardModifiers modifiers) {
  if (code == 9 || code == 32 || (code >= 37 && code <= 40)) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnChar(this, code, modifiers);
    return;
  }
  NotifyParent(this, BN_CLICKED);
}

// QWidget::event would use Tab to move the focus before keyPressEvent saw it.
bool CXMLFormButton::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QAbstractButton::event(event);
}

void CXMLFormButton::keyPressEvent(QKeyEvent* event) {
  // The button's own key handling (Space clicks) is replaced by the character rule.
  if (const uint32_t code = CFormKeys::CharCode(event)) OnChar(code, event->modifiers());
  event->accept();
}

// Qt completes a Space click on release; as the press was kept from QAbstractButton, the release
// is too.
void CXMLFormButton::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void CXMLFormButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // A popup that takes or returns the focus is not reported to the form.
  if (event->reason() != Qt::PopupFocusReason) NotifyFocus(true);
}

void CXMLFormButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) NotifyFocus(false);
}

void CXMLFormButton::nextCheckState() {
  if (!IsRadio()) {
    QAbstractButton::nextCheckState();
    return;
  }
  setChecked(true);
  // The run of this radio: back to the sibling that starts its group, then on to the next.
  QWidget* start = this;
  // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C goes back to A, then clears A
  // and B and stops at D. Without a WS_GROUP on the way back the run starts at the first sibling.
  for (QWidget* w = this; w; w = GetPrevSibling(w)) {
    start = w;
    CFormChild* child = CFormChild::FromWidget(w);
    if (child && (child->GetStyle() & WS_GROUP)) break;
  }
  for (QWidget* w = start; w; w = GetNextSibling(w)) {
    CFormChild* child = CFormChild::FromWidget(w);
    if (w != start && child && (child->GetStyle() & WS_GROUP)) break;
    auto* radio = dynamic_cast<CXMLFormButton*>(w);
    // setChecked emits toggled but not clicked, so the cleared radios send no command.
    if (radio && radio != this && radio->IsRadio()) radio->setChecked(false);
  }
}

// Scales to 0..240, with red at hue 0, green at 80 and blue at 160. Pure red gives lightness 61455
// / 510 = 120 and saturation 240.
void CXMLFormButton::RgbToHls(COLORREF rgb, int* hue, int* lightness, int* saturation) {
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  const int l = (((cMax + cMin) * kHlsMax) + kRgbMax) / (2 * kRgbMax);
  int h, s;
  // Greys, black and white included, must leave here: their zero spread is a divisor below.
  if (cMax == cMin) {
    s = 0;
    h = kUndefinedHue;
  } else {
    if (l <= kHlsMax / 2)
      s = (((cMax - cMin) * kHlsMax) + ((cMax + cMin) / 2)) / (cMax + cMin);
    else
      s = (((cMax - cMin) * kHlsMax) + ((2 * kRgbMax - cMax - cMin) / 2)) / (2 * kRgbMax - cMax - cMin);
    const int rd = (((cMax - r) * (kHlsMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
    const int gd = (((cMax - g) * (kHlsMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
    const int bd = (((cMax - b) * (kHlsMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
    if (r == cMax)
      h = bd - gd;
    else if (g == cMax)
      h = (kHlsMax / 3) + rd - bd;
    else
      h = ((2 * kHlsMax) / 3) + gd - rd;
    // Reds leaning to blue come out negative: (255, 0, 128) has bd 20 and gd 40, so -20 becomes
    // 220.
    if (h < 0) h += kHlsMax;
    if (h > kHlsMax) h -= kHlsMax;
  }
  *hue = h;
  *lightness = l;
  *saturation = s;
}

// magic2 and magic1 are the largest and smallest component, evenly around the lightness; red,
// green and blue are read a third of the circle apart. Lightness 120, saturation 240 and hue 0
// give magic2 240, magic1 0 and (255, 0, 0).
COLORREF CXMLFormButton::HlsToRgb(int hue, int lightness, int saturation) {
  if (saturation == 0) {
    const int v = (lightness * kRgbMax) / kHlsMax;
    return RGB(Clamp(v), Clamp(v), Clamp(v));
  }
  const int magic2 = lightness <= kHlsMax / 2 ? (lightness * (kHlsMax + saturation) + (kHlsMax / 2)) / kHlsMax
                                              : lightness + saturation - ((lightness * saturation) + (kHlsMax / 2)) / kHlsMax;
  const int magic1 = 2 * lightness - magic2;
  const int r = (HueToRgb(magic1, magic2, hue + (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
  const int g = (HueToRgb(magic1, magic2, hue) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
  const int b = (HueToRgb(magic1, magic2, hue - (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
  // A lightness past the scale (lightening a light colour) would wrap: components stop at 255.
  return RGB(Clamp(r), Clamp(g), Clamp(b));
}

// Keeps hue and saturation. Grey 128 has lightness 120, which becomes 177 and returns as 188;
// greys of lightness 163 or more turn white.
COLORREF CXMLFormButton::LightenColor(COLORREF color) {
  int h, l, s;
  RgbToHls(color, &h, &l, &s);
  return HlsToRgb(h, int(l * 1.48), s);
}

// Halves the lightness, rounding down: grey 128 goes from 120 to 60 and returns as 63.
COLORREF CXMLFormButton::DarkenColor(COLORREF color) {
  int h, l, s;
  RgbToHls(color, &h, &l, &s);
  return HlsToRgb(h, l / 2, s);
}
