// Pages drawn on a QImage: boxes, fills, styled lines, white-on-black boxed text, check
// boxes and bitmaps of every bit count, checked pixel by pixel.
#include <gtest/gtest.h>

#include "../ImageTestSupport.h"
#include "../../runtime/print/BmpWriter.h"
#include "../../runtime/print/PrintTestSupport.h"
#include "runtime/print/VMPage.h"
#include "ui/QtDC.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// An 8 x 11 inch page at 96 dpi in MM_TEXT: page units are the image's pixels and there is
// no page offset.
class PagePixelTest : public ::testing::Test {
 protected:
  PagePixelTest() : image(WhiteImage(768, 1056)) {
    dc = std::make_unique<CQtDC>(&image);
    page = new VMPage(0, 0, 768, 1056, dc.get(), MM_TEXT, 1.0);
    page->SetFont("Liberation Sans");
  }
  ~PagePixelTest() override {
    if (page) page->Release();
  }
  // Ends the painting so the image can be read.
  void Finish() {
    page->Release();
    page = nullptr;
    dc.reset();
  }

  QImage image;
  std::unique_ptr<CQtDC> dc;
  VMPage* page;
};

}  // namespace

TEST_F(PagePixelTest, BoxesAndFills) {
  page->DrawBoxUnits(100, 100, 150, 300, 1, kPageFillBlack, 0);
  page->DrawBoxUnits(200, 100, 250, 300, 1, kPageFillGray, 0);
  page->DrawBoxUnits(300, 100, 350, 300, 1, kPageFillLightGray, 0);
  page->DrawBoxUnits(400, 100, 450, 300, 1, kPageFillDarkGray, 0);
  page->DrawBoxUnits(500, 100, 550, 300, 1, 0, 0);  // hollow
  Finish();
  EXPECT_EQ(Rgb(image, 200, 125), kBlack);
  EXPECT_EQ(Rgb(image, 200, 225), 0x808080u);
  EXPECT_EQ(Rgb(image, 200, 325), 0xC0C0C0u);
  EXPECT_EQ(Rgb(image, 200, 425), 0x404040u);
  EXPECT_EQ(Rgb(image, 200, 525), kWhite);
  // Outlines through the four corners, in the text colour.
  EXPECT_EQ(Rgb(image, 100, 500), kBlack);
  EXPECT_EQ(Rgb(image, 300, 550), kBlack);
  EXPECT_EQ(Rgb(image, 301, 550), kWhite);
  EXPECT_EQ(Rgb(image, 99, 525), kWhite);
}

TEST_F(PagePixelTest, StyledLinesInTheTextColour) {
  page->SetTextColor(RGB(0, 0, 255));
  page->SetBackColor(RGB(255, 255, 255));
  page->DrawLineUnits(100, 50, 100, 250, 1, 0);
  page->DrawLineUnits(120, 50, 120, 250, 1, kPageLineDash);
  page->DrawLineUnits(140, 50, 140, 250, 1, kPageLineDot);
  page->DrawLineUnits(160, 50, 160, 250, 1, kPageLineDashDot);
  page->DrawBoxUnits(200, 50, 260, 250, 1, 0, kPageLineDash);
  Finish();
  EXPECT_EQ(Transitions(image, 100, 40, 260), 2);  // solid: one run
  EXPECT_EQ(Rgb(image, 60, 100), 0x0000FFu);
  int dashes = Transitions(image, 120, 40, 260), dots = Transitions(image, 140, 40, 260),
      dashDots = Transitions(image, 160, 40, 260);
  EXPECT_GE(dashes, 14);
  EXPECT_GT(dots, dashes * 3);
  EXPECT_GT(dashDots, dashes);
  EXPECT_LT(dashDots, dots);
  EXPECT_GE(Transitions(image, 200, 40, 260), 14);  // the dashed box outline
}

TEST_F(PagePixelTest, WhiteOnBlackBoxedText) {
  page->GetState().uFill = kPageFillBlack;
  page->PrintTextColumnUnits(100, 100, 160, 400, kPageStyleBoxed | kPageStyleCentred | kPageStyleSingleLine |
                                                     kPageStyleVCentred, 18, "WHITE TEXT");
  page->GetState().uFill = kPageFillGray;
  page->PrintTextColumnUnits(200, 100, 260, 400, kPageStyleBoxed | kPageStyleSingleLine | kPageStyleVCentred, 18,
                             "Grey box");
  Finish();
  const QRect box(101, 101, 298, 58);
  int white = CountPixels(image, box, IsLight), total = box.width() * box.height();
  EXPECT_GT(white, 100);          // the text
  EXPECT_LT(white, total / 3);    // on black
  QRect ink = Bounds(image, box, IsLight);
  EXPECT_NEAR(ink.center().x(), 250, 4);  // centred both ways
  EXPECT_NEAR(ink.center().y(), 130, 4);
  // In the grey box the text is black and nothing behind it is white.
  const QRect grey(101, 201, 298, 58);
  EXPECT_EQ(CountPixels(image, grey, [](uint32_t c) { return c == 0xFFFFFFu; }), 0);
  EXPECT_GT(CountPixels(image, grey, IsDark), 100);
}

