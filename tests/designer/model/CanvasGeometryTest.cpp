// The canvas arithmetic and the graphics helpers, without a window: conversions, the
// scroll rule, the zoom clamp, paper handles, snapping, restraints, key steps, and what the
// grid, margins, frames and edges put on a device context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "designer/model/CanvasGeometry.h"
#include "designer/model/DesignCodes.h"
#include "designer/model/StdGrfx.h"
#include "engine/host/HostServices.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"

using namespace hx::canvas;

namespace {

// Turns the recorded fills and straight lines of a CRecordingDC into pixels, the way the
// system draws them: a line leaves out its last point, an outline closes itself.
class CPixels {
 public:
  // Operations are replayed in recorded order, so a later one overwrites the pixels of an earlier
  // one, as on a real device. Ellipses and other kinds are skipped, which is why tests of those
  // must read the recorded rectangles directly.
  explicit CPixels(const CRecordingDC& dc) {
    for (const CRecordedOp& op : dc.Ops()) {
      if (op.eKind == CRecordedOp::kFill) {
        for (int32_t y = op.rect.top; y < op.rect.bottom; ++y)
          for (int32_t x = op.rect.left; x < op.rect.right; ++x) m_pixels[{x, y}] = op.brush.lbColor;
      } else if (op.eKind == CRecordedOp::kLine || op.eKind == CRecordedOp::kOutline) {
        std::vector<CPoint> pts = op.points;
        // Each segment leaves out its end point, which the next segment then paints as its start.
        // Repeating the first point adds the closing side, so a four-point outline yields four
        // sides with no gap at a corner.
        if (op.eKind == CRecordedOp::kOutline) pts.push_back(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) Segment(pts[i - 1], pts[i], op.crColor);
      }
    }
  }
  // An unpainted pixel answers 0xFFFFFFFF rather than 0, because 0 is black and some helpers do
  // paint in black.
  COLORREF At(int32_t x, int32_t y) const {
    auto it = m_pixels.find({x, y});
    return it == m_pixels.end() ? 0xFFFFFFFFu : it->second;
  }

 private:
  // Walks one pixel at a time from a up to but not including b: (0,0) to (3,0) paints x = 0, 1 and
  // 2, and a segment of no length paints nothing. The assertion leaves the function before the
  // loop, because a slanted walk with unequal sides would step past b and never end.
  void Segment(CPoint a, CPoint b, COLORREF color) {
    const int32_t sx = (b.x > a.x) - (b.x < a.x);
    const int32_t sy = (b.y > a.y) - (b.y < a.y);
    ASSERT_TRUE(sx == 0 || sy == 0) << "only straight lines are rasterised here";
    for (CPoint p = a; !(p.x == b.x && p.y == b.y); p.x += sx, p.y += sy) m_pixels[{p.x, p.y}] = color;
  }
  std::map<std::pair<int32_t, int32_t>, COLORREF> m_pixels;
};

// A host whose system colours are distinct, recognisable values that can be changed.
class CColorHost : public hx::HostServices {
 public:
  // The index sits above the low 16 bits and uBase fills them, so index 2 gives 0x020101 at first.
  // Changing uBase shifts every colour at once, which lets a test tell a kept object from a newly
  // made one.
  uint32_t GetSysColor(int index) override { return 0x010000u * static_cast<uint32_t>(index) + uBase; }
  uint32_t uBase = 0x0101;
};

// StdGrfx keeps its objects from call to call, so it is reset on both sides of a test; otherwise
// pens made from one test's colours would show up in the next. The host pointer is withdrawn in
// TearDown because m_host dies with the fixture.
class StdGrfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::SetHost(&m_host);
    StdGrfx::Reset();
  }
  void TearDown() override {
    StdGrfx::Reset();
    hx::SetHost(nullptr);
  }
  COLORREF Sys(int index) { return m_host.GetSysColor(index); }
  CColorHost m_host;
};

}  // namespace

