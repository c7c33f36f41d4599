// Bitmap objects and handles: the packed header a bitmap gives, loading from it with and
// without the request for run-length rows, storing into it, and the section a picture makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DibTestSupport.h"
#include "gdi/DibSection.h"
#include "platform/Win32Error.h"

namespace {

// Bitmap objects here wrap a shared section, and the tests move pictures between such sections and
// plain pictures in both directions. Loading begins with a packed block of header, masks and
// colour table; its rows stay zero unless the section is run-length coded, in which case the coded
// bytes come along and a flag says so. Error codes are compared for the object and the handle
// separately. The last test stores across depths and odd widths to check the handling of partly
// used bytes.
DibSectionPtr Section(int bits, int32_t w, int32_t h, uint32_t compression = BI_RGB) {
  DibSectionPtr s = CreateDibSection(DibHeader(bits, w, h, compression));
  EXPECT_TRUE(s);
  return s;
}

// A 4 by 2 run-length section: row one index 5, row two index 7.
DibSectionPtr RleSection() {
  // Each pair is a count and an index; a count of 0 introduces a mark, with 0 ending the row and 1
  // ending the picture. Rows of a positive height are stored from the bottom, so index 5 fills the
  // lower row.
  const uint8_t runs[] = {4, 5, 0, 0, 4, 7, 0, 1};
  BITMAPINFOHEADER h = DibHeader(8, 4, 2, BI_RLE8);
  // Needed because the length of the coded data cannot be worked out from the dimensions.
  h.biSizeImage = sizeof runs;
  DibBlockPtr block = MakeDibBlock(h);
  const CDibLayout layout = CDibLayout::Of(h);
  std::memcpy(block->Data() + layout.iPixelOffset, runs, sizeof runs);
  auto s = std::make_shared<CDibSection>();
  EXPECT_TRUE(s->Attach(std::move(block)));
  return s;
}

TEST(DibHandles, PackedHeaderRefusals) {
  CBitmap none;
  CBitmap empty;
  // A section object exists here but has no block, which has to count as a bad handle just like no
  // section at all.
  empty.m_pSection = std::make_shared<CDibSection>();
  CBitmap good;
  good.m_pSection = Section(8, 3, 2);
  CDibData attached;
  ASSERT_TRUE(attached.Attach(MakeDibBlock(DibHeader(8, 1, 1))));
  struct Case {
    const char* what;
    const CDibData* dib;
    const CBitmap* bitmap;
    uint32_t error;
  } cases[] = {
      {"no bitmap object", nullptr, nullptr, hx::ERROR_INVALID_PARAMETER},
      {"no handle", nullptr, &none, hx::ERROR_INVALID_HANDLE},
      {"handle to nothing", nullptr, &empty, hx::ERROR_INVALID_HANDLE},
      {"already attached", &attached, &good, hx::ERROR_ALREADY_INITIALIZED},
  };
  for (const Case& c : cases) {
    CDibData fresh;
    const CDibData& dib = c.dib ? *c.dib : fresh;
    // Set to true beforehand, so the false expected below proves that the flag is written on
    // failure too.
    bool copied = true;
    hx::SetLastError(0);
    EXPECT_FALSE(dib.BuildPackedHeader(c.bitmap, &copied)) << c.what;
    EXPECT_EQ(hx::GetLastError(), c.error) << c.what;
    EXPECT_FALSE(copied) << c.what;
    CDibData target;
    // The load below goes into a fresh picture, so the already attached case cannot arise there.
    if (c.dib) continue;
    EXPECT_FALSE(target.LoadFromBitmap(c.bitmap, false)) << c.what;
    EXPECT_EQ(hx::GetLastError(), c.error) << c.what;
    EXPECT_TRUE(target.IsEmpty()) << c.what;
  }
  // Storing: no bitmap, no handle, nothing attached.
  CDibData source;
  ASSERT_TRUE(source.Attach(MakeDibBlock(DibHeader(8, 3, 2))));
  // The cast picks the overload for bitmap objects, as a bare nullptr would also convert to a
  // shared handle.
  EXPECT_FALSE(source.StoreToBitmap(static_cast<const CBitmap*>(nullptr)));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(source.StoreToBitmap(&none));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CDibData().StoreToHandle(good.m_pSection));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
}

