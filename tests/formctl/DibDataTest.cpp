// The bitmap wrapper and the octree quantizer: attaching and refusing blocks, pixels by
// value and by colour, colour tables, conversions between depths, and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DibTestSupport.h"
#include "gdi/DibData.h"
#include "gdi/Quantizer.h"
#include "platform/Win32Error.h"

namespace {

// The tests build blocks in memory from a header, attach them to a picture and then read pixels,
// tables and raw bytes back. A block passes to the picture on Attach and comes out again with
// Detach, while loads, stores, copies and conversions work on separate blocks. Failures are
// checked twice, by the return value and by the last error, which is often cleared first so that
// an old code cannot pass for a new one. The quantizer tests feed colours straight in and look at
// the leaves and the palette they average to.
BITMAPINFOHEADER Header(int bits, int32_t width, int32_t height, uint32_t compression = BI_RGB, uint32_t used = 0) {
  return DibHeader(bits, width, height, compression, used);
}

// Attach is checked with EXPECT because the fatal ASSERT form can be used only in functions that
// return void. After a refusal the caller still gets a picture, but an empty one.
std::unique_ptr<CDibData> Make(int bits, int32_t width, int32_t height, uint32_t compression = BI_RGB,
                               uint32_t used = 0) {
  auto dib = std::make_unique<CDibData>();
  EXPECT_TRUE(dib->Attach(MakeDibBlock(Header(bits, width, height, compression, used))));
  return dib;
}

uint32_t LastError() { return hx::GetLastError(); }

TEST(DibLayout, SizesFromTheHeader) {
  // Three pixels of 24 bits take 9 bytes, padded to 12 because rows end on a 4-byte boundary; two
  // rows make 24. With no colour table the pixels follow the 40-byte header directly.
  CDibLayout l = CDibLayout::Of(Header(24, 3, 2));
  EXPECT_EQ(l.iRowSize, 12);
  EXPECT_EQ(l.iImageSize, 24);
  EXPECT_EQ(l.iPixelOffset, 40);
  // A negative height means rows stored top down, and the sizes use its absolute value: three
  // 4-byte rows are 12 bytes. The pixels start after the 6 colours in use, but the allocation
  // leaves room for all 16 that 4 bits can index.
  l = CDibLayout::Of(Header(4, 5, -3, BI_RGB, 6));
  EXPECT_EQ(l.uBitsPerPixel, 4);
  EXPECT_EQ(l.iRowSize, 4);
  EXPECT_EQ(l.iColorCount, 6);
  EXPECT_EQ(l.iPixelOffset, 40 + 24);
  EXPECT_EQ(l.iAllocationSize, 40 + 12 + 16 * 4);
  // With bit fields, three 4-byte masks stand between header and pixels, which moves the pixels
  // from 40 to 52.
  l = CDibLayout::Of(Header(16, 3, 1, BI_BITFIELDS));
  EXPECT_EQ(l.iMaskSize, 12);
  EXPECT_EQ(l.iMaskOffset, 40);
  EXPECT_EQ(l.iPixelOffset, 52);
  BITMAPINFOHEADER h = Header(3, 8, 1);  // planes x bits 3 rounds to 4, rows from 3
  EXPECT_EQ(CDibLayout::Of(h).uBitsPerPixel, 4);
  EXPECT_EQ(CDibLayout::Of(h).iRowSize, 4);
}

TEST(DibData, RefusedBlocks) {
  struct Case {
    const char* name;
    BITMAPINFOHEADER header;
    int64_t cut;  // bytes taken off the made block
  };
  BITMAPINFOHEADER v4 = Header(24, 4, 4);
  v4.biSize = 108;
  BITMAPINFOHEADER lying = Header(24, 100, 100);
  // The header claims one byte of pixels, while 100 rows of 300 bytes need 30000.
  lying.biSizeImage = 1;
  // Eight bits can index 256 colours, so 300 cannot be right.
  BITMAPINFOHEADER colours = Header(8, 4, 4, BI_RGB, 300);
  BITMAPINFOHEADER huge = Header(24, 70000, 1);
  BITMAPINFOHEADER wide = Header(32, 4, 4);
  // Depth is planes times bits, which makes 64 here.
  wide.biPlanes = 2;
  const Case cases[] = {
      {"108-byte header", v4, 0},  {"image size 1", lying, 0},       {"colours past the depth", colours, 0},
      {"too wide", huge, 0},       {"64 bits per pixel", wide, 0},  {"short block", Header(24, 4, 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 4096 bytes are ample for the 4 by 4 headers, so the ones that are not cut are refused for
    // what they say and not for lack of room.
    DibBlockPtr block = std::make_unique<CDibBlock>(4096);
    std::memcpy(block->Data(), &c.header, sizeof c.header);
    if (c.cut) block->Resize(size_t(CDibLayout::Of(c.header).iTotalSize - c.cut));
    // Header plus the one claimed byte: the block agrees with the lie, so only a size worked out
    // from width, height and depth can expose it.
    if (c.header.biSizeImage == 1) block->Resize(41);
    hx::SetLastError(0);
    CDibData dib;
    EXPECT_FALSE(dib.Attach(std::move(block)));
    EXPECT_EQ(LastError(), hx::ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(dib.IsEmpty());
  }
  // Twenty bytes do not even hold the 40-byte header.
  CDibData small;
  EXPECT_FALSE(small.Attach(std::make_unique<CDibBlock>(20)));
  auto dib = Make(8, 2, 2);
  EXPECT_FALSE(dib->Attach(MakeDibBlock(Header(8, 2, 2))));  // already attached
}

TEST(DibData, BitFieldsWithoutMasksGetTheDefaults) {
  auto dib = Make(16, 2, 2, BI_BITFIELDS);
  // The defaults are 5-5-5. They must also be written into the block behind the header, as the
  // copy below shows, so that the block describes its own pixels.
  EXPECT_EQ(dib->GetMask(0), 0x7C00u);
  uint32_t masks[3];
  std::memcpy(masks, dib->GetBlockData() + 40, sizeof masks);
  EXPECT_EQ(masks[0], 0x7C00u);
  EXPECT_EQ(masks[1], 0x3E0u);
  EXPECT_EQ(masks[2], 0x1Fu);
  // A 5-5-5 pixel with all red bits set reads red 248.
  ASSERT_TRUE(dib->SetPixelValue(0, 0, 0x7C00));
  // Five bits are shifted up by three, 31 to 248, and the low bits stay zero, so full red does not
  // reach 255.
  EXPECT_EQ(dib->GetPixelColor(0, 0), RGB(248, 0, 0));
  // The other way the low three bits are dropped: 255 gives 31, 128 gives 16 and 8 gives 1.
  ASSERT_TRUE(dib->SetPixelColor(1, 1, RGB(255, 128, 8)));
  EXPECT_EQ(dib->GetPixelValue(1, 1), (31 << 10) | (16 << 5) | 1);
}

TEST(DibData, MasksWiderThanEightBits) {
  BITMAPINFOHEADER h = Header(32, 1, 1, BI_BITFIELDS);
  DibBlockPtr block = MakeDibBlock(h);
  const uint32_t masks[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};  // 10-10-10
  // The masks go in before Attach, which puts defaults where it finds none.
  std::memcpy(block->Data() + 40, masks, sizeof masks);
  CDibData dib;
  ASSERT_TRUE(dib.Attach(std::move(block)));
  ASSERT_TRUE(dib.SetPixelValue(0, 0, 0x3FF00000 | (512u << 10) | 4u));
  // Ten-bit channels are shifted down by two: 1023 gives 255, 512 gives 128 and 4 gives 1.
  EXPECT_EQ(dib.GetPixelColor(0, 0), RGB(255, 128, 1));
}

TEST(DibData, PixelsByValueAndRowOrder) {
  auto four = Make(4, 3, 2);
  // The right pixel of the byte is written first, so the second write must leave the other half
  // alone. The left pixel is the high half, which makes the byte 0xA5.
  ASSERT_TRUE(four->SetPixelValue(1, 0, 0x5));
  ASSERT_TRUE(four->SetPixelValue(0, 0, 0xA));
  EXPECT_EQ(four->GetPixelValue(0, 0), 0xA);
  EXPECT_EQ(four->GetPixelValue(1, 0), 0x5);
  // Row 0 is the top row: stored last in a bottom-up block.
  const uint8_t* last = four->GetBlockData() + 40 + 64 + 4;
  EXPECT_EQ(last[0], 0xA5);
  // The padded row has room for more pixels than three, but the limit is the width.
  EXPECT_EQ(four->GetPixelValue(3, 0), -1);
  EXPECT_EQ(four->GetPixelValue(0, 2), -1);
  EXPECT_FALSE(four->SetPixelValue(-1, 0, 1));

  // Nine pixels need a second byte. The leftmost pixel is the top bit, so pixel 1 is 0x40 in the
  // first byte and pixel 8 is 0x80 in the next; the 8 added to the offset skips the two-colour
  // table.
  auto one = Make(1, 9, -1);
  ASSERT_TRUE(one->SetPixelValue(8, 0, 1));
  ASSERT_TRUE(one->SetPixelValue(1, 0, 1));
  EXPECT_EQ(one->GetBlockData()[40 + 8], 0x40);
  EXPECT_EQ(one->GetBlockData()[40 + 8 + 1], 0x80);

  auto two = Make(2, 4, 1);
  ASSERT_TRUE(two->SetPixelValue(2, 0, 3));
  EXPECT_EQ(two->GetPixelValue(2, 0), 3);
  EXPECT_EQ(two->GetPixelValue(1, 0), 0);

  auto rgb = Make(24, 2, 1);
  ASSERT_TRUE(rgb->SetPixelColor(1, 0, RGB(10, 20, 30)));
  // A pixel value has red in the high byte, whereas a COLORREF has it in the low one, so the two
  // numbers differ for the same colour.
  EXPECT_EQ(rgb->GetPixelValue(1, 0), (10 << 16) | (20 << 8) | 30);
  EXPECT_EQ(rgb->GetPixelColor(1, 0), RGB(10, 20, 30));
  EXPECT_FALSE(rgb->SetPixelColor(0, 0, CLR_INVALID));

  // An RLE block has no rows until uncompressed.
  BITMAPINFOHEADER rle = Header(8, 4, 4, BI_RLE8);
  // The size of run-length data does not follow from width and height, so the header has to state
  // it.
  rle.biSizeImage = 8;
  CDibData compressed;
  ASSERT_TRUE(compressed.Attach(MakeDibBlock(rle)));
  EXPECT_EQ(compressed.GetPixelValue(0, 0), -1);
  EXPECT_FALSE(compressed.SetPixelValue(0, 0, 1));
  EXPECT_EQ(compressed.ConvertFormat(24, false), nullptr);
}

TEST(DibData, ColourTablesAndNearest) {
  auto dib = Make(8, 2, 2, BI_RGB, 4);
  // An RGBQUAD lists blue first, so entries 1 and 2 are both red 200.
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 0, 200, 0}, {255, 255, 255, 0}};
  ASSERT_TRUE(dib->SetColorTable(0, 4, table));
  // Starting at 2, three entries would run past the table's four.
  EXPECT_FALSE(dib->SetColorTable(2, 3, table));
  hx::SetLastError(0);
  EXPECT_FALSE(dib->SetColorTable(0, 0, table));
  EXPECT_EQ(LastError(), hx::ERROR_INVALID_PARAMETER);
  CDibData empty;
  RGBQUAD out[4];
  EXPECT_FALSE(empty.GetColorTable(0, 1, out));
  EXPECT_EQ(LastError(), hx::ERROR_INVALID_HANDLE);
  ASSERT_TRUE(dib->GetColorTable(1, 2, out));
  EXPECT_EQ(out[0].rgbRed, 200);
  EXPECT_EQ(dib->FindNearestColor(RGB(190, 0, 0)), 1);  // the first of equal entries
  EXPECT_EQ(dib->FindNearestColor(RGB(250, 250, 250)), 3);
  // On an indexed picture a colour is stored as its nearest entry, so 210, 5, 5 becomes index 1
  // and would read back as red 200.
  ASSERT_TRUE(dib->SetPixelColor(0, 0, RGB(210, 5, 5)));
  EXPECT_EQ(dib->GetPixelValue(0, 0), 1);
  // Writing an index does not look at the table: 9 fits in eight bits and is kept, though only 4
  // colours exist. Asking for its colour then finds no entry.
  ASSERT_TRUE(dib->SetPixelValue(1, 1, 9));
  EXPECT_EQ(dib->GetPixelColor(1, 1), CLR_INVALID);
  // Without a colour table there is no index to return.
  EXPECT_EQ(Make(24, 1, 1)->FindNearestColor(RGB(1, 2, 3)), -1);
}

TEST(DibData, ConversionsBetweenDepths) {
  // 4 to 8 bits keeps every index and the table.
  auto four = Make(4, 4, 2);
  RGBQUAD table[16];
  for (int i = 0; i < 16; ++i) table[i] = RGBQUAD{uint8_t(i * 10), uint8_t(i), uint8_t(255 - i), 0};
  ASSERT_TRUE(four->SetColorTable(0, 16, table));
  // Indices 0, 5, 10 and 15 span the whole 4-bit range.
  for (int x = 0; x < 4; ++x) four->SetPixelValue(x, 1, uint32_t(x * 5));
  auto eight = four->ConvertFormat(8, false);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->GetBitsPerPixel(), 8);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(eight->GetPixelValue(x, 1), x * 5);
  RGBQUAD back[16];
  ASSERT_TRUE(eight->GetColorTable(0, 16, back));
  EXPECT_EQ(std::memcmp(back, table, sizeof table), 0);
  // Its own depth: nothing.
  EXPECT_EQ(four->ConvertFormat(4, false), nullptr);

  // 24 bits with 10 greys: the full grey table; with 10 colours: a 10-entry table.
  auto greys = Make(24, 10, 1);
  auto colours = Make(24, 10, 1);
  for (int x = 0; x < 10; ++x) {
    greys->SetPixelColor(x, 0, RGB(uint8_t(x * 20), uint8_t(x * 20), uint8_t(x * 20)));
    colours->SetPixelColor(x, 0, RGB(uint8_t(x * 20), uint8_t(200 - x * 10), 7));
  }
  auto grey8 = greys->ConvertFormat(8, false);
  ASSERT_NE(grey8, nullptr);
  EXPECT_EQ(grey8->GetColorCount(), 256u);
  // In the full grey table the index is the grey level itself, so pixel 3 holds 3 times 20.
  EXPECT_EQ(grey8->GetPixelValue(3, 0), 60);
  auto colour8 = colours->ConvertFormat(8, false);
  ASSERT_NE(colour8, nullptr);
  EXPECT_EQ(colour8->GetColorCount(), 10u);
  // Compared by colour and not by index, since the order of the ten entries is not fixed here.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(colour8->GetPixelColor(x, 0), colours->GetPixelColor(x, 0)) << x;

  // 1 bit: each pixel to the nearer of black and white; back up to 24 bits by colour.
  auto mono = greys->ConvertFormat(1, false);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->GetPixelColor(0, 0), RGB(0, 0, 0));
  // The last pixel is grey 180, closer to 255 than to 0.
  EXPECT_EQ(mono->GetPixelColor(9, 0), RGB(255, 255, 255));
  auto up = colour8->ConvertFormat(24, false);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->GetPixelColor(4, 0), colours->GetPixelColor(4, 0));
  // 4 bits: the 16 standard colours, or the quantizer's with quantize.
  auto vga = colours->ConvertFormat(4, false);
  ASSERT_NE(vga, nullptr);
  EXPECT_EQ(vga->GetColorCount(), 16u);
  auto quantized = colours->ConvertFormat(4, true);
  ASSERT_NE(quantized, nullptr);
  // The quantizer may end with fewer colours than it is allowed, so only the upper limit is
  // checked.
  EXPECT_LE(quantized->GetColorCount(), 16u);
  // A copy is its own block.
  CDibData copy(*colours);
  EXPECT_EQ(copy.GetPixelColor(5, 0), colours->GetPixelColor(5, 0));
  EXPECT_NE(copy.GetBlockData(), colours->GetBlockData());
  // The block now belongs to the caller. A lock count of 0 shows that the pixel reads above
  // released what they locked.
  DibBlockPtr block = copy.Detach();
  EXPECT_TRUE(copy.IsEmpty());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->LockCount(), 0);
}

