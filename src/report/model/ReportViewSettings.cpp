/*
 * Turns designer settings into usable values: profile numbers are checked against a range for
 * their key, printer metrics become a page in screen pixels, and the settings dialog's sizes
 * become texts and come back as pixels. SizesToTexts and TextsToSizes walk the same fields through
 * Field and take their scale from PerUnit, so both directions use one factor. No state is kept
 * here; DefaultPrinterPaper asks the registered metrics provider on each call.
 */
#include "report/model/ReportViewSettings.h"

#include <cmath>

#include "platform/Numbers.h"
#include "report/model/ReportUnits.h"

namespace hx::report {

namespace {

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

}  // namespace

// A value out of range is replaced, not clamped: a zoom level of 500 gives the default, not 400. A
// key without a branch of its own still has to fit 32 bits, so the final cast loses nothing.
int32_t CheckedProfileValue(const std::string& key, int64_t v, int32_t defaultValue) {
  bool ok = InRange(v, INT32_MIN, INT32_MAX);
  if (key == "Units" || key == "Restraint") ok = ok && InRange(v, 0, 2);
  else if (key == "ZoomLevel") ok = ok && InRange(v, 5, 400);
  else if (key == "ZoomFactor") ok = ok && InRange(v, 1, 100);
  else if (key == "GridSize") ok = ok && v >= 1;
  else if (key == "Width" || key == "Height") ok = ok && (v == -1 || v >= 1);
  else if (key == "Left" || key == "Top" || key == "Right" || key == "Bottom") ok = ok && v >= 0;
  else if (key == "ColorBg" || key == "ColorGrid" || key == "ColorMargin") ok = ok && InRange(v, 0, 0xFFFFFF);
  return ok ? static_cast<int32_t>(v) : defaultValue;
}

PaperLayout PaperFromPrinter(const ReportPrinterMetrics* printer, int32_t screenPpi) {
  if (screenPpi <= 0) screenPpi = hx::kDefaultPixelsPerInch;
  PaperLayout paper;
  if (printer == nullptr || printer->iPixelsPerInchX <= 0) {
    paper.iWidth = 8 * screenPpi;
    paper.iHeight = 11 * screenPpi;
    return paper;
  }
  // A printer at 600 pixels per inch and a screen at 96 give 6.25, so a paper 5100 wide becomes
  // 816 pixels.
  const double ratio = static_cast<double>(printer->iPixelsPerInchX) / screenPpi;
  auto cut = [ratio](int64_t v) { return static_cast<int32_t>(std::trunc(v / ratio)); };
  paper.iWidth = cut(printer->iPaperWidth);
  paper.iHeight = cut(printer->iPaperHeight);
  paper.iLeft = cut(printer->iOffsetX);
  paper.iTop = cut(printer->iOffsetY);
  // The right edge is what the printable width and the left offset leave over: 5100 - 4900 - 100 =
  // 100 printer pixels, or 16 on the screen.
  paper.iRight = cut(int64_t(printer->iPaperWidth) - printer->iPrintableWidth - printer->iOffsetX);
  paper.iBottom = cut(int64_t(printer->iPaperHeight) - printer->iPrintableHeight - printer->iOffsetY);
  return paper;
}

PaperLayout DefaultPrinterPaper(int32_t screenPpi) {
  ReportPrinterMetrics metrics;
  const IReportPrinterMetrics* provider = GetReportPrinterMetrics();
  const bool printer = provider != nullptr && provider->GetDefaultPrinter(metrics);
  return PaperFromPrinter(printer ? &metrics : nullptr, screenPpi);
}

namespace {

// The order must match EditorSizeField, because the same index picks the text, the changed flag
// and the axis in Horizontal.
int32_t* Field(EditorSizes& s, int i) {
  int32_t* f[] = {&s.iWidth, &s.iHeight, &s.iLeft, &s.iRight, &s.iTop, &s.iBottom, &s.iGridSize};
  return f[i];
}
bool Horizontal(int i) { return i == kWidth || i == kLeft || i == kRight; }
double PerUnit(int32_t units, int32_t ppi) {
  if (ppi <= 0) ppi = hx::kDefaultPixelsPerInch;
  return units == 2 ? ppi * 0.39370078740157477 : ppi;
}

}  // namespace

EditorTexts SizesToTexts(const EditorSizes& sizes, int32_t units, int32_t ppiX, int32_t ppiY) {
  EditorTexts t;
  // Field hands out a writable pointer, so the constant input is copied first.
  EditorSizes copy = sizes;
  for (int i = 0; i < kSizeFieldCount; ++i) {
    const int32_t v = *Field(copy, i);
    if (units == 1 || units == 2) {
      t.s[i] = hx::CFormat("%.02f", v / PerUnit(units, Horizontal(i) ? ppiX : ppiY));
    } else {
      t.s[i] = hx::CFormat("%d", v);
    }
  }
  return t;
}

void TextsToSizes(const EditorTexts& texts, int32_t units, int32_t ppiX, int32_t ppiY, EditorSizes& sizes) {
  for (int i = 0; i < kSizeFieldCount; ++i) {
    // Two decimals cannot carry every pixel: at 300 pixels per inch, 1000 pixels show as 3.33 and
    // would come back as 999.
    if (!texts.bChanged[i]) continue;
    double v = hx::CStrtod(texts.s[i].c_str(), nullptr);
    // NaN would pass through the clamp below into a cast that is undefined for it.
    if (!std::isfinite(v)) v = 0;
    if (units == 1 || units == 2) v *= PerUnit(units, Horizontal(i) ? ppiX : ppiY);
    *Field(sizes, i) = static_cast<int32_t>(std::clamp(std::trunc(v + 0.5), -2147483648.0, 2147483647.0));
  }
}

void ApplyDefaultPaper(const PaperLayout& paper, EditorSizes& sizes) {
  sizes.iWidth = paper.iWidth;
  sizes.iHeight = paper.iHeight;
  sizes.iLeft = std::max(sizes.iLeft, paper.iLeft);
  sizes.iTop = std::max(sizes.iTop, paper.iTop);
  sizes.iRight = std::max(sizes.iRight, paper.iRight);
  sizes.iBottom = std::max(sizes.iBottom, paper.iBottom);
}

// A restraint outside 0 to 2 shows as index 2, which IndexToRestraint turns into 0.
int32_t RestraintToIndex(int32_t restraint) {
  switch (restraint) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return 2;
  }
}

int32_t IndexToRestraint(int32_t index, int32_t current) {
  switch (index) {
    case 2: return 0;
    case 1: return 1;
    case 0: return 2;
    default: return current;
  }
}

}  // namespace hx::report
