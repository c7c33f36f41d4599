// The device context over QPainter, read back pixel by pixel from a QImage.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "ImageTestSupport.h"
#include "ui/QtDC.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// The negative height asks for a character height of that many pixels, not a cell height, so
// Font(24) passes -24. Tests that need the height of the whole cell read tmHeight instead.
CFont Font(int pixels, const char* face = "Liberation Sans", int weight = FW_NORMAL) {
  CFont font;
  font.CreateFont(-pixels, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, face);
  return font;
}

}  // namespace

TEST(QtDC, ReportsTheImageAsItsDevice) {
  QImage image = WhiteImage(320, 200);
  CQtDC dc(&image);
  EXPECT_TRUE(dc.IsActive());
  // WhiteImage sets 3780 dots per metre, and 3780 x 0.0254 is 96.01, which is reported as 96.
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 320);
  EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 200);
  EXPECT_FALSE(dc.IsPrinting());
}

TEST(QtDC, FillsAndFramesKeepRightAndBottomOutside) {
  QImage image = WhiteImage(120, 80);
  {
    // The inner block destroys the context before any pixel is read back. The later drawing tests
    // keep the same order.
    CQtDC dc(&image);
    // Right and bottom are exclusive: the fill covers x 10 to 49 and y 10 to 29, so (49, 29) is
    // red while (50, 29) and (49, 30) stay white.
    dc.FillSolidRect(CRect(10, 10, 50, 30), RGB(255, 0, 0));
    // The brush is a temporary that is gone before Rectangle runs, yet the pixel at (75, 20) must
    // still come out blue. No pen is selected, so the black frames come from the context's initial
    // pen.
    dc.SelectObject(CBrush(RGB(0, 0, 255)));
    dc.Rectangle(60, 10, 90, 30);
    dc.SelectStockObject(GRAY_BRUSH);
    // Unlike Rectangle, a polygon's outline includes its far corner: (50, 60) itself is black and
    // the first white pixel is at x 51.
    CPoint corners[4] = {CPoint(10, 40), CPoint(50, 40), CPoint(50, 60), CPoint(10, 60)};
    dc.Polygon(corners, 4);
  }
  EXPECT_EQ(Rgb(image, 10, 10), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 49, 29), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 50, 29), kWhite);
  EXPECT_EQ(Rgb(image, 49, 30), kWhite);
  // Rectangle: frame on the first and last pixels inside, fill between.
  EXPECT_EQ(Rgb(image, 60, 10), kBlack);
  EXPECT_EQ(Rgb(image, 89, 29), kBlack);
  EXPECT_EQ(Rgb(image, 75, 20), 0x0000FFu);
  EXPECT_EQ(Rgb(image, 90, 29), kWhite);
  EXPECT_EQ(Rgb(image, 89, 30), kWhite);
  // Polygon: an outline through its corners, the grey interior inside it.
  EXPECT_EQ(Rgb(image, 50, 60), kBlack);
  EXPECT_EQ(Rgb(image, 51, 60), kWhite);
  EXPECT_EQ(Rgb(image, 30, 50), 0x808080u);
}

TEST(QtDC, LinesEndBeforeTheirLastPoint) {
  QImage image = WhiteImage(100, 20);
  {
    CQtDC dc(&image);
    // From 10 to 50 the line colours the 40 pixels 10 to 49.
    dc.MoveTo(10, 5);
    dc.LineTo(50, 5);
    dc.MoveTo(60, 5);
    dc.LineTo(60, 5);
  }
  EXPECT_EQ(Rgb(image, 9, 5), kWhite);
  EXPECT_EQ(Rgb(image, 10, 5), kBlack);
  EXPECT_EQ(Rgb(image, 49, 5), kBlack);
  EXPECT_EQ(Rgb(image, 50, 5), kWhite);
  EXPECT_EQ(Rgb(image, 60, 5), kWhite);  // no length, no pixel
}

