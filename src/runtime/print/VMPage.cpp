/*
 * Lays out text, lines, boxes, bitmaps and tables on a device context, with positions in inches or
 * in page units. The inch forms convert their arguments and pass them to unit forms or shared
 * cores, which fill in m_oState and let the printer primitives draw from it. Region forms first
 * shift positions by the region's inner origin and apply its far edges. Lines of text leave their
 * style, size and position in the state for the next line, while columns, lines, boxes and bitmaps
 * save the state and restore it. The right edge of the latest text is kept in m_iNextColumn for
 * GetNextColumn.
 */
#include "runtime/print/VMPage.h"

#include <algorithm>
#include <cstring>

#include "gdi/DC.h"
#include "platform/Numbers.h"
#include "runtime/print/PageUnits.h"
#include "runtime/print/PrinterOrientation.h"
#include "runtime/print/RegionBackground.h"
#include "runtime/print/VMBitmapFile.h"
#include "runtime/print/VMPageCreateParams.h"
#include "runtime/print/VMPrintRegion.h"
#include "runtime/print/VMPrintTable.h"
#include "runtime/print/VMTableDefinition.h"

namespace {

using hx::kPointInch;
using hx::Truncate;

// Formats into a buffer; a text cut to fit never ends inside a UTF-8 sequence.
void FormatInto(char* buffer, size_t size, const char* format, va_list args) {
  if (!format) {
    buffer[0] = '\0';
    return;
  }
  int n = hx::CVsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return;
  }
  if (size_t(n) < size) return;
  // The text was cut, so step back over continuation bytes to the lead byte and drop the character
  // if it is incomplete. With size 10 and a 3-byte character starting at index 7, len is 9; the
  // character would need bytes up to index 9, since 7 + 3 = 10 exceeds 9, so the text ends at
  // index 7.
  size_t len = size - 1;
  size_t lead = len;
  int back = 0;
  while (lead > 0 && back < 4 && (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80) {
    --lead;
    ++back;
  }
  if (lead > 0) {
    unsigned char c = static_cast<unsigned char>(buffer[lead - 1]);
    size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > 1 && lead - 1 + need > len) buffer[lead - 1] = '\0';
  }
}

// Sets a margin from a positive value (in page units through units) or to the page's edge
// (-1); any other value keeps it. Returns the previous margin.
template <typename T, typename Units>
int SetMargin(int& margin, int pageEdge, T value, Units units) {
  int previous = margin;
  if (value > 0) margin = units(value);
  else if (value == -1) margin = pageEdge;
  return previous;
}

// Offsets a rectangle by a region's origin and limits it to the region.
void ClampToRegion(const VMPrintRegion& r, int& top, int& left, int& bottom, int& right) {
  // The shift comes first because the region's limits are page positions. With inner top 100 and
  // bottom 500, a box from 50 to 600 becomes 150 to 500. Only the far edges limit, so a box
  // starting beyond them shrinks to nothing at the edge.
  top += r.m_iInnerTop;
  bottom += r.m_iInnerTop;
  left += r.m_iInnerLeft;
  right += r.m_iInnerLeft;
  top = std::min(top, r.m_iBottom);
  bottom = std::min(bottom, r.m_iBottom);
  left = std::min(left, r.m_iRight);
  right = std::min(right, r.m_iRight);
}

}  // namespace

// ---------------------------------------------------------------- construction

VMPage::VMPage(const VMPageCreateParams& p)
    : VMPage(p.iViewportX, p.iViewportY, p.iWidth, p.iHeight, p.pDC, p.iMapMode, p.dScale) {}