// The first case divides by the zoom: 15 / 2 + 0.5 = 8 and 7 / 2 + 0.5 = 4.
TEST(CanvasConversionTest, ScreenPaperAndZoomed) {
  // Rounding adds 0.5 and truncates toward zero, also below 0.
  EXPECT_EQ(ScreenToPaper(CPoint(15, 7), CPoint(0, 0), 2.0), CPoint(8, 4));
  // The scroll offset is added before dividing: (10 + 30) / 2 = 20 and (10 + 50) / 2 = 30.
  EXPECT_EQ(ScreenToPaper(CPoint(10, 10), CPoint(30, 50), 2.0), CPoint(20, 30));
  // -3 + 0.5 = -2.5 is cut to -2 and -1 + 0.5 = -0.5 to 0; rounding down would give -3 and -1.
  EXPECT_EQ(ScreenToPaper(CPoint(-3, -1), CPoint(0, 0), 1.0), CPoint(-2, 0));
  // Rectangles given with swapped corners come back normalised, here and in the opposite direction
  // below. There, 5 * 1.5 = 7.5 less the offsets 4 and 2 rounds to 4 and 6, and 15 less the same
  // offsets gives 11 and 13.
  EXPECT_EQ(ScreenToPaper(CRect(20, 20, 0, 0), CPoint(0, 0), 2.0), CRect(0, 0, 10, 10));
  EXPECT_EQ(PaperToScreen(CRect(10, 10, 5, 5), CPoint(4, 2), 1.5), CRect(4, 6, 11, 13));
  EXPECT_EQ(PaperToZoomed(CPoint(3, 5), 0.5), CPoint(2, 3));
}

TEST(CanvasScrollTest, PinnedCaseAndZoomBack) {
  ScrollBars bars = ComputeScrollBars(CSize(1000, 600), CSize(700, 400), 2.0);
  EXPECT_TRUE(bars.h.bVisible);
  EXPECT_TRUE(bars.v.bVisible);
  EXPECT_EQ(bars.h.iMax, 1400);
  EXPECT_EQ(bars.v.iMax, 800);
  EXPECT_EQ(bars.h.iPage, 1000);
  EXPECT_EQ(bars.v.iPage, 600);
  // The last position is one more than the plain difference: 1400 - 1000 + 1 = 401.
  EXPECT_EQ(bars.h.MaxPosition(), 401);
  EXPECT_EQ(bars.h.Clamp(9999), 401);
  EXPECT_EQ(bars.h.Clamp(-5), 0);

  // At zoom 1.0 the paper of 700 by 400 fits the 1000 by 600 window, so both bars must go back to
  // zeros and not keep the range of the larger zoom.
  bars = ComputeScrollBars(CSize(1000, 600), CSize(700, 400), 1.0);
  EXPECT_FALSE(bars.h.bVisible);
  EXPECT_FALSE(bars.v.bVisible);
  EXPECT_EQ(bars.h.iMax, 0);
  EXPECT_EQ(bars.h.iPage, 0);
  EXPECT_EQ(bars.h.Clamp(50), 0);  // no bar, position 0
}

