/*
 * Draws lines, shapes, text and bitmaps given in logical units by mapping them to device pixels
 * and handing the result to the Dev calls. The mapping, colours, pen, brush, font, current point
 * and clip live in m_state, which SaveDC stacks and RestoreDC brings back whole. Coordinates are
 * mapped with 64-bit products that DivRound rounds and Clamp32 narrows. DrawText has LayoutText
 * build lines measured in device pixels, places them and passes them to DrawLine; sizes reported
 * to the caller are converted back to logical units. The clip is kept in device pixels, and a
 * change to it reaches the device only through ApplyClip.
 */
#include "gdi/DC.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/Utf8.h"

namespace {

// Saturates instead of wrapping, so a coordinate mapped far outside the 32-bit range stays at the
// matching end and does not come back with the opposite sign.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// num / den rounded half away from zero.
int64_t DivRound(int64_t num, int64_t den) {
  // A zero extent maps everything to 0 instead of trapping on the division.
  if (den == 0) return 0;
  // The sign is taken out first and the magnitudes are divided unsigned, which makes halves round
  // away from zero on both sides: -5 / 2 gives (5 + 1) / 2 = 3, returned as -3, just as 5 / 2
  // gives 3.
  bool negative = (num < 0) != (den < 0);
  // Adding 1 before negating and again afterwards keeps INT64_MIN in range, since its plain
  // negation does not fit in int64_t.
  uint64_t n = num < 0 ? uint64_t(-(num + 1)) + 1 : uint64_t(num);
  uint64_t d = den < 0 ? uint64_t(-(den + 1)) + 1 : uint64_t(den);
  uint64_t q = (n + d / 2) / d;
  if (q > uint64_t(INT64_MAX)) q = uint64_t(INT64_MAX);
  return negative ? -int64_t(q) : int64_t(q);
}

// Callers pass widened 32-bit values, so the negation has room: INT32_MIN becomes 2147483648.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Units per inch of the fixed mapping modes.
int32_t UnitsPerInch(int32_t mode) {
  // One inch is 25.4 mm, hence 254 units of a tenth of a millimetre or 2540 of a hundredth. The 0
  // for other modes tells SetMapMode that the mode has no fixed scale.
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// A negative length means the text is null-terminated and is measured here; a null text counts as
// empty whatever length was passed. Lengths are bytes, not characters.
int32_t TextLength(const char* text, int32_t len) {
  if (!text) return 0;
  return len < 0 ? int32_t(strlen(text)) : len;
}

// Drops the last UTF-8 character of a text.
void PopCharacter(std::string& s) {
  if (s.empty()) return;
  // Cuts at the first byte of the last character, so a multi-byte character goes as a whole and no
  // partial sequence is left to measure or draw.
  s.resize(hx::Utf8SequenceStart(s.data(), s.size() - 1));
}

}  // namespace

// One laid-out line of DrawText: its text, its width in device pixels, and the byte range of
// the character a prefix ampersand underlines (-1 when none).
struct CDC::TextLine {
  std::string text;
  int32_t iWidth = 0;
  // Byte offset into text, counted after the prefix ampersands have been removed.
  int32_t iUnderline = -1;
  int32_t iUnderlineLen = 0;
};

CDC::CDC() = default;
CDC::~CDC() = default;

// ---------------------------------------------------------------- the device

int32_t CDC::GetDeviceCaps(int32_t index) const {
  // The capabilities are asked for again on each call, so nothing here caches a resolution that
  // could go stale.
  CDeviceCaps caps = DevCaps();
  switch (index) {
    case TECHNOLOGY: return caps.bPrinting ? DT_RASPRINTER : DT_RASDISPLAY;
    // Pixels to millimetres, with 25.4 written as 254 over 10 to stay in integers: 960 pixels at
    // 96 per inch give 960 * 254 / 960 = 254 mm. A resolution of 0 or less yields 0 instead of a
    // division by it.
    case HORZSIZE: return caps.iLogPixelsX > 0 ? MulDiv(caps.iHorzRes, 254, caps.iLogPixelsX * 10) : 0;
    case VERTSIZE: return caps.iLogPixelsY > 0 ? MulDiv(caps.iVertRes, 254, caps.iLogPixelsY * 10) : 0;
    case HORZRES: return caps.iHorzRes;
    case VERTRES: return caps.iVertRes;
    case BITSPIXEL: return caps.iBitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case ASPECTX:
    case ASPECTY: return 36;
    case LOGPIXELSX: return caps.iLogPixelsX;
    case LOGPIXELSY: return caps.iLogPixelsY;
    // A device that reports no physical page size is taken to have one equal to its drawable area.
    case PHYSICALWIDTH: return caps.iPhysicalWidth ? caps.iPhysicalWidth : caps.iHorzRes;
    case PHYSICALHEIGHT: return caps.iPhysicalHeight ? caps.iPhysicalHeight : caps.iVertRes;
    case PHYSICALOFFSETX: return caps.iPhysicalOffsetX;
    case PHYSICALOFFSETY: return caps.iPhysicalOffsetY;
    default: return 0;
  }
}

// The document calls in this class report success without doing anything, so code that prints can
// run the same sequence on a device that has no notion of a job. ResetDC and Escape report that
// nothing was done.
int32_t CDC::StartDoc(const char*) { return 1; }
int32_t CDC::StartPage() { return 1; }
int32_t CDC::EndPage() { return 1; }
int32_t CDC::EndDoc() { return 1; }
int32_t CDC::AbortDoc() { return 1; }
bool CDC::ResetDC(const CPrinterDevMode&) { return false; }
int32_t CDC::Escape(int32_t, int32_t, const void*, void*) { return 0; }

// ---------------------------------------------------------------- state

int32_t CDC::SaveDC() {
  m_vSaved.push_back(m_state);
  // The returned level is 1-based, so the first save gives 1, and RestoreDC accepts it as an
  // absolute level.
  return int32_t(m_vSaved.size());
}

bool CDC::RestoreDC(int32_t saved) {
  int32_t count = int32_t(m_vSaved.size());
  // A negative value counts back from the latest save: with three saved states, -1 gives 3 - 1 + 1
  // = 3, the newest, and -3 gives 1, the oldest.
  int32_t level = saved < 0 ? count + saved + 1 : saved;  // 1-based level to go back to
  if (saved == 0 || level < 1 || level > count) return false;
  m_state = m_vSaved[size_t(level - 1)];
  // The restored level goes too, along with those saved after it, so the same level cannot be
  // restored twice.
  m_vSaved.resize(size_t(level - 1));
  // The device holds its own clip, which would otherwise remain the one from before the restore.
  ApplyClip();
  return true;
}

// ---------------------------------------------------------------- coordinates

int32_t CDC::SetMapMode(int32_t mode) {
  // The range check relies on the mode constants being consecutive. An unknown mode leaves the
  // state alone and returns 0.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int32_t previous = m_state.iMapMode;
  m_state.iMapMode = mode;
  CDeviceCaps caps = DevCaps();
  if (mode == MM_TEXT) {
    m_state.szWindowExt = CSize(1, 1);
    m_state.szViewportExt = CSize(1, 1);
  } else if (int32_t upi = UnitsPerInch(mode)) {
    m_state.szWindowExt = CSize(upi, upi);
    // The negative y extent makes logical y grow upwards. In MM_TWIPS at 96 pixels per inch, 1440
    // units map to 96 pixels, and y = 1440 lands 96 pixels above the origin.
    m_state.szViewportExt = CSize(caps.iLogPixelsX, -caps.iLogPixelsY);
  } else if (mode == MM_ISOTROPIC && previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC) {
    // Coming from MM_TEXT or a fixed mode, MM_ISOTROPIC starts with the MM_LOMETRIC scale, which
    // is already equal on both axes. Coming from MM_ISOTROPIC or MM_ANISOTROPIC the caller's
    // extents are kept.
    m_state.szWindowExt = CSize(254, 254);
    m_state.szViewportExt = CSize(caps.iLogPixelsX, -caps.iLogPixelsY);
  }
  // MM_ANISOTROPIC keeps the extents in force, so a fixed mode can be stretched from there.
  return previous;
}

CPoint CDC::SetWindowOrg(int32_t x, int32_t y) {
  CPoint previous = m_state.ptWindowOrg;
  m_state.ptWindowOrg = CPoint(x, y);
  return previous;
}

CPoint CDC::OffsetWindowOrg(int32_t dx, int32_t dy) {
  CPoint previous = m_state.ptWindowOrg;
  m_state.ptWindowOrg.Offset(dx, dy);
  return previous;
}

CPoint CDC::SetViewportOrg(int32_t x, int32_t y) {
  CPoint previous = m_state.ptViewportOrg;
  m_state.ptViewportOrg = CPoint(x, y);
  return previous;
}

CPoint CDC::OffsetViewportOrg(int32_t dx, int32_t dy) {
  CPoint previous = m_state.ptViewportOrg;
  m_state.ptViewportOrg.Offset(dx, dy);
  return previous;
}

// The extent argument refers to a member of m_state, so the old value has to be copied before the
// assignment. The return value is the old extent whether or not the request was taken.
CSize CDC::SetExtent(CSize& extent, int32_t cx, int32_t cy) {
  CSize previous = extent;
  // The other modes own their extents, so a request there is ignored. A zero on either axis is
  // refused as well, because the mapping divides by one extent or the other.
  if ((m_state.iMapMode == MM_ANISOTROPIC || m_state.iMapMode == MM_ISOTROPIC) && cx && cy) {
    extent = CSize(cx, cy);
    // This can alter the viewport extent even when the caller set the window extent, as the ratio
    // between the two is what has to match.
    FixIsotropic();
  }
  return previous;
}

CSize CDC::SetWindowExt(int32_t cx, int32_t cy) { return SetExtent(m_state.szWindowExt, cx, cy); }

CSize CDC::SetViewportExt(int32_t cx, int32_t cy) { return SetExtent(m_state.szViewportExt, cx, cy); }

// In MM_ISOTROPIC one logical unit has the same physical size on both axes: the viewport
// extent of the axis that would stretch more is shrunk.
void CDC::FixIsotropic() {
  if (m_state.iMapMode != MM_ISOTROPIC) return;
  CDeviceCaps caps = DevCaps();
  CSize& ve = m_state.szViewportExt;
  const CSize& we = m_state.szWindowExt;
  // Physical size of one logical unit on this axis, in inches. Signs are left out because they
  // only give the direction; the max avoids dividing by a zero resolution.
  double xdim = std::fabs(double(ve.cx)) / std::max(1, caps.iLogPixelsX) / std::fabs(double(we.cx));
  double ydim = std::fabs(double(ve.cy)) / std::max(1, caps.iLogPixelsY) / std::fabs(double(we.cy));
  if (xdim > ydim) {
    int32_t sign = ve.cx >= 0 ? 1 : -1;
    // With equal resolutions, window 100 x 100 and viewport 200 x 100, xdim is twice ydim, so the
    // x extent becomes 200 * 0.5 = 100.
    int32_t v = int32_t(std::floor(ve.cx * ydim / xdim + 0.5));
    // Rounding may reach 0, which would collapse the axis, so the smallest extent of the original
    // direction is used instead.
    ve.cx = v ? v : sign;
  } else if (ydim > xdim) {
    int32_t sign = ve.cy >= 0 ? 1 : -1;
    int32_t v = int32_t(std::floor(ve.cy * xdim / ydim + 0.5));
    ve.cy = v ? v : sign;
  }
}

// Converts in place: window origin off, scale by viewport over window, viewport origin on. The
// subtraction and product are done in 64 bits, and only the finished coordinate is clamped to 32.
void CDC::LPtoDP(CPoint* points, int32_t count) const {
  const State& s = m_state;
  for (int32_t i = 0; i < count; ++i) {
    CPoint& p = points[i];
    p.x = Clamp32(DivRound((int64_t(p.x) - s.ptWindowOrg.x) * s.szViewportExt.cx, s.szWindowExt.cx) + s.ptViewportOrg.x);
    p.y = Clamp32(DivRound((int64_t(p.y) - s.ptWindowOrg.y) * s.szViewportExt.cy, s.szWindowExt.cy) + s.ptViewportOrg.y);
  }
}

// The exact reverse order of LPtoDP. Both directions round, so a point need not survive a round
// trip when several logical units share one pixel.
void CDC::DPtoLP(CPoint* points, int32_t count) const {
  const State& s = m_state;
  for (int32_t i = 0; i < count; ++i) {
    CPoint& p = points[i];
    p.x = Clamp32(DivRound((int64_t(p.x) - s.ptViewportOrg.x) * s.szWindowExt.cx, s.szViewportExt.cx) + s.ptWindowOrg.x);
    p.y = Clamp32(DivRound((int64_t(p.y) - s.ptViewportOrg.y) * s.szWindowExt.cy, s.szViewportExt.cy) + s.ptWindowOrg.y);
  }
}

// Maps the two corners as points, so the result may have left beyond right or top beyond bottom
// when an axis is flipped. Use DeviceRect where an ordered rectangle is needed.
void CDC::LPtoDP(CRect* rect) const {
  CPoint p[2] = {rect->TopLeft(), rect->BottomRight()};
  LPtoDP(p, 2);
  *rect = CRect(p[0], p[1]);
}

void CDC::DPtoLP(CRect* rect) const {
  CPoint p[2] = {rect->TopLeft(), rect->BottomRight()};
  DPtoLP(p, 2);
  *rect = CRect(p[0], p[1]);
}

CRect CDC::DeviceRect(const CRect& rect) const {
  CRect device = rect;
  LPtoDP(&device);
  // With y growing upwards the mapped top lies below the mapped bottom; without the swap the
  // emptiness tests of the callers would reject such a rectangle.
  device.NormalizeRect();
  return device;
}

void CDC::LPtoDP(CSize* size) const {
  // A size has no origin and keeps the sign it came with; a flipped axis does not negate it,
  // because ScaleX works on magnitudes.
  size->cx = (size->cx < 0 ? -1 : 1) * ScaleX(Abs64(size->cx));
  size->cy = (size->cy < 0 ? -1 : 1) * ScaleY(Abs64(size->cy));
}

void CDC::DPtoLP(CSize* size) const {
  size->cx = (size->cx < 0 ? -1 : 1) * UnscaleX(Abs64(size->cx));
  size->cy = (size->cy < 0 ? -1 : 1) * UnscaleY(Abs64(size->cy));
}

// Scales a length, ignoring origins and axis direction. The result can round down to 0, so callers
// that need something visible apply their own minimum of one pixel.
int32_t CDC::ScaleX(int64_t v) const {
  return Clamp32(DivRound(v * Abs64(m_state.szViewportExt.cx), Abs64(m_state.szWindowExt.cx)));
}
int32_t CDC::ScaleY(int64_t v) const {
  return Clamp32(DivRound(v * Abs64(m_state.szViewportExt.cy), Abs64(m_state.szWindowExt.cy)));
}
int32_t CDC::UnscaleX(int64_t v) const {
  return Clamp32(DivRound(v * Abs64(m_state.szWindowExt.cx), Abs64(m_state.szViewportExt.cx)));
}
int32_t CDC::UnscaleY(int64_t v) const {
  return Clamp32(DivRound(v * Abs64(m_state.szWindowExt.cy), Abs64(m_state.szViewportExt.cy)));
}

// ---------------------------------------------------------------- attributes

COLORREF CDC::SetTextColor(COLORREF color) {
  COLORREF previous = m_state.crText;
  // The top byte is dropped, so CLR_INVALID would be stored as white, 0x00FFFFFF.
  m_state.crText = color & 0x00FFFFFF;
  return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  COLORREF previous = m_state.crBk;
  m_state.crBk = color & 0x00FFFFFF;
  return previous;
}

int32_t CDC::SetBkMode(int32_t mode) {
  // An invalid mode returns 0 and leaves the mode in force.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int32_t previous = m_state.iBkMode;
  m_state.iBkMode = mode;
  return previous;
}

uint32_t CDC::SetTextAlign(uint32_t align) {
  uint32_t previous = m_state.uTextAlign;
  m_state.uTextAlign = align;
  return previous;
}

int32_t CDC::SetPolyFillMode(int32_t mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  int32_t previous = m_state.iPolyFillMode;
  m_state.iPolyFillMode = mode;
  return previous;
}

CPen CDC::SelectObject(const CPen& pen) {
  // The previous pen is returned by value, so the caller can select it again later to undo the
  // change.
  CPen previous = m_state.pen;
  m_state.pen = pen;
  return previous;
}

CBrush CDC::SelectObject(const CBrush& brush) {
  CBrush previous = m_state.brush;
  m_state.brush = brush;
  return previous;
}

CFont CDC::SelectObject(const CFont& font) {
  CFont previous = m_state.font;
  m_state.font = font;
  return previous;
}

void CDC::SelectStockObject(int32_t stockObject) {
  switch (stockObject) {
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: m_state.pen = CPen::Stock(stockObject); break;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: m_state.font = CFont::Stock(stockObject); break;
    // Numbers that are neither a stock pen nor a listed stock font are passed on as stock brushes.
    default: m_state.brush = CBrush::Stock(stockObject); break;
  }
}

// ---------------------------------------------------------------- clipping

void CDC::ApplyClip() { DevSetClip(m_state.bClip ? &m_state.rcClip : nullptr); }

// Takes device pixels and can only narrow an existing clip. Because the clip is stored in pixels,
// later changes of mapping mode or origin do not move it.
void CDC::IntersectClip(const CRect& device) {
  if (m_state.bClip) {
    CRect both;
    both.IntersectRect(m_state.rcClip, device);
    // The intersection may be empty; bClip stays true then, so that drawing is suppressed and not
    // left unclipped.
    m_state.rcClip = both;
  } else {
    m_state.rcClip = device;
    m_state.bClip = true;
  }
  ApplyClip();
}

// Puts back only the two clip fields. Other state changed since the copy was taken, such as the
// current point moved by TextOut, survives.
void CDC::RestoreClip(const State& saved) {
  m_state.bClip = saved.bClip;
  m_state.rcClip = saved.rcClip;
  ApplyClip();
}

int32_t CDC::IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  IntersectClip(DeviceRect(CRect(l, t, r, b)));
  return m_state.rcClip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

// Replaces the clip instead of intersecting with it, so unlike IntersectClipRect it can widen the
// visible area; null removes the clip.
int32_t CDC::SelectClipRect(const CRect* rect) {
  if (!rect) {
    m_state.bClip = false;
    ApplyClip();
    return SIMPLEREGION;
  }
  CRect device = DeviceRect(*rect);
  m_state.rcClip = device;
  m_state.bClip = true;
  ApplyClip();
  return device.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int32_t CDC::GetClipBox(CRect* rect) const {
  CDeviceCaps caps = DevCaps();
  CRect device = m_state.bClip ? m_state.rcClip : CRect(0, 0, caps.iHorzRes, caps.iVertRes);
  if (m_state.bClip) {
    // A clip may reach beyond the device, so it is cut to the device area before being reported.
    CRect bounds(0, 0, caps.iHorzRes, caps.iVertRes);
    CRect both;
    both.IntersectRect(device, bounds);
    device = both;
  }
  CRect logical = device;
  DPtoLP(&logical);
  // On a flipped axis the conversion swaps the edges, and the caller expects an ordered box. The
  // kind of region is still judged by the device rectangle, since a small one can round to nothing
  // in logical units.
  logical.NormalizeRect();
  if (rect) *rect = logical;
  return device.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

// ---------------------------------------------------------------- lines and shapes

CDC::DevicePen CDC::DevicePenOf(const CPen& pen) const {
  const LOGPEN& log = pen.GetLogPen();
  // A width of 0 or less means one pixel at any scale. Others follow the x axis: 30 twips at 96
  // pixels per inch give 30 * 96 / 1440 = 2 pixels.
  int32_t width = log.lopnWidth <= 0 ? 1 : std::max(1, ScaleX(log.lopnWidth));
  return DevicePen{pen.GetStyle(), width, log.lopnColor & 0x00FFFFFF};
}

// Expects points already in device pixels. It is the shared end of LineTo, Polyline, Polygon and
// Rectangle, so the null pen test here covers them all.
void CDC::StrokeLines(const CPoint* points, int32_t count, bool closed) {
  if (m_state.pen.IsNull() || count < 2) return;
  DevicePen pen = DevicePenOf(m_state.pen);
  bool styled = pen.iStyle == PS_DASH || pen.iStyle == PS_DOT || pen.iStyle == PS_DASHDOT ||
                pen.iStyle == PS_DASHDOTDOT;
  // The solid background line has to go first, as the styled line is then drawn over it and leaves
  // it visible only in the gaps.
  if (styled && m_state.iBkMode == OPAQUE) {
    // The gaps of a styled line show the background colour.
    DevPolyline(points, count, closed, DevicePen{PS_SOLID, pen.iWidth, m_state.crBk});
  }
  // The inside-frame style affects only where Rectangle puts its corners; the line itself is
  // solid.
  if (pen.iStyle == PS_INSIDEFRAME) pen.iStyle = PS_SOLID;
  DevPolyline(points, count, closed, pen);
}

CPoint CDC::MoveTo(int32_t x, int32_t y) {
  CPoint previous = m_state.ptCurrent;
  m_state.ptCurrent = CPoint(x, y);
  return previous;
}

bool CDC::LineTo(int32_t x, int32_t y) {
  CPoint points[2] = {m_state.ptCurrent, CPoint(x, y)};
  LPtoDP(points, 2);
  StrokeLines(points, 2, false);
  // The current point is kept in logical units and advances even with a null pen, so a chain of
  // LineTo calls keeps its shape under any pen.
  m_state.ptCurrent = CPoint(x, y);
  return true;
}

bool CDC::Polyline(const CPoint* points, int32_t count) {
  if (!points || count < 2) return false;
  // LPtoDP converts in place, so the caller's constant points are copied first.
  std::vector<CPoint> device(points, points + count);
  LPtoDP(device.data(), count);
  StrokeLines(device.data(), count, false);
  return true;
}

bool CDC::Polygon(const CPoint* points, int32_t count) {
  if (!points || count < 2) return false;
  std::vector<CPoint> device(points, points + count);
  LPtoDP(device.data(), count);
  // The fill comes before the outline, which would otherwise be partly covered. Two points enclose
  // no area and give only the outline.
  if (!m_state.brush.IsNull() && count >= 3)
    DevFillPolygon(device.data(), count, m_state.iPolyFillMode, m_state.brush.GetLogBrush());
  StrokeLines(device.data(), count, true);
  return true;
}

bool CDC::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
  CRect rect = DeviceRect(CRect(l, t, r, b));
  if (rect.IsRectEmpty()) return true;
  bool nullPen = m_state.pen.IsNull();
  if (!m_state.brush.IsNull()) {
    // Without a pen the filled area is one pixel narrower and lower, as on the original
    // system; with one the outline covers that pixel anyway.
    CRect fill = rect;
    if (nullPen) {
      fill.right -= 1;
      fill.bottom -= 1;
    }
    // A rectangle one pixel wide or high has nothing left once the pen-less reduction is made.
    if (!fill.IsRectEmpty()) DevFillRect(fill, m_state.brush.GetLogBrush());
  }
  if (!nullPen) {
    DevicePen pen = DevicePenOf(m_state.pen);
    // An inside-frame pen is drawn half its width further in, so that it does not spill over the
    // rectangle: a width of 5 moves the corners in by 2.
    int32_t inset = m_state.pen.GetStyle() == PS_INSIDEFRAME ? pen.iWidth / 2 : 0;
    // The right and bottom edges are exclusive, so the last pixel column is right - 1. For a
    // device rectangle from 0 to 10 the outline runs from 0 to 9.
    CPoint corners[4] = {CPoint(rect.left + inset, rect.top + inset), CPoint(rect.right - 1 - inset, rect.top + inset),
                         CPoint(rect.right - 1 - inset, rect.bottom - 1 - inset),
                         CPoint(rect.left + inset, rect.bottom - 1 - inset)};
    StrokeLines(corners, 4, true);
  }
  return true;
}

bool CDC::RoundRect(const CRect& rect, const CPoint& corner) {
  CRect device = DeviceRect(rect);
  if (device.IsRectEmpty()) return true;
  CSize c(corner.x, corner.y);
  LPtoDP(&c);
  // The corner is a size, so a negative value given for either axis means the same as its positive
  // one.
  c = CSize(std::abs(c.cx), std::abs(c.cy));
  DevicePen pen = DevicePenOf(m_state.pen);
  // Outline and fill go to the device in one call, and a null pointer stands for the part to be
  // left out.
  DevEllipse(device, c, m_state.pen.IsNull() ? nullptr : &pen,
             m_state.brush.IsNull() ? nullptr : &m_state.brush.GetLogBrush());
  return true;
}

// A rounded rectangle whose corners are all curve.
bool CDC::Ellipse(const CRect& rect) { return RoundRect(rect, CPoint(0, 0)); }

void CDC::FillRect(const CRect& rect, const CBrush& brush) {
  if (brush.IsNull()) return;
  CRect device = DeviceRect(rect);
  if (!device.IsRectEmpty()) DevFillRect(device, brush.GetLogBrush());
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) { FillRect(rect, CBrush(color)); }

void CDC::PatternFill(const CRect& rect, const uint8_t (&rows)[8], const CPoint& origin, COLORREF setColor,
                      COLORREF clearColor) {
  CRect device = DeviceRect(rect);
  if (device.IsRectEmpty()) return;
  CPoint o = origin;
  // The pattern is anchored at a mapped logical point, so neighbouring areas filled with the same
  // origin join without a seam.
  LPtoDP(&o);
  // The order matters: DevPattern takes entry 0 for set bits and entry 1 for clear ones.
  const COLORREF colors[2] = {setColor, clearColor};
  DevPattern(device, rows, o, colors);
}

void CDC::PatternInvert(const CRect& rect, const uint8_t (&rows)[8], const CPoint& origin) {
  CRect device = DeviceRect(rect);
  if (device.IsRectEmpty()) return;
  CPoint o = origin;
  LPtoDP(&o);
  // Null colours ask for the pixels under the set bits to be inverted instead of painted.
  DevPattern(device, rows, o, nullptr);
}

void CDC::DevPattern(const CRect& rect, const uint8_t* rows, const CPoint& origin, const COLORREF* colors) {
  // This version can only paint with colours, so it draws nothing for an inversion.
  if (!colors) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
    // again: y = -3 with origin 0 gives -3, then 5, a valid row.
    const uint8_t row = rows[((y - origin.y) % 8 + 8) % 8];
    int32_t x = rect.left;
    while (x < rect.right) {
      // Bit 7 is the leftmost pixel of the row, and the column is wrapped the same way as the row.
      auto bit = [&](int32_t px) { return (row >> (7 - ((px - origin.x) % 8 + 8) % 8)) & 1; };
      const int set = bit(x);
      // Neighbouring pixels of equal colour are joined into one fill. A row of 0xF0 over eight
      // aligned pixels takes two calls instead of eight.
      int32_t end = x + 1;
      while (end < rect.right && bit(end) == set) ++end;
      LOGBRUSH brush{BS_SOLID, colors[set ? 0 : 1], 0};
      DevFillRect(CRect(x, y, end, y + 1), brush);
      x = end;
    }
  }
}

void CDC::FrameRect(const CRect& rect, const CBrush& brush) {
  if (brush.IsNull()) return;
  CRect device = DeviceRect(rect);
  if (device.IsRectEmpty()) return;
  // The frame is one logical unit thick, but at least one pixel, and the two axes may differ.
  int32_t wx = std::max(1, ScaleX(1)), wy = std::max(1, ScaleY(1));
  const LOGBRUSH& b = brush.GetLogBrush();
  // The min and max keep each strip inside the rectangle when it is thinner than the frame. The
  // strips overlap at the corners.
  DevFillRect(CRect(device.left, device.top, device.right, std::min(device.bottom, device.top + wy)), b);
  DevFillRect(CRect(device.left, std::max(device.top, device.bottom - wy), device.right, device.bottom), b);
  DevFillRect(CRect(device.left, device.top, std::min(device.right, device.left + wx), device.bottom), b);
  DevFillRect(CRect(std::max(device.left, device.right - wx), device.top, device.right, device.bottom), b);
}

void CDC::Draw3dRect(const CRect& rect, COLORREF topLeft, COLORREF bottomRight) {
  int32_t x = rect.left, y = rect.top, cx = rect.Width(), cy = rect.Height();
  // Top and left stop one unit short, leaving the top-right and bottom-left corners to the second
  // colour. For a rectangle from 0 to 10, top covers x 0 to 8 and right covers x = 9.
  CRect top(x, y, x + cx - 1, y + 1), left(x, y, x + 1, y + cy - 1);
  CRect right(x + cx - 1, y, x + cx, y + cy), bottom(x, y + cy - 1, x + cx, y + cy);
  FillSolidRect(top, topLeft);
  FillSolidRect(left, topLeft);
  FillSolidRect(right, bottomRight);
  FillSolidRect(bottom, bottomRight);
}

COLORREF CDC::SetPixel(int32_t x, int32_t y, COLORREF color) {
  CPoint p(x, y);
  LPtoDP(&p);
  // Exactly one device pixel is filled, however many pixels a logical unit covers.
  DevFillRect(CRect(p.x, p.y, p.x + 1, p.y + 1), CBrush(color).GetLogBrush());
  return color & 0x00FFFFFF;
}

// ---------------------------------------------------------------- text

LOGFONT CDC::DeviceFont() const {
  LOGFONT font = m_state.font.GetLogFont();
  // A height of 0 asks for the default size and is passed through, so a scaled height must not
  // drop to 0; hence the minimum of 1.
  if (font.lfHeight) {
    int32_t h = std::max(1, ScaleY(Abs64(font.lfHeight)));
    // The sign is kept because it tells character height (negative) from cell height (positive).
    font.lfHeight = font.lfHeight < 0 ? -h : h;
  }
  if (font.lfWidth) font.lfWidth = std::max(1, ScaleX(Abs64(font.lfWidth)));
  return font;
}

bool CDC::TextOut(int32_t x, int32_t y, const char* text, int32_t len) {
  len = TextLength(text, len);
  bool updateCp = (m_state.uTextAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the x and y arguments are ignored. The reference is copied here, before the
  // current point is advanced below.
  CPoint reference = updateCp ? m_state.ptCurrent : CPoint(x, y);
  LOGFONT font = DeviceFont();
  int32_t width = len ? DevTextWidth(font, text, len) : 0;
  if (updateCp) {
    const bool flipX = int64_t(m_state.szViewportExt.cx) * m_state.szWindowExt.cx < 0;
    // The advance is in logical units, so it is subtracted when logical x grows leftwards; on the
    // device the next text still begins to the right.
    m_state.ptCurrent.x += flipX ? -UnscaleX(width) : UnscaleX(width);
  }
  if (!len) return true;
  TEXTMETRIC tm;
  DevTextMetrics(font, &tm);
  CPoint device = reference;
  LPtoDP(&device);
  uint32_t align = m_state.uTextAlign;
  double dx = 0, dy = 0;
  // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider value is
  // compared whole and tested first.
  if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2;
  else if (align & TA_RIGHT) dx = -width;
  if ((align & TA_BASELINE) == TA_BASELINE) dy = -tm.tmAscent;
  else if (align & TA_BOTTOM) dy = -tm.tmHeight;
  // Escapement is in tenths of a degree, counter-clockwise: 900 is a quarter turn.
  double angle = font.lfEscapement * M_PI / 1800.0;
  double c = std::cos(angle), s = std::sin(angle);
  // The alignment offset is turned with the text, with y pointing down. Right-aligned text 40
  // pixels wide at 900 starts 40 pixels below the reference point and runs up to it.
  int32_t cellX = device.x + int32_t(std::lround(dx * c + dy * s));
  int32_t cellY = device.y + int32_t(std::lround(-dx * s + dy * c));
  COLORREF bk = m_state.crBk;
  DevText(cellX, cellY, text, len, font, m_state.crText, m_state.iBkMode == OPAQUE ? &bk : nullptr);
  return true;
}

bool CDC::ExtTextOut(int32_t x, int32_t y, uint32_t options, const CRect* rect, const char* text, int32_t len) {
  CRect device;
  if (rect) {
    device = DeviceRect(*rect);
    // The background is filled before the text and before the clip is narrowed, whether or not
    // ETO_CLIPPED is given.
    if (options & ETO_OPAQUE) DevFillRect(device, CBrush(m_state.crBk).GetLogBrush());
  }
  bool clipped = rect && (options & ETO_CLIPPED);
  State saved = m_state;
  if (clipped) IntersectClip(device);
  bool ok = TextOut(x, y, text, len);
  // Only the clip is put back, so a current point advanced by TextOut stays advanced.
  if (clipped) RestoreClip(saved);
  return ok;
}

CSize CDC::GetTextExtent(const char* text, int32_t len) const {
  len = TextLength(text, len);
  LOGFONT font = DeviceFont();
  TEXTMETRIC tm;
  DevTextMetrics(font, &tm);
  int32_t width = len ? DevTextWidth(font, text, len) : 0;
  // The height is that of one line of the font, even for an empty text or one with line ends in
  // it.
  return CSize(UnscaleX(width), UnscaleY(tm.tmHeight));
}

bool CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
  if (!metrics) return false;
  TEXTMETRIC tm;
  DevTextMetrics(DeviceFont(), &tm);
  // Metrics come in device pixels, and each measure is scaled by its own axis so that the caller
  // can add them to logical coordinates.
  tm.tmHeight = UnscaleY(tm.tmHeight);
  tm.tmAscent = UnscaleY(tm.tmAscent);
  tm.tmDescent = UnscaleY(tm.tmDescent);
  tm.tmInternalLeading = UnscaleY(tm.tmInternalLeading);
  tm.tmExternalLeading = UnscaleY(tm.tmExternalLeading);
  tm.tmAveCharWidth = UnscaleX(tm.tmAveCharWidth);
  tm.tmMaxCharWidth = UnscaleX(tm.tmMaxCharWidth);
  tm.tmOverhang = UnscaleX(tm.tmOverhang);
  *metrics = tm;
  return true;
}

int32_t CDC::LineWidth(const std::string& text, uint32_t format, int32_t tabWidth, const LOGFONT& font) const {
  if (text.empty()) return 0;
  if (!(format & DT_EXPANDTABS) || text.find('\t') == std::string::npos) {
    // Without tab expansion a tab is as wide as a space. DrawLine makes the same replacement, so
    // measured and drawn widths agree.
    std::string plain = text;
    std::replace(plain.begin(), plain.end(), '\t', ' ');
    return DevTextWidth(font, plain.data(), int32_t(plain.size()));
  }
  int32_t x = 0;
  size_t start = 0;
  while (true) {
    size_t tab = text.find('\t', start);
    size_t end = tab == std::string::npos ? text.size() : tab;
    if (end > start) x += DevTextWidth(font, text.data() + start, int32_t(end - start));
    if (tab == std::string::npos) break;
    // Moves to the next tab stop counted from the start of the line: with stops every 64 pixels,
    // 70 goes to (70 / 64 + 1) * 64 = 128, and so does exactly 64.
    x = tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
    start = tab + 1;
  }
  return x;
}

void CDC::LayoutText(const char* text, int32_t len, uint32_t format, int32_t width, int32_t tabWidth,
                     const LOGFONT& font, std::vector<TextLine>& lines) const {
  // Single lines show line ends as nothing; prefix ampersands become an underline.
  std::string source(text, size_t(len));
  if (format & DT_SINGLELINE) source.erase(std::remove_if(source.begin(), source.end(), [](char ch) {
                                             return ch == '\r' || ch == '\n';
                                           }), source.end());
  std::string s;
  int32_t underline = -1, underlineLen = 0;
  if (format & DT_NOPREFIX) {
    s = std::move(source);
  } else {
    s.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      if (source[i] != '&') {
        s += source[i];
        continue;
      }
      if (i + 1 >= source.size()) break;  // a trailing ampersand shows nothing
      // A doubled ampersand shows as one and underlines nothing.
      if (source[i + 1] == '&') {
        s += '&';
        ++i;
        continue;
      }
      // The next character (a whole UTF-8 sequence) is underlined.
      size_t j = i + 2;
      while (j < source.size() && (static_cast<unsigned char>(source[j]) & 0xC0) == 0x80) ++j;
      // Only the first prefix gets an underline; later ones are just removed. The offset is taken
      // in s, not in source: "Save &As" becomes "Save As" with the underline at 5, length 1.
      if (underline < 0) {
        underline = int32_t(s.size());
        underlineLen = int32_t(j - i - 1);
      }
      s.append(source, i + 1, j - i - 1);
      // The loop adds 1, so scanning resumes at j, after the underlined character.
      i = j - 1;
    }
  }

