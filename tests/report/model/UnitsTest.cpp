#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/Numbers.h"
#include "report/model/ReportUnits.h"
#include "runtime/print/VMBitmapFile.h"

namespace {

TEST(ReportUnits, ConversionsRoundHalvesUpAndSaturate) {
  struct Case {
    double value;
    int32_t ppi;
    int32_t inches, centimetres, tenths;
  } cases[] = {
      {1.0, 96, 96, 38, 0},          {1.0, 600, 600, 236, 1},
      {-0.5 / 96, 96, 0, 0, 0},      {-1.5 / 96, 96, -1, -1, 0},   // floor(x + 0.5) below 0 too
      {120, 96, 11520, 4535, 16},    {120, 600, 72000, 28346, 100},
      {1e300, 96, INT32_MAX, INT32_MAX, 2185},                   // sizes past 16384 read as 16384
      {-1e300, 96, INT32_MIN, INT32_MIN, INT32_MIN},
      {NAN, 96, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hx::InchesToPixels(c.value, c.ppi), c.inches) << c.value << "@" << c.ppi;
    EXPECT_EQ(hx::CentimetresToPixels(c.value, c.ppi), c.centimetres) << c.value << "@" << c.ppi;
    EXPECT_EQ(hx::PointTenthsToPixels(c.value, c.ppi), c.tenths) << c.value << "@" << c.ppi;
  }
  // 100 pixels at 96 per inch are written 1.041667 and read back as 100.
  EXPECT_EQ(hx::CFormat("%f", hx::PixelsToInches(100, 96)), "1.041667");
  EXPECT_EQ(hx::InchesToPixels(1.041667, 96), 100);
  EXPECT_NEAR(hx::PixelsToCentimetres(96, 96), 2.54, 1e-12);
}

TEST(ReportUnits, ScreenValueIsTheDefaultAndZeroMeans96) {
  int32_t saved = hx::GetScreenPixelsPerInch();
  hx::SetScreenPixelsPerInch(0);
  EXPECT_EQ(hx::InchesToPixels(1.0), 96);
  EXPECT_EQ(hx::InchesToPixels(1.0, 0), 96);
  hx::SetScreenPixelsPerInch(120);
  EXPECT_EQ(hx::InchesToPixels(1.0), 120);
  EXPECT_EQ(hx::InchesToPixels(1.0, 300), 300);  // an explicit resolution wins
  EXPECT_DOUBLE_EQ(hx::PixelsToInches(60), 0.5);
  double l = 1, t = 1, r = 2.5, b = 3;
  hx::RectInchesToPixels(l, t, r, b, 100, 200);
  EXPECT_EQ(l, 100);
  EXPECT_EQ(r, 250);
  EXPECT_EQ(t, 200);
  EXPECT_EQ(b, 600);
  hx::SetScreenPixelsPerInch(saved);
}

TEST(ReportUnits, EscapesAndTextHelpers) {
  struct Case {
    std::string text, escaped;
  } cases[] = {
      {"C:\\pics\\logo.bmp", "C\\colon\\pics\\logo.bmp"},
      {"a;b,c|d#e\r\nf", "a\\semicolonb\\commac\\bard\\hashe\\newlinef"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    hx::EscapeReportText(s);
    EXPECT_EQ(s, c.escaped);
    hx::UnescapeReportText(s);
    EXPECT_EQ(s, c.text);
  }
  std::string s = "[%bold%]x[%bold%]y[%bold";
  EXPECT_EQ(hx::RemoveAllText(s, "[%bold%]"), 2);
  EXPECT_EQ(s, "xy[%bold");
  EXPECT_EQ(hx::RemoveAllText(s, ""), 0);
  std::vector<std::string> lines = {"kept"};
  hx::SplitTextLines("a\r\n\r\nb\rc\n\nlast", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "a", "bc", "last"}));
}

