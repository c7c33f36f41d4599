/*
 * Draws a push button with a colour swatch and keeps its colour in step with a colour grid popup.
 * A click runs OpenPopup, which creates the popup, ties its three signals to OnPreview, OnAccept
 * and OnCancel, and sends OPEN to the owner. Accept and cancel both clear the popup state first,
 * then store the reported colour, and send CLOSE before the result. DDX_ColorButton moves the same
 * colour to and from a variable.
 */
#include "proptree/ColorButton.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"
#include "ui/SystemMetrics.h"

using hx::ui::HostSysColor;

CColorButton::CColorButton(QWidget* parent, int id)
    : QPushButton(parent),
      m_nID(id),
      m_crAutomatic(HostSysColor(COLOR_APPWORKSPACE)),
      m_crLabel(HostSysColor(COLOR_BTNTEXT)) {
  connect(this, &QPushButton::clicked, this, &CColorButton::OpenPopup);
}

CColorButton::~CColorButton() {
  // An open popup goes without a report: it must not call back into a button being destroyed.
  if (m_pPopup) {
    m_pPopup->disconnect(this);
    // Dismiss also clears the popup's owner pointer, so its Report stays silent while the window
    // closes.
    m_pPopup->Dismiss();
  }
}

// repaint draws before it returns, unlike update, so whatever DrawItem reads must be set before
// this call.
void CColorButton::Redraw() { repaint(); }

void CColorButton::SetColor(COLORREF color) {
  m_crColor = color;
  Redraw();
}

void CColorButton::SetAutoColor(COLORREF color) {
  m_crAutomatic = color;
  Redraw();
}

void CColorButton::SetLabelColor(COLORREF color) {
  m_crLabel = color;
  Redraw();
}

// The height is fixed by the metrics, while the width only grows. With edges of 2 and thumbs of
// 17, side is max(10, 17) = 17, so the button becomes 21 high and at least 38 wide; a current
// width of 90 stays 90.
CSize CColorButton::FitSize(const CSize& current, int cxEdge, int cyEdge, int cxHThumb, int cyVThumb) {
  const int side = std::max(std::max(5 * cxEdge, cxHThumb), std::max(5 * cyEdge, cyVThumb));
  return CSize(std::max<int>(current.cx, 2 * (cxEdge + side)), side + 2 * cyEdge);
}

void CColorButton::EnsureSetup() {
  if (m_bSetupDone) return;
  // The flag blocks a second resize, so a size given after the first set-up survives later shows.
  m_bSetupDone = true;
  const CSize s = FitSize(CSize(width(), height()), GetFormSystemMetrics(SM_CXEDGE), GetFormSystemMetrics(SM_CYEDGE),
                          GetFormSystemMetrics(SM_CXHTHUMB), GetFormSystemMetrics(SM_CYVTHUMB));
  resize(s.cx, s.cy);
}

void CColorButton::showEvent(QShowEvent* event) {
  EnsureSetup();
  QPushButton::showEvent(event);
}

void CColorButton::DrawItem(CDC& dc, const CRect& item, uint32_t state) {
  // An open popup keeps the button pressed and focused, whatever state the caller passes.
  if (m_bPopupActive) state |= ODS_SELECTED | ODS_FOCUS;
  const bool selected = (state & ODS_SELECTED) != 0;
  const bool disabled = (state & ODS_DISABLED) != 0;
  const int cxEdge = GetFormSystemMetrics(SM_CXEDGE), cyEdge = GetFormSystemMetrics(SM_CYEDGE);
  CRect draw = item;
  DrawFrameControl(dc, &draw, DFC_BUTTON,
                   DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (selected ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
  if (selected) draw.OffsetRect(1, 1);
  if (state & ODS_FOCUS) {
    CRect focus = draw;
    focus.right -= 1;
    DrawFocusRect(dc, focus);
  }
  draw.DeflateRect(cxEdge, cyEdge);

  // The arrow: 4 x 2, centred vertically, half an edge from the right.
  CRect arrow;
  // With draw.right at 98 and an edge of 2, the arrow spans 93 to 97: a row of 4 pixels, then a
  // row of 2 starting at 94.
  arrow.left = draw.right - 4 - cxEdge / 2;
  arrow.right = arrow.left + 4;
  arrow.top = (draw.top + draw.bottom) / 2 - 1;
  arrow.bottom = arrow.top + 2;
  const COLORREF arrowColor = disabled ? HostSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
  dc.FillSolidRect(arrow.left, arrow.top, 4, 1, arrowColor);
  dc.FillSolidRect(arrow.left + 1, arrow.top + 1, 2, 1, arrowColor);

  draw.right = arrow.left - cxEdge / 2;
  DrawEdge(dc, draw, EDGE_ETCHED, BF_RIGHT);
  draw.right -= 2 * cxEdge + 1;

  if (!disabled) {
    // kAutomaticColor is a marker, not a paintable colour, so the swatch shows m_crAutomatic in
    // its place. A disabled button gets no swatch.
    dc.FillSolidRect(draw, m_crColor == kAutomaticColor ? m_crAutomatic : m_crColor);
    dc.FrameRect(draw, CBrush(RGB(0, 0, 0)));
  }
  const std::string caption = text().toStdString();
  if (!caption.empty()) {
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const uint32_t format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (disabled) {
      // The embossed look needs this order: the highlight copy, one pixel down and right, goes
      // under the shadow copy.
      CRect shifted = draw;
      shifted.OffsetRect(1, 1);
      dc.SetTextColor(HostSysColor(COLOR_BTNHIGHLIGHT));
      dc.DrawText(caption, &shifted, format);
      CRect plain = draw;
      dc.SetTextColor(HostSysColor(COLOR_BTNSHADOW));
      dc.DrawText(caption, &plain, format);
    } else {
      CRect plain = draw;
      dc.SetTextColor(m_crLabel == kAutomaticColor ? RGB(0, 0, 0) : m_crLabel);
      dc.DrawText(caption, &plain, format);
    }
    dc.SetBkMode(oldMode);
  }
}

void CColorButton::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    dc.SelectObject(CFont(hx::ui::QFontToLogFont(font(), hx::ui::ScreenLogPixelsY())));
    uint32_t state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (!isEnabled()) state |= ODS_DISABLED;
    if (hasFocus()) state |= ODS_FOCUS;
    DrawItem(dc, CRect(0, 0, width(), height()), state);
  }
  QPainter(this).drawImage(0, 0, image);
}