TEST(Quantizer, Palettes) {
  CQuantizer one(256, 8);
  for (int i = 0; i < 50; ++i) one.AddColor(12, 34, 56);
  // Equal colours share a leaf, and their average is the colour itself.
  ASSERT_EQ(one.GetLeafCount(), 1u);
  RGBQUAD entry;
  one.FillPalette(&entry);
  EXPECT_EQ(entry.rgbRed, 12);
  EXPECT_EQ(entry.rgbGreen, 34);
  EXPECT_EQ(entry.rgbBlue, 56);

  // Up to 256 distinct colours survive exactly.
  CQuantizer exact(256, 8);
  for (int i = 0; i < 256; ++i) exact.AddColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
  ASSERT_EQ(exact.GetLeafCount(), 256u);
  std::vector<RGBQUAD> palette(256);
  exact.FillPalette(palette.data());
  std::vector<bool> seen(256);
  // Palette order need not be the order of adding, so entries are checked by how their channels
  // relate. Marking each red value and counting 256 marks proves that none is missing or doubled.
  for (const RGBQUAD& q : palette) {
    ASSERT_EQ(q.rgbGreen, 255 - q.rgbRed);
    seen[q.rgbRed] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);

  // Averages truncate: red 1 and 2 in one leaf give 1.
  CQuantizer merged(1, 8);
  merged.AddColor(1, 0, 0);
  merged.AddColor(2, 0, 0);
  ASSERT_EQ(merged.GetLeafCount(), 1u);
  merged.FillPalette(&entry);
  EXPECT_EQ(entry.rgbRed, 1);

  CQuantizer many(16, 4);
  for (int i = 0; i < 4096; ++i) many.AddColor(uint8_t(i), uint8_t(i >> 4), uint8_t(i * 3));
  EXPECT_LE(many.GetLeafCount(), 16u);
  EXPECT_EQ(CQuantizer::LowestSetBit(0), -1);
  EXPECT_EQ(CQuantizer::LowestSetBit(0x3E0), 5);
  // The shift that brings a channel to eight bits: positive is left, for five bits 8 - 5 = 3, and
  // negative is right, for ten bits -2.
  EXPECT_EQ(CQuantizer::ScaleShift(0x3E0), 3);
  EXPECT_EQ(CQuantizer::ScaleShift(0x3FF), -2);
}

