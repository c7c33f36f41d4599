/*
 * Converts between window pixels, zoomed units and paper units, and builds the canvas's scrolling,
 * hit testing, restraints and line drawing on those conversions. Zoomed units are window pixels
 * plus the scroll position; dividing them by the zoom gives paper units. No state is kept here:
 * zoom, scroll and sizes come in with each call, and the zoom must not be zero where it divides.
 * RestraintBounds supplies the limits that the outside test and the three Adjust functions share,
 * and PaperHandleRect serves both drawing and hit testing.
 */
#include "designer/model/CanvasGeometry.h"

#include <algorithm>
#include <cmath>

#include "designer/model/DesignCodes.h"
#include "designer/model/DesignMath.h"

namespace hx::canvas {

CPoint ScreenToPaper(const CPoint& client, const CPoint& scroll, double zoom) {
  // The scroll is in zoomed pixels, so it is added before the division: client 100, scroll 50 and
  // zoom 2 give 75. Adding as double also keeps the sum from overflowing an int.
  return CPoint(RoundToInt((client.x + static_cast<double>(scroll.x)) / zoom),
                RoundToInt((client.y + static_cast<double>(scroll.y)) / zoom));
}

CRect ScreenToPaper(CRect client, const CPoint& scroll, double zoom) {
  client.NormalizeRect();
  CPoint tl = ScreenToPaper(CPoint(client.left, client.top), scroll, zoom);
  CPoint br = ScreenToPaper(CPoint(client.right, client.bottom), scroll, zoom);
  return CRect(tl.x, tl.y, br.x, br.y);
}

CRect PaperToScreen(CRect paper, const CPoint& scroll, double zoom) {
  paper.NormalizeRect();
  return CRect(RoundToInt(paper.left * zoom - scroll.x), RoundToInt(paper.top * zoom - scroll.y),
               RoundToInt(paper.right * zoom - scroll.x), RoundToInt(paper.bottom * zoom - scroll.y));
}

CPoint PaperToZoomed(const CPoint& paper, double zoom) {
  return CPoint(RoundToInt(paper.x * zoom), RoundToInt(paper.y * zoom));
}

int32_t ScrollBar::MaxPosition() const {
  if (!bVisible) return 0;
  // With a zoomed paper of 1000 and a page of 400 the last position is 601.
  return std::max(0, iMax - iPage + 1);
}

int32_t ScrollBar::Clamp(int32_t position) const { return std::clamp(position, 0, MaxPosition()); }

ScrollBars ComputeScrollBars(const CSize& client, const CSize& paper, double zoom) {
  ScrollBars bars;
  const int32_t width = RoundToInt(paper.cx * zoom);
  const int32_t height = RoundToInt(paper.cy * zoom);
  // The comparison is strict, so a client exactly as wide as the zoomed paper gets no bar.
  if (client.cx < width) bars.h = {true, width, client.cx};
  if (client.cy < height) bars.v = {true, height, client.cy};
  return bars;
}

// The result is not limited to what the thumb can reach: with maximum 1000 and page 400, a page
// down from 500 gives 900, while Clamp would give 601. Thumb positions are passed through
// unchecked.
int32_t ScrollPositionFor(int32_t code, int32_t thumb, int32_t position, const ScrollBar& bar) {
  const int32_t top = 0;
  const int32_t bottom = bar.iMax;
  switch (code) {
    case SB_LINEUP: return std::max(top, position - 1);
    case SB_LINEDOWN: return std::min(bottom, position + 1);
    case SB_PAGEUP: return std::max(top, position - bar.iPage);
    case SB_PAGEDOWN: return std::min(bottom, position + bar.iPage);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    case SB_TOP: return top;
    case SB_BOTTOM: return bottom;
    default: return position;
  }
}

double ClampZoom(double requested, double current, double minimum, double maximum) {
  if (!std::isfinite(requested)) return current;
  // The minimum is raised to the floor before it is compared, so a caller's minimum of 0 still
  // turns a request of 0 into 0.05.
  minimum = ZoomMinimumFor(minimum);
  if (requested <= minimum) return minimum;
  if (requested > maximum) return maximum;
  return requested;
}

double ZoomMinimumFor(double requested) {
  // NaN compares false with everything, so it needs the separate finite test to end at the floor.
  if (!std::isfinite(requested) || requested < kZoomFloor) return kZoomFloor;
  return requested;
}

CRect PaperHandleRect(int32_t code, const CSize& paper, double zoom, const CSize& handle) {
  const int32_t right = RoundToInt(paper.cx * zoom);
  const int32_t bottom = RoundToInt(paper.cy * zoom);
  // Half sizes are whole numbers, so an odd handle size loses one unit: 7 gives 3 on each side of
  // the centre, 6 in all.
  const int32_t hx = handle.cx / 2;
  const int32_t hy = handle.cy / 2;
  CPoint c;
  switch (code) {
    case 2: c = CPoint(0, 0); break;
    case 3: c = CPoint(right / 2, 0); break;
    case 4: c = CPoint(right, 0); break;
    case 5: c = CPoint(0, bottom); break;
    case 6: c = CPoint(right / 2, bottom); break;
    case 7: c = CPoint(right, bottom); break;
    case 8: c = CPoint(0, bottom / 2); break;
    case 9: c = CPoint(right, bottom / 2); break;
    default: return CRect();
  }
  return CRect(c.x - hx, c.y - hy, c.x + hx, c.y + hy);
}

int32_t HitTestPaper(const CPoint& paper, const CSize& paperSize, double zoom, const CSize& handle) {
  const bool inside = CRect(0, 0, paperSize.cx, paperSize.cy).PtInRect(paper);
  const CPoint zoomed = PaperToZoomed(paper, zoom);
  // Handles are tested in zoomed units, so they keep their size at any zoom. They come before the
  // inside test because each one straddles the paper's edge. Where handles overlap on a small
  // paper the higher code wins, so the side handles 9 and 8 go before the corners.
  for (int32_t code = 9; code >= 2; --code) {
    if (PaperHandleRect(code, paperSize, zoom, handle).PtInRect(zoomed)) return code;
  }
  return inside ? 1 : 0;
}

uint32_t PaperCursor(int32_t code) {
  switch (code) {
    case 4:
    case 5: return IDC_SIZENESW;
    case 6: return IDC_SIZENS;
    case 7: return IDC_SIZENWSE;
    case 9: return IDC_SIZEWE;
    default: return IDC_ARROW;
  }
}

int32_t Snap(double value, int32_t grid) {
  const double whole = std::trunc(FiniteOrZero(value));
  if (grid < 1) return TruncateToInt(whole);
  // Adding 0.5 before truncating rounds a positive value to the nearest step: with grid 8, 11
  // gives 8, while 12 and 13 give 16.
  return TruncateToInt(grid * std::trunc(whole / grid + 0.5));
}

bool RestraintBounds(int32_t restraint, const CSize& paper, const Margins& margins, double bounds[4]) {
  if (restraint == 1) {
    bounds[0] = 0;
    bounds[1] = 0;
    bounds[2] = paper.cx;
    bounds[3] = paper.cy;
    return true;
  }
  if (restraint == 2) {
    bounds[0] = margins.left;
    bounds[1] = margins.top;
    bounds[2] = static_cast<double>(paper.cx) - margins.right;
    bounds[3] = static_cast<double>(paper.cy) - margins.bottom;
    return true;
  }
  // The bounds stay unwritten here, so callers must test the result before reading them.
  return false;
}

bool OutsideRestraints(int32_t restraint, const CSize& paper, const Margins& margins, const CPoint& p) {
  double b[4];
  if (!RestraintBounds(restraint, paper, margins, b)) return false;
  // Points lying exactly on a bound count as inside.
  return p.x < b[0] || p.y < b[1] || p.x > b[2] || p.y > b[3];
}

void AdjustDelta(int32_t restraint, const CSize& paper, const Margins& margins, const std::vector<DRect>& selected,
                 double& dx, double& dy) {
  double b[4];
  if (!RestraintBounds(restraint, paper, margins, b)) return;
  // The minima start at the largest unsigned 32-bit value, as the stored form did.
  double minX = 4294967295.0, minY = 4294967295.0, maxX = 0, maxY = 0;
  // Collects the extent of the whole selection after the proposed move. Left and right are both
  // compared for each extreme, so a rectangle with swapped edges is measured correctly.
  for (const DRect& r : selected) {
    minX = std::min({minX, r.left + dx, r.right + dx});
    maxX = std::max({maxX, r.left + dx, r.right + dx});
    minY = std::min({minY, r.top + dy, r.bottom + dy});
    maxY = std::max({maxY, r.top + dy, r.bottom + dy});
  }
  // A left overshoot is taken off the delta: an item at 10 moved by -15 reaches -5, so with bound
  // 0 the delta becomes -10.
  if (minX < b[0]) dx = dx - (minX - b[0]);
  if (minY < b[1]) dy = dy - (minY - b[1]);
  // maxX - dx is the right edge before the move: an edge at 90 moved by 20 against bound 100
  // leaves a delta of 10.
  if (maxX > b[2]) dx = b[2] - (maxX - dx);
  if (maxY > b[3]) dy = b[3] - (maxY - dy);
}

void AdjustRect(int32_t restraint, const CSize& paper, const Margins& margins, double& l, double& t, double& r,
                double& b) {
  double bd[4];
  if (!RestraintBounds(restraint, paper, margins, bd)) return;
  // The size is taken before any edge moves, so each push below can rebuild the opposite edge from
  // it.
  const double w = std::fabs(r - l);
  const double h = std::fabs(b - t);
  const double left = bd[0], top = bd[1], right = bd[2], bottom = bd[3];
  if (l < left) { l = left; r = left + w; }
  if (t < top) { t = top; b = top + h; }
  // Applies to swapped edges, whose right value is the smaller one: l 20 and r -10 with bound 0
  // become 30 and 0, keeping both the width of 30 and the swapped order.
  if (r < left) { r = left; l = left + w; }
  if (b < top) { b = top; t = top + h; }
  if (r > right) { r = right; l = right - w; }
  if (b > bottom) { b = bottom; t = bottom - h; }
  if (l > right) { l = right; r = right - w; }
  if (t > bottom) { t = bottom; b = bottom - h; }
}

void AdjustPoint(int32_t restraint, const CSize& paper, const Margins& margins, double& x, double& y) {
  double b[4];
  if (!RestraintBounds(restraint, paper, margins, b)) return;
  // The upper bound is applied last, so it wins if large margins make the bounds cross, a case
  // std::clamp does not permit.
  x = std::min(std::max(x, b[0]), b[2]);
  y = std::min(std::max(y, b[1]), b[3]);
}

double KeyStep(double zoom, bool snap, int32_t grid) {
  double step = (snap ? grid : 1.0) / zoom;
  // Zooming in would give steps below one paper unit, so they are raised to 1: zoom 2 without
  // snapping gives 0.5, then 1. Grid 8 at zoom 2 gives 4.
  if (!std::isfinite(step) || step <= 1.0) step = 1.0;
  return step;
}

void DrawGrid(CDC* dc, const CRect& rect, double zoom, const CSize& paper, const CSize& grid, int32_t penStyle,
              COLORREF color) {
  // A step below 1 draws nothing, which also keeps the divisions below from dividing by zero.
  if (grid.cx < 1 || grid.cy < 1) return;
  dc->SelectObject(CPen(penStyle, 1, color));
  const int32_t columns = paper.cx / grid.cx;
  for (int32_t i = 0; i <= columns; ++i) {
    // Each position is computed from its index instead of adding up rounded steps, so rounding
    // errors do not build up across the paper.
    const int32_t x = RoundToInt(static_cast<double>(i) * grid.cx * zoom);
    dc->MoveTo(x, 0);
    dc->LineTo(x, rect.Height());
  }
  const int32_t rows = paper.cy / grid.cy;
  for (int32_t j = 0; j <= rows; ++j) {
    const int32_t y = RoundToInt(static_cast<double>(j) * grid.cy * zoom);
    dc->MoveTo(0, y);
    dc->LineTo(rect.Width(), y);
  }
  dc->SelectStockObject(BLACK_PEN);
}

void DrawMargins(CDC* dc, const CRect& rect, double zoom, const Margins& margins, COLORREF color) {
  dc->SelectObject(CPen(PS_SOLID, 0, color));
  const int32_t l = RoundToInt(margins.left * zoom) + rect.left;
  const int32_t t = RoundToInt(margins.top * zoom) + rect.top;
  // The right and bottom of the rectangle lie one past its last pixel, hence the extra 1: right
  // 200 with margin 8 at zoom 1 draws at 191.
  const int32_t r = rect.right - RoundToInt(margins.right * zoom) - 1;
  const int32_t b = rect.bottom - RoundToInt(margins.bottom * zoom) - 1;
  auto line = [dc](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  };
  // A zero margin gets no line, though its position still sets where the crossing lines end.
  if (margins.left != 0) line(l, t, l, b);
  if (margins.right != 0) line(r, t, r, b);
  if (margins.top != 0) line(l, t, r, t);
  if (margins.bottom != 0) line(l, b, r, b);
  dc->SelectStockObject(BLACK_PEN);
}

void DrawPaperHandles(CDC* dc, const CSize& paper, double zoom, const CSize& handle) {
  dc->SelectStockObject(BLACK_BRUSH);
  // Uses the rectangles that HitTestPaper tests, so a change to their geometry moves the picture
  // and the hit areas together.
  for (int32_t code : {2, 3, 4, 5, 6, 7, 9, 8}) dc->Rectangle(PaperHandleRect(code, paper, zoom, handle));
}

void DrawPanMarker(CDC* dc, const CPoint& centre) {
  dc->SelectObject(CPen(PS_SOLID, 0, RGB(128, 128, 128)));
  CRect outer(centre.x - 16, centre.y - 16, centre.x + 16, centre.y + 16);
  dc->SelectStockObject(WHITE_BRUSH);
  dc->Ellipse(outer);
  // Taking 12 off each side shrinks the 32-unit circle to 8 around the same centre; it is drawn
  // second so that it stays on top.
  outer.DeflateRect(12, 12);
  dc->SelectStockObject(LTGRAY_BRUSH);
  dc->Ellipse(outer);
  dc->SelectStockObject(BLACK_PEN);
}

}  // namespace hx::canvas