  auto emit = [&](size_t start, size_t end) {
    TextLine line;
    line.text = s.substr(start, end - start);
    // The offset is made relative to the line, and only the line holding the character gets the
    // underline.
    if (underline >= int32_t(start) && underline < int32_t(end)) {
      line.iUnderline = underline - int32_t(start);
      line.iUnderlineLen = underlineLen;
    }
    line.iWidth = LineWidth(line.text, format, tabWidth, font);
    if ((format & DT_END_ELLIPSIS) && line.iWidth > width) {
      // Characters are dropped one at a time until the rest fits with the dots. If even the dots
      // alone are too wide, the text runs empty and they are shown regardless.
      while (!line.text.empty()) {
        PopCharacter(line.text);
        if (LineWidth(line.text + "...", format, tabWidth, font) <= width) break;
      }
      line.text += "...";
      // The underlined character may have been cut off. "Se..." is 5 bytes long, so an underline
      // at 2 or beyond would fall on the dots and is removed, while one at 1 stays.
      if (line.iUnderline >= int32_t(line.text.size()) - 3) line.iUnderline = -1;
      line.iWidth = LineWidth(line.text, format, tabWidth, font);
    }
    lines.push_back(std::move(line));
  };

  // Paragraphs end at CR LF, LF or CR (not in single-line text, which has none left).
  size_t pos = 0;
  const size_t n = s.size();
  // Runs at least once, so a text left empty by the removals still gives one empty line.
  while (true) {
    size_t end = pos;
    while (end < n && s[end] != '\r' && s[end] != '\n') ++end;
    if (!(format & DT_WORDBREAK)) {
      emit(pos, end);
    } else {
      // Greedy breaking at spaces; a word wider than the rectangle keeps a line of its own.
      size_t lineStart = pos;
      while (true) {
        size_t lineEnd = lineStart;
        while (lineEnd < end && s[lineEnd] == ' ') ++lineEnd;  // leading spaces stay
        while (lineEnd < end && s[lineEnd] != ' ') ++lineEnd;
        while (lineEnd < end) {
          size_t next = lineEnd;
          while (next < end && s[next] == ' ') ++next;
          // Only spaces remain in the paragraph, so they are left out and open no new line.
          if (next >= end) break;
          size_t wordEnd = next;
          while (wordEnd < end && s[wordEnd] != ' ') ++wordEnd;
          // The whole candidate line is measured each time, spaces and tabs included. With words
          // 20 wide, spaces 5 and a width of 50, two words take 45 and stay; three would take 70,
          // so the third starts the next line.
          if (LineWidth(s.substr(lineStart, wordEnd - lineStart), format, tabWidth, font) > width) break;
          lineEnd = wordEnd;
        }
        size_t trimmed = lineEnd;
        while (trimmed > lineStart && s[trimmed - 1] == ' ') --trimmed;
        emit(lineStart, trimmed);
        // The spaces at a break belong to neither line, so only the first line of a paragraph can
        // begin with spaces.
        lineStart = lineEnd;
        while (lineStart < end && s[lineStart] == ' ') ++lineStart;
        if (lineStart >= end) break;
      }
    }
    if (end >= n) break;
    // CR LF counts as one line end: in "a\r\nb" the end is at 1 and the next paragraph starts at
    // 3.
    pos = end + ((s[end] == '\r' && end + 1 < n && s[end + 1] == '\n') ? 2 : 1);
    if (pos >= n) break;  // a final line end starts no further line
  }
}