// Makes node creation fail after a set number of nodes, through the virtual NewNode. The budget
// goes on falling below zero, so once it is used up each later request gets null too.
class FailingQuantizer : public CQuantizer {
 public:
  using CQuantizer::CQuantizer;
  int budget = 3;

 protected:
  QuantizerNode* NewNode() override { return budget-- > 0 ? CQuantizer::NewNode() : nullptr; }
};

TEST(Quantizer, ANodeThatCannotBeMadeEndsTheScan) {
  FailingQuantizer q(256, 8);
  hx::SetLastError(0);
  // The path for one colour at depth 8 needs more than the three nodes granted. It breaks off
  // before a leaf exists, so the leaf count stays 0.
  EXPECT_FALSE(q.AddColor(1, 2, 3));
  EXPECT_EQ(LastError(), hx::ERROR_OUTOFMEMORY);
  EXPECT_EQ(q.GetLeafCount(), 0u);
  CDibQuantizer scan(16, 4);
  // No picture at all is a bad parameter, while a picture with nothing attached is a bad handle.
  EXPECT_FALSE(scan.ScanDib(nullptr));
  EXPECT_EQ(LastError(), hx::ERROR_INVALID_PARAMETER);
  CDibData empty;
  EXPECT_FALSE(scan.ScanDib(&empty));
  EXPECT_EQ(LastError(), hx::ERROR_INVALID_HANDLE);
  RGBQUAD entries[4];
  EXPECT_EQ(empty.GetOptimalPalette(entries, 4, 4), 0u);
}

}  // namespace

