#pragma once
// The device-independent half of the drawing shim: the edge, frame-control and
// rich-text-format constants with the system's values, the half-tone and focus-rectangle
// drawing built on the context's pattern primitive, and the conversions between a font
// and the rich edit's character format record. Colours of the host's scheme are drawn in
// src/ui (DrawEdge, DrawFrameControl); this part needs neither Qt nor the host.
#include <cstdint>

#include "gdi/DC.h"

// Edge kinds (inner and outer rings, raised or sunken) and the sides they draw.
enum : uint32_t {
  BDR_RAISEDOUTER = 0x1,
  BDR_SUNKENOUTER = 0x2,
  BDR_RAISEDINNER = 0x4,
  BDR_SUNKENINNER = 0x8,
  BDR_OUTER = 0x3,
  BDR_INNER = 0xC,
  BDR_RAISED = 0x5,
  BDR_SUNKEN = 0xA,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
  EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
  EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
};
enum : uint32_t {
  BF_LEFT = 0x1,
  BF_TOP = 0x2,
  BF_RIGHT = 0x4,
  BF_BOTTOM = 0x8,
  BF_TOPLEFT = BF_TOP | BF_LEFT,
  BF_TOPRIGHT = BF_TOP | BF_RIGHT,
  BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
  BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
  BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
  BF_MIDDLE = 0x800,
  BF_SOFT = 0x1000,
  BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000,
  BF_MONO = 0x8000,
};

// Frame-control types and states.
enum : uint32_t { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : uint32_t {
  DFCS_BUTTONCHECK = 0x0,
  DFCS_BUTTONRADIOIMAGE = 0x1,
  DFCS_BUTTONRADIOMASK = 0x2,
  DFCS_BUTTONRADIO = 0x4,
  DFCS_BUTTON3STATE = 0x8,
  DFCS_BUTTONPUSH = 0x10,
  DFCS_SCROLLUP = 0x0,
  DFCS_SCROLLDOWN = 0x1,
  DFCS_SCROLLLEFT = 0x2,
  DFCS_SCROLLRIGHT = 0x3,
  DFCS_SCROLLCOMBOBOX = 0x5,
  DFCS_SCROLLSIZEGRIP = 0x8,
  DFCS_MENUARROW = 0x0,
  DFCS_MENUCHECK = 0x1,
  DFCS_MENUBULLET = 0x2,
  DFCS_INACTIVE = 0x100,
  DFCS_PUSHED = 0x200,
  DFCS_CHECKED = 0x400,
  DFCS_TRANSPARENT = 0x800,
  DFCS_HOT = 0x1000,
  DFCS_ADJUSTRECT = 0x2000,
  DFCS_FLAT = 0x4000,
  DFCS_MONO = 0x8000,
};

// The half-tone pattern: alternating pixels, rows 0xAA and 0x55 in turn.
extern const uint8_t kHalftoneRows[8];

// Fills the rectangle with the half-tone of two colours, its row 0 at origin.
void FillHalftone(CDC& dc, const CRect& rect, const CPoint& origin, COLORREF setColor, COLORREF clearColor);
// Inverts the half-tone's set pixels in the rectangle (a drag bar, an insertion sign):
// drawing it again restores the device.
void InvertHalftone(CDC& dc, const CRect& rect, const CPoint& origin);
// The dotted focus frame, one pixel inside the rectangle, drawn by inversion so that
// drawing it twice restores every pixel. Each pixel is inverted at most once (the sides
// leave out the corners the top and bottom rows hold).
void DrawFocusRect(CDC& dc, const CRect& rect);

// ---- the rich edit's character format (the 60-byte record)
enum : uint32_t {
  CFM_BOLD = 0x1,
  CFM_ITALIC = 0x2,
  CFM_UNDERLINE = 0x4,
  CFM_STRIKEOUT = 0x8,
  CFM_PROTECTED = 0x10,
  CFM_LINK = 0x20,
  CFM_SIZE = 0x80000000u,
  CFM_COLOR = 0x40000000,
  CFM_FACE = 0x20000000,
  CFM_OFFSET = 0x10000000,
  CFM_CHARSET = 0x08000000,
};
enum : uint32_t {
  CFE_BOLD = 0x1,
  CFE_ITALIC = 0x2,
  CFE_UNDERLINE = 0x4,
  CFE_STRIKEOUT = 0x8,
  CFE_PROTECTED = 0x10,
  CFE_LINK = 0x20,
  CFE_AUTOCOLOR = 0x40000000,
};
constexpr int32_t kCharFormatFaceSize = 32;

#pragma pack(push, 4)
struct CHARFORMAT {
  uint32_t cbSize;
  uint32_t dwMask;
  uint32_t dwEffects;
  int32_t yHeight;  // twips
  int32_t yOffset;
  COLORREF crTextColor;
  uint8_t bCharSet;
  uint8_t bPitchAndFamily;
  char szFaceName[kCharFormatFaceSize];
};
#pragma pack(pop)
static_assert(sizeof(CHARFORMAT) == 60, "the record is 60 bytes as stored and exchanged");

// A font as a character format at a screen's pixels per inch; the height is |lfHeight|
// times (1440 / logPixelsY), the division first in integers (15 at 96 dpi).
CHARFORMAT LogFontToCharFormat(const LOGFONT& font, COLORREF textColor, int32_t logPixelsY);
// A character format as a font: height |logPixelsY x yHeight / 1440|, positive.
LOGFONT CharFormatToLogFont(const CHARFORMAT& format, int32_t logPixelsY);
