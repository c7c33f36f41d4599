// The device-independent half of the device context, read back through the recording
// backend: mapping modes, saved states, clipping and the shape rules.
#include <gtest/gtest.h>

#include "../common/DeviceCaps.h"
#include "gdi/RecordingDC.h"

namespace {

using hxtest::Caps;

// The point comes in by value, so LPtoDP rewrites only this copy and the caller's point keeps its
// logical coordinates.
CPoint ToDevice(const CDC& dc, CPoint p) {
  dc.LPtoDP(&p);
  return p;
}

}  // namespace

TEST(DCMapping, AnisotropicMapsWindowOntoViewport) {
  CRecordingDC dc(Caps(600, 5100, 6600));
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportOrg(100, 50);
  dc.SetViewportExt(5100, 6600);
  EXPECT_EQ(ToDevice(dc, CPoint(0, 0)), CPoint(100, 50));
  EXPECT_EQ(ToDevice(dc, CPoint(1000, 1000)), CPoint(5200, 6650));
  EXPECT_EQ(ToDevice(dc, CPoint(117, 10)), CPoint(100 + 597, 50 + 66));  // 596.7 and 66 rounded
  // The way back removes the viewport origin before scaling: (697 - 100) * 1000 / 5100 is 117.06,
  // rounded to 117, and (116 - 50) * 1000 / 6600 is exactly 10.
  CPoint back(697, 116);
  dc.DPtoLP(&back);
  EXPECT_EQ(back, CPoint(117, 10));
  // A size is scaled but not shifted: 10 * 5.1 = 51 and 10 * 6.6 = 66, without the 100 and 50 of
  // the viewport origin.
  CSize size(10, 10);
  dc.LPtoDP(&size);
  EXPECT_EQ(size, CSize(51, 66));
}

TEST(DCMapping, ExtentsCountOnlyInScalableModes) {
  CRecordingDC dc(Caps(96, 800, 600));
  EXPECT_EQ(dc.SetWindowExt(10, 10), CSize(1, 1));
  EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1));  // ignored in MM_TEXT
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(0, 5);  // a zero extent is refused
  EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1));
  // The viewport extent is still 1, so two logical units share one pixel and 10 maps to 5.
  dc.SetWindowExt(2, 2);
  EXPECT_EQ(ToDevice(dc, CPoint(10, 10)), CPoint(5, 5));
}

TEST(DCMapping, FixedModesTurnYUpward) {
  CRecordingDC dc(Caps(200, 1700, 2200));
  dc.SetMapMode(MM_LOENGLISH);  // hundredths of an inch, y grows upwards
  // At 200 pixels per inch, 100 hundredths make one inch or 200 pixels; the negative y lands below
  // the origin because device y grows downwards.
  EXPECT_EQ(ToDevice(dc, CPoint(100, -100)), CPoint(200, 200));
  dc.SetMapMode(MM_TWIPS);
  EXPECT_EQ(ToDevice(dc, CPoint(1440, -720)), CPoint(200, 100));
  dc.SetMapMode(MM_HIMETRIC);
  EXPECT_EQ(ToDevice(dc, CPoint(2540, 0)), CPoint(200, 0));
}

TEST(DCMapping, IsotropicKeepsUnitsSquare) {
  CRecordingDC dc(Caps(96, 800, 600));
  dc.SetMapMode(MM_ISOTROPIC);
  dc.SetWindowExt(100, 100);
  dc.SetViewportExt(800, 400);  // x would stretch twice as much as y: it is shrunk
  // The scales asked for are 800 / 100 = 8 and 400 / 100 = 4; the smaller one wins on both axes,
  // giving 400 by 400.
  EXPECT_EQ(dc.GetViewportExt(), CSize(400, 400));
}

TEST(DCState, SaveAndRestoreByLevel) {
  CRecordingDC dc;
  dc.SetTextColor(RGB(1, 2, 3));
  EXPECT_EQ(dc.SaveDC(), 1);
  dc.SetTextColor(RGB(4, 5, 6));
  dc.SetMapMode(MM_ANISOTROPIC);
  EXPECT_EQ(dc.SaveDC(), 2);
  dc.SetBkMode(TRANSPARENT);
  EXPECT_EQ(dc.SaveDC(), 3);
  // Level 3 was saved after the switch to TRANSPARENT, so restoring it leaves that mode in place.
  EXPECT_TRUE(dc.RestoreDC(-1));  // the last save
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  // Level 1 holds only the first text colour, so the mapping and background modes set later fall
  // back to their defaults.
  EXPECT_TRUE(dc.RestoreDC(1));  // back to the first, dropping the second
  EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  // Restoring a level also removes it, so the stack is now empty and neither an absolute nor a
  // relative level can be found.
  EXPECT_FALSE(dc.RestoreDC(1));
  EXPECT_FALSE(dc.RestoreDC(-1));
  EXPECT_FALSE(dc.RestoreDC(0));
}

TEST(DCState, DefaultsAreBlackTextOnOpaqueWhite) {
  CRecordingDC dc;
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc.SetBkMode(7), 0);  // not a mode
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 816);
  EXPECT_FALSE(dc.IsPrinting());
}

