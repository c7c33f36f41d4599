// The bitmap decoder and StretchDIBits: every pixel format decodes to the right colours,
// and a header that lies about its sizes is refused, never read past.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi/RecordingDC.h"

namespace {

BITMAPINFOHEADER Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = BI_RGB) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  return h;
}

std::vector<uint8_t> Palette(std::initializer_list<uint32_t> rgb) {
  std::vector<uint8_t> table;
  for (uint32_t c : rgb) {
    table.push_back(uint8_t(c));        // blue
    table.push_back(uint8_t(c >> 8));   // green
    table.push_back(uint8_t(c >> 16));  // red
    table.push_back(0);
  }
  return table;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

CDibPixels Decode(const BITMAPINFOHEADER& h, const std::vector<uint8_t>& colors, const std::vector<uint8_t>& bits,
                  std::string* error = nullptr) {
  CDibPixels out;
  std::string reason;
  bool ok = DecodeDib(h, colors.data(), colors.size(), bits.data(), bits.size(), out, &reason);
  if (error) *error = ok ? "" : reason;
  return out;
}

}  // namespace

TEST(Dib, IndexedFormatsUseTheirPaletteBottomRowFirst) {
  // 2 x 2 pictures; the first stored row is the bottom one.
  std::vector<uint8_t> palette = Palette({kRed, kGreen, kBlue, kWhite});
  struct Case {
    uint16_t bits;
    std::vector<uint8_t> data;  // two rows of 4 bytes: bottom (blue, white), top (red, green)
  } cases[] = {
      {1, {0x40, 0, 0, 0, 0x40, 0, 0, 0}},  // 1-bit sees only red and green
      {4, {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
      {8, {2, 3, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    BITMAPINFOHEADER h = Header(2, 2, c.bits);
    h.biClrUsed = c.bits == 1 ? 2 : 4;
    CDibPixels px = Decode(h, palette, c.data, &error);
    ASSERT_EQ(error, "") << c.bits;
    ASSERT_EQ(px.vPixels.size(), 4u);
    if (c.bits == 1) {
      EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(kRed), Opaque(kGreen), Opaque(kRed), Opaque(kGreen)}));
    } else {
      EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(kRed), Opaque(kGreen), Opaque(kBlue), Opaque(kWhite)}))
          << c.bits;
    }
  }
}

TEST(Dib, DirectColourFormats) {
  // 24 bits: blue, green, red bytes; rows padded to 4 bytes.
  CDibPixels px = Decode(Header(1, -2, 24), {}, {0x10, 0x20, 0x30, 0, 0xFF, 0, 0, 0});
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(0x302010), Opaque(kBlue)}));  // top-down
  // 16 bits, 5-5-5 by default; 5-6-5 through bit-field masks.
  px = Decode(Header(2, 1, 16), {}, {0x00, 0x7C, 0x1F, 0x00});
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(kRed), Opaque(kBlue)}));
  std::vector<uint8_t> masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  px = Decode(Header(2, 1, 16, BI_BITFIELDS), masks, {0xE0, 0x07, 0x00, 0xF8});
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(kGreen), Opaque(kRed)}));
  // 32 bits ignore the fourth byte.
  px = Decode(Header(1, 1, 32), {}, {0x01, 0x02, 0x03, 0x00});
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(0x030201)}));
}

TEST(Dib, RunLengthBitmapsLeaveSkippedPixelsTransparent) {
  std::vector<uint8_t> palette = Palette({kRed, kGreen});
  BITMAPINFOHEADER h = Header(4, 2, 8, BI_RLE8);
  // Bottom row: 3 x green, end of line; top row: delta right 2, 1 x red, end of bitmap.
  std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 2, 2, 0, 1, 0, 0, 1};
  h.biSizeImage = uint32_t(rle.size());
  h.biClrUsed = 2;
  CDibPixels px = Decode(h, palette, rle);
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{0, 0, Opaque(kRed), 0, Opaque(kGreen), Opaque(kGreen), Opaque(kGreen), 0}));
  // RLE4 absolute run of 3 pixels: 0,1,0 (padded to a 16-bit boundary).
  h = Header(3, 1, 4, BI_RLE4);
  rle = {0, 3, 0x01, 0x00, 0, 1};
  h.biSizeImage = uint32_t(rle.size());
  h.biClrUsed = 2;
  px = Decode(h, palette, rle);
  EXPECT_EQ(px.vPixels, (std::vector<uint32_t>{Opaque(kRed), Opaque(kGreen), Opaque(kRed)}));
}

