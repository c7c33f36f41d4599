/*
 * Copies what report items hold into plain value records and back, and converts column widths,
 * line ends and font sizes to and from the form a user edits. For each kind of item one function
 * reads the values and one applies them; another stores them as defaults, except for columns,
 * while labels and fields share one. A negative line style means no choice, and the item or the
 * defaults then keep the style they have. Other values are written whether changed or not, except
 * a picture's path.
 */
#include "report/model/ReportItemValues.h"

#include <algorithm>
#include <cmath>

#include "platform/Numbers.h"
#include "report/model/ReportUnits.h"

namespace hx::report {

namespace {

template <typename Item>
BorderValues BorderOf(const Item& item) {
  // The braces fill the record by position, so this order must match the members of BorderValues.
  return {item.GetBorder() != 0, item.GetBorderColor(), item.GetBorderThickness(), item.GetBorderStyle()};
}

// The style is left out here: the callers set it themselves when it is not negative.
template <typename Item>
void ApplyBorder(const BorderValues& b, Item& item) {
  item.SetBorder(b.bShow ? 1 : 0);
  item.SetBorderColor(b.crColor);
  item.SetBorderThickness(b.iThickness);
}

void StoreBorder(const BorderValues& b, CReportEntitySettings& s) {
  s.SetBorder(b.bShow ? 1 : 0);
  s.SetBorderColor(b.crColor);
  s.SetBorderWidth(b.iThickness);
  if (b.iStyle >= 0) s.SetBorderStyle(b.iStyle);
}

}  // namespace

BoxValues BoxValuesOf(const CReportEntityBox& item) {
  return {item.GetName(), item.GetFill() != 0, item.GetFillColor(), BorderOf(item)};
}

void ApplyBoxValues(const BoxValues& v, CReportEntityBox& item) {
  ApplyBorder(v.border, item);
  item.SetFill(v.bFill ? 1 : 0);
  item.SetFillColor(v.crFill);
  if (v.border.iStyle >= 0) item.SetBorderStyle(v.border.iStyle);
  item.SetName(v.sName);
}

void StoreBoxDefaults(const BoxValues& v, CReportEntitySettings& s) {
  s.SetFill(v.bFill ? 1 : 0);
  s.SetFillColor(v.crFill);
  StoreBorder(v.border, s);
}

LineValues LineValuesOf(const CReportEntityLine& item) {
  return {item.GetName(), item.GetColor(), item.GetThickness(), item.GetStyle()};
}

void ApplyLineValues(const LineValues& v, CReportEntityLine& item) {
  item.SetColor(v.crColor);
  item.SetThickness(v.iThickness);
  item.SetName(v.sName);
  if (v.iStyle >= 0) item.SetStyle(v.iStyle);
}

void StoreLineDefaults(const LineValues& v, CReportEntitySettings& s) {
  // The line's style is not a default: new lines start solid whatever was chosen last.
  s.SetLineColor(v.crColor);
  s.SetLineWidth(v.iThickness);
}

// The size is in tenths of a point, the unit FontChooserPointSize converts from: 105 stands for
// 10.5 points.
FontValues FontValuesOf(const CReportTextFormat& f) {
  return {f.GetFontName(), f.GetFontSize(), f.GetBold() != 0, f.GetItalic() != 0, f.GetUnderline() != 0,
          f.GetStrikeOut() != 0, f.GetColor()};
}

void ApplyFontValues(const FontValues& font, CReportTextFormat& f) {
  f.SetFontName(font.sFace);
  f.SetFontSize(font.iHeightTenths);
  f.SetColor(font.crColor);
  f.SetBold(font.bBold ? 1 : 0);
  f.SetItalic(font.bItalic ? 1 : 0);
  f.SetUnderline(font.bUnderline ? 1 : 0);
  f.SetStrikeOut(font.bStrikeOut ? 1 : 0);
}

TextValues LabelValuesOf(const CReportEntityLabel& item) {
  return {item.GetName(), item.GetTitle(), FontValuesOf(item), item.GetJustification()};
}

void ApplyLabelValues(const TextValues& v, CReportEntityLabel& item) {
  ApplyFontValues(v.font, item);
  item.SetTitle(v.sText);
  item.SetName(v.sName);
  item.SetJustification(v.iJustification);
}

// The field's name travels in the text member and the name member stays empty; ApplyFieldValues
// reads the name back from there. A record from LabelValuesOf applied to a field would therefore
// rename it to the label's title.
TextValues FieldValuesOf(const CReportEntityField& item) {
  return {std::string(), item.GetName(), FontValuesOf(item), item.GetJustification()};
}

void ApplyFieldValues(const TextValues& v, CReportEntityField& item) {
  ApplyFontValues(v.font, item);
  item.SetName(v.sText);
  item.SetJustification(v.iJustification);
}

void StoreTextDefaults(const TextValues& v, CReportEntitySettings& s) {
  LOGFONT font{};
  CopyFaceName(font.lfFaceName, v.font.sFace.c_str());
  // The height carries tenths of a point here, not the logical units LOGFONT normally holds, so it
  // needs converting before a font is created from it.
  font.lfHeight = v.font.iHeightTenths;
  font.lfWeight = v.font.bBold ? 700 : 400;
  font.lfItalic = v.font.bItalic ? 1 : 0;
  font.lfUnderline = v.font.bUnderline ? 1 : 0;
  font.lfStrikeOut = v.font.bStrikeOut ? 1 : 0;
  s.SetFont(font);
  s.SetTextColor(v.font.crColor);
  s.SetJustification(v.iJustification);
}

// Makes each line end a CR LF pair, whether it was CR, LF or both: a CR b LF c becomes a CR LF b
// CR LF c. Text already in this form comes out unchanged, so a second run does no harm.
std::string ToStoredLineEnds(const std::string& edited) {
  std::string out;
  out.reserve(edited.size() + 8);
  for (size_t i = 0; i < edited.size(); ++i) {
    const char c = edited[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a pair is skipped, or the next turn would make a second line end of it.
      if (i + 1 < edited.size() && edited[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ToEditLineEnds(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only the CR of a pair is dropped; its LF is copied on the next turn. A CR on its own becomes
    // an LF below.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out += stored[i] == '\r' ? '\n' : stored[i];
  }
  return out;
}

PictureValues PictureValuesOf(const CReportEntityPicture& item) {
  return {item.GetName(), item.GetPicturePath(), BorderOf(item)};
}

void ApplyPictureValues(const PictureValues& v, CReportEntityPicture& item) {
  // SizeToPicture runs only when the path differs, and after the new one is set; a change of
  // border or name alone does not call it.
  if (v.sFileName != item.GetPicturePath()) {
    item.SetPicturePath(v.sFileName);
    item.SizeToPicture();
  }
  ApplyBorder(v.border, item);
  item.SetName(v.sName);
  if (v.border.iStyle >= 0) item.SetBorderStyle(v.border.iStyle);
}

void StorePictureDefaults(const PictureValues& v, CReportEntitySettings& s) { StoreBorder(v.border, s); }

GridValues GridValuesOf(const CReportEntityGrid& item) {
  GridValues v;
  v.sName = item.GetName();
  v.iLinesPerInch = item.GetLinesPerInch();
  v.border = BorderOf(item);
  v.columnLine = {item.GetColumnLine() != 0, item.GetColumnLineColor(), item.GetColumnLineThickness(),
                  item.GetColumnLineStyle()};
  v.rowLine = {item.GetRowLine() != 0, item.GetRowLineColor(), item.GetRowLineThickness(), item.GetRowLineStyle()};
  return v;
}

void ApplyGridValues(const GridValues& v, const std::vector<const CReportEditorColumn*>& columns,
                     CReportEntityGrid& item) {
  ApplyBorder(v.border, item);
  item.SetColumnLine(v.columnLine.bShow ? 1 : 0);
  item.SetColumnLineColor(v.columnLine.crColor);
  item.SetColumnLineThickness(v.columnLine.iThickness);
  item.SetRowLine(v.rowLine.bShow ? 1 : 0);
  item.SetRowLineColor(v.rowLine.crColor);
  item.SetRowLineThickness(v.rowLine.iThickness);
  if (v.columnLine.iStyle >= 0) item.SetColumnLineStyle(v.columnLine.iStyle);
  if (v.rowLine.iStyle >= 0) item.SetRowLineStyle(v.rowLine.iStyle);
  if (v.border.iStyle >= 0) item.SetBorderStyle(v.border.iStyle);
  CColumnContainer& target = item.GetColumns();
  // The columns may be the item's own: copy them all before the old ones go.
  std::vector<CReportEditorColumn*> copies;
  // The clones go to the target as bare pointers, and nothing here deletes them.
  for (const CReportEditorColumn* c : columns) copies.push_back(c->Clone());
  target.RemoveAll();
  for (CReportEditorColumn* c : copies) target.Add(c);
  item.SetName(v.sName);
  item.SetLinesPerInch(v.iLinesPerInch);
}

void StoreGridDefaults(const GridValues& v, CReportEntitySettings& s) {
  StoreBorder(v.border, s);
  s.SetColumnLine(v.columnLine.bShow ? 1 : 0);
  s.SetColumnLineColor(v.columnLine.crColor);
  s.SetColumnLineWidth(v.columnLine.iThickness);
  if (v.columnLine.iStyle >= 0) s.SetColumnLineStyle(v.columnLine.iStyle);
  s.SetRowLine(v.rowLine.bShow ? 1 : 0);
  s.SetRowLineColor(v.rowLine.crColor);
  s.SetRowLineWidth(v.rowLine.iThickness);
  if (v.rowLine.iStyle >= 0) s.SetRowLineStyle(v.rowLine.iStyle);
}

// One zero-width column gives false, two or more give true, wherever they stand: widths 0, 50, 0
// give true.
bool HasSeveralZeroWidthColumns(const std::vector<const CReportEditorColumn*>& columns) {
  int32_t zero = 0;
  for (const CReportEditorColumn* c : columns) zero += c->GetWidth() == 0 ? 1 : 0;
  return zero > 1;
}

// Two decimals round the width, so reading the text back with ParseColumnWidth need not give the
// same pixel count. Any other unit value shows whole pixels.
std::string FormatColumnWidth(int32_t pixels, int32_t units, int32_t ppi) {
  if (units == kUnitsInches) return hx::CFormat("%.02f", hx::PixelsToInches(pixels, ppi));
  if (units == kUnitsCentimetres) return hx::CFormat("%.02f", hx::PixelsToCentimetres(pixels, ppi));
  return hx::CFormat("%i", pixels);
}

std::string ColumnListEntry(const CReportEditorColumn& column, int32_t units, int32_t ppi) {
  return column.GetTitle() + "\t" + FormatColumnWidth(column.GetWidth(), units, ppi);
}

// Blanks around the number are ignored, and pixels is written only on success. The character test
// rules out signs, exponents and words such as inf; the full-length test rules out 1.2.3, where
// the conversion stops at the second point, and a lone point, where it reads nothing. Digits too
// many for a double give infinity, which is refused as well.
bool ParseColumnWidth(const std::string& text, int32_t units, int32_t& pixels, int32_t ppi) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  size_t end = text.find_last_not_of(" \t") + 1;
  const std::string number = text.substr(begin, end - begin);
  // A decimal number and nothing else; no minus sign (a negative width shifts later cells).
  if (number.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* stop = nullptr;
  const double value = hx::CStrtod(number.c_str(), &stop);
  if (stop != number.c_str() + number.size() || !std::isfinite(value)) return false;
  if (units == kUnitsInches) {
    pixels = hx::InchesToPixels(value, ppi);
  } else if (units == kUnitsCentimetres) {
    pixels = hx::CentimetresToPixels(value, ppi);
  } else {
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. The fraction is cut off, so 12.9 gives 12.
    pixels = static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
  }
  return true;
}

ColumnValues ColumnValuesOf(const CReportEditorColumn& column, int32_t units, int32_t ppi) {
  return {column.GetTitle(), FormatColumnWidth(column.GetWidth(), units, ppi), FontValuesOf(column),
          column.GetJustification()};
}

bool ApplyColumnValues(const ColumnValues& v, int32_t units, CReportEditorColumn& column, int32_t ppi) {
  int32_t pixels = 0;
  // Parsed before anything is set, so a bad width leaves the whole column unchanged.
  if (!ParseColumnWidth(v.sWidth, units, pixels, ppi)) return false;
  column.SetTitle(v.sTitle);
  column.SetWidth(pixels);
  ApplyFontValues(v.font, column);
  column.SetJustification(v.iAlignment);
  return true;
}

double FontChooserPointSize(int32_t heightTenths) { return heightTenths / 10.0; }

int32_t TenthsOfPointSize(double pointSize) {
  // Clamping would let a NaN through to the cast, so it is caught here.
  if (!std::isfinite(pointSize)) return 0;
  // Rounds to the nearest tenth with halves going up: 10.25 becomes 102.5, then 103, while -10.25
  // gives -102. The clamp holds the result between -16384 and 16384.
  return static_cast<int32_t>(std::floor(std::clamp(pointSize, -1638.4, 1638.4) * 10.0 + 0.5));
}

}  // namespace hx::report
