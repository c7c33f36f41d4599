// The bitmap-file loader: the formats it reads, and the files it refuses because they say
// more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "BmpWriter.h"
#include "PrintTestSupport.h"
#include "gdi/RecordingDC.h"
#include "runtime/print/PageDrawState.h"
#include "runtime/print/VMBitmapFile.h"

namespace {

// Four palette colours in a 4 x 4 checker of 2 x 2 blocks (0 1 / 2 3).
uint32_t Quadrant(int x, int y) { return uint32_t((y >= 2 ? 2 : 0) + (x >= 2 ? 1 : 0)); }
// Red, green, blue and yellow as 0xRRGGBB, in the order of Quadrant's results. The vector serves
// both as a file's palette and as the expected colours.
const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// Decodes the loader's two buffers: vInfo holds a 40-byte header followed by the masks or colour
// table, vBits the rows. Call it only for a loaded bitmap, since with fewer than 40 bytes in vInfo
// the subtraction would wrap around.
CDibPixels DecodeLoaded(const LoadedBitmap& bmp) {
  CDibPixels px;
  BITMAPINFOHEADER h = bmp.Header();
  std::string error;
  EXPECT_TRUE(DecodeDib(h, bmp.vInfo.data() + 40, bmp.vInfo.size() - 40, bmp.vBits.data(), bmp.vBits.size(), px,
                        &error))
      << error;
  return px;
}

// Drops ReadBitmap's own result; callers look at bLoaded and, if they asked for it, the reason
// text.
LoadedBitmap Read(const std::vector<uint8_t>& file, std::string* error = nullptr) {
  LoadedBitmap bmp;
  std::string reason;
  VMBitmapFile::ReadBitmap(file.data(), file.size(), bmp, &reason);
  if (error) *error = reason;
  return bmp;
}

}  // namespace

TEST(BitmapFile, ReadsEveryBitCountWithItsColours) {
  for (uint16_t bits : {1, 4, 8, 24}) {
    BmpSpec spec;
    spec.uBits = bits;
    if (bits == 1) {
      spec.vPalette = {0x000000, 0xFFFFFF};
      // One bit allows two colours only, so the picture is a black left half and a white right
      // half instead of the four blocks.
      spec.fnPixel = [](int x, int) { return uint32_t(x >= 2); };
    } else if (bits == 24) {
      spec.fnPixel = [](int x, int y) { return kColours[Quadrant(x, y)]; };
    } else {
      spec.vPalette = kColours;
      spec.fnPixel = Quadrant;
    }
    std::string error;
    LoadedBitmap bmp = Read(BuildBmp(spec), &error);
    ASSERT_TRUE(bmp.bLoaded) << bits << ": " << error;
    CDibPixels px = DecodeLoaded(bmp);
    // 4 x 4 pixels; checked first because the loop below indexes without bounds checks.
    ASSERT_EQ(px.vPixels.size(), 16u);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        uint32_t want = bits == 1 ? (x >= 2 ? 0xFFFFFF : 0) : kColours[Quadrant(x, y)];
        // Decoded rows run from the top while the file stores the bottom row first, so a missed
        // flip would swap the upper and lower blocks. The mask drops the top byte, which is not
        // part of the colour.
        EXPECT_EQ(px.vPixels[size_t(y * 4 + x)] & 0xFFFFFF, want) << bits << " at " << x << "," << y;
      }
  }
}

// A core header's table has three bytes a colour. The loader rewrites it to four, so that later
// code meets a single layout.
TEST(BitmapFile, CoreHeaderTablesWidenToFourBytes) {
  BmpSpec spec;
  spec.bCoreHeader = true;
  spec.uBits = 8;
  spec.vPalette.resize(256);
  for (int i = 0; i < 256; ++i) spec.vPalette[size_t(i)] = uint32_t(i) << 8;  // shades of green
  // Pixel (x, y) gets index (y * 4 + x) * 16, from 0 up to 240, so the 16 pixels all differ.
  spec.fnPixel = [](int x, int y) { return uint32_t(y * 4 + x) * 16; };
  LoadedBitmap bmp = Read(BuildBmp(spec));
  ASSERT_TRUE(bmp.bLoaded);
  EXPECT_EQ(bmp.vInfo.size(), 40u + 256 * 4);
  EXPECT_EQ(bmp.Header().biClrUsed, 256u);
  // The last entry, which would be off if any earlier one had kept its three bytes.
  const uint8_t* entry = bmp.vInfo.data() + 40 + 255 * 4;
  EXPECT_EQ(entry[0], 0);    // blue
  EXPECT_EQ(entry[1], 255);  // green
  EXPECT_EQ(entry[2], 0);
  EXPECT_EQ(entry[3], 0);
  // Pixel 5 is (1, 1): index 80, so its colour is 80 in the green byte, 0x005000.
  EXPECT_EQ(DecodeLoaded(bmp).vPixels[5] & 0xFFFFFF, uint32_t(5 * 16) << 8);

  // A whole core bitmap shorter than an info header still loads.
  BmpSpec tiny;
  tiny.bCoreHeader = true;
  tiny.iWidth = tiny.iHeight = 1;
  tiny.fnPixel = [](int, int) { return 0x123456u; };
  std::vector<uint8_t> file = BuildBmp(tiny);
  // 14 + 12 + 4 = 30 bytes: one 24-bit pixel, its row padded to 4. A loader that insisted on 40
  // bytes of header would refuse it.
  ASSERT_LT(file.size(), 40u);
  LoadedBitmap small = Read(file);
  ASSERT_TRUE(small.bLoaded);
  EXPECT_EQ(DecodeLoaded(small).vPixels[0] & 0xFFFFFF, 0x123456u);
}

