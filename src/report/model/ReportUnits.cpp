/*
 * Converts report lengths between inches, centimetres, tenths of a point and device pixels, and
 * holds the text and bitmap helpers that go with them. Every conversion gets its resolution
 * through Resolve, which falls back to one process-wide screen value, so a caller that leaves ppi
 * at 0 depends on an earlier SetScreenPixelsPerInch. The conversions to pixels all end in
 * RoundHalfUp. Both CreatePackedDib overloads end in PackDecoded, which decodes the bitmap and
 * writes it out again as 32-bit rows.
 */
#include "report/model/ReportUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "designer/model/DesignText.h"
#include "runtime/print/VMBitmapFile.h"

namespace hx {
namespace {

int32_t g_iScreenPixelsPerInch = 0;

// An explicit ppi wins, then the recorded screen value, then 96. The result is never 0, which the
// divisions in PixelsToInches and PixelsToCentimetres rely on.
int32_t Resolve(int32_t ppi) {
  if (ppi == 0) ppi = g_iScreenPixelsPerInch;
  return ppi == 0 ? kDefaultPixelsPerInch : ppi;
}

// floor(x + 0.5), saturated; NaN gives 0.
int32_t RoundHalfUp(double x) {
  // NaN has to leave here: it would fail both range tests below and reach the cast, which is
  // undefined for it.
  if (std::isnan(x)) return 0;
  double r = std::floor(x + 0.5);
  // The limits are tested on the double, since casting a value outside the 32-bit range is
  // undefined. Within them 2.5 gives 3 and -2.5 gives -2.
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

void SetScreenPixelsPerInch(int32_t pixelsPerInch) { g_iScreenPixelsPerInch = pixelsPerInch; }
int32_t GetScreenPixelsPerInch() { return g_iScreenPixelsPerInch; }

double PixelsToInches(int32_t pixels, int32_t ppi) { return double(pixels) / Resolve(ppi); }

double PixelsToCentimetres(int32_t pixels, int32_t ppi) {
  return double(pixels) / (Resolve(ppi) * kInchesPerCentimetre);
}

int32_t InchesToPixels(double inches, int32_t ppi) { return RoundHalfUp(Resolve(ppi) * inches); }

int32_t CentimetresToPixels(double centimetres, int32_t ppi) {
  return RoundHalfUp(Resolve(ppi) * kInchesPerCentimetre * centimetres);
}

// At 96 pixels per inch, 120 tenths are 12 points, or 96 / 72 * 12 = 16 pixels. Only the upper end
// is capped; a negative size stays negative.
int32_t PointTenthsToPixels(double tenths, int32_t ppi) {
  if (tenths > kMaxPointTenths) tenths = kMaxPointTenths;
  return RoundHalfUp(Resolve(ppi) * (1.0 / 72.0) * (tenths * 0.1));
}

// The arguments change meaning from inches to pixels in place, so a second call on the same
// variables would scale pixel counts as if they were inches.
void RectInchesToPixels(double& left, double& top, double& right, double& bottom, int32_t ppiX, int32_t ppiY) {
  left = InchesToPixels(left, ppiX);
  right = InchesToPixels(right, ppiX);
  top = InchesToPixels(top, ppiY);
  bottom = InchesToPixels(bottom, ppiY);
}

int32_t ClampDeviceCoordinate(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, -kMaxDeviceCoordinate, kMaxDeviceCoordinate));
}

void RemovePrinterOffset(const CDC& dc, CRect& rect) {
  int64_t dx = dc.GetDeviceCaps(PHYSICALOFFSETX);
  int64_t dy = dc.GetDeviceCaps(PHYSICALOFFSETY);
  // The subtraction runs in 64 bits, so it cannot overflow before the clamp. Each edge is clamped
  // by itself.
  auto move = [](int32_t v, int64_t by) { return ClampDeviceCoordinate(int64_t(v) - by); };
  rect = CRect(move(rect.left, dx), move(rect.top, dy), move(rect.right, dx), move(rect.bottom, dy));
}

// No replacement contains a character that a later pair looks for, so nothing is escaped twice:
// "a:b" becomes "a\colonb". A CR or LF standing alone is not matched and stays.
void EscapeReportText(std::string& text) {
  static const char* const kPairs[][2] = {{":", "\\colon"}, {";", "\\semicolon"}, {",", "\\comma"},
                                          {"|", "\\bar"},   {"#", "\\hash"},      {"\r\n", "\\newline"}};
  for (const auto& pair : kPairs) text = ReplaceAll(text, pair[0], pair[1]);
}

void UnescapeReportText(std::string& text) {
  static const char* const kPairs[][2] = {{"\\colon", ":"}, {"\\semicolon", ";"}, {"\\comma", ","},
                                          {"\\bar", "|"},   {"\\hash", "#"},      {"\\newline", "\r\n"}};
  for (const auto& pair : kPairs) text = ReplaceAll(text, pair[0], pair[1]);
}

int32_t RemoveAllText(std::string& text, const std::string& what) {
  // An empty search text would be found at every position without moving on, and the loop would
  // not end.
  if (what.empty()) return 0;
  int32_t count = 0;
  std::string out;
  size_t at = 0;
  while (true) {
    size_t hit = text.find(what, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    // The search goes on behind the hit in the original text, so a match that only arises from
    // joining the pieces stays: removing "ab" from "aabb" leaves "ab" and returns 1.
    at = hit + what.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(text, at, std::string::npos);
  text.swap(out);
  return count;
}

// Pieces are added behind what lines already holds. "a\r\n\r\nb" adds "a" and "b", and an empty
// text adds nothing.
void SplitTextLines(const std::string& text, std::vector<std::string>& lines) {
  std::string plain = ReplaceAll(text, "\r", "");
  size_t at = 0;
  while (at <= plain.size()) {
    size_t end = plain.find('\n', at);
    if (end == std::string::npos) end = plain.size();
    if (end > at) lines.push_back(plain.substr(at, end - at));
    at = end + 1;
  }
}

namespace {

// The 32-bit bottom-up block of a decodable bitmap given as header, table and rows.
std::vector<uint8_t> PackDecoded(const BITMAPINFOHEADER& source, const uint8_t* colors, size_t colorBytes,
                                 const uint8_t* bits, size_t bitsSize) {
  CDibPixels pixels;
  if (!DecodeDib(source, colors, colorBytes, bits, bitsSize, pixels, nullptr)) return {};
  BITMAPINFOHEADER header{};
  header.biSize = kBitmapInfoHeaderSize;
  header.biWidth = pixels.iWidth;
  header.biHeight = pixels.iHeight;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  // Rows are padded to 32 bits, which at 32 bits per pixel adds nothing: a width of 3 gives 12
  // bytes. The loop below therefore writes no padding and fills the block exactly; another bit
  // count would need both changed.
  header.biSizeImage = uint32_t(((32u * uint32_t(pixels.iWidth) + 31u) & ~31u) / 8u * uint32_t(pixels.iHeight));
  std::vector<uint8_t> packed(kBitmapInfoHeaderSize + header.biSizeImage);
  std::memcpy(packed.data(), &header, sizeof header);
  uint8_t* out = packed.data() + kBitmapInfoHeaderSize;
  // Bottom-up rows of B, G, R, 0.
  for (int32_t row = pixels.iHeight - 1; row >= 0; --row) {
    for (int32_t x = 0; x < pixels.iWidth; ++x) {
      uint32_t p = pixels.vPixels[size_t(row) * size_t(pixels.iWidth) + size_t(x)];
      *out++ = uint8_t(p);
      *out++ = uint8_t(p >> 8);
      *out++ = uint8_t(p >> 16);
      *out++ = 0;
    }
  }
  return packed;
}

}  // namespace

std::vector<uint8_t> CreatePackedDib(const CDibSection& section) {
  const BITMAPINFOHEADER* header = section.GetHeader();
  const uint8_t* block = section.GetBlockData();
  if (header == nullptr || block == nullptr) return {};
  // The section was checked when it was attached: its table and rows lie where its layout
  // puts them, inside the block.
  const CDibLayout layout = CDibLayout::Of(*header);
  // A smaller offset or a negative size would wrap to a huge number in the size_t conversions
  // below.
  if (layout.iPixelOffset < int64_t(kBitmapInfoHeaderSize) || layout.iImageSize < 0) return {};
  // All bytes between the header and the first row count as colour table: an offset of 1064 leaves
  // 1024 bytes, or 256 entries of 4.
  return PackDecoded(*header, block + kBitmapInfoHeaderSize, size_t(layout.iPixelOffset) - kBitmapInfoHeaderSize,
                     block + layout.iPixelOffset, size_t(layout.iImageSize));
}

std::vector<uint8_t> CreatePackedDib(const LoadedBitmap& bitmap) {
  if (!bitmap.bLoaded) return {};
  if (bitmap.pSection) return CreatePackedDib(*bitmap.pSection);
  // Without a whole header the colour byte count below would wrap around.
  if (bitmap.vInfo.size() < kBitmapInfoHeaderSize) return {};
  const uint8_t* colors = bitmap.vInfo.data() + kBitmapInfoHeaderSize;
  return PackDecoded(bitmap.Header(), colors, bitmap.vInfo.size() - kBitmapInfoHeaderSize, bitmap.vBits.data(),
                     bitmap.vBits.size());
}

}  // namespace hx