TEST(ReportUnits, PackedDibOfALoadedBitmap) {
  // A 2 x 1 24-bit bitmap: red then blue, one bottom-up row padded to 8 bytes.
  LoadedBitmap bitmap;
  BITMAPINFOHEADER header{40, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
  bitmap.vInfo.resize(40);
  std::memcpy(bitmap.vInfo.data(), &header, 40);
  bitmap.vBits = {0, 0, 255, 255, 0, 0, 0, 0};
  bitmap.bLoaded = true;
  std::vector<uint8_t> packed = hx::CreatePackedDib(bitmap);
  ASSERT_EQ(packed.size(), 40u + 8u);
  BITMAPINFOHEADER out;
  std::memcpy(&out, packed.data(), 40);
  EXPECT_EQ(out.biWidth, 2);
  EXPECT_EQ(out.biHeight, 1);
  EXPECT_EQ(out.biBitCount, 32);
  EXPECT_EQ(out.biSizeImage, 8u);
  EXPECT_EQ(packed[40 + 2], 255);  // red of the first pixel
  EXPECT_EQ(packed[40 + 4], 255);  // blue of the second
  LoadedBitmap none;
  EXPECT_TRUE(hx::CreatePackedDib(none).empty());
}

// A loaded bitmap of the given header, table and rows, in its two parts.
LoadedBitmap TwoPartBitmap(BITMAPINFOHEADER header, const std::vector<uint8_t>& table, std::vector<uint8_t> rows) {
  LoadedBitmap bitmap;
  bitmap.vInfo.resize(40);
  std::memcpy(bitmap.vInfo.data(), &header, 40);
  bitmap.vInfo.insert(bitmap.vInfo.end(), table.begin(), table.end());
  bitmap.vBits = std::move(rows);
  bitmap.bLoaded = true;
  return bitmap;
}

TEST(ReportUnits, PackedDibOfASectionMatchesItsTwoParts) {
  const std::vector<uint8_t> blackWhite = {0, 0, 0, 0, 255, 255, 255, 0};
  const std::vector<uint8_t> redGreen = {0, 0, 255, 0, 0, 255, 0, 0};
  struct Case {
    const char* name;
    BITMAPINFOHEADER header;
    std::vector<uint8_t> table, rows;
    uint8_t firstRed;  // red of the top-left pixel in the packed rows
  } cases[] = {
      // 1 bit, 3 x 2: bottom row 101, top row 010, rows padded to 4 bytes.
      {"1-bit", {40, 3, 2, 1, 1, BI_RGB, 8, 0, 0, 2, 0}, blackWhite, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, 0},
      // 8 bits, 2 x 2, two table entries; top row red, green.
      {"8-bit", {40, 2, 2, 1, 8, BI_RGB, 8, 0, 0, 2, 0}, redGreen, {1, 1, 0, 0, 0, 1, 0, 0}, 255},
      // 24 bits, top-down 1 x 2: red above blue.
      {"24-bit top-down", {40, 1, -2, 1, 24, BI_RGB, 8, 0, 0, 0, 0}, {}, {0, 0, 255, 0, 255, 0, 0, 0}, 255},
  };
  for (const Case& c : cases) {
    LoadedBitmap parts = TwoPartBitmap(c.header, c.table, c.rows);
    LoadedBitmap section = parts;
    ASSERT_TRUE(VMBitmapFile::MoveToDibSection(section)) << c.name;
    ASSERT_TRUE(section.vInfo.empty() && section.vBits.empty()) << c.name;
    std::vector<uint8_t> fromParts = hx::CreatePackedDib(parts);
    std::vector<uint8_t> fromSection = hx::CreatePackedDib(*section.pSection);
    ASSERT_FALSE(fromSection.empty()) << c.name;
    EXPECT_EQ(fromSection, fromParts) << c.name;
    EXPECT_EQ(hx::CreatePackedDib(section), fromSection) << c.name;  // a loaded section reads as its section
    BITMAPINFOHEADER out;
    std::memcpy(&out, fromSection.data(), 40);
    EXPECT_EQ(out.biBitCount, 32) << c.name;
    EXPECT_GT(out.biHeight, 0) << c.name;  // always bottom-up
    // The top row is stored last.
    const size_t top = 40 + size_t(out.biHeight - 1) * size_t(out.biWidth) * 4;
    EXPECT_EQ(fromSection[top + 2], c.firstRed) << c.name;
  }
  EXPECT_TRUE(hx::CreatePackedDib(CDibSection()).empty());  // an empty section
}

}  // namespace