TEST(CanvasScrollTest, MessagePositions) {
  // Positions from messages are bounded by 0 and iMax, not by MaxPosition(), which would be 401
  // for this bar. A page down from 300 thus gives 1300, and from 900 the sum 1900 is cut to 1400.
  // Only the two thumb codes take the thumb value, and SB_ENDSCROLL leaves the position as it is.
  const ScrollBar bar{true, 1400, 1000};
  struct Case {
    int32_t code, thumb, position, expected;
  } cases[] = {
      {SB_LINEUP, 0, 0, 0},        {SB_LINEUP, 0, 5, 4},          {SB_LINEDOWN, 0, 1400, 1400},
      {SB_LINEDOWN, 0, 5, 6},      {SB_PAGEUP, 0, 300, 0},        {SB_PAGEDOWN, 0, 300, 1300},
      {SB_PAGEDOWN, 0, 900, 1400}, {SB_THUMBTRACK, 77, 5, 77},    {SB_THUMBPOSITION, 88, 5, 88},
      {SB_TOP, 0, 50, 0},          {SB_BOTTOM, 0, 50, 1400},      {SB_ENDSCROLL, 0, 50, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollPositionFor(c.code, c.thumb, c.position, bar), c.expected) << "code " << c.code;
}

TEST(CanvasZoomTest, ClampsAndFloor) {
  EXPECT_DOUBLE_EQ(ClampZoom(0.5, 1.0, 1.0, 10.0), 1.0);
  EXPECT_DOUBLE_EQ(ClampZoom(12, 1.0, 1.0, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(ClampZoom(3, 1.0, 1.0, 10.0), 3.0);
  // The zoom never reaches 0: a minimum below the floor counts as the floor.
  EXPECT_DOUBLE_EQ(ClampZoom(0.0, 1.0, 0.0, 10.0), kZoomFloor);
  EXPECT_DOUBLE_EQ(ClampZoom(-4, 1.0, -1.0, 10.0), kZoomFloor);
  EXPECT_DOUBLE_EQ(ZoomMinimumFor(-1), kZoomFloor);
  EXPECT_DOUBLE_EQ(ZoomMinimumFor(0.2), 0.2);
  // Values that are not finite leave the zoom alone.
  EXPECT_DOUBLE_EQ(ClampZoom(std::numeric_limits<double>::quiet_NaN(), 1.5, 0.05, 10.0), 1.5);
  // Infinity is not treated as a very large zoom: the result is the current 1.5, not the maximum
  // 10.
  EXPECT_DOUBLE_EQ(ClampZoom(std::numeric_limits<double>::infinity(), 1.5, 0.05, 10.0), 1.5);
  // Keypad minus held from 1.0 with step 0.01 stops at the floor.
  double zoom = 1.0;
  // Each result is fed back in as the current zoom. Going from 1.0 to 0.05 takes about 95 steps,
  // so 200 rounds run well past the minimum.
  for (int i = 0; i < 200; ++i) zoom = ClampZoom(zoom - 0.01, zoom, 0.05, 10.0);
  EXPECT_DOUBLE_EQ(zoom, kZoomFloor);
}

// Handles are centred on their point of the zoomed paper and keep their size at every zoom. Handle
// 7 of a 700 by 400 paper therefore spans 696 to 704 and 396 to 404, reaching 4 pixels outside. On
// the 4 by 20 paper, handle 7 covers x 0 to 8 and the bottom-middle one x -2 to 6, so (3, 18) lies
// in both.
TEST(CanvasPaperTest, HandlesHitTestAndCursor) {
  const CSize handle(8, 8);
  EXPECT_EQ(PaperHandleRect(7, CSize(700, 400), 1.0, handle), CRect(696, 396, 704, 404));
  EXPECT_EQ(PaperHandleRect(3, CSize(700, 400), 2.0, handle), CRect(696, -4, 704, 4));
  // The exact bottom-right corner lies outside the paper but in handle 7.
  EXPECT_EQ(HitTestPaper(CPoint(700, 400), CSize(700, 400), 1.0, handle), 7);
  EXPECT_EQ(HitTestPaper(CPoint(350, 200), CSize(700, 400), 1.0, handle), 1);
  EXPECT_EQ(HitTestPaper(CPoint(800, 500), CSize(700, 400), 1.0, handle), 0);
  EXPECT_EQ(HitTestPaper(CPoint(700, 200), CSize(700, 400), 1.0, handle), 9);
  // On a tiny paper the bottom-middle and bottom-right handles overlap: 7 wins.
  EXPECT_EQ(HitTestPaper(CPoint(3, 18), CSize(4, 20), 1.0, handle), 7);
  // Only codes 4, 5, 6, 7 and 9 get a sizing cursor. Code 3 keeps the arrow although it has a
  // handle rectangle.
  const std::pair<int32_t, uint32_t> cursors[] = {{0, IDC_ARROW},      {1, IDC_ARROW},      {2, IDC_ARROW},
                                                  {3, IDC_ARROW},      {4, IDC_SIZENESW},   {5, IDC_SIZENESW},
                                                  {6, IDC_SIZENS},     {7, IDC_SIZENWSE},   {8, IDC_ARROW},
                                                  {9, IDC_SIZEWE}};
  for (const auto& [code, cursor] : cursors) EXPECT_EQ(PaperCursor(code), cursor) << code;
}

TEST(CanvasSnapTest, SnapsAndKeySteps) {
  // After truncation the nearest grid multiple wins, and an exact half goes up: 12 lies midway
  // between 8 and 16 and gives 16, while -3 is closer to 0 than to -8.
  EXPECT_EQ(Snap(21, 8), 24);
  EXPECT_EQ(Snap(13, 8), 16);
  EXPECT_EQ(Snap(11.9, 8), 8);  // truncated to 11 first
  EXPECT_EQ(Snap(12, 8), 16);
  EXPECT_EQ(Snap(-3, 8), 0);
  EXPECT_EQ(Snap(21, 0), 21);  // a grid below 1 leaves the value
  // The expected steps follow 1 / zoom, or grid / zoom with the flag set, but never less than 1: 8
  // / 2 = 4, while 8 / 16 = 0.5 is raised to 1.
  EXPECT_DOUBLE_EQ(KeyStep(2.0, false, 8), 1.0);
  EXPECT_DOUBLE_EQ(KeyStep(0.5, false, 8), 2.0);
  EXPECT_DOUBLE_EQ(KeyStep(1.0, true, 8), 8.0);
  EXPECT_DOUBLE_EQ(KeyStep(2.0, true, 8), 4.0);
  EXPECT_DOUBLE_EQ(KeyStep(16.0, true, 8), 1.0);
}

TEST(CanvasRestraintTest, ThreeFormsUnderPaperAndMargins) {
  const CSize paper(700, 400);
  const Margins margins;  // 8, 8, 8, 16
  // Two items spanning 100 units dragged so the leftmost would land at -30.
  std::vector<DRect> selected = {{10, 10, 50, 50}, {60, 20, 110, 60}};
  // The leftmost edge is 10, so form 1 allows -10, which puts it at 0, and form 2 allows -2, which
  // puts it on the margin at 8. To the right the widest edge 110 counts: 700 - 110 = 590. Form 0
  // restrains nothing.
  double dx = -40, dy = 0;
  AdjustDelta(1, paper, margins, selected, dx, dy);
  EXPECT_DOUBLE_EQ(dx, -10);
  dx = -40;
  AdjustDelta(2, paper, margins, selected, dx, dy);
  EXPECT_DOUBLE_EQ(dx, -2);
  dx = 650;  // right edge past the paper
  AdjustDelta(1, paper, margins, selected, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 590);
  dx = -40;
  AdjustDelta(0, paper, margins, selected, dx, dy);
  EXPECT_DOUBLE_EQ(dx, -40);

  // The rectangle is moved back whole, never cut: its width of 50 and height of 30 survive. Under
  // form 2 the bottom limit is 400 - 16 = 384, so the top lands on 354.
  double l = -20, t = 390, r = 30, b = 420;
  AdjustRect(1, paper, margins, l, t, r, b);
  EXPECT_DOUBLE_EQ(l, 0);
  EXPECT_DOUBLE_EQ(r, 50);
  EXPECT_DOUBLE_EQ(t, 370);
  EXPECT_DOUBLE_EQ(b, 400);
  l = -20, t = 390, r = 30, b = 420;
  AdjustRect(2, paper, margins, l, t, r, b);
  EXPECT_DOUBLE_EQ(l, 8);
  EXPECT_DOUBLE_EQ(r, 58);
  EXPECT_DOUBLE_EQ(b, 384);
  EXPECT_DOUBLE_EQ(t, 354);

  double x = -5, y = 900;
  AdjustPoint(1, paper, margins, x, y);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 400);
  x = 695, y = 2;
  AdjustPoint(2, paper, margins, x, y);
  EXPECT_DOUBLE_EQ(x, 692);
  EXPECT_DOUBLE_EQ(y, 8);

  // The limits themselves count as inside, so the far corner (700, 400) passes under form 1.
  EXPECT_TRUE(OutsideRestraints(1, paper, margins, CPoint(-1, 5)));
  EXPECT_FALSE(OutsideRestraints(1, paper, margins, CPoint(700, 400)));
  EXPECT_TRUE(OutsideRestraints(2, paper, margins, CPoint(5, 50)));
  EXPECT_FALSE(OutsideRestraints(0, paper, margins, CPoint(-100, -100)));
}

TEST(CanvasDrawTest, GridMarginsHandlesAndMarker) {
  CRecordingDC dc;
  DrawGrid(&dc, CRect(0, 0, 701, 401), 1.0, CSize(700, 400), CSize(8, 8), PS_SOLID, 0xC0C0C0);
  int32_t vertical = 0, horizontal = 0;
  for (const CRecordedOp& op : dc.Ops()) {
    ASSERT_EQ(op.crColor, 0xC0C0C0u);
    (op.points[0].x == op.points[1].x ? vertical : horizontal)++;
  }
  // Lines start at 0: x = 0, 8, ... 696 makes 88, and y = 0, 8, ... 400 makes 51. The vertical
  // ones are recorded first, so operation 87 is the last of them, at 87 * 8 = 696.
  EXPECT_EQ(vertical, 88);
  EXPECT_EQ(horizontal, 51);
  EXPECT_EQ(dc.Ops()[87].points[0].x, 696);

  dc.Clear();
  DrawGrid(&dc, CRect(0, 0, 701, 401), 1.0, CSize(700, 400), CSize(0, 8), PS_SOLID, 0xC0C0C0);
  EXPECT_TRUE(dc.Ops().empty());  // no endless loop on a zero step

  dc.Clear();
  DrawMargins(&dc, CRect(0, 0, 701, 401), 1.0, Margins{8, 8, 8, 16}, 0xFF8080);
  ASSERT_EQ(dc.Count(CRecordedOp::kLine), 4);
  EXPECT_EQ(dc.Ops()[0].points[0], CPoint(8, 8));    // left line from (L, T)
  EXPECT_EQ(dc.Ops()[1].points[0], CPoint(692, 8));  // right line at 701 - 8 - 1
  EXPECT_EQ(dc.Ops()[3].points[0], CPoint(8, 384));  // bottom line at 401 - 16 - 1
  EXPECT_EQ(dc.Ops()[0].crColor, 0xFF8080u);
  dc.Clear();
  // A margin of 0 draws no line, so just the one margin of 8 shows up.
  DrawMargins(&dc, CRect(0, 0, 701, 401), 1.0, Margins{0, 8, 0, 0}, 0xFF8080);
  EXPECT_EQ(dc.Count(CRecordedOp::kLine), 1);

  dc.Clear();
  DrawPaperHandles(&dc, CSize(100, 50), 1.0, CSize(8, 8));
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 8);
  CPixels handles(dc);
  EXPECT_EQ(handles.At(100, 50), 0u);  // black at the bottom-right corner
  EXPECT_EQ(handles.At(50, 25), 0xFFFFFFFFu);

  dc.Clear();
  DrawPanMarker(&dc, CPoint(100, 100));
  ASSERT_EQ(dc.Count(CRecordedOp::kEllipse), 2);
  // Both circles are centred on the given point, with radii 16 and 4.
  EXPECT_EQ(dc.Ops()[0].rect, CRect(84, 84, 116, 116));
  EXPECT_EQ(dc.Ops()[1].rect, CRect(96, 96, 104, 104));
}

TEST_F(StdGrfxTest, ObjectsAreMadeOnceFromTheHostColours) {
  CPen* shadow = StdGrfx::GetShadowPen();
  EXPECT_EQ(shadow, StdGrfx::GetShadowPen());
  EXPECT_EQ(shadow->GetLogPen().lopnColor, Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(shadow->GetLogPen().lopnWidth, 0);
  // The shadow pen already exists and keeps the old base, while the face brush is first made after
  // the change and takes the new one. Asking for the brush earlier would break the check below.
  m_host.uBase = 0x0202;  // a later colour change is not picked up
  EXPECT_EQ(StdGrfx::GetShadowPen()->GetLogPen().lopnColor, (COLORREF)(0x010000u * COLOR_BTNSHADOW + 0x0101));
  EXPECT_EQ(StdGrfx::GetFaceBrush()->GetColor(), Sys(COLOR_BTNFACE));  // first use now
  StdGrfx::Reset();
  EXPECT_EQ(StdGrfx::GetShadowPen()->GetLogPen().lopnColor, Sys(COLOR_BTNSHADOW));

  const std::pair<CPen* (*)(), int> pens[] = {
      {&StdGrfx::GetDarkShadowPen, COLOR_3DDKSHADOW}, {&StdGrfx::GetLightPen, COLOR_3DLIGHT},
      {&StdGrfx::GetHighlightPen, COLOR_BTNHIGHLIGHT}, {&StdGrfx::GetFacePen, COLOR_BTNFACE},
      {&StdGrfx::GetWindowPen, COLOR_WINDOW},         {&StdGrfx::GetScrollbarPen, COLOR_SCROLLBAR}};
  for (const auto& [getter, index] : pens) EXPECT_EQ(getter()->GetLogPen().lopnColor, Sys(index)) << index;
  EXPECT_EQ(StdGrfx::GetWindowBrush()->GetColor(), Sys(COLOR_WINDOW));
  EXPECT_EQ(StdGrfx::GetScrollbarBrush()->GetColor(), Sys(COLOR_SCROLLBAR));
}

TEST_F(StdGrfxTest, RaisedFrameTenByTen) {
  CRecordingDC dc;
  StdGrfx::DrawRaisedFrame(&dc, CRect(0, 0, 10, 10));
  CPixels px(dc);
  const COLORREF dark = Sys(COLOR_3DDKSHADOW), face = Sys(COLOR_BTNFACE), light = Sys(COLOR_BTNHIGHLIGHT),
                 shadow = Sys(COLOR_BTNSHADOW);
  // The rectangle's right and bottom edges are exclusive, so the outer ring lies on pixels 0 and
  // 9. The light loop stops at 7 and the shadow loop starts at 2, leaving the shared corners (8,
  // 1) and (1, 8) unchecked.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(px.At(i, 0), dark) << i;
    EXPECT_EQ(px.At(0, i), dark) << i;
    EXPECT_EQ(px.At(9, i), dark) << i;
    EXPECT_EQ(px.At(i, 9), dark) << i;
  }
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(px.At(1, i), light) << i;
    EXPECT_EQ(px.At(i, 1), light) << i;
  }
  for (int i = 2; i <= 8; ++i) {
    EXPECT_EQ(px.At(8, i), shadow) << i;
    EXPECT_EQ(px.At(i, 8), shadow) << i;
  }
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_EQ(px.At(x, y), face) << x << "," << y;
}