TEST(BitmapFile, ReadsBitmapsWithoutAFileHeader) {
  BmpSpec spec;
  spec.bFileHeader = false;
  spec.fnPixel = [](int, int) { return 0xABCDEFu; };
  LoadedBitmap bmp = Read(BuildBmp(spec));
  ASSERT_TRUE(bmp.bLoaded);
  EXPECT_EQ(DecodeLoaded(bmp).vPixels[0] & 0xFFFFFF, 0xABCDEFu);
  // BuildBmp writes 0 as the image size, so these 48 bytes were worked out by the loader.
  EXPECT_EQ(bmp.Header().biSizeImage, 4u * 12);  // 24-bit rows of 12 bytes, filled in
  // The length of 40 offers just the header, which is enough to work out the colour count.
  EXPECT_EQ(VMBitmapFile::BitmapColorCount(BuildBmp(spec).data(), 40), 0u);  // 24 bits: no table
}

TEST(BitmapFile, BitFieldMasksFollowTheHeader) {
  BmpSpec spec;
  spec.uBits = 16;
  spec.uCompression = 3;
  // Five bits of red, six of green, five of blue.
  spec.vMasks = {0xF800, 0x07E0, 0x001F};
  spec.fnPixel = [](int x, int) { return x < 2 ? 0xF800u : 0x07E0u; };
  LoadedBitmap bmp = Read(BuildBmp(spec));
  ASSERT_TRUE(bmp.bLoaded);
  uint32_t red;
  // Copied out, as the byte buffer promises no alignment for a 32-bit read.
  memcpy(&red, bmp.vInfo.data() + 40, 4);
  EXPECT_EQ(red, 0xF800u);
  CDibPixels px = DecodeLoaded(bmp);
  // A field with all its bits set must widen to a full 255, not to 0xF8 as a plain shift would
  // leave it.
  EXPECT_EQ(px.vPixels[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px.vPixels[3] & 0xFFFFFF, 0x00FF00u);
}

TEST(BitmapFile, RefusesLyingAndTruncatedFiles) {
  BmpSpec spec;
  spec.uBits = 8;
  spec.vPalette = kColours;
  spec.fnPixel = Quadrant;
  // 86 bytes in all. The cases below patch fixed places in them: the bits offset at 10, header
  // size at 14, width at 18, height at 22, planes at 26, bit count at 28, compression at 30 and
  // colours used at 46.
  const std::vector<uint8_t> good = BuildBmp(spec);  // 14 + 40 + 16 + 16 bytes
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"huge width", [](auto& f) { SetLE32(f, 18, 60000); }},
      {"huge height", [](auto& f) { SetLE32(f, 22, 60000); }},
      {"width beyond the cap", [](auto& f) { SetLE32(f, 18, 0x7FFFFFFF); }},
      {"negative width", [](auto& f) { SetLE32(f, 18, uint32_t(-4)); }},
      {"zero height", [](auto& f) { SetLE32(f, 22, 0); }},
      {"two planes", [](auto& f) { f[26] = 2; }},
      {"bit count 7", [](auto& f) { f[28] = 7; }},
      {"unknown compression", [](auto& f) { SetLE32(f, 30, 9); }},
      {"header size 64", [](auto& f) { SetLE32(f, 14, 64); }},
      {"colours above 256", [](auto& f) { SetLE32(f, 46, 1000); }},
      {"bits offset beyond the file", [](auto& f) { SetLE32(f, 10, 5000); }},
      {"bits offset inside the header", [](auto& f) { SetLE32(f, 10, 20); }},
      {"bits cut short", [](auto& f) { f.resize(f.size() - 1); }},
      {"table cut short", [](auto& f) { f.resize(14 + 40 + 8); }},
      {"header cut short", [](auto& f) { f.resize(14 + 30); }},
      {"file header only", [](auto& f) { f.resize(10); }},
      {"compressed without size", [](auto& f) { SetLE32(f, 30, 1); }},
  };
  // The undamaged file has to load, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(Read(good).bLoaded);
  for (const Case& c : cases) {
    // A fresh copy each time, so that one case's damage does not carry over to the next.
    std::vector<uint8_t> file = good;
    c.damage(file);
    std::string error;
    LoadedBitmap bmp = Read(file, &error);
    EXPECT_FALSE(bmp.bLoaded) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // A refusal must not hand over half-read pixels.
    EXPECT_TRUE(bmp.vBits.empty()) << c.what;
  }
}