VMPage::VMPage(int viewportX, int viewportY, int width, int height, CDC* dc, int mapMode, double scale)
    : VMNativeObject(kTypeCode) {
  m_achFormat[0] = '\0';
  // The conversions below know only these two modes, so any other falls back to pixels.
  if (mapMode != MM_TEXT && mapMode != MM_ANISOTROPIC) mapMode = MM_TEXT;
  m_iMapMode = mapMode;
  // A scale that is not a positive number would divide by zero: it counts as 1.
  m_dScale = (scale > 0.0 && scale < 1e9) ? scale : 1.0;
  // The mode has to be set before the extents below, since Windows ignores window and viewport
  // extents in MM_TEXT.
  if (dc) dc->SetMapMode(mapMode);
  m_iSaveIndex = -1;
  m_iPrinterOrientation = ::GetPrinterOrientation(dc);

  m_oState.pDC = dc;
  // In this mode a window of 1000 by 1000 units is stretched over the viewport, so a page unit is
  // a thousandth of the page's width or height. In MM_TEXT a page unit is a device pixel.
  if (mapMode == MM_ANISOTROPIC) {
    if (dc) {
      dc->SetWindowOrg(0, 0);
      dc->SetWindowExt(1000, 1000);
      dc->SetViewportOrg(viewportX, viewportY);
      dc->SetViewportExt(width, height);
    }
    m_oState.iLeft = m_oState.iTop = 0;
    m_oState.iPageWidth = m_oState.iPageHeight = m_oState.iRight = m_oState.iBottom = 1000;
  } else {
    m_oState.iLeft = viewportX;
    m_oState.iTop = viewportY;
    m_oState.iPageWidth = m_oState.iRight = width;
    m_oState.iPageHeight = m_oState.iBottom = height;
  }

  const int logX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
  const int logY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  // A larger scale means fewer units to the inch: 600 pixels per inch at scale 2 count as 300, so
  // a width of 2400 is 8 inches. The lower limit of 1 keeps the divisions below valid.
  m_iHorzResolution = std::max(1, Truncate(logX / m_dScale));
  m_iVertResolution = std::max(1, Truncate(logY / m_dScale));
  m_dWidthInches = double(width) / m_iHorzResolution;
  m_dHeightInches = double(height) / m_iVertResolution;

  m_oState.iPointSize = 8;
  m_oState.sFace = "Times New Roman";
  m_oState.uStyle = 0x420;
  m_oState.uFill = 0;
  m_oState.uLineStyle = 0;
  m_oState.iTextRight = 0;
  m_oState.iTextHeight = 10;
  m_oState.iHorzOffset = 0;
  // Copies of the state share this pointer, so the metrics of the last font survive PopState, and
  // GetNextColumn can still use them.
  m_oState.pTextMetrics = &m_tm;
  m_dLineSpacing = 1.0;
  m_pTextProvider = nullptr;

  // Centre a printable band on wide paper.
  if (m_iPrinterOrientation == DMORIENT_LANDSCAPE && m_dWidthInches > 10.9)
    m_oState.iHorzOffset = Truncate(ToUnits(m_dWidthInches - 10.5, kHorizontal) * 0.5);
  else if (m_iPrinterOrientation != DMORIENT_LANDSCAPE && m_dWidthInches > 8.0)
    m_oState.iHorzOffset = Truncate(ToUnits(m_dWidthInches - 8.0, kHorizontal) * 0.5);
}

VMPage::~VMPage() { ReleaseRegions(); }

void VMPage::ReleaseRegions() {
  std::vector<VMPrintRegion*> regions;
  // The member list is emptied before any region is touched, so nothing reached from the loop
  // finds a half-released list. Detach has to precede Release, as the region may no longer exist
  // afterwards.
  regions.swap(m_vRegions);
  for (VMPrintRegion* region : regions) {
    region->Detach();
    region->Release();
  }
}

PageTextProvider VMPage::SetTextProvider(PageTextProvider provider) {
  m_pTextProvider = provider;
  return provider;
}

// ---------------------------------------------------------------- units and state

int VMPage::ToUnits(double x, Axis axis) const {
  // Negative values, zero and NaN all give 0; the negated test is what catches NaN.
  if (!(x > 0)) return 0;
  if (m_iMapMode == MM_TEXT) return Truncate(x * (axis == kHorizontal ? m_iHorzResolution : m_iVertResolution));
  double inches = axis == kHorizontal ? m_dWidthInches : m_dHeightInches;
  double units = axis == kHorizontal ? m_oState.iPageWidth : m_oState.iPageHeight;
  if (!(inches > 0) || !(units > 0)) return 0;
  // The position is taken as a share of the page: 2 inches on a page 8 inches wide and 1000 units
  // across give 250.
  return Truncate(x / (inches / units));
}

double VMPage::ToInches(int n, Axis axis) const {
  // The reverse of ToUnits, but not an exact one: ToUnits truncates, so a trip to units and back
  // can lose a fraction of a unit.
  if (n <= 0) return 0.0;
  if (m_iMapMode == MM_TEXT) return double(n) / (axis == kHorizontal ? m_iHorzResolution : m_iVertResolution);
  double inches = axis == kHorizontal ? m_dWidthInches : m_dHeightInches;
  double units = axis == kHorizontal ? m_oState.iPageWidth : m_oState.iPageHeight;
  if (!(units > 0)) return 0.0;
  return n * (inches / units);
}

void VMPage::PointToUnits(double& y, double& x) const {
  y = ToUnits(y, kVertical);
  x = ToUnits(x, kHorizontal);
}

