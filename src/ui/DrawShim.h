#pragma once
// The drawing shim over a device context in the host's system colours: edges, frame
// controls (hand-drawn, so the recording context and a grab agree), the disabled look of
// pictures and texts, and the conversions between the system's colour and font records
// and Qt's. GUI thread.
#include <QColor>
#include <QFont>
#include <QImage>

#include <string>

#include "gdi/DC.h"
#include "gdi/DrawShim.h"

class QPaintDevice;

namespace hx::ui {

QColor ColorRefToQColor(COLORREF color);
COLORREF QColorToColorRef(const QColor& color);

// A font record as a Qt font at a resolution (pixels per inch); device, when given,
// measures cell heights (positive lfHeight) as it renders them.
QFont LogFontToQFont(const LOGFONT& font, int dpi, const QPaintDevice* device = nullptr, bool printing = false);
// A Qt font as a font record at a resolution: the character height negative, in pixels.
LOGFONT QFontToLogFont(const QFont& font, int dpi);

// The host's colour of a system colour index.
COLORREF HostSysColor(int index);

}  // namespace hx::ui

// Draws the edge's rings on the flagged sides: raised outer 3DLIGHT / 3DDKSHADOW, raised
// inner BTNHIGHLIGHT / BTNSHADOW (top-left / bottom-right), sunken the reverse. Bottom and
// right lines own the corners they share with top and left. BF_MIDDLE fills the inside
// with BTNFACE; BF_ADJUST shrinks the rectangle by what was drawn.
bool DrawEdge(CDC& dc, CRect* rect, uint32_t edge, uint32_t flags);
inline bool DrawEdge(CDC& dc, CRect rect, uint32_t edge, uint32_t flags) { return DrawEdge(dc, &rect, edge, flags); }

// Buttons (check, radio, push) and scroll arrows (up, down, left, right, combo box, size
// grip) and the menu check mark, in the states DFCS_ names. DFCS_ADJUSTRECT shrinks the
// rectangle to the inside of the frame. false for a type or part not drawn here.
bool DrawFrameControl(CDC& dc, CRect* rect, uint32_t type, uint32_t state);
inline bool DrawFrameControl(CDC& dc, CRect rect, uint32_t type, uint32_t state) {
  return DrawFrameControl(dc, &rect, type, state);
}

// The disabled look: the shape (pixels neither transparent nor white) of a picture, or a
// text in the context's font, in COLOR_BTNHIGHLIGHT one pixel right and down, then in
// COLOR_BTNSHADOW in place.
void DrawDisabledImage(CDC& dc, int32_t x, int32_t y, const QImage& image);
void DrawDisabledText(CDC& dc, int32_t x, int32_t y, const std::string& text);

// Decoded pixels (0xAARRGGBB) with their top-left corner at (x, y), in runs of one colour;
// pixels of alpha 0 leave the device as it is (a picture's masked part).
void DrawDibPixels(CDC& dc, int32_t x, int32_t y, const CDibPixels& pixels);
