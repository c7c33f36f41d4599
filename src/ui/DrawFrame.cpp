/*
 * Paints three system frame parts onto a device context in the host's colours. DrawFrameControl
 * rejects an empty rectangle, then picks a helper from the type and the low byte of the state, and
 * returns false when nothing matches. The helpers keep no state between calls; the higher state
 * bits reach the combo button and the check mark, where they choose the pushed, flat and greyed
 * looks.
 */
#include "ui/DrawFrame.h"

#include "engine/host/HostServices.h"

namespace {
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
COLORREF Sys(int i) { return hx::Host().GetSysColor(i); }

void ComboButton(CDC& dc, const CRect& rect, uint32_t state) {
  dc.FillSolidRect(rect, Sys(COLOR_BTNFACE));
  CRect r = rect;
  if (state & (DFCS_PUSHED | DFCS_FLAT)) {
    dc.Draw3dRect(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
  } else {
    dc.Draw3dRect(r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
  }
  // The arrow: a small downward triangle, one pixel lower while pushed.
  const COLORREF arrow = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
  const int shift = (state & DFCS_PUSHED) ? 1 : 0;
  const int cx = (rect.left + rect.right) / 2 + shift, cy = (rect.top + rect.bottom) / 2 - 1 + shift;
  // Each row loses one pixel at both ends, so the four rows are 7, 5, 3 and 1 pixels wide, centred
  // on cx.
  for (int i = 0; i < 4; ++i) dc.FillSolidRect(CRect(cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1), arrow);
}

void SizeGrip(CDC& dc, const CRect& rect) {
  dc.FillSolidRect(rect, Sys(COLOR_BTNFACE));
  // Three diagonal pairs of lines towards the bottom-right corner.
  for (int k = 0; k < 3; ++k) {
    // The diagonals are 3, 7 and 11 pixels long, climbing from the bottom row to the right edge; a
    // smaller rectangle cuts them short.
    const int d = 4 * k + 3;
    for (int i = 0; i < d && i < rect.Width() && i < rect.Height(); ++i) {
      dc.SetPixel(rect.right - d + i, rect.bottom - 1 - i, Sys(COLOR_BTNSHADOW));
      // The highlight sits one pixel left of its shadow and is skipped where it would fall outside
      // the rectangle.
      if (rect.right - d + i - 1 >= rect.left) dc.SetPixel(rect.right - d + i - 1, rect.bottom - 1 - i, Sys(COLOR_BTNHIGHLIGHT));
    }
  }
}

void MenuCheck(CDC& dc, const CRect& rect, uint32_t state) {
  const COLORREF c = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
  const int x = rect.left + rect.Width() / 2 - 3, y = rect.top + rect.Height() / 2;
  // A tick: down two pixels, then up four.
  for (int i = 0; i < 3; ++i) dc.FillSolidRect(CRect(x + i, y - 1 + i, x + i + 1, y + 1 + i), c);
  for (int i = 0; i < 4; ++i) dc.FillSolidRect(CRect(x + 3 + i, y + 1 - i, x + 4 + i, y + 3 - i), c);
}
}  // namespace

bool DrawFrameControl(CDC& dc, const CRect& rect, uint32_t type, uint32_t state) {
  if (rect.IsRectEmpty()) return false;
  if (type == DFC_SCROLL && (state & 0xFF) == DFCS_SCROLLCOMBOBOX) {
    ComboButton(dc, rect, state);
    return true;
  }
  if (type == DFC_SCROLL && (state & 0xFF) == DFCS_SCROLLSIZEGRIP) {
    SizeGrip(dc, rect);
    return true;
  }
  if (type == DFC_MENU && (state & 0xFF) == DFCS_MENUCHECK) {
    MenuCheck(dc, rect, state);
    return true;
  }
  return false;
}