ColorPopupStyle CColorButton::PopupStyle() const {
  return ColorPopupStyle::Picker(GetFormSystemMetrics(SM_CXEDGE));
}

void CColorButton::OpenPopup() {
  if (m_pPopup) return;
  m_bPopupActive = true;
  const QPoint corner = mapToGlobal(QPoint(0, height()));
  auto* popup = new CColorGridPopup(PopupStyle(), CPoint(corner.x(), corner.y()), m_crColor, PopupAutomatic(), this,
                                    m_strAutoText, m_strMoreText);
  // The popup shows itself in its constructor, so the slots are tied here, before input can reach
  // it. Direct connections make each owner message go out inside the popup's own call.
  connect(popup, &CColorGridPopup::preview, this, &CColorButton::OnPreview, Qt::DirectConnection);
  connect(popup, &CColorGridPopup::accepted, this, &CColorButton::OnAccept, Qt::DirectConnection);
  connect(popup, &CColorGridPopup::cancelled, this, &CColorButton::OnCancel, Qt::DirectConnection);
  m_pPopup = popup;
  Send(WM_COLORPOPUP_OPEN, m_crColor);
  if (!popup->isVisible()) {
    // No popup came up: the button does not stay pressed, and its owner hears the end.
    m_pPopup = nullptr;
    popup->Dismiss();
    m_bPopupActive = false;
    Redraw();
    Send(WM_COLORPOPUP_CLOSE, m_crColor);
    Send(WM_COLORPOPUP_CANCEL, m_crColor);
    return;
  }
  Redraw();
}

void CColorButton::OnPreview(COLORREF color) {
  if (m_bLiveTrack) SetColor(color);
  Send(WM_COLORPOPUP_PREVIEW, color);
}

void CColorButton::OnAccept(COLORREF color) {
  // Read before SetColor overwrites it. With live tracking the last preview has usually stored the
  // colour already, so no further PREVIEW follows; without it, going from blue to red sends CLOSE,
  // ACCEPT, PREVIEW.
  const COLORREF old = m_crColor;
  m_bPopupActive = false;
  m_pPopup = nullptr;
  SetColor(color);
  Send(WM_COLORPOPUP_CLOSE, color);
  Send(WM_COLORPOPUP_ACCEPT, color);
  if (color != old) Send(WM_COLORPOPUP_PREVIEW, color);
}

void CColorButton::OnCancel(COLORREF color) {
  m_bPopupActive = false;
  m_pPopup = nullptr;
  // The popup reports the colour it was opened with, which undoes what live tracking stored.
  SetColor(color);
  Send(WM_COLORPOPUP_CLOSE, color);
  Send(WM_COLORPOPUP_CANCEL, color);
}

bool DDX_ColorButton(QWidget* parent, int id, COLORREF& color, bool saving) {
  if (!parent) return false;
  // The search covers nested children and stops at the first match; without one, color is left
  // untouched. Loading sends no colorMessage.
  for (CColorButton* button : parent->findChildren<CColorButton*>()) {
    if (button->GetCtrlID() != id) continue;
    if (saving) color = button->GetColor();
    else button->SetColor(color);
    return true;
  }
  return false;
}
