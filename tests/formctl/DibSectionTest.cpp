// Bitmap sections: creating them (2 bits refused), the query, and reading and writing their
// pixels as bottom-up 24-bit rows whatever their own depth and storage order.
#include <gtest/gtest.h>

#include "DibTestSupport.h"
#include "gdi/DibSection.h"
#include "platform/Win32Error.h"

namespace {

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
      ASSERT_TRUE(SetDibBits24(*section, rows));
      EXPECT_EQ(section->GetPixelColor(2, 1), RGB(255, 255, 255));
      EXPECT_EQ(section->GetPixelColor(0, 0), RGB(255, 255, 255));
      EXPECT_EQ(section->GetPixelColor(1, 1), RGB(0, 0, 0));
    }
  }
}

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
  EXPECT_FALSE(SetDibBits24(*section, std::vector<uint8_t>(15, 0xFF)));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(section->GetPixelColor(0, 0), RGB(1, 2, 3));  // nothing written
  BITMAPINFOHEADER rle = DibHeader(8, 2, 2, BI_RLE8);
  rle.biSizeImage = 4;
  DibSectionPtr compressed = CreateDibSection(rle);
  ASSERT_NE(compressed, nullptr);
  std::vector<uint8_t> rows;
  EXPECT_FALSE(GetDibBits24(*compressed, &rows));
  EXPECT_FALSE(SetDibBits24(*compressed, std::vector<uint8_t>(16, 0)));
}

}  // namespace