TEST(Dib, RefusesHeadersThatDoNotFitTheirData) {
  std::vector<uint8_t> palette = Palette({kRed, kGreen});
  std::vector<uint8_t> bits(64, 0);
  struct Case {
    const char* what;
    BITMAPINFOHEADER header;
    size_t colorBytes;
    size_t bitsBytes;
  } cases[] = {
      {"zero width", Header(0, 1, 8), 8, 64},
      {"negative width", Header(-4, 1, 8), 8, 64},
      {"zero height", Header(4, 0, 8), 8, 64},
      {"too wide", Header(70000, 1, 8), 8, 64},
      {"too many pixels", Header(65535, 65535, 1), 8, 64},
      {"two planes", [] { auto h = Header(2, 2, 8); h.biPlanes = 2; return h; }(), 8, 64},
      {"bit count 3", Header(2, 2, 3), 8, 64},
      {"RLE8 at 4 bits", Header(2, 2, 4, BI_RLE8), 8, 64},
      {"RLE top-down", Header(2, -2, 8, BI_RLE8), 8, 64},
      {"JPEG", Header(2, 2, 24, 4), 0, 64},
      {"palette short", Header(2, 2, 8), 8, 64},  // 256 entries wanted
      {"bits short", Header(16, 16, 8), 8, 64},
      {"colours above 256", [] { auto h = Header(2, 2, 8); h.biClrUsed = 300; return h; }(), 8, 64},
      {"masks missing", Header(2, 2, 16, BI_BITFIELDS), 4, 64},
      {"RLE without size", Header(2, 2, 8, BI_RLE8), 8, 64},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER h = c.header;
    if (h.biBitCount == 8 && h.biClrUsed == 0 && std::string(c.what) != "palette short" &&
        std::string(c.what) != "bits short")
      h.biClrUsed = 2;
    CDibPixels out;
    std::vector<uint8_t> colors(c.colorBytes, 0);
    EXPECT_FALSE(DecodeDib(h, colors.data(), colors.size(), bits.data(), c.bitsBytes, out, nullptr)) << c.what;
    EXPECT_TRUE(out.vPixels.empty()) << c.what;
  }
}

TEST(Dib, StretchDIBitsTakesItsSourceFromTheLowerLeftCorner) {
  // 2 x 2, 24 bits: top row red, green; bottom row blue, white.
  struct {
    BITMAPINFOHEADER h;
  } info{Header(2, 2, 24)};
  std::vector<uint8_t> bits = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,   // bottom: blue, white
                               0, 0, 0xFF, 0, 0xFF, 0, 0, 0};        // top: red, green
  CRecordingDC dc;
  const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
  // The source pixel (0, 0) of a bottom-up bitmap is its lower-left one: blue.
  EXPECT_EQ(dc.StretchDIBits(10, 20, 100, 50, 0, 0, 1, 1, bits.data(), bits.size(), bmi, sizeof info, DIB_RGB_COLORS,
                             SRCCOPY),
            1);
  ASSERT_EQ(dc.Ops().size(), 1u);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(10, 20, 110, 70));
  EXPECT_EQ(dc.Ops()[0].source, CRect(0, 1, 1, 2));
  EXPECT_EQ(dc.Ops()[0].uFirstPixel, Opaque(kBlue));
  // A negative destination width mirrors.
  dc.Clear();
  dc.StretchDIBits(110, 20, -100, 50, 0, 0, 2, 2, bits.data(), bits.size(), bmi, sizeof info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(110, 20, 10, 70));
  // Short bits, palette colours or another raster operation draw nothing.
  dc.Clear();
  EXPECT_EQ(dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits.data(), 15, bmi, sizeof info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits.data(), 16, bmi, sizeof info, DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits.data(), 16, bmi, sizeof info, DIB_RGB_COLORS, 0x00660046), 0);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits.data(), 16, bmi, 39, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_TRUE(dc.Ops().empty());
}