TEST_F(PagePixelTest, CheckBoxes) {
  // 12 points at 96 dpi: boxes of 16 pixels.
  page->DrawCheckBoxUnits("Crossed", true, 100, 100, 12, 0, 1, 0, kPageStyleSingleLine | kPageStyleNoClip);
  page->DrawCheckBoxUnits("Filled", true, 200, 100, 12, 0, 1, kPageFillBlack, kPageStyleSingleLine | kPageStyleNoClip);
  page->DrawCheckBoxUnits("Empty", false, 300, 100, 12, 0, 1, 0, kPageStyleSingleLine | kPageStyleNoClip);
  Finish();
  // Crossed: the corners of the frame and the centre of the cross are ink, between them not.
  EXPECT_EQ(Rgb(image, 100, 100), kBlack);
  EXPECT_EQ(Rgb(image, 116, 116), kBlack);
  EXPECT_EQ(Rgb(image, 108, 108), kBlack);
  EXPECT_EQ(Rgb(image, 108, 102), kWhite);
  EXPECT_EQ(Rgb(image, 108, 200 + 8), kBlack);  // filled
  EXPECT_EQ(Rgb(image, 108, 300 + 8), kWhite);  // empty
  EXPECT_EQ(Rgb(image, 100, 300), kBlack);
  // The labels start two box sides right of the box.
  QRect label = Bounds(image, QRect(117, 95, 200, 30), IsDark);
  ASSERT_FALSE(label.isEmpty());
  EXPECT_GE(label.left(), 132);
  EXPECT_LE(label.left(), 136);
}

TEST_F(PagePixelTest, BitmapsOfEveryBitCountAtTheirPlace) {
  TempDir dir;
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  auto quadrant = [](int x, int y) { return uint32_t((y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0)); };
  int row = 0;
  for (uint16_t bits : {1, 4, 8, 24}) {
    BmpSpec spec;
    spec.iWidth = spec.iHeight = 8;
    spec.uBits = bits;
    if (bits == 1) {
      spec.vPalette = {0x000000, 0xFF0000};
      spec.fnPixel = [](int x, int) { return uint32_t(x >= 4); };
    } else if (bits == 24) {
      spec.fnPixel = [&](int x, int y) { return colours[quadrant(x, y)]; };
    } else {
      spec.vPalette = colours;
      spec.fnPixel = quadrant;
    }
    std::string path = dir.Path("b" + std::to_string(bits) + ".bmp");
    ASSERT_TRUE(WriteFile(path, BuildBmp(spec)));
    const int top = 100 + row * 120;
    EXPECT_EQ(page->PrintBitmapUnits(top, 200, top + 80, 280, path.c_str()), 1) << bits;
    ++row;
  }
  Finish();
  row = 0;
  for (uint16_t bits : {1, 4, 8, 24}) {
    const int top = 100 + row * 120;
    // Eight pixels stretched to eighty: each quadrant is 40 x 40.
    if (bits == 1) {
      EXPECT_EQ(Rgb(image, 220, top + 20), kBlack);
      EXPECT_EQ(Rgb(image, 260, top + 60), 0xFF0000u);
    } else {
      EXPECT_EQ(Rgb(image, 220, top + 20), 0xFF0000u) << bits;
      EXPECT_EQ(Rgb(image, 260, top + 20), 0x00FF00u) << bits;
      EXPECT_EQ(Rgb(image, 220, top + 60), 0x0000FFu) << bits;
      EXPECT_EQ(Rgb(image, 260, top + 60), 0xFFFF00u) << bits;
    }
    EXPECT_EQ(Rgb(image, 200, top), bits == 1 ? kBlack : 0xFF0000u) << bits;  // its top-left corner
    EXPECT_EQ(Rgb(image, 199, top + 20), kWhite) << bits;
    EXPECT_EQ(Rgb(image, 280, top + 20), kWhite) << bits;
    EXPECT_EQ(Rgb(image, 220, top + 80), kWhite) << bits;
    ++row;
  }
}