void CDC::DrawLine(const TextLine& line, int32_t x, int32_t y, uint32_t format, int32_t tabWidth, const LOGFONT& font,
                   const TEXTMETRIC& tm) {
  COLORREF bk = m_state.crBk;
  const COLORREF* background = m_state.iBkMode == OPAQUE ? &bk : nullptr;
  const std::string& t = line.text;
  if ((format & DT_EXPANDTABS) && t.find('\t') != std::string::npos) {
    // Steps through the tab stops in the same way as LineWidth. The two must be changed together,
    // or text drifts away from the width it was aligned by.
    int32_t cursor = 0;
    size_t start = 0;
    while (true) {
      size_t tab = t.find('\t', start);
      size_t end = tab == std::string::npos ? t.size() : tab;
      if (end > start) {
        DevText(x + cursor, y, t.data() + start, int32_t(end - start), font, m_state.crText, background);
        cursor += DevTextWidth(font, t.data() + start, int32_t(end - start));
      }
      if (tab == std::string::npos) break;
      cursor = tabWidth > 0 ? (cursor / tabWidth + 1) * tabWidth : cursor;
      start = tab + 1;
    }
  } else if (!t.empty()) {
    std::string plain = t;
    std::replace(plain.begin(), plain.end(), '\t', ' ');
    DevText(x, y, plain.data(), int32_t(plain.size()), font, m_state.crText, background);
  }
  if (line.iUnderline >= 0) {
    // Both ends are measured from the start of the line, so tabs before the character are counted
    // in its position.
    int32_t a = LineWidth(t.substr(0, size_t(line.iUnderline)), format, tabWidth, font);
    int32_t b = LineWidth(t.substr(0, size_t(line.iUnderline + line.iUnderlineLen)), format, tabWidth, font);
    // The underline grows with the font, 2 pixels for a height of 40, and is never thinner than
    // one pixel. It starts one pixel below the baseline.
    int32_t thickness = std::max(1, tm.tmHeight / 20);
    int32_t uy = y + tm.tmAscent + 1;
    DevFillRect(CRect(x + a, uy, x + b, uy + thickness), CBrush(m_state.crText).GetLogBrush());
  }
}

