#pragma once
// The device context: the one drawing interface of the system (pages, reports, the design
// canvas, the editor views and every custom-drawn control draw through it).
//
// CDC keeps the whole drawing state the framework's contexts keep - mapping mode with
// window and viewport origins and extents, colours, background mode, text alignment, the
// selected pen, brush and font, the current position and the clip rectangle, with a stack
// of saved states - and does the device-independent work itself: coordinate mapping,
// pen and font scaling, text layout (DrawText with its flags), rectangle and polygon
// semantics (right and bottom exclusive), bitmap decoding. What a device really does is a
// small set of primitives in device pixels that a backend implements: over QPainter in
// src/ui, or the recording backend of this folder that tests read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/Color.h"
#include "gdi/Dib.h"
#include "gdi/GdiObjects.h"
#include "gdi/Geometry.h"

// Mapping modes.
enum : int32_t {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8,
};

// Background modes and polygon fill modes.
enum : int32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : int32_t { ALTERNATE = 1, WINDING = 2 };

// Text alignment of TextOut.
enum : uint32_t {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};
enum : uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// DrawText formats.
enum : uint32_t {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_TABSTOP = 0x80,
  DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_EDITCONTROL = 0x2000,
  DT_END_ELLIPSIS = 0x8000,
};

// Device capability indices.
enum : int32_t {
  TECHNOLOGY = 2,
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  PLANES = 14,
  NUMCOLORS = 24,
  ASPECTX = 40,
  ASPECTY = 42,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113,
};
enum : int32_t { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2 };

// Clip results.
enum : int32_t { NULLREGION = 1, SIMPLEREGION = 2 };

// Page orientations of printer settings, and the printer escape that announces the bounds
// of the next bitmap.
enum : int32_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
constexpr int32_t SET_BOUNDS = 4109;

// What a device is: resolution, size of its drawable area and of its paper (pixels), and
// whether it prints.
struct CDeviceCaps {
  int32_t iLogPixelsX = 96;
  int32_t iLogPixelsY = 96;
  int32_t iHorzRes = 0;  // drawable width in pixels
  int32_t iVertRes = 0;  // drawable height in pixels
  int32_t iPhysicalWidth = 0;  // paper, pixels (the drawable size when not printing)
  int32_t iPhysicalHeight = 0;
  int32_t iPhysicalOffsetX = 0;  // where the drawable area starts on the paper
  int32_t iPhysicalOffsetY = 0;
  int32_t iBitsPixel = 32;
  bool bPrinting = false;
};

// The printer settings a context can be reset with (orientation and printer name).
struct CPrinterDevMode {
  int32_t dmOrientation = DMORIENT_PORTRAIT;
  std::string dmDeviceName;
};

class CDC {
 public:
  CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  // ---- the device
  int32_t GetDeviceCaps(int32_t index) const;
  bool IsPrinting() const { return DevCaps().bPrinting; }
  // Print jobs: a document of pages. Devices that do not print accept and ignore these.
  virtual int32_t StartDoc(const char* docName);
  virtual int32_t StartPage();
  virtual int32_t EndPage();
  virtual int32_t EndDoc();
  virtual int32_t AbortDoc();
  // Applies printer settings (orientation) to the pages that follow. false when the device
  // cannot take them.
  virtual bool ResetDC(const CPrinterDevMode& devMode);
  // Device escapes; none is required, so the default answers 0 (not supported).
  virtual int32_t Escape(int32_t escape, int32_t inSize, const void* in, void* out);

  // ---- saving and restoring the whole drawing state
  // Returns the new save level (1 for the first save), 0 on failure.
  int32_t SaveDC();
  // saved > 0: back to that level (later saves are dropped); saved < 0: that many levels
  // back (-1 is the last save). false for a level that does not exist.
  bool RestoreDC(int32_t saved);

  // ---- coordinates
  int32_t SetMapMode(int32_t mode);
  int32_t GetMapMode() const { return m_state.iMapMode; }
  CPoint SetWindowOrg(int32_t x, int32_t y);
  CPoint SetWindowOrg(const CPoint& p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int32_t dx, int32_t dy);
  CPoint GetWindowOrg() const { return m_state.ptWindowOrg; }
  CPoint SetViewportOrg(int32_t x, int32_t y);
  CPoint SetViewportOrg(const CPoint& p) { return SetViewportOrg(p.x, p.y); }
  CPoint OffsetViewportOrg(int32_t dx, int32_t dy);
  CPoint GetViewportOrg() const { return m_state.ptViewportOrg; }
  // Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere they are ignored);
  // a zero extent is refused. Each returns the previous extent.
  CSize SetWindowExt(int32_t cx, int32_t cy);
  CSize SetWindowExt(const CSize& s) { return SetWindowExt(s.cx, s.cy); }
  CSize GetWindowExt() const { return m_state.szWindowExt; }
  CSize SetViewportExt(int32_t cx, int32_t cy);
  CSize SetViewportExt(const CSize& s) { return SetViewportExt(s.cx, s.cy); }
  CSize GetViewportExt() const { return m_state.szViewportExt; }
  void LPtoDP(CPoint* points, int32_t count = 1) const;
  void LPtoDP(CRect* rect) const;
  void LPtoDP(CSize* size) const;  // magnitudes: no origins, signs kept
  void DPtoLP(CPoint* points, int32_t count = 1) const;
  void DPtoLP(CRect* rect) const;
  void DPtoLP(CSize* size) const;