TEST(QtDC, StyledLinesHaveTheirPatternsAndBackground) {
  QImage image = WhiteImage(220, 40);
  {
    CQtDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    // A period is 24 pixels. Over 200 pixels, dashes end at 18, 42 and so on to 186, and new ones
    // start at 24, 48 and so on to 192, which gives 8 + 8 = 16 colour changes.
    dc.SelectObject(CPen(PS_DASH, 1, RGB(0, 0, 0)));
    dc.MoveTo(0, 5);
    dc.LineTo(200, 5);
    dc.SelectObject(CPen(PS_DOT, 1, RGB(0, 0, 0)));
    dc.MoveTo(0, 15);
    dc.LineTo(200, 15);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(0, 25);
    dc.LineTo(200, 25);
    // In the opaque mode the gaps of a styled pen are filled with the background colour. The first
    // three lines were drawn transparent, so their gaps leave the white image as it was.
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 255, 0));
    dc.SelectObject(CPen(PS_DASH, 1, RGB(0, 0, 0)));
    dc.MoveTo(0, 35);
    dc.LineTo(200, 35);
  }
  // Dashes of 18 on, 6 off; dots of 3 on, 3 off; a solid line has no gap.
  EXPECT_EQ(Transitions(image, 5, 0, 200), 16);
  // Dots change colour at each multiple of 3 from 3 to 198, 66 times in the ideal pattern; the
  // bound leaves some room.
  EXPECT_GE(Transitions(image, 15, 0, 200), 60);
  EXPECT_EQ(Transitions(image, 25, 0, 200), 0);
  EXPECT_EQ(Rgb(image, 2, 5), kBlack);
  // Pixel 20 lies in the first gap, 18 to 23, and pixel 2 in the first dash. The same two columns
  // are read again on the opaque line.
  EXPECT_EQ(Rgb(image, 20, 5), kWhite);
  EXPECT_EQ(Rgb(image, 20, 35), 0x00FF00u);  // the gap shows the background colour
  EXPECT_EQ(Rgb(image, 2, 35), kBlack);
}