int32_t CDC::DrawText(const char* text, int32_t len, CRect* rect, uint32_t format) {
  if (!rect) return 0;
  len = TextLength(text, len);
  int32_t tabChars = 8;
  if (format & DT_TABSTOP) {
    // Bits 8 to 15 hold the characters per tab then, not flags.
    tabChars = std::max(1, int32_t((format >> 8) & 0xFF));
    // These bits would otherwise be read as flags such as DT_NOCLIP and DT_CALCRECT, which
    // therefore cannot be combined with DT_TABSTOP.
    format &= ~0xFF00u;
  }

  // The rectangle as the device sees it, not normalised: a rectangle upside down for the
  // mapping mode lays text out from its top edge but shows nothing unless DT_NOCLIP.
  CRect device = *rect;
  LPtoDP(&device);
  const bool flipX = int64_t(m_state.szViewportExt.cx) * m_state.szWindowExt.cx < 0;
  const bool flipY = int64_t(m_state.szViewportExt.cy) * m_state.szWindowExt.cy < 0;

  LOGFONT font = DeviceFont();
  TEXTMETRIC tm;
  DevTextMetrics(font, &tm);
  const int32_t lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);

  if (len == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      // An empty text measures as no width, and as no height unless it is a single line. The
      // return value is one line height in either case.
      rect->bottom = rect->top + ((format & DT_SINGLELINE) ? (flipY ? -1 : 1) * UnscaleY(lineHeight) : 0);
    }
    return UnscaleY(lineHeight);
  }

  // Tab stops are in device pixels, based on the average character width; 0 tells the layout that
  // tabs are not expanded.
  const int32_t tabWidth = (format & DT_EXPANDTABS) ? tabChars * std::max(1, tm.tmAveCharWidth) : 0;
  std::vector<TextLine> lines;
  LayoutText(text, len, format, device.Width(), tabWidth, font, lines);

  int32_t total = lineHeight * int32_t(lines.size());
  int32_t widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, line.iWidth);

  int32_t y = device.top;
  if (format & DT_SINGLELINE) {
    // Vertical alignment needs the height of the text beforehand and applies to single lines only.
    if (format & DT_VCENTER) y = (device.top + device.bottom - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = device.bottom - lineHeight;
  }
  int32_t result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y + lineHeight - device.top
                                                                                    : total;

  if (format & DT_CALCRECT) {
    // Left and top stay fixed, and the signs make the rectangle grow right and down on the device
    // even where logical units run the other way. Nothing is drawn.
    rect->right = rect->left + (flipX ? -1 : 1) * UnscaleX(widest);
    rect->bottom = rect->top + (flipY ? -1 : 1) * UnscaleY(total);
    return UnscaleY(result);
  }

  bool clip = !(format & DT_NOCLIP);
  State saved = m_state;
  // An upside-down rectangle clips everything away.
  if (clip) IntersectClip(device.IsRectEmpty() ? CRect() : device);
  for (const TextLine& line : lines) {
    int32_t x = device.left;
    if (format & DT_CENTER) x = (device.left + device.right - line.iWidth) / 2;
    else if (format & DT_RIGHT) x = device.right - line.iWidth;
    DrawLine(line, x, y, format, tabWidth, font, tm);
    y += lineHeight;
  }
  // The clip set for the rectangle must not outlast the call.
  if (clip) RestoreClip(saved);
  return UnscaleY(result);
}