TEST(DCShapes, RectangleFillsAndFramesInsideItsEdges) {
  CRecordingDC dc;
  dc.SelectObject(CBrush(RGB(0, 0, 255)));
  dc.Rectangle(10, 20, 50, 30);
  // ASSERT rather than EXPECT stops the test here, before a missing operation is indexed.
  ASSERT_EQ(dc.Ops().size(), 2u);
  EXPECT_EQ(dc.Ops()[0].eKind, CRecordedOp::kFill);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(10, 20, 50, 30));
  ASSERT_EQ(dc.Ops()[1].eKind, CRecordedOp::kOutline);
  // Right and bottom are exclusive, so the outline runs through 50 - 1 = 49 and 30 - 1 = 29.
  std::vector<CPoint> frame = {CPoint(10, 20), CPoint(49, 20), CPoint(49, 29), CPoint(10, 29)};
  EXPECT_EQ(dc.Ops()[1].points, frame);

  // Without a pen the filled area is one pixel smaller; a hollow brush fills nothing.
  dc.Clear();
  dc.SelectStockObject(NULL_PEN);
  dc.Rectangle(10, 20, 50, 30);
  ASSERT_EQ(dc.Ops().size(), 1u);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(10, 20, 49, 29));
  dc.Clear();
  // The null pen is still selected from the step above, so with a hollow brush nothing at all is
  // recorded.
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(10, 20, 50, 30);
  EXPECT_TRUE(dc.Ops().empty());
}

TEST(DCShapes, StyledLinesShowTheBackgroundInTheirGapsWhenOpaque) {
  CRecordingDC dc;
  dc.SelectObject(CPen(PS_DASH, 1, RGB(255, 0, 0)));
  dc.SetBkColor(RGB(0, 255, 0));
  dc.MoveTo(0, 5);
  dc.LineTo(100, 5);
  ASSERT_EQ(dc.Ops().size(), 2u);
  // The solid background line must come first; drawn second, it would cover the dashes.
  EXPECT_EQ(dc.Ops()[0].iPenStyle, PS_SOLID);
  EXPECT_EQ(dc.Ops()[0].crColor, RGB(0, 255, 0));
  EXPECT_EQ(dc.Ops()[1].iPenStyle, PS_DASH);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(100, 5));
  dc.Clear();
  dc.SetBkMode(TRANSPARENT);
  dc.LineTo(0, 5);
  ASSERT_EQ(dc.Ops().size(), 1u);
  EXPECT_EQ(dc.Ops()[0].iPenStyle, PS_DASH);
}

TEST(DCShapes, PenWidthsScaleWithTheMapping) {
  CRecordingDC dc(Caps(600, 6000, 6000));
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(6000, 6000);
  dc.SelectObject(CPen(PS_SOLID, 2, 0));
  dc.MoveTo(0, 0);
  dc.LineTo(10, 10);
  ASSERT_EQ(dc.Ops().size(), 1u);
  // The pen width goes through the same scale as the points: 2 * 6000 / 1000 = 12.
  EXPECT_EQ(dc.Ops()[0].iPenWidth, 12);
  EXPECT_EQ(dc.Ops()[0].points[1], CPoint(60, 60));
}

TEST(DCShapes, ClipIsKeptInDevicePixelsAndRestored) {
  CRecordingDC dc;
  int saved = dc.SaveDC();
  EXPECT_EQ(dc.IntersectClipRect(10, 10, 100, 100), SIMPLEREGION);
  EXPECT_EQ(dc.IntersectClipRect(50, 0, 200, 60), SIMPLEREGION);
  // This rectangle lies wholly outside the clip, yet it is recorded, with the clip attached to the
  // operation.
  dc.FillSolidRect(CRect(0, 0, 5, 5), 0);
  ASSERT_TRUE(dc.Ops().back().bClipped);
  // Intersecting keeps the larger left and top (50, 10) and the smaller right and bottom (100,
  // 60).
  EXPECT_EQ(dc.Ops().back().clip, CRect(50, 10, 100, 60));
  CRect box;
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(50, 10, 100, 60));
  EXPECT_EQ(dc.IntersectClipRect(0, 0, 5, 5), NULLREGION);
  // The state was saved before any clipping, so restoring it removes the clip altogether, even
  // after it had become empty.
  dc.RestoreDC(saved);
  dc.FillSolidRect(CRect(0, 0, 5, 5), 0);
  EXPECT_FALSE(dc.Ops().back().bClipped);
}

TEST(DCShapes, PolygonFillsThenOutlinesThroughItsCorners) {
  CRecordingDC dc;
  dc.SelectStockObject(GRAY_BRUSH);
  CPoint corners[4] = {CPoint(10, 10), CPoint(50, 10), CPoint(50, 30), CPoint(10, 30)};
  dc.Polygon(corners, 4);
  ASSERT_EQ(dc.Ops().size(), 2u);
  EXPECT_EQ(dc.Ops()[0].eKind, CRecordedOp::kPolygonFill);
  EXPECT_EQ(dc.Ops()[0].crColor, RGB(128, 128, 128));
  EXPECT_EQ(dc.Ops()[1].eKind, CRecordedOp::kOutline);
  // The outline lists each corner once; the first point is not repeated to close it.
  EXPECT_EQ(dc.Ops()[1].points.size(), 4u);
  EXPECT_EQ(CBrush::Stock(LTGRAY_BRUSH).GetColor(), RGB(192, 192, 192));
  EXPECT_EQ(CBrush::Stock(DKGRAY_BRUSH).GetColor(), RGB(64, 64, 64));
}