void VMPage::RectToUnits(double& top, double& left, double& bottom, double& right) const {
  // The results are whole numbers kept in the same doubles, so the int casts made by the callers
  // lose nothing.
  top = ToUnits(top, kVertical);
  left = ToUnits(left, kHorizontal);
  bottom = ToUnits(bottom, kVertical);
  right = ToUnits(right, kHorizontal);
}

// kContinue is a marker and not a distance, so it passes through unconverted for PrintLine to
// recognise.
int VMPage::InchX(double x) const { return x == double(kContinue) ? kContinue : ToUnits(x, kHorizontal); }

// The state holds the divided size: 12 points at scale 2 are stored as 6. A size taken from the
// state must not go through here again.
int VMPage::ScalePointSize(int pt) const { return Truncate(pt / m_dScale); }

bool VMPage::PushState() {
  // A save that finds the stack full is only counted, so that its matching PopState does not take
  // the save of an outer caller. Changes made at that level then last until an outer level is
  // restored.
  if (m_iSaveIndex >= kSavedStates - 1) {
    ++m_iRefusedSaves;
    return false;
  }
  m_aSaved[++m_iSaveIndex] = m_oState;
  return true;
}

void VMPage::PopState() {
  // Refused saves are always the innermost ones, so they are paid off before a stored state is
  // taken back.
  if (m_iRefusedSaves > 0) {
    --m_iRefusedSaves;
    return;
  }
  if (m_iSaveIndex < 0) return;
  m_oState = m_aSaved[m_iSaveIndex--];
}

// Regions of other pages are refused because their coordinates mean nothing here. A null region is
// refused too, so callers need no test of their own.
bool VMPage::Owns(const VMPrintRegion* region) const { return region && region->GetPage() == this; }

int VMPage::ExtraLeading() const {
  if (!(m_dLineSpacing > 1.0)) return 0;
  // The state's size is already divided by the scale; the leading is laid out in page
  // units, which ToUnits scales, so it works from the caller's size.
  double pt = m_oState.iPointSize * m_dScale;
  // At 300 units per inch and scale 1, 12 points are 50 units high, and spacing 1.5 adds 25.
  // Spacing of 1 or less adds nothing here.
  return Truncate(ToUnits(pt * kPointInch, kVertical) * (m_dLineSpacing - 1.0));
}

const char* VMPage::FormatText(const char* format, va_list args) {
  // The result lives in the page's single format buffer and is overwritten by the next formatted
  // call. PrintLine and ColumnCore copy it into the state before drawing.
  FormatInto(m_achFormat, sizeof m_achFormat, format, args);
  return m_achFormat;
}

const char* VMPage::ItemText(void* item) const {
  // Without a provider, or when it returns null, the item prints as empty text.
  const char* text = m_pTextProvider ? m_pTextProvider(item) : nullptr;
  return text ? text : "";
}

// ---------------------------------------------------------------- lines of text

int VMPage::PrintLine(const char* text, int x, uint32_t style, int pt) {
  PageDrawState& s = m_oState;
  // A line starting beyond the right or bottom margin draws nothing and returns its own top, and
  // the next column stays as it was.
  if (x > s.iRight || s.iTop > s.iBottom) return s.iTop;
  s.sText = text ? text : "";
  // Size and style are not restored after the line: a later call with pt 0 or kPageKeep goes on
  // with them.
  if (pt > 0) s.iPointSize = ScalePointSize(pt);
  if (style != kPageKeep) s.uStyle = style;
  // kContinue starts where the last text in this state ended. Text printed by ColumnCore does not
  // count, because its iTextRight is undone by PopState.
  s.iLeft = x == kContinue ? s.iTextRight : x;
  m_oPrinter.DrawText(s, m_dLineSpacing);
  m_iNextColumn = s.iTextRight;
  return s.iTextBottom;
}

int VMPage::LineCore(int y, int x, uint32_t style, int pt, const char* text) {
  m_oState.iTop = y;
  int next = PrintLine(text, x, style, pt);
  // The result is the y for the following line: text ending at 140 with 20 units of leading gives
  // 160. The inch forms return the same position in inches, ready to be passed back in.
  return next + ExtraLeading();
}

int VMPage::PrintItemPlainUnits(int y, int x, void* item) {
  // Returns 0 rather than y when no provider is set, so a caller that chains positions restarts at
  // the top.
  if (!m_pTextProvider) return 0;
  // The plain forms keep the current style and point size (already scaled).
  return LineCore(y, x, kPageKeep, 0, ItemText(item));
}