TEST(DibHandles, PackedHeaderHoldsHeaderMasksAndTable) {
  CBitmap palette;
  palette.m_pSection = Section(8, 3, 2);
  const RGBQUAD entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  ASSERT_TRUE(palette.m_pSection->SetColorTable(10, 2, entries));
  // A pixel that is not zero makes the check for zero rows below mean something.
  palette.m_pSection->SetPixelValue(1, 1, 11);
  bool copied = true;
  DibBlockPtr block = CDibData().BuildPackedHeader(&palette, &copied);
  ASSERT_TRUE(block);
  EXPECT_FALSE(copied);
  const CDibLayout layout = CDibLayout::Of(*palette.m_pSection->GetHeader());
  EXPECT_GE(int64_t(block->Size()), layout.iAllocationSize);
  EXPECT_EQ(std::memcmp(block->Data(), palette.m_pSection->GetHeader(), 40), 0);
  // The entries were set from index 10, and 10 entries of 4 bytes put them 40 bytes into the
  // table.
  EXPECT_EQ(std::memcmp(block->Data() + layout.iColorTableOffset + 40, entries, sizeof entries), 0);
  // The rows are not read here: zero.
  for (int64_t i = layout.iPixelOffset; i < layout.iPixelOffset + layout.iImageSize; ++i)
    ASSERT_EQ(block->Data()[i], 0) << i;

  CBitmap fields;
  BITMAPINFOHEADER h = DibHeader(16, 2, 2, BI_BITFIELDS);
  DibBlockPtr raw = MakeDibBlock(h);
  // These differ from the 5-5-5 defaults, so finding them in the packed block shows that they came
  // from the section.
  const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(raw->Data() + 40, masks565, sizeof masks565);
  fields.m_pSection = std::make_shared<CDibSection>();
  ASSERT_TRUE(fields.m_pSection->Attach(std::move(raw)));
  block = CDibData().BuildPackedHeader(&fields, &copied);
  ASSERT_TRUE(block);
  EXPECT_EQ(std::memcmp(block->Data() + 40, masks565, sizeof masks565), 0);
}

TEST(DibHandles, RunLengthSectionsAreCopiedWhole) {
  CBitmap rle;
  rle.m_pSection = RleSection();
  // Starts at the opposite of the expected value, as in the refusal test.
  bool copied = false;
  DibBlockPtr block = CDibData().BuildPackedHeader(&rle, &copied);
  ASSERT_TRUE(block);
  EXPECT_TRUE(copied);
  const CDibLayout layout = CDibLayout::Of(*rle.m_pSection->GetHeader());
  EXPECT_EQ(std::memcmp(block->Data() + layout.iPixelOffset, rle.m_pSection->GetBlockData() + layout.iPixelOffset,
                        size_t(layout.iImageSize)),
            0);
  CDibData dib;
  ASSERT_TRUE(dib.LoadFromBitmap(&rle, true));
  EXPECT_EQ(dib.GetHeader()->biCompression, uint32_t(BI_RLE8));
  EXPECT_EQ(dib.GetPixelValue(0, 0), -1);  // no rows until it is uncompressed
}

