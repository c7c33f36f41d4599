#pragma once
// The report designer view's settings as plain values: the profile record (group
// "Application", read with defaults and range checks, since anyone can edit the profile),
// the paper a printer gives, and the editor settings dialog's texts in units. No Qt; the
// view reads and writes the record through QSettings.
#include <cstdint>
#include <string>

#include "gdi/Color.h"
#include "report/model/ReportEntities.h"

namespace hx::report {

struct ReportProfile {
  int32_t iRestraint = 0;
  int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
  int32_t iWidth = -1, iHeight = -1;  // -1: the printer's page
  COLORREF crBackground = 16777215;
  COLORREF crGrid = 14606046;
  COLORREF crMargin = 16711680;
  int32_t iMargin = 0, iGrid = 0, iSnap = 0;
  int32_t iUnits = 0;
  int32_t iZoomLevel = 100;  // percent
  int32_t iZoomFactor = 1;   // percent
  int32_t iGridSize = 16;    // screen ppi / 6
};

// The profile's keys in reading order (GridSize last, read after the resolution is known).
inline constexpr const char* kProfileGroup = "Application";

// A value read for key, already known to be present, or the key's default when it is out
// of range: units or restraint beyond 0-2, zoom level beyond 5-400, zoom step beyond 1-100,
// grid size below 1, a paper size other than -1 below 1, negative margins.
int32_t CheckedProfileValue(const std::string& key, int64_t value, int32_t defaultValue);

struct PaperLayout {
  int32_t iWidth = 0, iHeight = 0;
  int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;  // unprintable edges / margins
};
// The printer's page and unprintable edges in screen pixels (ratio = printer ppi x / screen
// ppi, quotients cut); without a printer (null or no resolution) 8 x 11 inches and no edges.
PaperLayout PaperFromPrinter(const ReportPrinterMetrics* printer, int32_t screenPpi);
// The same for the application's default printer (the registered printer metrics).
PaperLayout DefaultPrinterPaper(int32_t screenPpi);

// The editor settings dialog's sizes (pixels) and their texts in the shown units.
struct EditorSizes {
  int32_t iWidth = 0, iHeight = 0, iLeft = 0, iRight = 0, iTop = 0, iBottom = 0, iGridSize = 0;
};
enum EditorSizeField { kWidth, kHeight, kLeft, kRight, kTop, kBottom, kGridSize, kSizeFieldCount };
struct EditorTexts {
  std::string s[kSizeFieldCount];
  bool bChanged[kSizeFieldCount] = {};  // typed by the user since the last fill
};
// "%d" in pixels, "%.02f" of pixels / pixels per unit otherwise; width, left and right at the
// horizontal resolution, the rest at the vertical one.
EditorTexts SizesToTexts(const EditorSizes& sizes, int32_t units, int32_t ppiX, int32_t ppiY);
// Only changed texts are taken (rounded); the others keep their exact pixels. A text that
// is no number reads as 0.
void TextsToSizes(const EditorTexts& texts, int32_t units, int32_t ppiX, int32_t ppiY, EditorSizes& sizes);
// "Default": the printer's paper replaces the size; each margin is raised to its unprintable
// edge when smaller.
void ApplyDefaultPaper(const PaperLayout& paper, EditorSizes& sizes);

// Restraint (0 none, 1 paper, 2 margins) and the dialog's choice index (0 "Margin", 1
// "Paper", 2 "None"); an index outside them keeps current.
int32_t RestraintToIndex(int32_t restraint);
int32_t IndexToRestraint(int32_t index, int32_t current);

}  // namespace hx::report