double VMPage::PrintItemPlain(double y, double x, void* item) {
  if (!m_pTextProvider) return 0.0;
  return ToInches(PrintItemPlainUnits(ToUnits(y, kVertical), InchX(x), item), kVertical);
}

int VMPage::PrintPlainUnits(int y, int x, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return LineCore(y, x, kPageKeep, 0, text);
}

double VMPage::PrintPlain(double y, double x, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return ToInches(LineCore(ToUnits(y, kVertical), InchX(x), kPageKeep, 0, text), kVertical);
}

int VMPage::PrintItemUnits(int y, int x, uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return 0;
  return LineCore(y, x, style, pt, ItemText(item));
}

double VMPage::PrintItem(double y, double x, uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return 0.0;
  return ToInches(PrintItemUnits(ToUnits(y, kVertical), InchX(x), style, pt, item), kVertical);
}

int VMPage::PrintTextUnits(int y, int x, uint32_t style, int pt, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return LineCore(y, x, style, pt, text);
}

double VMPage::PrintText(double y, double x, uint32_t style, int pt, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return ToInches(LineCore(ToUnits(y, kVertical), InchX(x), style, pt, text), kVertical);
}

int VMPage::PrintTextNextColumnUnits(int y, int& x, uint32_t style, int pt, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  int next = LineCore(y, x, style, pt, text);
  // x is both the start and the result, so repeated calls with the same variable and y print side
  // by side.
  x = int(GetNextColumn(false, false));
  return next;
}

double VMPage::PrintTextNextColumn(double y, double& x, uint32_t style, int pt, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  int next = LineCore(ToUnits(y, kVertical), InchX(x), style, pt, text);
  x = GetNextColumn(true, false);
  return ToInches(next, kVertical);
}

int VMPage::RegionLineCore(VMPrintRegion* region, int y, int x, uint32_t style, int pt, const char* text) {
  if (!Owns(region)) return 0;
  PushState();
  PageDrawState& s = m_oState;
  // The region's edges take the place of the page margins for this line, so PrintLine's tests and
  // the drawing work against the region.
  s.iTop = y + region->m_iInnerTop;
  s.iBottom = region->m_iBottom;
  s.iRight = region->m_iRight;
  s.iLeft = region->m_iInnerLeft;
  int next;
  {
    // The inner block ends the region's text mode and colour as soon as the line is drawn.
    RegionBackground background(s.pDC, region->m_uFill);
    next = PrintLine(text, x + region->m_iInnerLeft, style, pt);
  }
  // Taken before PopState, because the leading depends on the point size that PrintLine may just
  // have set.
  int leading = ExtraLeading();
  PopState();
  // The result goes back to region coordinates. With inner top 200, a line at y 10 is drawn at
  // 210; if it ends at 250 without leading, the caller gets 50 as the next y.
  return next + leading - region->m_iInnerTop;
}

int VMPage::PrintItemInRegionUnits(VMPrintRegion* region, int y, int x, uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return 0;
  return RegionLineCore(region, y, x, style, pt, ItemText(item));
}

double VMPage::PrintItemInRegion(VMPrintRegion* region, double y, double x, uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return 0.0;
  return ToInches(PrintItemInRegionUnits(region, ToUnits(y, kVertical), ToUnits(x, kHorizontal), style, pt, item),
                  kVertical);
}

int VMPage::PrintTextInRegionUnits(VMPrintRegion* region, int y, int x, uint32_t style, int pt, const char* format,
                                   ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return RegionLineCore(region, y, x, style, pt, text);
}

double VMPage::PrintTextInRegion(VMPrintRegion* region, double y, double x, uint32_t style, int pt,
                                 const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatText(format, args);
  va_end(args);
  return ToInches(RegionLineCore(region, ToUnits(y, kVertical), ToUnits(x, kHorizontal), style, pt, text), kVertical);
}

// ---------------------------------------------------------------- column boxes

void VMPage::ColumnCore(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text,
                        bool recordNextColumn) {
  // Unlike a line, a column keeps nothing: rectangle, style and size apply to this text only.
  PushState();
  PageDrawState& s = m_oState;
  s.sText = text ? text : "";
  if (pt > 0) s.iPointSize = ScalePointSize(pt);
  if (style != kPageKeep) s.uStyle = style;
  s.SetRect(top, left, bottom, right);
  m_oPrinter.DrawText(s, m_dLineSpacing);
  // Copied out before PopState, which would bring back the older iTextRight.
  if (recordNextColumn) m_iNextColumn = s.iTextRight;
  PopState();
}