TEST(DibHandles, LoadingWithOrWithoutCompressionGivesPlainRows) {
  for (int bits : {4, 8, 24}) {
    for (bool compress : {false, true}) {
      CBitmap bitmap;
      bitmap.m_pSection = Section(bits, 5, 3);
      if (bits <= 8) {
        // Blue comes first, so this entry is the same colour as RGB(30, 20, 10) in the other
        // branch, and one check serves all three depths.
        const RGBQUAD entry = {10, 20, 30, 0};
        bitmap.m_pSection->SetColorTable(3, 1, &entry);
        bitmap.m_pSection->SetPixelValue(4, 2, 3);
      } else {
        bitmap.m_pSection->SetPixelColor(4, 2, RGB(30, 20, 10));
      }
      CDibData dib;
      ASSERT_TRUE(dib.LoadFromBitmap(&bitmap, compress)) << bits << compress;
      const BITMAPINFOHEADER& h = *dib.GetHeader();
      // Asking for run-length rows does not create them: a plain section still loads as plain
      // rows.
      EXPECT_EQ(h.biCompression, uint32_t(BI_RGB));
      // The size is filled in from padded rows: five 24-bit pixels take 15 bytes, padded to 16,
      // and three rows make 48.
      EXPECT_EQ(int64_t(h.biSizeImage), CDibLayout::Of(h).iRowSize * 3);
      // With the request, the header states the full table, 16 or 256 colours.
      if (compress && bits <= 8) EXPECT_EQ(h.biClrUsed, 1u << bits);
      EXPECT_EQ(dib.GetPixelColor(4, 2), RGB(30, 20, 10)) << bits << compress;
      EXPECT_EQ(dib.GetPixelColor(0, 0), RGB(0, 0, 0));
      // By handle: the same.
      CDibData byHandle;
      ASSERT_TRUE(byHandle.LoadFromHandle(bitmap.m_pSection, compress));
      EXPECT_EQ(byHandle.GetPixelColor(4, 2), RGB(30, 20, 10));
    }
  }
}

TEST(DibHandles, StoreThroughTheBitmapObjectAndMakeASection) {
  CDibData dib;
  ASSERT_TRUE(dib.Attach(MakeDibBlock(DibHeader(24, 3, 2))));
  dib.SetPixelColor(2, 1, RGB(7, 8, 9));
  CBitmap bitmap;
  bitmap.m_pSection = Section(24, 3, 2);
  EXPECT_TRUE(dib.StoreToBitmap(&bitmap));
  EXPECT_EQ(bitmap.m_pSection->GetPixelColor(2, 1), RGB(7, 8, 9));
  CBitmap other;
  // Both shapes come to 24 bytes, two rows of 12 against three of 8, so the refusal has to rest on
  // the dimensions and not on the image size.
  other.m_pSection = Section(24, 2, 3);
  EXPECT_FALSE(dib.StoreToBitmap(&other));
  EXPECT_EQ(other.m_pSection->GetPixelColor(1, 1), RGB(0, 0, 0));

  DibSectionPtr made = dib.MakeDibSection();
  ASSERT_TRUE(made);
  EXPECT_NE(made.get(), &dib);
  EXPECT_EQ(made->GetPixelColor(2, 1), RGB(7, 8, 9));
  // A run-length picture makes a section of its compressed block.
  CDibData rle(*RleSection());
  DibSectionPtr packed = rle.MakeDibSection();
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->GetHeader()->biCompression, uint32_t(BI_RLE8));
}

// Storing copies whole bytes of a row at once: every depth, with widths that end inside a
// byte, must still land pixel for pixel, and pixels of another picture's last byte too.
TEST(DibHandles, StoreCopiesEveryPixelOfEveryDepth) {
  for (int bits : {1, 2, 4, 8, 16, 24, 32}) {
    // At one bit, 9 pixels use one bit of the second byte and 33 use one bit of the fifth, so the
    // tail of a row is tested with hardly any bits in it.
    for (int32_t w : {1, 3, 5, 7, 9, 33}) {
      CDibData dib;
      ASSERT_TRUE(dib.Attach(MakeDibBlock(DibHeader(bits, w, 3))));
      // Shifting a 32-bit value by 32 is undefined, so the deepest format gets its mask written
      // out.
      const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) dib.SetPixelValue(x, y, uint32_t(x * 7 + y * 13 + 1) & mask);
      CDibData target;
      ASSERT_TRUE(target.Attach(MakeDibBlock(DibHeader(bits, w, 3))));
      // The target starts with all bits set, so a pixel that the store skips keeps the mask value
      // and differs from most of the pattern.
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) target.SetPixelValue(x, y, mask);
      // This shared_ptr points at the local picture but owns nothing, so it does not delete it.
      // The picture is declared first and therefore outlives the handle.
      std::shared_ptr<CDibData> section(std::shared_ptr<CDibData>(), &target);
      ASSERT_TRUE(dib.StoreToHandle(section)) << bits << " " << w;
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(target.GetPixelValue(x, y), dib.GetPixelValue(x, y)) << bits << " " << w << " " << x << "," << y;
    }
  }
}

}  // namespace

