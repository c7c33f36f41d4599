/*
 * Pins down the edge cases of the rectangle and scaling arithmetic: half-open edges, empty against
 * null rectangles, and rounding. Each expectation stands alone, with no state shared between
 * tests.
 */
#include <gtest/gtest.h>

#include "gdi/Geometry.h"

TEST(Geometry, RectanglesExcludeTheirRightAndBottomEdges) {
  CRect r(10, 20, 30, 40);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 20);
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_TRUE(r.PtInRect(CPoint(29, 39)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 39)));
  EXPECT_FALSE(r.PtInRect(CPoint(29, 40)));
  // Zero width makes a rectangle empty, but null requires all four coordinates to be zero.
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
}

TEST(Geometry, IntersectAndUnion) {
  CRect both;
  EXPECT_TRUE(both.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
  EXPECT_EQ(both, CRect(5, 5, 10, 10));
  // Rectangles that only touch share nothing, and the result is emptied.
  EXPECT_FALSE(both.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));
  EXPECT_TRUE(both.IsRectNull());
  CRect all;
  // An empty rectangle adds nothing to a union; otherwise the origin would stretch the result to
  // (0, 0, 5, 6).
  EXPECT_TRUE(all.UnionRect(CRect(0, 0, 0, 0), CRect(3, 4, 5, 6)));
  EXPECT_EQ(all, CRect(3, 4, 5, 6));
  all.UnionRect(CRect(0, 0, 2, 2), CRect(3, 4, 5, 6));
  EXPECT_EQ(all, CRect(0, 0, 5, 6));
  CRect flipped(10, 10, 0, 0);
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
}

TEST(Geometry, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {8, 96, 72, 11},     // 10.67
      {10, 96, 72, 13},    // 13.33
      {3, 1, 2, 2},        // 1.5
      {-3, 1, 2, -2},      // -1.5
      {3, -1, 2, -2},
      {7, 600, 72, 58},    // 58.33
      {1, 1, 0, -1},       // no divisor
      {0x40000000, 8, 1, -1},  // beyond 32 bits
  };
  // The result -1 reports a zero divisor or an overflow, as in 0x40000000 x 8 = 2^33.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}
