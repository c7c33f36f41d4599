/*
 * Turns a bitmap's header, colour table and stored bits into 32-bit pixels with the top row first.
 * DecodeDib drives it: the header is validated, the palette or channel masks are read, the size
 * the header asks for is compared with the bytes at hand, and only then is the pixel buffer
 * allocated. Run-length bits then go through DecodeRle, which reports pixels to a callback, while
 * plain rows are unpacked one by one by bit depth. Nothing is kept between calls.
 */
#include "gdi/Dib.h"

#include <cstring>
#include <functional>

namespace {

// Returns false so a check can store its reason and leave in one statement; a null error drops the
// reason.
bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// Puts the value together byte by byte, so neither the alignment of p nor the host's byte order
// matters.
uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One colour channel of a bit-field pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // Mask 0x7C00 gives shift 10 and bits 5. A zero mask must leave early, since the search for its
  // lowest set bit would never end.
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    uint32_t v = m >> shift;
    while (bits < 32 && ((v >> bits) & 1)) ++bits;
  }
  // Channels of 8 bits or more keep their top 8. Narrower ones are repeated: the 5-bit value 16
  // becomes 16 * 32 + 16 = 528 in 10 bits, and dropping the 2 surplus bits gives 132. An absent
  // channel reads as 0.
  uint32_t Extract(uint32_t pixel) const {
    if (!bits) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    // Repeat the bits to fill 8 (5 bits 11111 -> 11111111).
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
      out = (out << bits) | v;
      filled += bits;
    }
    return (out >> (filled - 8)) & 0xFF;
  }
};

constexpr uint32_t kOpaque = 0xFF000000u;

// Reads blue, green and red and leaves the fourth byte alone, so it serves 24-bit pixels as well
// as table entries.
uint32_t QuadToArgb(const uint8_t* q) { return kOpaque | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0]; }

}  // namespace

void DecodeRle(const uint8_t* p, size_t n, bool four, int64_t width, int64_t height,
               const std::function<void(int64_t x, int64_t row, uint32_t index)>& put) {
  int64_t x = 0, y = 0;
  // x moves on even past the right edge, so the surplus of a long run is dropped rather than
  // wrapped into the next row.
  auto emit = [&](uint32_t index) {
    if (x < width && y < height) put(x, y, index);
    ++x;
  };
  size_t i = 0;
  while (i + 1 < n && y < height) {
    uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count) {
      // RLE4 alternates the two halves of the byte, high first: count 5 with value 0x12 gives 1,
      // 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) emit(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (i + 1 >= n) return;
      // Both steps are unsigned, so a delta moves only right and towards later rows; the pixels
      // passed over are not reported.
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // Five RLE4 pixels take 3 bytes plus 1 of padding, so i moves by 4. A run that the data cuts
      // short is dropped whole.
      size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      if (i + bytes > n) return;
      for (int k = 0; k < value; ++k) {
        uint8_t b = p[i + (four ? size_t(k / 2) : size_t(k))];
        emit(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      i += bytes + (bytes & 1);
    }
  }
}

int64_t DibStride(int64_t width, int64_t bitCount) {
  if (width <= 0 || width > kMaxDibDimension || bitCount <= 0 || bitCount > 32) return -1;
  // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, 8 words, 32
  // bytes.
  return ((width * bitCount + 31) / 32) * 4;
}

uint32_t DibColorCount(const BITMAPINFOHEADER& header) {
  if (header.biClrUsed && header.biBitCount <= 8) return header.biClrUsed;
  switch (header.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return header.biCompression == BI_BITFIELDS ? 0 : header.biClrUsed;
  }
}

int64_t DibImageSize(const BITMAPINFOHEADER& header) {
  if (header.biCompression == BI_RLE4 || header.biCompression == BI_RLE8) return header.biSizeImage;
  int64_t stride = DibStride(header.biWidth, header.biBitCount);
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
  if (stride < 0 || height <= 0 || height > kMaxDibDimension) return -1;
  return stride * height;
}

bool ValidateDibHeader(const BITMAPINFOHEADER& h, std::string* error) {
  if (h.biSize < kBitmapInfoHeaderSize) return Fail(error, "bitmap header too short");
  if (h.biWidth <= 0 || h.biWidth > kMaxDibDimension) return Fail(error, "bitmap width out of range");
  int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (height == 0 || height > kMaxDibDimension) return Fail(error, "bitmap height out of range");
  if (int64_t(h.biWidth) * height > kMaxDibPixels) return Fail(error, "bitmap too large");
  if (h.biPlanes != 1) return Fail(error, "bitmap plane count is not 1");
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(error, "unsupported bitmap bit count");
  }
  switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8:
      if (h.biBitCount != 8) return Fail(error, "RLE8 bitmap is not 8 bits per pixel");
      if (h.biHeight < 0) return Fail(error, "compressed bitmap stored top-down");
      break;
    case BI_RLE4:
      if (h.biBitCount != 4) return Fail(error, "RLE4 bitmap is not 4 bits per pixel");
      if (h.biHeight < 0) return Fail(error, "compressed bitmap stored top-down");
      break;
    case BI_BITFIELDS:
      if (h.biBitCount != 16 && h.biBitCount != 32) return Fail(error, "bit-field bitmap is not 16 or 32 bits");
      break;
    default: return Fail(error, "unsupported bitmap compression");
  }
  // Keeps the palette within what an index can reach, 16 entries at 4 bits, which also bounds its
  // allocation.
  if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return Fail(error, "bitmap colour count too large");
  return true;
}

