/*
 * Tests the line item and the pixel walk beneath it. CLineWalk turns two end points into a
 * numbered run of pixels and can also tell whether a rectangle holds one of them; CDiagramLine is
 * checked for hits and intersections that follow the line itself and not its bounding box. Unlike
 * the plain item, a line keeps the order of its ends and has handles only there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DesignerTestSupport.h"
#include "designer/model/DiagramLine.h"
#include "gdi/RecordingDC.h"

namespace {

// The longer of the two distances sets the count, and the end point is left out, so equal ends
// give no points. From (0, 0) to (4, 2) there are four steps; the exact y of 0.5 at x = 1 becomes
// 0 and 1.5 at x = 3 becomes 1.
TEST(LineWalk, VisitsEveryPixelButTheEnd) {
  struct Case {
    CPoint from, to;
    std::vector<std::pair<int64_t, int64_t>> points;
  } cases[] = {
      {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}}},
      {{0, 0}, {0, -2}, {{0, 0}, {0, -1}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
      {{5, 5}, {5, 5}, {}},
  };
  for (const Case& c : cases) {
    CLineWalk walk(c.from, c.to);
    std::vector<std::pair<int64_t, int64_t>> points;
    for (int64_t i = 0; i < walk.Count(); ++i) {
      int64_t x, y;
      walk.PointAt(i, x, y);
      points.push_back({x, y});
    }
    EXPECT_EQ(points, c.points);
  }
}

// The constant-time tests agree with walking every point.
TEST(LineWalk, RectangleTestsAgreeWithTheWalk) {
  // Flat, steep, vertical and backward lines are covered, since the direction decides which axis
  // advances by one.
  const CPoint ends[][2] = {{{0, 0}, {17, 5}}, {{20, 3}, {-4, 11}}, {{2, 30}, {7, -6}}, {{9, 9}, {9, 20}}};
  for (const auto& end : ends) {
    CLineWalk walk(end[0], end[1]);
    for (int64_t l = -6; l < 22; l += 3)
      for (int64_t t = -8; t < 32; t += 4)
        for (int64_t w : {1, 2, 5}) {
          bool expected = false;
          for (int64_t i = 0; i < walk.Count(); ++i) {
            int64_t x, y;
            walk.PointAt(i, x, y);
            // Right and bottom are exclusive, so a square of width 1 holds exactly one pixel.
            expected = expected || (x >= l && x < l + w && y >= t && y < t + w);
          }
          EXPECT_EQ(walk.AnyPointIn(l, t, l + w, t + w), expected) << l << "," << t << "," << w;
        }
  }
}

TEST(DiagramLine, KeepsItsDirectionAndHasNoMinimum) {
  CDiagramLine line;
  EXPECT_EQ(line.GetType(), "line");
  // The plain item would swap these edges; the line must not, because right below left is its
  // direction.
  line.SetRectNormalized(CRect(100, 10, 10, 100));
  EXPECT_EQ(line.GetRight(), 10);
  EXPECT_EQ(line.GetBottom(), 100);
  line.SetRect(5, 5, 5, 5);  // no minimum moves an end
  EXPECT_EQ(line.GetRight(), 5);
  std::unique_ptr<CDiagramEntity> clone(line.Clone());
  EXPECT_EQ(clone->GetType(), "line");
  EXPECT_EQ(clone->GetRect(), line.GetRect());
  std::unique_ptr<CDiagramEntity> read(CDiagramLine::CreateLineFromString("line:100,10,10,100,,L,0,X,;;"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetRect(), CRect(100, 10, 10, 100));
  EXPECT_EQ(CDiagramLine::CreateLineFromString("basic:1,2,3,4,,,0;"), nullptr);
}

TEST(DiagramLine, HitsNearTheLineAndAtItsEnds) {
  CDiagramLine line;
  line.SetRect(0, 0, 100, 100);
  // (51, 50) is one unit beside the line and still counts. (103, 97) is off the line but inside
  // the end handle, which covers 96 to 103 both ways.
  struct Case {
    CPoint point;
    int32_t code;
  } cases[] = {
      {{50, 50}, DEHT_BODY}, {{51, 50}, DEHT_BODY},
      {{80, 20}, DEHT_NONE},  // inside the box, off the line
      {{0, 0}, DEHT_TOPLEFT}, {{100, 100}, DEHT_BOTTOMRIGHT}, {{103, 97}, DEHT_BOTTOMRIGHT},
      {{200, 200}, DEHT_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(line.HitTest(c.point), c.code) << c.point.x << "," << c.point.y;
  CDiagramLine flat;
  flat.SetRect(0, 50, 100, 50);
  EXPECT_EQ(flat.HitTest(CPoint(40, 51)), DEHT_BODY);  // one unit beside
  EXPECT_EQ(flat.HitTest(CPoint(40, 52)), DEHT_NONE);  // two units beside
  CDiagramLine tiny;
  tiny.SetRect(10, 10, 12, 12);
  EXPECT_EQ(tiny.HitTest(CPoint(11, 11)), DEHT_BOTTOMRIGHT);  // the end wins over an overlapping start

  // The canvas passes the rectangle normalised; the line's direction comes back.
  CDiagramLine back;
  back.SetRect(100, 10, 10, 100);
  CRect normal(10, 10, 100, 100);
  EXPECT_EQ(back.HitTestInRect(CPoint(100, 10), normal), DEHT_TOPLEFT);
  EXPECT_EQ(back.HitTestInRect(CPoint(10, 100), normal), DEHT_BOTTOMRIGHT);
  EXPECT_EQ(back.HitTestInRect(CPoint(55, 55), normal), DEHT_BODY);
  // The real line runs where x + y is 110. (20, 20) lies on the other diagonal, which would be hit
  // if the normalised rectangle were taken as the line.
  EXPECT_EQ(back.HitTestInRect(CPoint(20, 20), normal), DEHT_NONE);

  EXPECT_TRUE(line.IntersectsRect(CRect(40, 40, 45, 45)));
  // Inside the bounding box but clear of the line: x starts at 60 while y stays below 40, and this
  // line needs them equal.
  EXPECT_FALSE(line.IntersectsRect(CRect(60, 10, 90, 40)));
  EXPECT_FALSE(line.IntersectsRect(CRect(100, 100, 110, 110)));  // the end point is not on the line

  // A line across the whole range answers at once.
  CDiagramLine huge;
  // Both ends fit in 32 bits but their distance of 4e9 does not, and visiting that many points one
  // by one would take far too long.
  huge.SetRect(-2e9, -2e9, 2e9, 2e9);
  EXPECT_EQ(huge.HitTest(CPoint(1000, 1000)), DEHT_BODY);
  EXPECT_TRUE(huge.IntersectsRect(CRect(-5, -5, 5, 5)));
}

TEST(DiagramLine, CursorsAndDrawing) {
  CDiagramLine line;
  // The body and the two ends share one cursor; the remaining codes belong to handles a line does
  // not have.
  for (int32_t code = 0; code <= 9; ++code)
    EXPECT_EQ(line.GetCursor(code), (code == 1 || code == 2 || code == 7) ? IDC_SIZEALL : kNoCursor) << code;
  line.SetRect(10, 20, 50, 20);
  line.Select(true);
  CRecordingDC dc;
  line.DrawZoomed(dc, 1.0);
  ASSERT_EQ(dc.Count(CRecordedOp::kLine), 1);
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 2);  // the two end handles
  std::vector<CRect> fills;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kFill) fills.push_back(op.rect);
  // The start handle is drawn before the end handle, each reaching 4 units around its point: 10
  // gives 6 to 14 and 50 gives 46 to 54.
  EXPECT_EQ(fills, (std::vector<CRect>{CRect(6, 16, 14, 24), CRect(46, 16, 54, 24)}));
}

}  // namespace
