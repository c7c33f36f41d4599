/*
 * Tests the shim's drawing calls by two routes: onto a QImage through CQtDC, where single pixels
 * are sampled, and into a CRecordingDC, where the recorded operations are inspected. Canvas gives
 * a picture filled with a colour the edges do not use, Paint runs a drawing lambda on it, and a
 * pixel still holding kPaper shows that nothing was drawn there. Replay joins the two routes by
 * turning recorded fills back into a picture. System colours are looked up through HostSysColor,
 * so the expectations follow the shim's own colour table. The last test samples no pixels and
 * writes a gallery picture instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>

#include "PropTreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

using hx::ui::HostSysColor;

namespace {

constexpr COLORREF kPaper = RGB(255, 0, 255);  // a colour no edge uses

QImage Canvas(int w, int h, COLORREF fill = kPaper) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(hx::ui::ColorRefToQColor(fill));
  return image;
}

// Draws on an image through CQtDC.
template <typename F>
void Paint(QImage& image, F draw) {
  // The context is destroyed when this function returns, so painting has ended before a test
  // samples the image or paints on it again.
  CQtDC dc(&image);
  draw(dc);
}

// Puts the recorded fills back on an image, to compare them with what a grab shows.
QImage Replay(const CRecordingDC& dc, int w, int h) {
  QImage image = Canvas(w, h);
  QPainter p(&image);
  // Order matters, since later fills cover earlier ones. Operations of other kinds are skipped, so
  // a frame that recorded a pattern or text would differ from its grab and fail the comparison.
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kFill)
      p.fillRect(QRect(op.rect.left, op.rect.top, op.rect.Width(), op.rect.Height()),
                 hx::ui::ColorRefToQColor(op.brush.lbColor));
  return image;
}

// The two colours of a one-pixel ring: the left and top lines share one, the right and bottom
// lines the other.
struct Ring {
  COLORREF topLeft, bottomRight;
};
// Takes a single ring flag, not a combined EDGE_ value, because anything unlisted falls to the
// sunken inner colours. Raised outer and sunken inner use the same pair swapped, and so do raised
// inner and sunken outer. EDGE_ETCHED, for example, is checked as sunken outer and then raised
// inner, so its left side reads shadow and then highlight from the outside in.
Ring RingOf(uint32_t bdr) {
  switch (bdr) {
    case BDR_RAISEDOUTER: return {HostSysColor(COLOR_3DLIGHT), HostSysColor(COLOR_3DDKSHADOW)};
    case BDR_RAISEDINNER: return {HostSysColor(COLOR_BTNHIGHLIGHT), HostSysColor(COLOR_BTNSHADOW)};
    case BDR_SUNKENOUTER: return {HostSysColor(COLOR_BTNSHADOW), HostSysColor(COLOR_BTNHIGHLIGHT)};
    default: return {HostSysColor(COLOR_3DDKSHADOW), HostSysColor(COLOR_3DLIGHT)};  // sunken inner
  }
}

TEST(DrawShimEdges, EachKindAndSideSampled) {
  struct Case {
    uint32_t edge;
    uint32_t outer, inner;  // the rings drawn, 0 for none
  } kinds[] = {
      {BDR_RAISEDOUTER, BDR_RAISEDOUTER, 0}, {BDR_SUNKENOUTER, BDR_SUNKENOUTER, 0},
      {BDR_RAISEDINNER, 0, BDR_RAISEDINNER}, {BDR_SUNKENINNER, 0, BDR_SUNKENINNER},
      {EDGE_RAISED, BDR_RAISEDOUTER, BDR_RAISEDINNER}, {EDGE_SUNKEN, BDR_SUNKENOUTER, BDR_SUNKENINNER},
      {EDGE_ETCHED, BDR_SUNKENOUTER, BDR_RAISEDINNER}, {EDGE_BUMP, BDR_RAISEDOUTER, BDR_SUNKENINNER},
  };
  // Eight kinds times seven side sets make 56 drawings, so a side that was not asked for is tested
  // as well as one that was.
  const uint32_t sides[] = {BF_RECT, BF_LEFT, BF_TOP, BF_RIGHT, BF_BOTTOM, BF_TOPLEFT, BF_BOTTOMRIGHT};
  for (const Case& k : kinds)
    for (uint32_t s : sides) {
      QImage image = Canvas(12, 12);
      CRect rect(0, 0, 12, 12);
      // BF_ADJUST makes the call write the remaining inside back into rect, which the checks at
      // the end of the loop read.
      Paint(image, [&](CDC& dc) { DrawEdge(dc, &rect, k.edge, s | BF_ADJUST); });
      // The first ring lies in the outermost pixels, a second one a pixel further in.
      int ring = 0;
      for (uint32_t bdr : {k.outer, k.inner}) {
        // A missing ring does not advance the counter. BDR_RAISEDINNER alone is therefore expected
        // in the outermost pixels, not one pixel in.
        if (!bdr) continue;
        const Ring c = RingOf(bdr);
        const int in = ring;
        // A side left out of the flags must still show the paper colour. Samples are taken at 6,
        // the middle of the 12 pixel square, so the result does not depend on which line owns a
        // corner.
        auto expect = [&](bool drawn, int x, int y, COLORREF color, const char* side) {
          EXPECT_EQ(PixelAt(image, x, y), drawn ? color : kPaper)
              << "edge " << k.edge << " sides " << s << " ring " << ring << " " << side;
        };
        const bool l = s & BF_LEFT, t = s & BF_TOP, r = s & BF_RIGHT, b = s & BF_BOTTOM;
        expect(l, in, 6, c.topLeft, "left");
        expect(t, 6, in, c.topLeft, "top");
        // Right and bottom are exclusive, so the last pixel is 11. The second ring has in = 1 and
        // is sampled at 10.
        expect(r, 11 - in, 6, c.bottomRight, "right");
        expect(b, 6, 11 - in, c.bottomRight, "bottom");
        ++ring;
      }
      // The adjusted rectangle is what is left inside the drawn rings.
      const int rings = (k.outer ? 1 : 0) + (k.inner ? 1 : 0);
      // Just the sides that were drawn move. EDGE_RAISED with BF_TOPLEFT has two rings, so (0, 0,
      // 12, 12) becomes (2, 2, 12, 12).
      EXPECT_EQ(rect.left, s & BF_LEFT ? rings : 0);
      EXPECT_EQ(rect.top, s & BF_TOP ? rings : 0);
      EXPECT_EQ(rect.right, s & BF_RIGHT ? 12 - rings : 12);
      EXPECT_EQ(rect.bottom, s & BF_BOTTOM ? 12 - rings : 12);
    }
}

// The edge test above samples the middle of the sides, so the corners are pinned here through the
// recorded rectangles. The operations are checked by index, which also fixes the order top, left,
// bottom, right.
TEST(DrawShimEdges, RecordedLinesOwnTheirCorners) {
  CRecordingDC dc;
  DrawEdge(dc, CRect(0, 0, 10, 8), BDR_RAISEDOUTER, BF_RECT);
  ASSERT_EQ(dc.Count(CRecordedOp::kFill), 4);
  const auto& ops = dc.Ops();
  const COLORREF light = HostSysColor(COLOR_3DLIGHT), dark = HostSysColor(COLOR_3DDKSHADOW);
  // Top and left stop short of the far corners; bottom and right reach them.
  EXPECT_EQ(ops[0].rect, CRect(0, 0, 9, 1));
  EXPECT_EQ(ops[0].brush.lbColor, light);
  EXPECT_EQ(ops[1].rect, CRect(0, 0, 1, 7));
  EXPECT_EQ(ops[1].brush.lbColor, light);
  EXPECT_EQ(ops[2].rect, CRect(0, 7, 10, 8));
  EXPECT_EQ(ops[2].brush.lbColor, dark);
  // The right line starts at y = 0, so the top right pixel (9, 0) is dark. The bottom line starts
  // at x = 0, so the bottom left pixel (0, 7) is dark too.
  EXPECT_EQ(ops[3].rect, CRect(9, 0, 10, 8));
  EXPECT_EQ(ops[3].brush.lbColor, dark);
  // BF_MIDDLE fills the inside with the button face.
  dc.Clear();
  DrawEdge(dc, CRect(0, 0, 10, 8), EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  // Two rings of four lines and one fill for the middle. The fill comes last and is two pixels in
  // from each side of the 10 by 8 rectangle.
  ASSERT_EQ(dc.Count(CRecordedOp::kFill), 9);
  EXPECT_EQ(dc.Ops().back().rect, CRect(2, 2, 8, 6));
  EXPECT_EQ(dc.Ops().back().brush.lbColor, HostSysColor(COLOR_BTNFACE));
}

struct FrameCase {
  uint32_t type, state;
  COLORREF outerTopLeft;  // pixel (0, 0)
  COLORREF fill;          // a pixel inside the frame away from the glyph
};

// Check boxes begin with the shadow colour and hold the window colour in the states listed. Push
// and scroll buttons begin light on the button face and change to shadow when pushed or flat.
// Being inactive leaves the frame as it was.
TEST(DrawShimFrames, EachStateFrameAndFill) {
  const COLORREF window = HostSysColor(COLOR_WINDOW), face = HostSysColor(COLOR_BTNFACE);
  const COLORREF shadow = HostSysColor(COLOR_BTNSHADOW), light = HostSysColor(COLOR_3DLIGHT);
  const FrameCase cases[] = {
      {DFC_BUTTON, DFCS_BUTTONCHECK, shadow, window},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, shadow, window},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT, shadow, window},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE | DFCS_CHECKED, shadow, window},
      {DFC_BUTTON, DFCS_BUTTONPUSH, light, face},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, shadow, face},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, shadow, face},
      {DFC_SCROLL, DFCS_SCROLLUP, light, face},
      {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED, shadow, face},
      {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE, light, face},
      {DFC_SCROLL, DFCS_SCROLLLEFT, light, face},
      {DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_FLAT, shadow, face},
      {DFC_SCROLL, DFCS_SCROLLCOMBOBOX, light, face},
  };
  for (const FrameCase& c : cases) {
    QImage grab = Canvas(16, 16);
    // The return value is checked here because a refused type would leave the paper colour and
    // make the pixel failures below harder to read.
    Paint(grab, [&](CDC& dc) { EXPECT_TRUE(DrawFrameControl(dc, CRect(0, 0, 16, 16), c.type, c.state)); });
    EXPECT_EQ(PixelAt(grab, 0, 0), c.outerTopLeft) << c.type << " " << std::hex << c.state;
    EXPECT_EQ(PixelAt(grab, 3, 3), c.fill) << c.type << " " << std::hex << c.state;
    // The hand-drawn frame is the same on the recording context.
    CRecordingDC dc;
    DrawFrameControl(dc, CRect(0, 0, 16, 16), c.type, c.state);
    // Comparing whole pictures covers the glyph as well as the frame. It also requires these
    // controls to be drawn with plain fills, as Replay puts back nothing else.
    EXPECT_EQ(Replay(dc, 16, 16), grab) << c.type << " " << std::hex << c.state;
  }
}

// The pixels of one colour in an image.
std::vector<QPoint> PixelsOf(const QImage& image, COLORREF color) {
  // Points are listed row by row, so a glyph moved as a whole gives the same list with each point
  // shifted. The entire image is searched, so a frame line in the same colour would be counted
  // with the glyph.
  std::vector<QPoint> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelAt(image, x, y) == color) out.push_back(QPoint(x, y));
  return out;
}

TEST(DrawShimFrames, GlyphsPushedAndInactive) {
  auto draw = [](uint32_t type, uint32_t state) {
    QImage image = Canvas(16, 16);
    Paint(image, [&](CDC& dc) { DrawFrameControl(dc, CRect(0, 0, 16, 16), type, state); });
    return image;
  };
  const COLORREF text = HostSysColor(COLOR_BTNTEXT), gray = HostSysColor(COLOR_GRAYTEXT);
  const auto normal = PixelsOf(draw(DFC_SCROLL, DFCS_SCROLLUP), text);
  // Without this guard two empty lists would match and the shift check below would pass without
  // comparing anything.
  ASSERT_FALSE(normal.empty());
  auto pushed = PixelsOf(draw(DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED), text);
  ASSERT_EQ(pushed.size(), normal.size());
  // A pushed button moves its arrow one pixel right and down without changing its shape. The scan
  // order of PixelsOf lets the two lists be compared index by index.
  for (size_t i = 0; i < normal.size(); ++i) EXPECT_EQ(pushed[i], normal[i] + QPoint(1, 1));
  EXPECT_TRUE(PixelsOf(draw(DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE), text).empty());
  // An inactive arrow keeps its number of pixels and changes colour, so none may be left in the
  // normal text colour.
  EXPECT_EQ(PixelsOf(draw(DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE), gray).size(), normal.size());
  // A check mark only when checked; grey when inactive.
  const COLORREF ink = HostSysColor(COLOR_WINDOWTEXT);
  EXPECT_TRUE(PixelsOf(draw(DFC_BUTTON, DFCS_BUTTONCHECK), ink).empty());
  EXPECT_EQ(PixelsOf(draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED), ink).size(), 21u);
  EXPECT_EQ(PixelsOf(draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE), gray).size(), 21u);
  // The menu's check mark has as many pixels as the check box's but takes the menu text colour.
  EXPECT_EQ(PixelsOf(draw(DFC_MENU, DFCS_MENUCHECK), HostSysColor(COLOR_MENUTEXT)).size(), 21u);
  // A radio: round, the dot only when checked.
  EXPECT_EQ(PixelAt(draw(DFC_BUTTON, DFCS_BUTTONRADIO), 0, 0), kPaper);
  // Pixel (8, 8) lies in the dot. It shows the window colour when the radio is clear and the ink
  // when checked, while the corner at (0, 0) stays paper because the circle does not reach it.
  EXPECT_EQ(PixelAt(draw(DFC_BUTTON, DFCS_BUTTONRADIO), 8, 8), HostSysColor(COLOR_WINDOW));
  EXPECT_EQ(PixelAt(draw(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED), 8, 8), ink);
  // Unknown types draw nothing.
  CRecordingDC dc;
  EXPECT_FALSE(DrawFrameControl(dc, CRect(0, 0, 16, 16), DFC_CAPTION, 0));
  // A known type is refused as well when its glyph is not supported: DFC_MENU accepts the check
  // mark above but returns false for the bullet.
  EXPECT_FALSE(DrawFrameControl(dc, CRect(0, 0, 16, 16), DFC_MENU, DFCS_MENUBULLET));
}

// The inside depends on the border's thickness. A raised push button takes two pixels from each
// side, so 20 by 14 becomes (2, 2, 18, 12), while flat and pushed frames take one. Without
// DFCS_ADJUSTRECT, as in the last case, the rectangle comes back unchanged.
TEST(DrawShimFrames, AdjustRectGivesTheInside) {
  CRecordingDC dc;
  struct Case {
    uint32_t type, state;
    CRect inside;
  } cases[] = {
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT, CRect(2, 2, 18, 12)},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT | DFCS_ADJUSTRECT, CRect(1, 1, 19, 13)},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_ADJUSTRECT, CRect(2, 2, 18, 12)},
      {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED | DFCS_ADJUSTRECT, CRect(1, 1, 19, 13)},
      {DFC_BUTTON, DFCS_BUTTONPUSH, CRect(0, 0, 20, 14)},
  };
  for (const auto& c : cases) {
    CRect r(0, 0, 20, 14);
    DrawFrameControl(dc, &r, c.type, c.state);
    EXPECT_EQ(r, c.inside) << std::hex << c.state;
  }
}

TEST(DrawShimDisabled, ImageShapeAndTextInTwoColours) {
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  picture.setPixel(1, 1, qRgb(0, 0, 0));
  // A coloured pixel beside the black one shows that the shape is not limited to pure black.
  picture.setPixel(2, 1, qRgb(200, 10, 10));
  picture.setPixel(0, 3, qRgba(0, 0, 0, 0));  // transparent: not part of the shape
  QImage image = Canvas(8, 8);
  // The picture's origin lands on (2, 2), so its pixel (1, 1) has its shadow at (3, 3) and its
  // highlight one further right and down at (4, 4).
  Paint(image, [&](CDC& dc) { DrawDisabledImage(dc, 2, 2, picture); });
  const COLORREF hi = HostSysColor(COLOR_BTNHIGHLIGHT), sh = HostSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(PixelAt(image, 3, 3), sh);
  EXPECT_EQ(PixelAt(image, 4, 3), sh);
  EXPECT_EQ(PixelAt(image, 5, 4), hi);   // the highlight shows right of the shadow
  EXPECT_EQ(PixelAt(image, 4, 4), hi);
  EXPECT_EQ(PixelAt(image, 2, 5), kPaper);  // white and transparent pixels stay
  // This is where the highlight of the transparent pixel (0, 3) would fall: 0 + 2 + 1 and 3 + 2 +
  // 1. Its shadow would be at (2, 5), checked just before.
  EXPECT_EQ(PixelAt(image, 3, 6), kPaper);

  CRecordingDC dc;
  DrawDisabledText(dc, 10, 20, "Caption");
  const auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 2u);
  // The highlight goes first and one pixel right and down, so the shadow text drawn second covers
  // it where they overlap.
  EXPECT_EQ(texts[0]->crColor, hi);
  EXPECT_EQ(texts[0]->rect.left, 11);
  EXPECT_EQ(texts[0]->rect.top, 21);
  EXPECT_EQ(texts[1]->crColor, sh);
  EXPECT_EQ(texts[1]->rect.left, 10);
  EXPECT_EQ(texts[1]->rect.top, 20);
}

TEST(DrawShimHalftone, AlternatesFromItsOrigin) {
  const COLORREF a = RGB(255, 255, 255), b = RGB(0, 0, 128);
  QImage image = Canvas(12, 6);
  Paint(image, [&](CDC& dc) { FillHalftone(dc, CRect(1, 1, 11, 5), CPoint(1, 1), a, b); });
  // The colour depends on the distance from the origin: an even sum of the x and y offsets gives
  // a, an odd one b. At (2, 1) the offsets are 1 and 0, so b is expected.
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 11; ++x) EXPECT_EQ(PixelAt(image, x, y), (x - 1 + y - 1) % 2 == 0 ? a : b) << x << "," << y;
  EXPECT_EQ(PixelAt(image, 0, 0), kPaper);
  // The right and bottom bounds are exclusive, so (11, 5) lies just outside.
  EXPECT_EQ(PixelAt(image, 11, 5), kPaper);
  // An origin one pixel over swaps the phase.
  QImage shifted = Canvas(12, 6);
  Paint(shifted, [&](CDC& dc) { FillHalftone(dc, CRect(1, 1, 11, 5), CPoint(2, 1), a, b); });
  // Pixel (1, 1) is now one left of the origin, an odd offset, so the pattern must also continue
  // correctly to the left of its origin.
  EXPECT_EQ(PixelAt(shifted, 1, 1), b);
  // Recorded as one pattern with its rows, origin and colours.
  CRecordingDC dc;
  FillHalftone(dc, CRect(1, 1, 11, 5), CPoint(1, 1), a, b);
  ASSERT_EQ(dc.Count(CRecordedOp::kPattern), 1);
  const CRecordedOp& op = dc.Ops()[0];
  // The high bit is the leftmost pixel and a set bit takes crColor. 0xAA starts its row with a and
  // 0x55 starts the next with b, which gives the checkerboard.
  EXPECT_EQ(op.pattern[0], 0xAA);
  EXPECT_EQ(op.pattern[1], 0x55);
  EXPECT_EQ(op.points[0], CPoint(1, 1));
  EXPECT_FALSE(op.bInvert);
  EXPECT_EQ(op.crColor, a);
  EXPECT_EQ(op.crBackground, b);
}

QImage Noise(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // A fixed seed gives the same picture on every run, so a failure can be repeated. Varied pixels
  // also show that a drawing inverts what is there rather than writing fixed colours.
  QRandomGenerator random(42);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | random.bounded(0x1000000u));
  return image;
}

TEST(DrawShimHalftone, InversionsTwiceRestoreEveryPixel) {
  const QImage before = Noise(20, 14);
  QImage image = before;
  Paint(image, [&](CDC& dc) { InvertHalftone(dc, CRect(3, 2, 9, 13), CPoint(3, 2)); });
  EXPECT_NE(image, before);
  EXPECT_EQ(image.pixel(3, 2), before.pixel(3, 2) ^ 0x00FFFFFFu);  // set bit: inverted
  EXPECT_EQ(image.pixel(4, 2), before.pixel(4, 2));                // clear bit: kept
  // Restoring needs the same rectangle and the same origin. An origin one pixel over would invert
  // the other half of the pixels instead of undoing the first call.
  Paint(image, [&](CDC& dc) { InvertHalftone(dc, CRect(3, 2, 9, 13), CPoint(3, 2)); });
  EXPECT_EQ(image, before);

  // An ordinary frame, then one pixel wide, one pixel high and two by two, where the sides meet or
  // coincide.
  for (const CRect& r : {CRect(1, 1, 19, 13), CRect(5, 5, 6, 9), CRect(2, 3, 12, 4), CRect(0, 0, 2, 2)}) {
    QImage focus = before;
    Paint(focus, [&](CDC& dc) { DrawFocusRect(dc, r); });
    // A corner belongs to two sides. If both inverted it, it would look untouched here, and
    // drawing twice would still restore the picture, so this single-draw check is the one that
    // would notice.
    EXPECT_EQ(focus.pixel(r.left, r.top), before.pixel(r.left, r.top) ^ 0x00FFFFFFu);
    Paint(focus, [&](CDC& dc) { DrawFocusRect(dc, r); });
    EXPECT_EQ(focus, before) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // The frame is dotted and its inside untouched.
  QImage focus = before;
  Paint(focus, [&](CDC& dc) { DrawFocusRect(dc, CRect(1, 1, 19, 13)); });
  EXPECT_EQ(focus.pixel(2, 1), before.pixel(2, 1));
  // The dots are counted from the frame's corner at (1, 1), so x = 3 is two along and inverted,
  // and x = 2 is one along and kept.
  EXPECT_EQ(focus.pixel(3, 1), before.pixel(3, 1) ^ 0x00FFFFFFu);
  EXPECT_EQ(focus.pixel(1, 3), before.pixel(1, 3) ^ 0x00FFFFFFu);
  EXPECT_EQ(focus.pixel(5, 5), before.pixel(5, 5));
  CRecordingDC dc;
  DrawFocusRect(dc, CRect(1, 1, 19, 13));
  // One inverting pattern for each side, none for the inside.
  EXPECT_EQ(dc.Count(CRecordedOp::kPattern), 4);
  for (const CRecordedOp& op : dc.Ops()) EXPECT_TRUE(op.bInvert);
}

TEST(DrawShimRecords, CharFormatConversions) {
  LOGFONT lf{};
  lf.lfHeight = -16;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfUnderline = 2;  // only 1 counts as set
  lf.lfCharSet = 1;
  lf.lfPitchAndFamily = 0x22;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  struct Case {
    // Twips are 1/1440 inch, so 16 pixels at 96 dpi give 16 * 1440 / 96 = 240. At 110 dpi the
    // exact value is 209.45 but 208 is expected, and 208 * 110 / 1440 = 15.9 comes back as 15, so
    // a round trip can lose a pixel.
    int dpi, twips, back;
  } cases[] = {{96, 240, 16}, {110, 208, 15}, {72, 320, 16}, {120, 192, 16}};
  for (const Case& c : cases) {
    const CHARFORMAT cf = LogFontToCharFormat(lf, RGB(1, 2, 3), c.dpi);
    EXPECT_EQ(cf.cbSize, 60u);
    EXPECT_EQ(cf.yHeight, c.twips) << c.dpi;
    // The underline value of 2 does not appear among the effects, yet the mask below still names
    // underline and strikeout, which states them as off rather than leaving them unspecified.
    EXPECT_EQ(cf.dwEffects, CFE_BOLD | CFE_ITALIC);
    EXPECT_EQ(cf.dwMask, CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE |
                             CFM_STRIKEOUT);
    EXPECT_EQ(cf.crTextColor, RGB(1, 2, 3));
    EXPECT_STREQ(cf.szFaceName, "DejaVu Sans");
    const LOGFONT back = CharFormatToLogFont(cf, c.dpi);
    // The sign is not kept: -16 goes in and a positive height comes back.
    EXPECT_EQ(back.lfHeight, c.back) << c.dpi;
    // CHARFORMAT carries a bold flag and no weight, so 700 is rebuilt from that flag.
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfUnderline, 0);
    EXPECT_EQ(back.lfCharSet, 1);
    EXPECT_EQ(back.lfPitchAndFamily, 0x22);
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");
  }
}

TEST(DrawShimRecords, FontAndColourRoundTrips) {
  for (COLORREF c : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 2, 3), RGB(200, 100, 50)})
    EXPECT_EQ(hx::ui::QColorToColorRef(hx::ui::ColorRefToQColor(c)), c);
  // Swapping red and blue in both directions would pass the round trips above. Three different
  // channel values checked one way rule that out.
  EXPECT_EQ(hx::ui::ColorRefToQColor(RGB(10, 20, 30)), QColor(10, 20, 30));
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfStrikeOut = 1;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  const QFont font = hx::ui::LogFontToQFont(lf, 96);
  // A negative lfHeight is a character height, which maps directly to the pixel size.
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_EQ(font.family(), "DejaVu Sans");
  EXPECT_TRUE(font.bold());
  const LOGFONT back = hx::ui::QFontToLogFont(font, 96);
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_EQ(back.lfWeight, 700);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(back.lfStrikeOut, 1);
  EXPECT_EQ(back.lfUnderline, 0);
  EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");
  // A point size becomes pixels at the resolution asked.
  QFont points("DejaVu Sans");
  points.setPointSize(12);
  // 12 points are 12 * 96 / 72 = 16 pixels, and at 120 dpi 20. The result is negative because it
  // is a character height.
  EXPECT_EQ(hx::ui::QFontToLogFont(points, 96).lfHeight, -16);
  EXPECT_EQ(hx::ui::QFontToLogFont(points, 120).lfHeight, -20);
  lf.lfHeight = 0;
  // Height 0 asks for a default size in LOGFONT, and 13 pixels stand in for it here.
  EXPECT_EQ(hx::ui::LogFontToQFont(lf, 96).pixelSize(), 13);
}

// Everything the shim draws on one picture, for people to look at.
TEST(DrawShimGallery, WritesTheGallery) {
  QImage image = Canvas(420, 230, HostSysColor(COLOR_BTNFACE));
  Paint(image, [&](CDC& dc) {
    // The disabled caption is drawn twice, one pixel apart. An opaque background on the second
    // pass would wipe out much of the first.
    dc.SetBkMode(TRANSPARENT);
    const uint32_t edges[] = {BDR_RAISEDOUTER, BDR_SUNKENOUTER, BDR_RAISEDINNER, BDR_SUNKENINNER,
                              EDGE_RAISED,     EDGE_SUNKEN,     EDGE_ETCHED,     EDGE_BUMP};
    int x = 10;
    for (uint32_t e : edges) {
      DrawEdge(dc, CRect(x, 10, x + 40, 40), e, BF_RECT);
      DrawEdge(dc, CRect(x, 46, x + 40, 60), e, BF_BOTTOM | BF_LEFT);
      x += 50;
    }
    const std::pair<uint32_t, uint32_t> frames[] = {
        {DFC_BUTTON, DFCS_BUTTONCHECK}, {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE}, {DFC_BUTTON, DFCS_BUTTONRADIO},
        {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED}, {DFC_BUTTON, DFCS_BUTTONPUSH},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED}, {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT},
        {DFC_SCROLL, DFCS_SCROLLUP}, {DFC_SCROLL, DFCS_SCROLLDOWN}, {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED},
        {DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE}, {DFC_SCROLL, DFCS_SCROLLLEFT}, {DFC_SCROLL, DFCS_SCROLLRIGHT},
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX}, {DFC_SCROLL, DFCS_SCROLLSIZEGRIP}, {DFC_MENU, DFCS_MENUCHECK},
    };
    x = 10;
    // Eighteen frames at steps of 22 pixels end at 10 + 17 * 22 + 16 = 400, inside the 420 pixel
    // picture. A longer list needs a wider canvas.
    for (const auto& f : frames) {
      DrawFrameControl(dc, CRect(x, 72, x + 16, 88), f.first, f.second);
      x += 22;
    }
    FillHalftone(dc, CRect(10, 100, 130, 140), CPoint(10, 100), HostSysColor(COLOR_BTNHIGHLIGHT),
                 HostSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(CRect(140, 100, 260, 140), HostSysColor(COLOR_WINDOW));
    InvertHalftone(dc, CRect(196, 100, 200, 140), CPoint(196, 100));  // a drag bar
    DrawFocusRect(dc, CRect(270, 100, 400, 140));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int i = 0; i < 16; ++i) picture.setPixel(i, i, qRgb(0, 0, 0)), picture.setPixel(15 - i, i, qRgb(0, 0, 200));
    DrawDisabledImage(dc, 10, 160, picture);
    LOGFONT lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    CFont font;
    font.CreateFontIndirect(lf);
    dc.SelectObject(font);
    DrawDisabledText(dc, 40, 160, "Disabled caption");
  });
  const QString folder = QStringLiteral(HX_BIN_DIR "/../ui");
  QDir().mkpath(folder);
  // Saving is the one thing this test asserts. The folder is created first because QImage does not
  // make missing folders.
  EXPECT_TRUE(image.save(folder + "/shim-gallery.png"));
}

}  // namespace