  // ---- attributes
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_state.crText; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_state.crBk; }
  int32_t SetBkMode(int32_t mode);
  int32_t GetBkMode() const { return m_state.iBkMode; }
  uint32_t SetTextAlign(uint32_t align);
  uint32_t GetTextAlign() const { return m_state.uTextAlign; }
  int32_t SetPolyFillMode(int32_t mode);
  int32_t GetPolyFillMode() const { return m_state.iPolyFillMode; }

  // ---- objects: each SelectObject returns the object that was selected before
  CPen SelectObject(const CPen& pen);
  CBrush SelectObject(const CBrush& brush);
  CFont SelectObject(const CFont& font);
  void SelectStockObject(int32_t stockObject);
  const CPen& GetCurrentPen() const { return m_state.pen; }
  const CBrush& GetCurrentBrush() const { return m_state.brush; }
  const CFont& GetCurrentFont() const { return m_state.font; }

  // ---- clipping (logical coordinates in, kept as device pixels)
  int32_t IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
  int32_t IntersectClipRect(const CRect& rect) { return IntersectClipRect(rect.left, rect.top, rect.right, rect.bottom); }
  // A rectangle replaces the clip; null removes it.
  int32_t SelectClipRect(const CRect* rect);
  int32_t GetClipBox(CRect* rect) const;

  // ---- lines and shapes (pen outlines, brush fills; right and bottom exclusive)
  CPoint MoveTo(int32_t x, int32_t y);
  CPoint MoveTo(const CPoint& p) { return MoveTo(p.x, p.y); }
  CPoint GetCurrentPosition() const { return m_state.ptCurrent; }
  // A line from the current position up to, not including, (x, y), which becomes current.
  bool LineTo(int32_t x, int32_t y);
  bool LineTo(const CPoint& p) { return LineTo(p.x, p.y); }
  bool Polyline(const CPoint* points, int32_t count);
  bool Polygon(const CPoint* points, int32_t count);
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
  bool Rectangle(const CRect& rect) { return Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
  bool RoundRect(const CRect& rect, const CPoint& corner);
  bool Ellipse(const CRect& rect);
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { return Ellipse(CRect(l, t, r, b)); }
  void FillRect(const CRect& rect, const CBrush& brush);
  void FillSolidRect(const CRect& rect, COLORREF color);
  void FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, COLORREF color) {
    FillSolidRect(CRect(x, y, x + cx, y + cy), color);
  }
  // A one-unit frame inside the rectangle in the brush's colour.
  void FrameRect(const CRect& rect, const CBrush& brush);
  // A raised or sunken edge: top and left in one colour, right and bottom in the other.
  void Draw3dRect(const CRect& rect, COLORREF topLeft, COLORREF bottomRight);
  COLORREF SetPixel(int32_t x, int32_t y, COLORREF color);
  // An 8 x 8 one-bit pattern (rows top first, bit 7 the leftmost pixel) laid from a
  // logical origin over a rectangle: set bits in one colour and clear bits in the other,
  // or the colours under the set bits inverted (clear bits leave the device as it is), so
  // inverting twice gives back every pixel.
  void PatternFill(const CRect& rect, const uint8_t (&rows)[8], const CPoint& origin, COLORREF setColor,
                   COLORREF clearColor);
  void PatternInvert(const CRect& rect, const uint8_t (&rows)[8], const CPoint& origin);

  // ---- text (engine text is UTF-8; len -1 means zero-terminated)
  bool TextOut(int32_t x, int32_t y, const char* text, int32_t len = -1);
  bool TextOut(int32_t x, int32_t y, const std::string& text) {
    return TextOut(x, y, text.data(), int32_t(text.size()));
  }
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const CRect* rect, const char* text, int32_t len = -1);
  // Draws (or with DT_CALCRECT measures) text in a rectangle. Returns the text's height in
  // logical units (with DT_VCENTER or DT_BOTTOM: from the rectangle's top to the text's
  // bottom), 0 when nothing was laid out. DT_CALCRECT keeps left and top and sets right
  // and bottom to the text's extent.
  int32_t DrawText(const char* text, int32_t len, CRect* rect, uint32_t format);
  int32_t DrawText(const std::string& text, CRect* rect, uint32_t format) {
    return DrawText(text.data(), int32_t(text.size()), rect, format);
  }
  CSize GetTextExtent(const char* text, int32_t len = -1) const;
  CSize GetTextExtent(const std::string& text) const { return GetTextExtent(text.data(), int32_t(text.size())); }
  bool GetTextMetrics(TEXTMETRIC* metrics) const;

  // ---- bitmaps
  // Stretches (part of) a device-independent bitmap into a destination rectangle. The
  // source rectangle is in bitmap pixels with its origin at the bitmap's lower-left corner
  // for bottom-up bitmaps, as the format defines. infoSize and bitsSize bound what may be
  // read. Returns the number of source rows drawn, 0 on failure (refused header, short
  // table or bits, a usage or raster operation other than DIB_RGB_COLORS and SRCCOPY).
  int32_t StretchDIBits(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc, int32_t ySrc,
                        int32_t wSrc, int32_t hSrc, const void* bits, size_t bitsSize, const BITMAPINFO* info,
                        size_t infoSize, uint32_t usage, uint32_t rop);

 protected:
  // A pen as the device draws it: style, width in device pixels (at least 1), colour.
  struct DevicePen {
    int32_t iStyle;
    int32_t iWidth;
    COLORREF crColor;
  };

  // ---- what a backend implements (device pixels throughout)
  virtual CDeviceCaps DevCaps() const = 0;
  // Fills [left, right) x [top, bottom).
  virtual void DevFillRect(const CRect& rect, const LOGBRUSH& brush) = 0;
  // A polyline through the points; an open one ends before its last point, a closed one
  // returns to its first.
  virtual void DevPolyline(const CPoint* points, int32_t count, bool closed, const DevicePen& pen) = 0;
  // Fills the interior of a polygon (pixels whose centres lie inside).
  virtual void DevFillPolygon(const CPoint* points, int32_t count, int32_t fillMode, const LOGBRUSH& brush) = 0;
  // An ellipse (corner 0) or a rounded rectangle in the bounding box [left, right) x [top,
  // bottom): interior with the brush when there is one, outline with the pen when there is.
  virtual void DevEllipse(const CRect& bounds, const CSize& corner, const DevicePen* pen, const LOGBRUSH* brush) = 0;
  // Text whose cell (ascent + descent high) has its top-left corner at (x, y); the font's
  // escapement turns it about that corner. With a background colour the cell is filled
  // first.
  virtual void DevText(int32_t x, int32_t y, const char* text, int32_t len, const LOGFONT& font, COLORREF color,
                       const COLORREF* background) = 0;
  virtual int32_t DevTextWidth(const LOGFONT& font, const char* text, int32_t len) const = 0;
  virtual void DevTextMetrics(const LOGFONT& font, TEXTMETRIC* metrics) const = 0;
  // Draws pixels src of the bitmap into dest (dest may be mirrored: left > right or top >
  // bottom); transparent pixels leave the device as it is.
  virtual void DevImage(const CRect& dest, const CRect& src, const CDibPixels& pixels) = 0;
  // The clip in force for the primitives that follow; null: none.
  virtual void DevSetClip(const CRect* clip) = 0;
  // The pattern primitive in device pixels: colors holds the set and clear colours, null
  // inverts under the set bits. The default fills pixel runs through DevFillRect and
  // cannot invert (a device that cannot read its pixels leaves them).
  virtual void DevPattern(const CRect& rect, const uint8_t* rows, const CPoint& origin, const COLORREF* colors);

  // The font of the state as the device draws it (height and width in device pixels).
  LOGFONT DeviceFont() const;
  DevicePen DevicePenOf(const CPen& pen) const;

 private:
  struct State {
    int32_t iMapMode = MM_TEXT;
    CPoint ptWindowOrg;
    CPoint ptViewportOrg;
    CSize szWindowExt{1, 1};
    CSize szViewportExt{1, 1};
    COLORREF crText = RGB(0, 0, 0);
    COLORREF crBk = RGB(255, 255, 255);
    int32_t iBkMode = OPAQUE;
    uint32_t uTextAlign = TA_LEFT | TA_TOP;
    int32_t iPolyFillMode = ALTERNATE;
    CPen pen;
    CBrush brush;
    CFont font;
    CPoint ptCurrent;
    bool bClip = false;
    CRect rcClip;  // device pixels
  };

  struct TextLine;
  void ApplyClip();
  // Narrows the clip to a device rectangle (which becomes the clip when there is none).
  void IntersectClip(const CRect& device);
  // Puts back the clip of a saved state.
  void RestoreClip(const State& saved);
  // A logical rectangle in device pixels, normalised.
  CRect DeviceRect(const CRect& rect) const;
  // Sets the window or viewport extent as SetWindowExt and SetViewportExt do.
  CSize SetExtent(CSize& extent, int32_t cx, int32_t cy);
  void FixIsotropic();
  int32_t ScaleX(int64_t v) const;  // device magnitude of a logical x distance
  int32_t ScaleY(int64_t v) const;
  int32_t UnscaleX(int64_t v) const;
  int32_t UnscaleY(int64_t v) const;
  void StrokeLines(const CPoint* devicePoints, int32_t count, bool closed);
  void LayoutText(const char* text, int32_t len, uint32_t format, int32_t width, int32_t tabWidth,
                  const LOGFONT& font, std::vector<TextLine>& lines) const;
  int32_t LineWidth(const std::string& text, uint32_t format, int32_t tabWidth, const LOGFONT& font) const;
  void DrawLine(const TextLine& line, int32_t x, int32_t y, uint32_t format, int32_t tabWidth, const LOGFONT& font,
                const TEXTMETRIC& tm);

  State m_state;
  std::vector<State> m_vSaved;
};