// ---------------------------------------------------------------- bitmaps

int32_t CDC::StretchDIBits(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc, int32_t ySrc,
                           int32_t wSrc, int32_t hSrc, const void* bits, size_t bitsSize, const BITMAPINFO* info,
                           size_t infoSize, uint32_t usage, uint32_t rop) {
  // Only direct colours and plain copying are handled; anything else returns 0, meaning no rows
  // drawn.
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY || !info || infoSize < kBitmapInfoHeaderSize || !bits) return 0;
  BITMAPINFOHEADER header;
  // Copying the header out avoids relying on the alignment of the caller's buffer.
  memcpy(&header, info, sizeof header);
  // The stated size must fit in the block passed in, or infoSize - colorsAt below would wrap
  // around to a huge length.
  if (header.biSize < kBitmapInfoHeaderSize || header.biSize > infoSize) return 0;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(info);
  size_t colorsAt = header.biSize;
  // Headers newer than the 40-byte one carry the bit-field masks inside, at offset 40.
  if (header.biCompression == BI_BITFIELDS && header.biSize >= 52) colorsAt = kBitmapInfoHeaderSize;
  CDibPixels pixels;
  if (!DecodeDib(header, base + colorsAt, infoSize - colorsAt, static_cast<const uint8_t*>(bits), bitsSize, pixels,
                 nullptr))
    return 0;

  // Source rectangle in top-down pixel rows; a negative source size mirrors.
  int64_t sx = xSrc, sy = ySrc, sw = wSrc, sh = hSrc;
  // The start moves back by the size so that the rectangle itself is positive: xSrc = 10 with wSrc
  // = -10 becomes 0 to 10. The sign of wSrc is used again below for mirroring.
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  // A positive biHeight means rows stored bottom-up with ySrc counted from the lowest one. In a
  // bitmap 100 high, ySrc = 0 and hSrc = 30 select rows 70 to 99 from the top.
  if (header.biHeight > 0) sy = int64_t(pixels.iHeight) - sy - sh;
  if (sw == 0 || sh == 0 || wDest == 0 || hDest == 0) return 0;
  CRect src(Clamp32(sx), Clamp32(sy), Clamp32(sx + sw), Clamp32(sy + sh));

  // The source's top-left pixel goes to (xDest, yDest) mapped, its bottom-right to the
  // opposite corner: a destination whose left lies right of its right edge is mirrored.
  CPoint corners[2] = {CPoint(xDest, yDest), CPoint(Clamp32(int64_t(xDest) + wDest), Clamp32(int64_t(yDest) + hDest))};
  LPtoDP(corners, 2);
  // Deliberately not normalised, as the order of the edges tells DevImage about mirroring.
  CRect dest(corners[0], corners[1]);
  // A mirrored source swaps the edges once more, so it cancels out a destination that is mirrored
  // already.
  if (wSrc < 0) std::swap(dest.left, dest.right);
  if (hSrc < 0) std::swap(dest.top, dest.bottom);
  DevImage(dest, src, pixels);
  // The number of source rows used, positive even for a negative hSrc.
  return int32_t(sh);
}