TEST(QtDC, DrawTextAlignsMeasuresAndClips) {
  QImage image = WhiteImage(400, 200);
  // An empty rectangle with only its corner set: DT_CALCRECT moves right and bottom to enclose the
  // text and draws nothing. Ink here would also pull the box around the centred word to the left.
  CRect measured(20, 20, 20, 20);
  int lineHeight = 0;
  {
    CQtDC dc(&image);
    dc.SelectObject(Font(24));
    dc.SetBkMode(TRANSPARENT);
    CRect centred(0, 0, 400, 60);
    // Vertically centred, the result reaches from the top to the text's bottom.
    int toBottom = dc.DrawText("Centre", -1, &centred, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CRect right(0, 60, 400, 100);
    dc.DrawText("Right", -1, &right, DT_RIGHT | DT_SINGLELINE);
    CRect clipped(0, 120, 30, 160);
    dc.DrawText("Clipped words", -1, &clipped, DT_SINGLELINE);
    dc.DrawText("Centre", -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    lineHeight = tm.tmHeight;
    EXPECT_EQ(tm.tmHeight, QFontMetrics(dc.ToQFont(Font(24).GetLogFont()), &image).height());
    // With a cell height of 28, for example, the text starts at (60 - 28) / 2 = 16 and the result
    // is 16 + 28 = 44.
    EXPECT_EQ(toBottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);
  }
  QRect centre = Bounds(image, QRect(0, 0, 400, 60), IsDark);
  ASSERT_FALSE(centre.isEmpty());
  EXPECT_NEAR(centre.center().x(), 200, 3);
  EXPECT_NEAR(centre.center().y(), 30, 5);
  QRect right = Bounds(image, QRect(0, 60, 400, 40), IsDark);
  // The last column inside the rectangle is 399. The ink may stop a few pixels short of it because
  // a glyph has some blank space at its side.
  EXPECT_GE(right.right(), 394);
  EXPECT_LE(right.right(), 399);
  // The search region is far wider than the 30 pixel rectangle and a little taller, so ink that
  // escaped the clipping on the right would be found.
  QRect clipped = Bounds(image, QRect(0, 115, 400, 50), IsDark);
  EXPECT_LE(clipped.right(), 29);
  // The measured rectangle keeps its left and top and spans the text.
  EXPECT_EQ(measured.left, 20);
  EXPECT_EQ(measured.top, 20);
  // The measured width counts the characters' advances and the other one only dark pixels, hence
  // the tolerance.
  EXPECT_NEAR(measured.Width(), centre.width(), 4);
  EXPECT_EQ(measured.Height(), lineHeight);
}

TEST(QtDC, OpaqueTextFillsItsCell) {
  QImage image = WhiteImage(200, 60);
  {
    CQtDC dc(&image);
    dc.SelectObject(Font(20));
    // No background mode is set in this test, so it also checks that a new context starts out
    // opaque.
    dc.SetBkColor(RGB(255, 255, 0));
    dc.TextOut(10, 10, "Mark");
  }
  EXPECT_EQ(Rgb(image, 11, 11), 0xFFFF00u);
  EXPECT_EQ(Rgb(image, 5, 11), kWhite);
}

TEST(QtDC, RotatedTextRunsUpwards) {
  QImage image = WhiteImage(200, 300);
  {
    CQtDC dc(&image);
    CFont font = Font(24);
    // Escapement is in tenths of a degree, counterclockwise, so 900 is a quarter turn. It has to
    // be set before the font is selected below.
    font.GetLogFont().lfEscapement = 900;
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 250, "Upwards");
  }
  QRect ink = Bounds(image, QRect(0, 0, 200, 300), IsDark);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 2 * ink.width());
  EXPECT_LE(ink.bottom(), 251);  // the text leaves its reference point upwards...
  EXPECT_GE(ink.left(), 99);     // ...with its cell to the right of it
}

TEST(QtDC, MappingModesPlaceLogicalUnits) {
  QImage image = WhiteImage(400, 400);
  {
    CQtDC dc(&image);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportOrg(100, 100);
    dc.SetViewportExt(200, 200);  // 5 logical units a pixel
    // 500 logical units at 5 a pixel are 100 pixels, so from the viewport origin the square covers
    // 100 to 199 both ways.
    dc.FillSolidRect(CRect(0, 0, 500, 500), RGB(0, 0, 255));
    dc.SetMapMode(MM_LOENGLISH);  // y upwards, the origin kept at (100, 100)
    // With y upwards the top, -200, is greater than the bottom, -300. The 100 units a side become
    // 96 pixels, x 196 to 291 and y 292 to 387; the white check at x 293 leaves a pixel for
    // rounding.
    dc.FillSolidRect(CRect(100, -200, 200, -300), RGB(255, 0, 0));
  }
  EXPECT_EQ(Rgb(image, 100, 100), 0x0000FFu);
  EXPECT_EQ(Rgb(image, 199, 199), 0x0000FFu);
  EXPECT_EQ(Rgb(image, 99, 100), kWhite);
  EXPECT_EQ(Rgb(image, 200, 150), kWhite);
  // Hundredths of an inch at 96 dpi: (100, -200) is 96 pixels right, 192 down of (100, 100).
  EXPECT_EQ(Rgb(image, 100 + 96, 100 + 192), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 100 + 96 + 95, 100 + 192 + 95), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 100 + 96 + 97, 100 + 192), kWhite);
}

