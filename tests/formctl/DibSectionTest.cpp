// Bitmap sections: creating them (2 bits refused), the query, and reading and writing their
// pixels as bottom-up 24-bit rows whatever their own depth and storage order.
#include <gtest/gtest.h>

#include <cstring>

#include "DibTestSupport.h"
#include "gdi/DibSection.h"
#include "platform/Win32Error.h"

namespace {

// The stride is the row's bits rounded up to a multiple of 32: 9 pixels of 1 bit need 4 bytes, 5
// pixels of 8 bits are 40 bits and need 8, 3 pixels of 24 bits are 72 and need 12. A depth of 2
// and a width of 0 are refused.
TEST(DibSection, CreateAndQuery) {
  struct Case {
    int bits;
    int32_t width, height;
    bool made;
    int64_t stride;
  };
  for (const Case& c : {Case{1, 9, 2, true, 4}, Case{2, 4, 4, false, 0}, Case{4, 3, -2, true, 4},
                        Case{8, 5, 1, true, 8}, Case{24, 3, 2, true, 12}, Case{32, 2, 2, true, 8},
                        Case{24, 0, 2, false, 0}}) {
    SCOPED_TRACE(c.bits);
    hx::SetLastError(0);
    DibSectionPtr section = CreateDibSection(DibHeader(c.bits, c.width, c.height));
    ASSERT_EQ(section != nullptr, c.made);
    if (!c.made) {
      EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
      continue;
    }
    DibSectionInfo info;
    ASSERT_TRUE(QueryDibSection(*section, &info));
    EXPECT_EQ(info.iWidth, c.width);
    // The query reports the height without its sign; the sign comes out as bTopDown, so -2 gives 2
    // and true.
    EXPECT_EQ(info.iHeight, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(info.uBits, c.bits);
    EXPECT_EQ(info.iStride, c.stride);
    EXPECT_EQ(info.bTopDown, c.height < 0);
  }
  CDibSection empty;
  DibSectionInfo info;
  EXPECT_FALSE(QueryDibSection(empty, &info));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
}

TEST(DibSection, TwentyFourBitRowsRoundTripOnEveryDepthAndOrder) {
  // Matters at 1 bit, where index 1 is white.
  const RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (int32_t height : {2, -2}) {
    for (int bits : {1, 24, 32}) {
      SCOPED_TRACE(bits * height);
      DibSectionPtr section = CreateDibSection(DibHeader(bits, 3, height), table);
      ASSERT_NE(section, nullptr);
      ASSERT_TRUE(section->SetPixelColor(0, 0, RGB(255, 255, 255)));  // top left
      std::vector<uint8_t> rows;
      ASSERT_TRUE(GetDibBits24(*section, &rows));
      ASSERT_EQ(rows.size(), 24u);  // 3 pixels of 3 bytes padded to 12, two rows
      // Bottom-up: the top row is the second stored row.
      EXPECT_EQ(rows[12], 255);
      EXPECT_EQ(rows[0], 0);
      // Write the bottom right pixel white (blue, green, red) and read it back.
      rows[6] = rows[7] = rows[8] = 255;
      // Offset 6 is the third pixel of the first stored row, so it lands at (2,1) counted from the
      // top. The whole buffer is written back, which is why the white pixel at the top left has to
      // survive too.
      ASSERT_TRUE(SetDibBits24(*section, rows));
      EXPECT_EQ(section->GetPixelColor(2, 1), RGB(255, 255, 255));
      EXPECT_EQ(section->GetPixelColor(0, 0), RGB(255, 255, 255));
      EXPECT_EQ(section->GetPixelColor(1, 1), RGB(0, 0, 0));
    }
  }
}

// White and black cannot show a swap of red and blue; three different values can. The rows hold
// blue first, so RGB(200, 100, 50) reads as 50, 100, 200.
TEST(DibSection, TwentyFourBitColoursKeepTheirByteOrder) {
  DibSectionPtr section = CreateDibSection(DibHeader(24, 1, 1));
  ASSERT_NE(section, nullptr);
  section->SetPixelColor(0, 0, RGB(200, 100, 50));
  std::vector<uint8_t> rows;
  ASSERT_TRUE(GetDibBits24(*section, &rows));
  EXPECT_EQ((std::vector<uint8_t>{rows[0], rows[1], rows[2]}), (std::vector<uint8_t>{50, 100, 200}));
}

TEST(DibSection, RowsOfAnotherSizeOrACompressedSectionAreRefused) {
  DibSectionPtr section = CreateDibSection(DibHeader(24, 2, 2));
  ASSERT_NE(section, nullptr);
  section->SetPixelColor(0, 0, RGB(1, 2, 3));
  hx::SetLastError(0);
  // Two pixels take 6 bytes, padded to 8, so two rows are 16 bytes; 15 is one short. The 0xFF
  // filling would show up in the pixel below if the first row had been copied before the refusal.
  EXPECT_FALSE(SetDibBits24(*section, std::vector<uint8_t>(15, 0xFF)));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(section->GetPixelColor(0, 0), RGB(1, 2, 3));  // nothing written
  BITMAPINFOHEADER rle = DibHeader(8, 2, 2, BI_RLE8);
  // The size of run-length data does not follow from width and height, so the header states it.
  rle.biSizeImage = 4;
  DibSectionPtr compressed = CreateDibSection(rle);
  ASSERT_NE(compressed, nullptr);
  std::vector<uint8_t> rows;
  EXPECT_FALSE(GetDibBits24(*compressed, &rows));
  // 16 bytes is the right size for 2 by 2 pixels, so the refusal here is due to the compression.
  EXPECT_FALSE(SetDibBits24(*compressed, std::vector<uint8_t>(16, 0)));
}

}  // namespace

#include "gdi/Quantizer.h"

namespace {

// The colours a section's scan files, in palette order.
std::vector<COLORREF> Scanned(const DibSectionPtr& section) {
  CQuantizer quantizer(256, 8);
  if (!quantizer.ScanBitmap(section)) return {};
  // FillPalette gets a bare pointer, so the array must be sized from the leaf count after the
  // scan.
  std::vector<RGBQUAD> entries(quantizer.GetLeafCount());
  quantizer.FillPalette(entries.data());
  std::vector<COLORREF> out;
  for (const RGBQUAD& q : entries) out.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return out;
}

TEST(DibSectionScan, EveryDepthAndBothStorageOrders) {
  struct Case {
    int bits;
    int32_t height;
    uint32_t value;  // stored at (0, 0) on the direct depths
    COLORREF expected;
  };
  // Entry 1 is stored blue 30, green 20, red 10 and is therefore expected as RGB(10, 20, 30).
  const RGBQUAD table[2] = {{0, 0, 0, 0}, {30, 20, 10, 0}};
  // At 16 bits each colour has five: 0x7C00 is red 31, and 31 * 8 gives 248, not 255. Height 1 or
  // -1 picks the storage order.
  for (const Case& c : {Case{16, 1, 0x7C00, RGB(248, 0, 0)}, Case{16, -1, 0x001F, RGB(0, 0, 248)},
                        Case{24, 1, 0x123456, RGB(0x12, 0x34, 0x56)}, Case{32, -1, 0x00ABCDEF, RGB(0xAB, 0xCD, 0xEF)},
                        Case{1, -1, 1, RGB(10, 20, 30)}, Case{8, 1, 1, RGB(10, 20, 30)}}) {
    SCOPED_TRACE(c.bits * c.height);
    DibSectionPtr section = CreateDibSection(DibHeader(c.bits, 1, c.height, BI_RGB, c.bits <= 8 ? 2 : 0), table);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->SetPixelValue(0, 0, c.value));
    EXPECT_EQ(Scanned(section), std::vector<COLORREF>{c.expected});
  }
  // Ten-bit fields come down to 8 bits.
  DibBlockPtr block = MakeDibBlock(DibHeader(32, 1, 1, BI_BITFIELDS));
  ASSERT_NE(block, nullptr);
  const uint32_t masks[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};
  // The masks follow the 40-byte header and are put in place before the block is moved into the
  // section.
  std::memcpy(block->Data() + 40, masks, sizeof masks);
  auto wide = std::make_shared<CDibSection>();
  ASSERT_TRUE(wide->Attach(std::move(block)));
  // Each field loses its two low bits: 1023 becomes 255, 512 becomes 128 and 4 becomes 1.
  ASSERT_TRUE(wide->SetPixelValue(0, 0, (0x3FFu << 20) | (0x200u << 10) | 0x004u));
  EXPECT_EQ(Scanned(wide), std::vector<COLORREF>{RGB(255, 128, 1)});
  CQuantizer none(16, 4);
  EXPECT_FALSE(none.ScanBitmap(nullptr));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
}

}  // namespace
