#pragma once
// The design canvas's arithmetic, free of any window: the three coordinate conversions,
// the scroll-bar rule, the zoom clamp, the paper's handles and hit test, snapping, the
// restraint adjustments, the key steps, and the parts of the picture that are plain
// lines on a CDC (grid, margins, paper handles, pan marker). The Qt canvas calls these,
// and so do the Qt-free tests.
#include <cstdint>
#include <vector>

#include "gdi/DC.h"

namespace hx::canvas {

// The lowest zoom the canvas allows, also as the default minimum: the zoom divides.
constexpr double kZoomFloor = 0.05;

// Client point (window pixels) to paper units: rounded((client + scroll) / zoom).
CPoint ScreenToPaper(const CPoint& client, const CPoint& scroll, double zoom);
// A rectangle, normalised first, each corner converted as a point.
CRect ScreenToPaper(CRect client, const CPoint& scroll, double zoom);
// Paper rectangle (normalised) to window pixels: rounded(x * zoom - scroll).
CRect PaperToScreen(CRect paper, const CPoint& scroll, double zoom);
// Paper point to zoomed units, without the scroll positions.
CPoint PaperToZoomed(const CPoint& paper, double zoom);

// One scroll bar as the canvas keeps it. A bar that is not needed has maximum and page 0.
struct ScrollBar {
  bool bVisible = false;
  int32_t iMax = 0;
  int32_t iPage = 0;
  // The highest position the thumb reaches: maximum - page + 1, never below 0.
  int32_t MaxPosition() const;
  int32_t Clamp(int32_t position) const;
};
struct ScrollBars {
  ScrollBar h;
  ScrollBar v;
};
// Which bars the client needs for the zoomed paper: a bar where the client is smaller than
// rounded(paper * zoom), range 0 to the zoomed paper, page the client.
ScrollBars ComputeScrollBars(const CSize& client, const CSize& paper, double zoom);
// A scroll message's new position. The codes are the system's (SB_LINEUP ... SB_ENDSCROLL).
enum : int32_t {
  SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};
int32_t ScrollPositionFor(int32_t code, int32_t thumb, int32_t position, const ScrollBar& bar);

// The zoom a request stores: the current one for a value that is not finite; the minimum
// for a value at or below it; the maximum above it.
double ClampZoom(double requested, double current, double minimum, double maximum);
// What a zoom-limit setter stores: never below the floor.
double ZoomMinimumFor(double requested);

// The rectangle of paper handle 2 to 9 in zoomed units.
CRect PaperHandleRect(int32_t code, const CSize& paper, double zoom, const CSize& handle);
// The hit code of a paper point: handles 9 down to 2 first, then 1 inside, else 0.
int32_t HitTestPaper(const CPoint& paper, const CSize& paperSize, double zoom, const CSize& handle);
// The cursor id over a paper handle (only the right and bottom edges resize the paper).
uint32_t PaperCursor(int32_t code);

// grid * truncate(value / grid + 0.5), the value itself truncated first. A grid step
// below 1 leaves the value truncated.
int32_t Snap(double value, int32_t grid);

// The bounds that restraint 1 (paper) and 2 (margins) impose; false under restraint 0.
struct Margins {
  int32_t left = 8, top = 8, right = 8, bottom = 16;
};
bool RestraintBounds(int32_t restraint, const CSize& paper, const Margins& margins, double bounds[4]);
bool OutsideRestraints(int32_t restraint, const CSize& paper, const Margins& margins, const CPoint& p);
// The delta form over the selected items' rectangles (left, top, right, bottom each).
struct DRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};
void AdjustDelta(int32_t restraint, const CSize& paper, const Margins& margins, const std::vector<DRect>& selected,
                 double& dx, double& dy);
// The rectangle form, for one item: keeps its size and pushes it inside.
void AdjustRect(int32_t restraint, const CSize& paper, const Margins& margins, double& l, double& t, double& r,
                double& b);
// The point form, for a dragged edge.
void AdjustPoint(int32_t restraint, const CSize& paper, const Margins& margins, double& x, double& y);

// The arrow keys' step in paper units: 1 / zoom, or grid / zoom with snapping; at least 1.
double KeyStep(double zoom, bool snap, int32_t grid);

// Grid lines in paper rect's zoomed space: count per direction is paper / grid + 1.
void DrawGrid(CDC* dc, const CRect& rect, double zoom, const CSize& paper, const CSize& grid, int32_t penStyle,
              COLORREF color);
void DrawMargins(CDC* dc, const CRect& rect, double zoom, const Margins& margins, COLORREF color);
void DrawPaperHandles(CDC* dc, const CSize& paper, double zoom, const CSize& handle);
// A 32 x 32 white circle with an 8 x 8 light-grey one inside, centred on the point.
void DrawPanMarker(CDC* dc, const CPoint& centre);

}  // namespace hx::canvas