TEST(QtDC, ClipAndShapes) {
  QImage image = WhiteImage(200, 100);
  {
    CQtDC dc(&image);
    // The returned level goes back to RestoreDC, which lifts the clip. Otherwise the ellipse, from
    // x 100 on, would lie wholly outside the clipped area of 20 to 59 and leave no pixel.
    int saved = dc.SaveDC();
    dc.IntersectClipRect(20, 20, 60, 60);
    dc.FillSolidRect(CRect(0, 0, 200, 100), RGB(255, 0, 0));
    dc.RestoreDC(saved);
    dc.SelectObject(CBrush(RGB(0, 128, 0)));
    dc.Ellipse(100, 10, 180, 90);
  }
  EXPECT_EQ(Rgb(image, 20, 20), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 59, 59), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 60, 59), kWhite);
  EXPECT_EQ(Rgb(image, 19, 30), kWhite);
  EXPECT_EQ(Rgb(image, 140, 50), 0x008000u);
  EXPECT_EQ(Rgb(image, 101, 11), kWhite);  // outside the ellipse's curve
}

TEST(QtDC, StretchesBitmapsWithTheirColours) {
  // 2 x 2, 24 bits, rows bottom-up: bottom blue, white; top red, green.
  struct {
    BITMAPINFOHEADER h;
  } info{};
  info.h = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Each pixel is stored blue, green, red. A row's 6 bytes are padded to a multiple of 4, so the
  // top row starts at byte 8 and the array holds 2 x 8 = 16 bytes.
  const uint8_t bits[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  QImage image = WhiteImage(120, 80);
  {
    CQtDC dc(&image);
    // The result is the number of source rows, 2, not the 40 rows drawn. Each source pixel becomes
    // a 20 x 20 block, with borders at x 30 and y 30.
    EXPECT_EQ(dc.StretchDIBits(10, 10, 40, 40, 0, 0, 2, 2, bits, sizeof bits,
                               reinterpret_cast<const BITMAPINFO*>(&info), sizeof info, DIB_RGB_COLORS, SRCCOPY),
              2);
    // Mirrored horizontally.
    dc.StretchDIBits(100, 10, -40, 40, 0, 0, 2, 2, bits, sizeof bits, reinterpret_cast<const BITMAPINFO*>(&info),
                     sizeof info, DIB_RGB_COLORS, SRCCOPY);
  }
  EXPECT_EQ(Rgb(image, 15, 15), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 45, 15), 0x00FF00u);
  EXPECT_EQ(Rgb(image, 15, 45), 0x0000FFu);
  EXPECT_EQ(Rgb(image, 45, 45), kWhite);
  EXPECT_EQ(Rgb(image, 50, 30), kWhite);
  EXPECT_EQ(Rgb(image, 65, 15), 0x00FF00u);
  EXPECT_EQ(Rgb(image, 95, 15), 0xFF0000u);
}

namespace {

// A custom-drawn control: its paint event draws through the device context.
class PaintedWidget : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    // The painter is declared before the context that borrows it, so it is destroyed after it.
    QPainter painter(this);
    CQtDC dc(&painter);
    dc.FillSolidRect(CRect(0, 0, width(), height()), RGB(255, 255, 255));
    dc.Draw3dRect(CRect(5, 5, 45, 25), RGB(255, 0, 0), RGB(0, 0, 255));
    dc.SelectObject(Font(12));
    dc.SetBkMode(TRANSPARENT);
    CRect text(50, 0, 100, 30);
    dc.DrawText("OK", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
};

}  // namespace

TEST(QtDC, PaintsWidgets) {
  PaintedWidget widget;
  widget.resize(100, 30);
  // Grabbing renders the widget through its paint event without showing it on a screen.
  QImage image = widget.grab().toImage();
  EXPECT_EQ(Rgb(image, 5, 5), 0xFF0000u);   // raised edge: top and left
  EXPECT_EQ(Rgb(image, 44, 24), 0x0000FFu); // bottom and right
  EXPECT_EQ(Rgb(image, 20, 15), kWhite);
  QRect ink = Bounds(image, QRect(50, 0, 50, 30), IsDark);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.center().x(), 75, 3);
}