TEST(BitmapFile, LoadsFromFilesOnePerThread) {
  TempDir dir;
  BmpSpec spec;
  spec.fnPixel = [](int, int) { return 0x00FF00u; };
  ASSERT_TRUE(WriteFile(dir.Path("green.bmp"), BuildBmp(spec)));
  EXPECT_EQ(VMBitmapFile::LoadBitmapFile(dir.Path("missing.bmp").c_str()), 0);
  // A directory is refused like a missing file, with 0 and a reason in LastError.
  EXPECT_EQ(VMBitmapFile::LoadBitmapFile(dir.Dir().c_str()), 0);
  EXPECT_FALSE(VMBitmapFile::LastError().empty());
  ASSERT_EQ(VMBitmapFile::LoadBitmapFile(dir.Path("green.bmp").c_str()), 1);
  EXPECT_TRUE(VMBitmapFile::Loaded().bLoaded);
  // Starts as true, so the check passes only if the other thread really looked and found nothing
  // loaded.
  bool seenElsewhere = true;
  std::thread([&] { seenElsewhere = VMBitmapFile::Loaded().bLoaded; }).join();
  EXPECT_FALSE(seenElsewhere);
  VMBitmapFile::FreeBitmap();
  EXPECT_FALSE(VMBitmapFile::Loaded().bLoaded);
}

TEST(BitmapFile, PrintBitmapFileStretchesIntoTheStateAndFreesIt) {
  TempDir dir;
  BmpSpec spec;
  spec.iWidth = 8;
  spec.iHeight = 2;
  spec.fnPixel = [](int, int) { return 0xFF0000u; };
  ASSERT_TRUE(WriteFile(dir.Path("red.bmp"), BuildBmp(spec)));
  CRecordingDC dc;
  PageDrawState state;
  state.pDC = &dc;
  state.iLeft = 10;
  state.iTop = 20;
  state.iRight = 110;
  state.iBottom = 45;
  state.iHorzOffset = 7;  // moved by the page offset like text
  state.sText = dir.Path("red.bmp");
  EXPECT_EQ(VMBitmapFile::PrintBitmapFile(state), 1);
  ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1);
  // The offset of 7 shifts both sides, 10 to 17 and 110 to 117; top and bottom stay.
  EXPECT_EQ(dc.Ops()[0].rect, CRect(17, 20, 117, 45));
  EXPECT_EQ(dc.Ops()[0].source, CRect(0, 0, 8, 2));
  EXPECT_EQ(dc.Ops()[0].uFirstPixel & 0xFFFFFF, 0xFF0000u);
  // The call overwrites the corners: 110 - 10 = 100 and 45 - 20 = 25. A caller must set right and
  // bottom again before using the state for another rectangle.
  EXPECT_EQ(state.iRight, 100);  // width and height now
  EXPECT_EQ(state.iBottom, 25);
  // The bitmap is loaded and freed within the one call, so nothing stays behind for this thread.
  EXPECT_FALSE(VMBitmapFile::Loaded().bLoaded);

  state.sText = dir.Path("none.bmp");
  // Removes the first image from the record, so that an empty list means the failed call drew
  // nothing.
  dc.Clear();
  EXPECT_EQ(VMBitmapFile::PrintBitmapFile(state), 0);
  EXPECT_TRUE(dc.Ops().empty());
}