namespace {

TEST(DibSections, LoadStoreAndMake) {
  // Make gives sole ownership, but a section handle is shared, so the pointer is released into a
  // shared_ptr.
  auto section = std::shared_ptr<CDibData>(Make(24, 3, 2).release());
  section->SetPixelColor(2, 1, RGB(9, 8, 7));
  CDibData dib;
  EXPECT_TRUE(dib.LoadFromBitmap(section));
  EXPECT_EQ(dib.GetPixelColor(2, 1), RGB(9, 8, 7));
  // A picture that already holds a block does not take a second one.
  EXPECT_FALSE(dib.LoadFromBitmap(section));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_ALREADY_INITIALIZED);
  CDibData other;
  EXPECT_FALSE(other.LoadFromBitmap(nullptr));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(other.LoadFromBitmap(std::make_shared<CDibData>()));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);

  // Storing into another size or depth writes nothing.
  auto target = std::shared_ptr<CDibData>(Make(24, 3, 2).release());
  dib.SetPixelColor(0, 0, RGB(1, 1, 1));
  EXPECT_TRUE(dib.StoreToBitmap(target));
  EXPECT_EQ(target->GetPixelColor(0, 0), RGB(1, 1, 1));
  auto wrongSize = std::shared_ptr<CDibData>(Make(24, 4, 2).release());
  auto wrongDepth = std::shared_ptr<CDibData>(Make(8, 3, 2).release());
  EXPECT_FALSE(dib.StoreToBitmap(wrongSize));
  EXPECT_FALSE(dib.StoreToBitmap(wrongDepth));
  // The pixel at 0, 0 of the source is 1, 1, 1, so black here shows that the refused store left
  // the target untouched.
  EXPECT_EQ(wrongSize->GetPixelColor(0, 0), RGB(0, 0, 0));

  // A 2-bit picture becomes a 4-bit section.
  auto two = Make(2, 4, 1);
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
  two->SetColorTable(0, 4, table);
  two->SetPixelValue(3, 0, 3);
  auto made = two->MakeDibSection();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetBitsPerPixel(), 4);
  EXPECT_EQ(made->GetPixelColor(3, 0), RGB(255, 255, 255));
  // The widening happens in the new section; the source keeps its depth.
  EXPECT_EQ(two->GetBitsPerPixel(), 4);
}

}  // namespace
