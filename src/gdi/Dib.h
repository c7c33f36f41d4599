#pragma once
// Device-independent bitmaps: the header layouts of bitmap files and packed bitmaps, and a
// checked decoder that turns header, colour table and bits into 32-bit pixels. Bitmaps come
// from files a script names, so every size is checked with 64-bit arithmetic against what
// is really there before anything is read or allocated.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Compression kinds.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
// Colour-table usage and raster operation of StretchDIBits.
enum : uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
constexpr uint32_t SRCCOPY = 0x00CC0020;

constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM"
constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kBitmapCoreHeaderSize = 12;
constexpr size_t kBitmapInfoHeaderSize = 40;

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // > 0: rows stored bottom-up; < 0: top-down
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == kBitmapInfoHeaderSize, "BITMAPINFOHEADER is 40 bytes");

struct BITMAPCOREHEADER {
  uint32_t bcSize;
  uint16_t bcWidth;
  uint16_t bcHeight;
  uint16_t bcPlanes;
  uint16_t bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == kBitmapCoreHeaderSize, "BITMAPCOREHEADER is 12 bytes");

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

struct RGBTRIPLE {
  uint8_t rgbtBlue;
  uint8_t rgbtGreen;
  uint8_t rgbtRed;
};

// A header followed by its colour table (or, for BI_BITFIELDS, its three colour masks).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// Limits of what the decoder accepts.
constexpr int64_t kMaxDibDimension = 65535;
constexpr int64_t kMaxDibPixels = int64_t(1) << 26;  // 64 M pixels: 256 MB decoded

// Decoded pixels: rows top to bottom, each pixel 0xAARRGGBB. Pixels an RLE bitmap skips
// are transparent (alpha 0), so the destination shows through as on the original system.
struct CDibPixels {
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  std::vector<uint32_t> vPixels;
};

// Bytes of one row of bits (rows are padded to 4 bytes); -1 when out of range.
int64_t DibStride(int64_t width, int64_t bitCount);
// Colour-table entries a header calls for: biClrUsed when set, else 2, 16 or 256 for 1, 4
// and 8 bits per pixel, 0 otherwise (BI_BITFIELDS has its three masks instead).
uint32_t DibColorCount(const BITMAPINFOHEADER& header);
// Bytes of bits the header needs: the padded rows of an uncompressed bitmap, biSizeImage
// of a compressed one; -1 when the header is out of range.
int64_t DibImageSize(const BITMAPINFOHEADER& header);

// Checks a header: width 1..65535, |height| 1..65535, at most 64 M pixels, one plane, a
// bit count of 1, 4, 8, 16, 24 or 32 and a compression that fits it. false with a reason.
bool ValidateDibHeader(const BITMAPINFOHEADER& header, std::string* error);

// Decodes a bitmap. colors points to the colour table or the masks (colorBytes long), bits
// to bitsSize bytes of pixel data. false with a reason when the header is refused or the
// table or the bits are shorter than the header says.
bool DecodeDib(const BITMAPINFOHEADER& header, const uint8_t* colors, size_t colorBytes, const uint8_t* bits,
               size_t bitsSize, CDibPixels& out, std::string* error);

// Walks run-length-compressed bits (RLE8, or RLE4 when four), calling put(x, row, index)
// for every pixel inside width x height that the bits set; row 0 is the bottom row of the
// picture. Pixels the bits skip are not visited; nothing is read past size.
void DecodeRle(const uint8_t* bits, size_t size, bool four, int64_t width, int64_t height,
               const std::function<void(int64_t x, int64_t row, uint32_t index)>& put);
