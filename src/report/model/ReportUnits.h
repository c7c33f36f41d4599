#pragma once
// Report units and the small text and bitmap helpers the report designer and renderer
// share. Definitions hold rectangles and widths in inches; the designer holds pixels and
// converts through one process-wide screen pixels-per-inch value. The renderer never
// writes that value: it passes its device's resolution to each conversion (horizontal
// positions and widths with LOGPIXELSX, the rest with LOGPIXELSY), so a designer's next
// save still converts at the screen's resolution.
//
// Conversions to pixels round halves up on both sides of 0 (floor of x + 0.5), saturate
// at the 32-bit range and read NaN as 0; a pixels-per-inch of 0 (nothing recorded yet)
// counts as 96. Point sizes above 16384 tenths read as 16384.
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/DC.h"
#include "gdi/DibSection.h"

struct LoadedBitmap;

namespace hx {

constexpr int32_t kDefaultPixelsPerInch = 96;
constexpr double kInchesPerCentimetre = 0.39370078740157477;
constexpr double kMaxPointTenths = 16384.0;

void SetScreenPixelsPerInch(int32_t pixelsPerInch);
int32_t GetScreenPixelsPerInch();

// ppi 0: the screen value (96 while it is 0).
double PixelsToInches(int32_t pixels, int32_t ppi = 0);
double PixelsToCentimetres(int32_t pixels, int32_t ppi = 0);
int32_t InchesToPixels(double inches, int32_t ppi = 0);
int32_t CentimetresToPixels(double centimetres, int32_t ppi = 0);
int32_t PointTenthsToPixels(double tenths, int32_t ppi = 0);
// Left and right at ppiX, top and bottom at ppiY, each stored back as a whole number.
void RectInchesToPixels(double& left, double& top, double& right, double& bottom, int32_t ppiX = 0,
                        int32_t ppiY = 0);
// Device coordinates of report objects are kept within +-2^28 pixels (far past any page),
// so that nothing a device adds to them (text extents, pen widths, offsets) can overflow.
constexpr int32_t kMaxDeviceCoordinate = 1 << 28;
int32_t ClampDeviceCoordinate(int64_t value);
// Moves the rectangle by minus the device's printable-area offset (0 on a screen).
void RemovePrinterOffset(const CDC& dc, CRect& rect);

// The six escapes of report texts, each a replace-all in this order: ":" "\colon", ";"
// "\semicolon", "," "\comma", "|" "\bar", "#" "\hash", CR LF "\newline".
void EscapeReportText(std::string& text);
void UnescapeReportText(std::string& text);
// Removes every occurrence of what; the number removed.
int32_t RemoveAllText(std::string& text, const std::string& what);
// Every CR removed, split at LF, each non-empty piece appended.
void SplitTextLines(const std::string& text, std::vector<std::string>& lines);

// The packed form of a bitmap: a 40-byte header (32 bits per pixel, BI_RGB, bottom-up),
// then the pixel rows, as one block. Empty when the bitmap is not loaded or cannot be
// decoded. A loaded bitmap is read from its section when it holds one.
std::vector<uint8_t> CreatePackedDib(const CDibSection& section);
std::vector<uint8_t> CreatePackedDib(const LoadedBitmap& bitmap);

}  // namespace hx