void VMPage::RegionColumnCore(VMPrintRegion* region, int top, int left, int bottom, int right, uint32_t style, int pt,
                              const char* text, bool recordNextColumn) {
  if (!Owns(region)) return;
  // The box is moved into page coordinates here, so ColumnCore needs to know nothing about
  // regions.
  ClampToRegion(*region, top, left, bottom, right);
  RegionBackground background(m_oState.pDC, region->m_uFill);
  ColumnCore(top, left, bottom, right, style, pt, text, recordNextColumn);
}

bool VMPage::ColumnFitsInches(double top, double left) {
  // Passing 0 to a margin setter changes nothing and returns the current margin. Only the starting
  // corner is tested, so a box that begins inside the margins and reaches past them is still
  // drawn.
  return !(left > SetRightMargin(0.0) || top > SetBottomMargin(0.0));
}

void VMPage::PrintTextColumnUnits(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text) {
  if (left > m_oState.iRight || top > m_oState.iBottom) return;
  ColumnCore(top, left, bottom, right, style, pt, text, true);
}

void VMPage::PrintTextColumn(double top, double left, double bottom, double right, uint32_t style, int pt,
                             const char* text) {
  // The test compares inches, so it has to run before the arguments are converted in place.
  if (!ColumnFitsInches(top, left)) return;
  RectToUnits(top, left, bottom, right);
  ColumnCore(int(top), int(left), int(bottom), int(right), style, pt, text, true);
}

void VMPage::PrintItemColumnUnits(int top, int left, int bottom, int right, uint32_t style, int pt, void* item) {
  if (left > m_oState.iRight || top > m_oState.iBottom || !m_pTextProvider) return;
  ColumnCore(top, left, bottom, right, style, pt, ItemText(item), true);
}

void VMPage::PrintItemColumn(double top, double left, double bottom, double right, uint32_t style, int pt,
                             void* item) {
  if (!m_pTextProvider || !ColumnFitsInches(top, left)) return;
  RectToUnits(top, left, bottom, right);
  ColumnCore(int(top), int(left), int(bottom), int(right), style, pt, ItemText(item), true);
}

void VMPage::PrintTextColumnInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right,
                                          uint32_t style, int pt, const char* text) {
  RegionColumnCore(region, top, left, bottom, right, style, pt, text, false);
}

void VMPage::PrintTextColumnInRegion(VMPrintRegion* region, double top, double left, double bottom, double right,
                                     uint32_t style, int pt, const char* text) {
  RectToUnits(top, left, bottom, right);
  RegionColumnCore(region, int(top), int(left), int(bottom), int(right), style, pt, text, true);
}

void VMPage::PrintItemColumnInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right,
                                          uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return;
  RegionColumnCore(region, top, left, bottom, right, style, pt, ItemText(item), false);
}

void VMPage::PrintItemColumnInRegion(VMPrintRegion* region, double top, double left, double bottom, double right,
                                     uint32_t style, int pt, void* item) {
  if (!m_pTextProvider) return;
  RectToUnits(top, left, bottom, right);
  RegionColumnCore(region, int(top), int(left), int(bottom), int(right), style, pt, ItemText(item), true);
}

void VMPage::PrintRotatedTextUnits(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text,
                                   int angle) {
  // A column whose text the printer turns (only this text: the next one is level again).
  m_oPrinter.SetEscapement(angle);
  ColumnCore(top, left, bottom, right, style, pt, text, true);
}

void VMPage::PrintRotatedText(double top, double left, double bottom, double right, uint32_t style, int pt,
                              const char* text, int angle) {
  PushState();
  RectToUnits(top, left, bottom, right);
  PrintRotatedTextUnits(int(top), int(left), int(bottom), int(right), style, pt, text, angle);
  PopState();
}

// ---------------------------------------------------------------- settings

double VMPage::SetLineSpacing(double spacing) {
  double previous = m_dLineSpacing;
  // Zero or less keeps the current spacing, so a call with 0 just reads it.
  if (spacing > 0) m_dLineSpacing = spacing;
  return previous;
}

std::string VMPage::SetFont(const char* face) {
  std::string previous = m_oState.sFace;
  // A null face changes nothing and so reads the current name. A new name passes through a fixed
  // buffer, which limits its length.
  if (face) {
    char cut[kFaceNameSize];
    CopyFaceName(cut, face);
    m_oState.sFace = cut;
  }
  return previous;
}

double VMPage::GetNextColumn(bool inInches, bool addWidest) const {
  // The extra width is that of the widest character in the last font used, which leaves a gap
  // before the next text: column 340 with a widest character of 20 gives 360.
  int column = m_iNextColumn + (addWidest ? m_tm.tmMaxCharWidth : 0);
  return inInches ? ToInches(column, kHorizontal) : double(column);
}

