#pragma once
// What each report item property dialog edits, as plain records, and the three moves of
// every dialog: item to values (filling the dialog), values to item (its OK) and values to
// the defaults new items take (CReportEntitySettings). The dialogs' widgets only carry
// these values, so the rules are tested here without a window. No Qt.
//
// A style of -1 stands for a style combo without a selection: writing it leaves the item's
// style (and the default) as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "report/model/ReportEntities.h"

namespace hx::report {

// Measurement units of the grid and column dialogs (and of the rulers).
enum : int32_t { kUnitsPixels = 0, kUnitsInches = 1, kUnitsCentimetres = 2 };
// String texts the dialogs show.
inline constexpr const char kZeroWidthMessage[] = "You can only have one zero-width column.";  // 209
inline constexpr const char kPictureLoadMessage[] =
    "The file %s could not be loaded, perhaps an unsupported format?";  // 205
// The line-style combo entries, item data 0, 1, 2 (strings 206 to 208).
inline constexpr const char* kLineStyleNames[] = {"Solid", "Dashed", "Dotted"};

struct BorderValues {
  bool bShow = false;
  COLORREF crColor = 0;
  int32_t iThickness = 0;
  int32_t iStyle = -1;
};

struct BoxValues {
  std::string sName;
  bool bFill = false;
  COLORREF crFill = 0;
  BorderValues border;
};
BoxValues BoxValuesOf(const CReportEntityBox& item);
void ApplyBoxValues(const BoxValues& v, CReportEntityBox& item);
void StoreBoxDefaults(const BoxValues& v, CReportEntitySettings& settings);

struct LineValues {
  std::string sName;
  COLORREF crColor = 0;
  int32_t iThickness = 0;
  int32_t iStyle = -1;
};
LineValues LineValuesOf(const CReportEntityLine& item);
void ApplyLineValues(const LineValues& v, CReportEntityLine& item);
void StoreLineDefaults(const LineValues& v, CReportEntitySettings& settings);

// A font as the dialogs carry it: the height in tenths of a point.
struct FontValues {
  std::string sFace;
  int32_t iHeightTenths = 0;
  bool bBold = false, bItalic = false, bUnderline = false, bStrikeOut = false;
  COLORREF crColor = 0;
};
FontValues FontValuesOf(const CReportTextFormat& format);
void ApplyFontValues(const FontValues& font, CReportTextFormat& format);

// Label and field: for a label sText is its title (CR LF between lines) and sName its name;
// for a field sText is its name and sName is not used.
struct TextValues {
  std::string sName;
  std::string sText;
  FontValues font;
  int32_t iJustification = 0;
};
TextValues LabelValuesOf(const CReportEntityLabel& item);
void ApplyLabelValues(const TextValues& v, CReportEntityLabel& item);
TextValues FieldValuesOf(const CReportEntityField& item);
void ApplyFieldValues(const TextValues& v, CReportEntityField& item);
void StoreTextDefaults(const TextValues& v, CReportEntitySettings& settings);
// A multi-line edit's LF line ends as the label stores them (CR LF), and back.
std::string ToStoredLineEnds(const std::string& edited);
std::string ToEditLineEnds(const std::string& stored);

struct PictureValues {
  std::string sName;
  std::string sFileName;
  BorderValues border;
};
PictureValues PictureValuesOf(const CReportEntityPicture& item);
// The item fits itself to its picture only when the file name changed, so an OK that keeps
// the picture keeps the size the user gave it.
void ApplyPictureValues(const PictureValues& v, CReportEntityPicture& item);
void StorePictureDefaults(const PictureValues& v, CReportEntitySettings& settings);

struct GridValues {
  std::string sName;
  int32_t iLinesPerInch = 6;
  BorderValues border, columnLine, rowLine;
};
GridValues GridValuesOf(const CReportEntityGrid& item);
// Writes the three groups, then the columns (copies of the given ones, in that order),
// then name and lines per inch.
void ApplyGridValues(const GridValues& v, const std::vector<const CReportEditorColumn*>& columns,
                     CReportEntityGrid& item);
void StoreGridDefaults(const GridValues& v, CReportEntitySettings& settings);
// More than one column of width 0 cannot be confirmed.
bool HasSeveralZeroWidthColumns(const std::vector<const CReportEditorColumn*>& columns);

// A width in the units: "%i" in pixels, "%.02f" in inches and centimetres (ppi 0: screen).
std::string FormatColumnWidth(int32_t pixels, int32_t units, int32_t ppi = 0);
// The grid list's entry of a column: its title, a tab and its width in the units.
std::string ColumnListEntry(const CReportEditorColumn& column, int32_t units, int32_t ppi = 0);
// A typed width in the units back to pixels: cut in pixels, rounded through the unit
// conversions otherwise. False when the text is no decimal number.
bool ParseColumnWidth(const std::string& text, int32_t units, int32_t& pixels, int32_t ppi = 0);

struct ColumnValues {
  std::string sTitle;
  std::string sWidth;  // as typed, in the dialog's units
  FontValues font;
  int32_t iAlignment = 0;
};
ColumnValues ColumnValuesOf(const CReportEditorColumn& column, int32_t units, int32_t ppi = 0);
// False (and the column unchanged) when the width text is no number.
bool ApplyColumnValues(const ColumnValues& v, int32_t units, CReportEditorColumn& column, int32_t ppi = 0);

// The point size the font chooser opens at: the stored tenths, kept (12.5 stays 12.5).
double FontChooserPointSize(int32_t heightTenths);
// The chooser's size back to tenths, rounded.
int32_t TenthsOfPointSize(double pointSize);

}  // namespace hx::report