namespace {

TEST(BitmapFile, PagePrintingHoldsTheLoadedBitmapAsOneSection) {
  TempDir dir;
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t compression;
  } cases[] = {{"one.bmp", 1, 0}, {"four.bmp", 4, 0}, {"eight.bmp", 8, 0}, {"true.bmp", 24, 0}};
  for (const Case& c : cases) {
    BmpSpec spec;
    spec.uBits = c.bits;
    spec.uCompression = c.compression;
    if (c.bits == 1) {
      spec.vPalette = {0x000000, 0xFFFFFF};
      spec.fnPixel = [](int x, int) { return uint32_t(x >= 2); };
    } else if (c.bits == 24) {
      spec.fnPixel = [](int x, int y) { return kColours[Quadrant(x, y)]; };
    } else {
      spec.vPalette = kColours;
      spec.fnPixel = Quadrant;
    }
    ASSERT_TRUE(WriteFile(dir.Path(c.name), BuildBmp(spec))) << c.name;
    ASSERT_EQ(VMBitmapFile::LoadBitmapFile(dir.Path(c.name).c_str()), 1) << c.name << VMBitmapFile::LastError();
    const LoadedBitmap& loaded = VMBitmapFile::Loaded();
    ASSERT_TRUE(loaded.pSection) << c.name;
    // Once the section holds the picture, both buffers are empty, so width and height must come
    // from the section.
    EXPECT_TRUE(loaded.vInfo.empty() && loaded.vBits.empty()) << c.name;
    EXPECT_EQ(loaded.Width(), 4);
    EXPECT_EQ(loaded.Height(), 4);
    // What the page draws comes from the section.
    CRecordingDC dc;
    // The result follows the bitmap's 4 rows, not the 8 rows of the target.
    EXPECT_EQ(VMBitmapFile::StretchLoadedBitmap(&dc, 0, 0, 8, 8), 4) << c.name;
    ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1) << c.name;
    // The first pixel is the top left one, which is index 0 in either picture.
    const uint32_t first = c.bits == 1 ? 0x000000 : kColours[0];
    EXPECT_EQ(dc.Ops()[0].uFirstPixel & 0xFFFFFF, first) << c.name;
    if (!c.compression) {
      const COLORREF last = loaded.pSection->GetPixelColor(3, 3);
      const uint32_t want = c.bits == 1 ? 0xFFFFFF : kColours[3];
      // COLORREF keeps red in the lowest byte, the reverse of 0xRRGGBB, so the expected colour is
      // taken apart and rebuilt with RGB.
      EXPECT_EQ(RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF), last) << c.name;
    }
    VMBitmapFile::FreeBitmap();
    EXPECT_FALSE(VMBitmapFile::Loaded().pSection);
  }
}

}  // namespace

namespace {

TEST(BitmapFile, RunLengthFileIsHeldAsACompressedSection) {
  // 4 x 2, 8-bit RLE, two colours: bottom row index 1 (green), top row index 0 (red).
  const uint8_t runs[] = {4, 1, 0, 0, 4, 0, 0, 1};
  std::vector<uint8_t> file;
  // File header, info header and two colours of 4 bytes: the runs begin at byte 62.
  const uint32_t offset = 14 + 40 + 8;
  PutLE(file, 0x4D42, 2);
  PutLE(file, offset + sizeof runs, 4);
  PutLE(file, 0, 4);
  PutLE(file, offset, 4);
  for (uint32_t v : {40u, 4u, 2u}) PutLE(file, v, 4);
  PutLE(file, 1, 2);
  PutLE(file, 8, 2);
  // The size of the runs must be given here: it cannot be worked out from width and height, and a
  // compressed file with size 0 is refused.
  for (uint32_t v : {1u, uint32_t(sizeof runs), 0u, 0u, 2u, 0u}) PutLE(file, v, 4);  // BI_RLE8
  for (uint32_t c : {0xFF0000u, 0x00FF00u}) PutLE(file, c, 4);
  file.insert(file.end(), runs, runs + sizeof runs);
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.Path("rle.bmp"), file));
  ASSERT_EQ(VMBitmapFile::LoadBitmapFile(dir.Path("rle.bmp").c_str()), 1) << VMBitmapFile::LastError();
  const LoadedBitmap& loaded = VMBitmapFile::Loaded();
  ASSERT_TRUE(loaded.pSection);
  // The section keeps the runs as they are; they are not unpacked on loading.
  EXPECT_EQ(loaded.pSection->GetHeader()->biCompression, uint32_t(BI_RLE8));
  CRecordingDC dc;
  EXPECT_GT(VMBitmapFile::StretchLoadedBitmap(&dc, 0, 0, 4, 2), 0);
  ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1);
  // Red, although the green row comes first in the file: the positive height means rows are stored
  // from the bottom up.
  EXPECT_EQ(dc.Ops()[0].uFirstPixel & 0xFFFFFF, 0xFF0000u);  // the top row
  VMBitmapFile::FreeBitmap();
}

}  // namespace