// The colour goes straight to the context and is not part of m_oState, so PopState does not undo
// it.
COLORREF VMPage::SetTextColor(COLORREF color) { return m_oState.pDC ? m_oState.pDC->SetTextColor(color) : 0; }

COLORREF VMPage::SetBackColor(COLORREF color) { return m_oState.pDC ? m_oState.pDC->SetBkColor(color) : 0; }

int VMPage::SetFontSize(int pt) {
  // What comes back is the stored, already scaled size: at scale 2, a call with 12 stores 6 and
  // the next call returns 6.
  int previous = m_oState.iPointSize;
  m_oState.iPointSize = ScalePointSize(pt);
  return previous;
}

double VMPage::SetRightMargin(double x) {
  // The conversion is applied to positive values only; -1 picks the page width, which is already
  // in units.
  auto units = [this](double v) { return ToUnits(v, kHorizontal); };
  return ToInches(SetMargin(m_oState.iRight, m_oState.iPageWidth, x, units), kHorizontal);
}

int VMPage::SetRightMarginUnits(int n) {
  return SetMargin(m_oState.iRight, m_oState.iPageWidth, n, [](int v) { return v; });
}

double VMPage::SetBottomMargin(double y) {
  auto units = [this](double v) { return ToUnits(v, kVertical); };
  return ToInches(SetMargin(m_oState.iBottom, m_oState.iPageHeight, y, units), kVertical);
}

int VMPage::SetBottomMarginUnits(int n) {
  return SetMargin(m_oState.iBottom, m_oState.iPageHeight, n, [](int v) { return v; });
}

// ---------------------------------------------------------------- lines and boxes

void VMPage::DrawLineUnits(int top, int left, int bottom, int right, int width, uint32_t lineStyle) {
  PushState();
  PageDrawState& s = m_oState;
  // The line style given holds for this line alone, and kPageKeep draws with the one in the state.
  if (lineStyle != kPageKeep) s.uLineStyle = lineStyle;
  s.SetRect(top, left, bottom, right);
  m_oPrinter.DrawLine(s, width);
  PopState();
}

void VMPage::DrawLine(double top, double left, double bottom, double right, int width, uint32_t lineStyle) {
  RectToUnits(top, left, bottom, right);
  DrawLineUnits(int(top), int(left), int(bottom), int(right), width, lineStyle);
}

void VMPage::DrawLineInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, int width,
                                   uint32_t lineStyle) {
  if (!Owns(region)) return;
  // An end point beyond the region is moved to its edge rather than clipped, so a slanting line
  // that reaches outside changes its angle.
  ClampToRegion(*region, top, left, bottom, right);
  RegionBackground background(m_oState.pDC, region->m_uFill);
  DrawLineUnits(top, left, bottom, right, width, lineStyle);
}

void VMPage::DrawLineInRegion(VMPrintRegion* region, double top, double left, double bottom, double right, int width,
                              uint32_t lineStyle) {
  RectToUnits(top, left, bottom, right);
  DrawLineInRegionUnits(region, int(top), int(left), int(bottom), int(right), width, lineStyle);
}

void VMPage::DrawBoxUnits(int top, int left, int bottom, int right, int width, uint32_t fill, uint32_t lineStyle) {
  // Fill and line style are restored after the box, so boxes drawn inside other operations leave
  // the caller's settings alone.
  PushState();
  PageDrawState& s = m_oState;
  if (fill != kPageKeep) s.uFill = fill;
  if (lineStyle != kPageKeep) s.uLineStyle = lineStyle;
  s.SetRect(top, left, bottom, right);
  m_oPrinter.DrawBox(s, width);
  PopState();
}

void VMPage::DrawBox(double top, double left, double bottom, double right, int width, uint32_t fill,
                     uint32_t lineStyle) {
  RectToUnits(top, left, bottom, right);
  DrawBoxUnits(int(top), int(left), int(bottom), int(right), width, fill, lineStyle);
}

void VMPage::DrawBoxInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, int width,
                                  uint32_t fill, uint32_t lineStyle) {
  if (!Owns(region)) return;
  ClampToRegion(*region, top, left, bottom, right);
  RegionBackground background(m_oState.pDC, region->m_uFill);
  DrawBoxUnits(top, left, bottom, right, width, fill, lineStyle);
}

void VMPage::DrawBoxInRegion(VMPrintRegion* region, double top, double left, double bottom, double right, int width,
                             uint32_t fill, uint32_t lineStyle) {
  RectToUnits(top, left, bottom, right);
  DrawBoxInRegionUnits(region, int(top), int(left), int(bottom), int(right), width, fill, lineStyle);
}

