/*
 * Grows a control's rectangle when it gains the focus and shrinks it back on the loss, switching
 * the modal-frame style along with it. Gain and Lose act in pairs through m_bGrown, and both end
 * in Move, which chooses the coordinates, has Adjust compute the rectangle and sets the geometry.
 * PaintBorders and BorderWidth keep no state and work from the style bits alone.
 */
#include "formctl/FormFocusFrame.h"

#include <QWidget>

#include "engine/host/HostServices.h"
#include "formctl/FormChild.h"
#include "gdi/DC.h"

namespace {
enum : int {
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
};
COLORREF Sys(int index) { return hx::Host().GetSysColor(index); }

CRect ScreenToParent(const QWidget* widget, const CRect& screen) {
  QWidget* parent = widget->parentWidget();
  QPoint origin = parent ? parent->mapFromGlobal(QPoint(screen.left, screen.top)) : QPoint(screen.left, screen.top);
  return CRect(origin.x(), origin.y(), origin.x() + screen.Width(), origin.y() + screen.Height());
}
}  // namespace

// Growing (10,10,110,30) gives (6,6,114,34) for kPlain and (6,6,108,34) for kList, and the same
// call with grow false returns to the start. kCompanion takes its right edge from companionLeft in
// both directions.
CRect CFormFocusFrame::Adjust(const CRect& rect, Variant variant, bool grow, int32_t companionLeft) {
  const int32_t sign = grow ? 1 : -1;
  CRect r = rect;
  switch (variant) {
    case kPlain:
      r.InflateRect(sign * kWidth, sign * kWidth, sign * kWidth, sign * kWidth);
      break;
    case kCompanion:
      r.InflateRect(sign * kWidth, sign * kWidth, 0, sign * kWidth);
      r.right = companionLeft;
      break;
    case kList:
      r.InflateRect(sign * kWidth, sign * kWidth, sign * -2, sign * kWidth);
      break;
  }
  return r;
}

void CFormFocusFrame::Gain(CFormChild& control, Variant variant, QWidget* companion) {
  if (m_bGrown || control.GetExStyle() == WS_EX_DLGMODALFRAME) return;
  // Stays false when the frame bit was already set beside other bits; Lose then takes back the
  // growth but leaves that bit on.
  m_bAddedStyle = !(control.GetExStyle() & WS_EX_DLGMODALFRAME);
  control.ModifyStyleEx(0, WS_EX_DLGMODALFRAME);
  m_bGrown = true;
  Move(control, variant, companion, true);
}

void CFormFocusFrame::Lose(CFormChild& control, Variant variant, QWidget* companion) {
  if (!m_bGrown) return;
  m_bGrown = false;
  if (m_bAddedStyle) control.ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
  m_bAddedStyle = false;
  Move(control, variant, companion, false);
}

void CFormFocusFrame::Move(CFormChild& control, Variant variant, QWidget* companion, bool grow) {
  QWidget* widget = control.GetWidget();
  // The list rectangle is already in the parent's coordinates, so it needs no trip through the
  // screen.
  if (variant == kList) {
    widget->setGeometry(ToQRect(Adjust(control.GetParentRect(), kList, grow)));
    return;
  }
  const int32_t companionLeft = companion ? companion->mapToGlobal(QPoint(0, 0)).x() : 0;
  // The pointer decides here, not variant: kCompanion without a companion is treated as plain.
  // Both rectangles are in screen coordinates, so the companion's left edge can serve directly as
  // the right edge.
  CRect screen = Adjust(control.GetWindowRect(), companion ? kCompanion : kPlain, grow, companionLeft);
  CRect local = ScreenToParent(widget, screen);
  if (!companion && widget->parentWidget()) widget->parentWidget()->update(ToQRect(local));
  widget->setGeometry(ToQRect(local));
  // The companion keeps its place and repaints its frame against the moved edit.
  if (companion) companion->update();
}

int32_t CFormFocusFrame::BorderWidth(uint32_t exStyle) {
  return ((exStyle & WS_EX_DLGMODALFRAME) ? kWidth : 0) + ((exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
}

// Each ring is one pixel wide and r shrinks after it, so both styles take 4 + 2 = 6 pixels a side:
// a 100 by 20 window leaves 88 by 8. BorderWidth must change together with these steps.
CRect CFormFocusFrame::PaintBorders(CDC& dc, const CRect& window, uint32_t exStyle) {
  CRect r = window;
  if (exStyle & WS_EX_DLGMODALFRAME) {
    dc.Draw3dRect(r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    r.DeflateRect(1, 1);
    for (int ring = 0; ring < 2; ++ring) {
      dc.Draw3dRect(r, Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE));
      r.DeflateRect(1, 1);
    }
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    dc.Draw3dRect(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
    r.DeflateRect(1, 1);
  }
  return r;
}