bool DecodeDib(const BITMAPINFOHEADER& h, const uint8_t* colors, size_t colorBytes, const uint8_t* bits,
               size_t bitsSize, CDibPixels& out, std::string* error) {
  // Cleared first, so a refused bitmap leaves an empty picture and not the previous one.
  out = CDibPixels();
  if (!ValidateDibHeader(h, error)) return false;
  const int64_t width = h.biWidth;
  const bool topDown = h.biHeight < 0;
  const int64_t height = topDown ? -int64_t(h.biHeight) : int64_t(h.biHeight);

  // The palette of an indexed bitmap, or the masks of a bit-field one.
  std::vector<uint32_t> palette;
  uint32_t masks[3] = {0, 0, 0};
  if (h.biBitCount <= 8) {
    uint32_t n = DibColorCount(h);
    if (uint64_t(n) * 4 > colorBytes || (n && !colors)) return Fail(error, "bitmap colour table truncated");
    palette.resize(n);
    for (uint32_t i = 0; i < n; ++i) palette[i] = QuadToArgb(colors + size_t(i) * 4);
  } else if (h.biCompression == BI_BITFIELDS) {
    if (colorBytes < 12 || !colors) return Fail(error, "bitmap colour masks missing");
    for (int i = 0; i < 3; ++i) masks[i] = ReadLE32(colors + i * 4);
  } else if (h.biBitCount == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }

  int64_t needed = DibImageSize(h);
  if (h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8) {
    // A compressed bitmap holds exactly what its header says, and the header must say.
    if (needed <= 0 || uint64_t(needed) > bitsSize) return Fail(error, "bitmap bits truncated");
  } else if (needed < 0 || uint64_t(needed) > bitsSize || !bits) {
    return Fail(error, "bitmap bits truncated");
  }

  out.iWidth = int32_t(width);
  out.iHeight = int32_t(height);
  if (h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8) {
    out.vPixels.assign(size_t(width * height), 0u);
    const uint32_t paletteSize = uint32_t(palette.size());
    // Row 0 of the bits is the bottom row of the picture; skipped pixels stay transparent.
    DecodeRle(bits, size_t(needed), h.biCompression == BI_RLE4, width, height,
              [&](int64_t x, int64_t row, uint32_t index) {
                out.vPixels[size_t(height - 1 - row) * size_t(width) + size_t(x)] =
                    index < paletteSize ? palette[index] : kOpaque;
              });
    return true;
  }

  out.vPixels.resize(size_t(width * height));
  const int64_t stride = DibStride(width, h.biBitCount);
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const uint32_t paletteSize = uint32_t(palette.size());
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = bits + size_t(row * stride);
    // A bottom-up bitmap stores its last picture row first, so stored row 0 lands at height - 1.
    uint32_t* dst = &out.vPixels[size_t((topDown ? row : height - 1 - row) * width)];
    for (int64_t x = 0; x < width; ++x) {
      uint32_t px;
      switch (h.biBitCount) {
        case 1: {
          // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
          uint32_t i = (src[x >> 3] >> (7 - (x & 7))) & 1;
          // An index past a shortened palette becomes opaque black.
          px = i < paletteSize ? palette[i] : kOpaque;
          break;
        }
        case 4: {
          uint32_t i = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
          px = i < paletteSize ? palette[i] : kOpaque;
          break;
        }
        case 8: {
          uint32_t i = src[x];
          px = i < paletteSize ? palette[i] : kOpaque;
          break;
        }
        case 24: px = QuadToArgb(src + x * 3); break;
        case 16: {
          uint32_t v = uint32_t(src[x * 2]) | (uint32_t(src[x * 2 + 1]) << 8);
          px = kOpaque | (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v);
          break;
        }
        default: {
          uint32_t v = ReadLE32(src + x * 4);
          px = kOpaque | (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v);
          break;
        }
      }
      dst[x] = px;
    }
  }
  return true;
}