void VMPage::DrawCheckBoxUnits(const char* label, bool ticked, int y, int x, int pt, int layout, int width,
                               uint32_t tickFill, uint32_t style) {
  PushState();
  // The box is as high as the point size, pt/72 inch: 36 points at 300 units per inch give 150.
  // Each axis is converted separately, so the box stays square on paper when the two resolutions
  // differ.
  const double side = pt / 72.0;
  const int sideH = ToUnits(side, kHorizontal), sideV = ToUnits(side, kVertical);
  int boxLeft;
  // Layout 1 prints the label first and puts the box one widest character behind it. Any other
  // value puts the box at x and the label two box widths further: with a side of 50, the box
  // covers x to x + 50 and the label starts at x + 100.
  if (layout == 1) {
    LineCore(y, x, style, pt, label);
    // Has to follow LineCore, which records the right edge of the label.
    boxLeft = Truncate(GetNextColumn(false, true));
  } else {
    LineCore(y, x + 2 * sideH, style, pt, label);
    boxLeft = x;
  }
  const int boxTop = y;
  DrawBoxUnits(boxTop, boxLeft, boxTop + sideV, boxLeft + sideH, width, 0, 0);
  if (ticked) {
    // A tick is either a second box filled over the empty one or, with fill 0, two diagonals that
    // form a cross.
    if (tickFill) {
      DrawBoxUnits(boxTop, boxLeft, boxTop + sideV, boxLeft + sideH, width, tickFill, 0);
    } else {
      DrawLineUnits(boxTop, boxLeft, boxTop + sideV, boxLeft + sideH, width, 0);
      DrawLineUnits(boxTop + sideV, boxLeft, boxTop, boxLeft + sideH, width, 0);
    }
  }
  // Also undoes the style, size and position that LineCore left in the state.
  PopState();
}

void VMPage::DrawCheckBox(const char* label, bool ticked, double y, double x, int pt, int layout, int width,
                          uint32_t tickFill, uint32_t style) {
  DrawCheckBoxUnits(label, ticked, ToUnits(y, kVertical), ToUnits(x, kHorizontal), pt, layout, width, tickFill, style);
}

void VMPage::DrawCheckBoxInRegionUnits(VMPrintRegion* region, const char* label, bool ticked, int y, int x, int pt,
                                       int layout, int width, uint32_t tickFill, uint32_t style) {
  if (!Owns(region)) return;
  PushState();
  {
    RegionBackground background(m_oState.pDC, region->m_uFill);
    // The label is printed by LineCore, which tests against the margins in the state, so the
    // region's edges have to be put there first.
    m_oState.iBottom = region->m_iBottom;
    m_oState.iRight = region->m_iRight;
    m_oState.iLeft = region->m_iInnerLeft;
    DrawCheckBoxUnits(label, ticked, y + region->m_iInnerTop, x + region->m_iInnerLeft, pt, layout, width, tickFill,
                      style);
  }
  PopState();
}

void VMPage::DrawCheckBoxInRegion(VMPrintRegion* region, const char* label, bool ticked, double y, double x, int pt,
                                  int layout, int width, uint32_t tickFill, uint32_t style) {
  DrawCheckBoxInRegionUnits(region, label, ticked, ToUnits(y, kVertical), ToUnits(x, kHorizontal), pt, layout, width,
                            tickFill, style);
}

// ---------------------------------------------------------------- regions

VMPrintRegion* VMPage::CreateRegionUnits(int top, int left, int bottom, int right, uint32_t fill) {
  VMPrintRegion* region = new VMPrintRegion(fill);
  // Create takes right before bottom, unlike the argument order of this method.
  if (!region->Create(this, top, left, right, bottom, fill)) {
    region->Release();
    return nullptr;
  }
  // The list keeps the reference that ReleaseRegions later gives up. No further one is taken for
  // the caller, who must not release the returned pointer on that account.
  m_vRegions.push_back(region);
  return region;
}

VMPrintRegion* VMPage::CreateRegion(double top, double left, double bottom, double right, uint32_t fill) {
  RectToUnits(top, left, bottom, right);
  return CreateRegionUnits(int(top), int(left), int(bottom), int(right), fill);
}