TEST_F(StdGrfxTest, EdgesAndWell) {
  const COLORREF light = Sys(COLOR_BTNHIGHLIGHT), shadow = Sys(COLOR_BTNSHADOW), dark = Sys(COLOR_3DDKSHADOW),
                 l3d = Sys(COLOR_3DLIGHT), window = Sys(COLOR_WINDOW);
  // The value 0xFFFFFFFF stands for a pixel that must stay unpainted. Samples are taken at 5,
  // midway along each side, so they do not depend on which colour owns a corner.
  struct Case {
    void (*draw)(CDC*, CRect);
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight, interior;
  } cases[] = {
      {&StdGrfx::DrawRaisedEdge, light, shadow, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {&StdGrfx::DrawSunkenEdge, shadow, light, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {&StdGrfx::DrawDoubleSunkenEdge, shadow, light, dark, l3d, 0xFFFFFFFFu},
      {&StdGrfx::DrawSunkenWell, shadow, light, dark, l3d, window},
  };
  for (const Case& c : cases) {
    CRecordingDC dc;
    c.draw(&dc, CRect(0, 0, 10, 10));
    CPixels px(dc);
    EXPECT_EQ(px.At(0, 5), c.outerTopLeft);
    EXPECT_EQ(px.At(5, 0), c.outerTopLeft);
    EXPECT_EQ(px.At(9, 5), c.outerBottomRight);
    EXPECT_EQ(px.At(5, 9), c.outerBottomRight);
    EXPECT_EQ(px.At(1, 5), c.innerTopLeft);
    EXPECT_EQ(px.At(8, 5), c.innerBottomRight);
    EXPECT_EQ(px.At(5, 5), c.interior);
    // The stock black pen is left selected: a line drawn next is black.
    dc.Clear();
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(dc.Ops().back().crColor, 0u);
  }
}