VMPrintRegion* VMPage::CreateSubRegionUnits(VMPrintRegion* parent, int top, int left, int bottom, int right,
                                            uint32_t fill) {
  if (!Owns(parent)) return nullptr;
  // Fill 0 means the parent's fill, so text in the child gets the same colour and mode as text
  // around it.
  if (fill == 0) fill = parent->m_uFill;
  // Both vertical edges are offset from the parent's origin (below its title).
  const int childTop = top + parent->m_iInnerTop;
  const int childLeft = left + parent->m_iInnerLeft;
  // The far edges stop at the parent's. With a parent from inner left 100 to right 600, a child
  // asked for 50 to 700 gets 150 to 600.
  const int childRight = std::min(parent->m_iRight, right + parent->m_iInnerLeft);
  const int childBottom = std::min(parent->m_iBottom, bottom + parent->m_iInnerTop);
  return CreateRegionUnits(childTop, childLeft, childBottom, childRight, fill);
}

VMPrintRegion* VMPage::CreateSubRegion(VMPrintRegion* parent, double top, double left, double bottom, double right,
                                       uint32_t fill) {
  RectToUnits(top, left, bottom, right);
  return CreateSubRegionUnits(parent, int(top), int(left), int(bottom), int(right), fill);
}

// ---------------------------------------------------------------- bitmaps

int VMPage::PrintBitmapUnits(int top, int left, int bottom, int right, const char* fileName) {
  // The save is needed because PrintBitmapFile turns the state's right and bottom into a width and
  // a height.
  PushState();
  PageDrawState& s = m_oState;
  s.SetRect(top, left, bottom, right);
  s.sText = fileName ? fileName : "";
  int drawn = VMBitmapFile::PrintBitmapFile(s);
  PopState();
  return drawn;
}

int VMPage::PrintBitmap(double top, double left, double bottom, double right, const char* fileName) {
  RectToUnits(top, left, bottom, right);
  return PrintBitmapUnits(int(top), int(left), int(bottom), int(right), fileName);
}

// ---------------------------------------------------------------- tables

void VMPage::PrintTable(VMTableDefinition* definition) {
  if (!definition) return;
  // The print works on a copy in page units: the definition keeps what the script set.
  VMTableLayout layout = definition->GetLayout();
  if (layout.bNoHeader) layout.iHeaderLines = 0;
  if (layout.bUsesInches) {
    layout.dTop = ToUnits(layout.dTop, kVertical);
    layout.dBottom = ToUnits(layout.dBottom, kVertical);
    layout.dLeft = ToUnits(layout.dLeft, kHorizontal);
    layout.dRight = ToUnits(layout.dRight, kHorizontal);
    // The count is limited to the size of the column array, which a larger iColumnCount would
    // overrun.
    for (int i = 0; i < std::min(layout.iColumnCount, VMTableLayout::kMaxColumns); ++i)
      layout.aColumns[i].dWidth = ToUnits(layout.aColumns[i].dWidth, kHorizontal);
  }
  // Compared after the conversion, as the margin is in page units. A table wider than the margin
  // allows is left out entirely, not cut.
  if (m_oState.iRight < layout.dRight) return;
  // Auto size shares the width among the columns; with none there is nothing to print.
  if (layout.bAutoSize && layout.iColumnCount <= 0) return;

  VMPrintTable* table = new VMPrintTable(definition, this, layout);
  // The definition keeps the table so that PrintTableCell can find it for later calls.
  definition->SetPrintTable(table);
  // A separate copy instead of PushState, so the restore does not depend on room in the save
  // stack.
  PageDrawState saved = m_oState;
  table->Print();
  // The bottom is read after printing and handed back in the definition's own unit, so the caller
  // can place what follows the table.
  double bottom = table->GetLayout().dBottom;
  definition->SetBottom(layout.bUsesInches ? ToInches(Truncate(bottom), kVertical) : bottom);
  m_oState = saved;
}

void VMPage::PrintTableCell(VMTableDefinition* definition, int row, int column, int pt, uint32_t style,
                            const char* format, ...) {
  if (!definition) return;
  VMPrintTable* table = definition->GetPrintTable();
  // Nothing before the table was printed, nor on a page it was not printed on.
  if (!table || table->GetPage() != this) return;
  // Cells are formatted in a local buffer with its own size limit, which leaves the page's format
  // buffer untouched.
  char text[kCellBufferSize];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  PushState();
  // Free-form cells receive a size already divided by the scale, ordinary cells the caller's size.
  // A pt of 0 or less is passed on as it is.
  if (table->GetLayout().bFreeForm)
    table->PrintIntoFreeCell(text, row, column, pt > 0 ? ScalePointSize(pt) : pt, style);
  else
    table->PrintIntoCell(text, row, column, pt, style);
  // Recorded before PopState brings back the earlier right edge, so GetNextColumn continues behind
  // the cell's text.
  m_iNextColumn = m_oState.iTextRight;
  PopState();
}
