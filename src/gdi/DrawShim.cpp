/*
 * Draws dotted patterns through the context's pattern calls and converts fonts to and from the
 * rich edit's format record. The drawing functions share one 8-row pattern and either fill it with
 * two colours or invert it. The conversions mirror each other, but the format carries weight only
 * as a bold flag and size in twips, so a round trip does not keep every font value.
 */
#include "gdi/DrawShim.h"

#include <cstdlib>
#include <cstring>

const uint8_t kHalftoneRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

void FillHalftone(CDC& dc, const CRect& rect, const CPoint& origin, COLORREF setColor, COLORREF clearColor) {
  dc.PatternFill(rect, kHalftoneRows, origin, setColor, clearColor);
}

void InvertHalftone(CDC& dc, const CRect& rect, const CPoint& origin) {
  dc.PatternInvert(rect, kHalftoneRows, origin);
}

void DrawFocusRect(CDC& dc, const CRect& rect) {
  CRect r = rect;
  r.NormalizeRect();
  if (r.IsRectEmpty()) return;
  // One origin for all four sides keeps the dots in step around the corners and tied to the
  // rectangle when it moves.
  const CPoint origin(r.left, r.top);
  dc.PatternInvert(CRect(r.left, r.top, r.right, r.top + 1), kHalftoneRows, origin);
  // At height 1 this row is the top row again, and a second inversion would erase it.
  if (r.Height() > 1) dc.PatternInvert(CRect(r.left, r.bottom - 1, r.right, r.bottom), kHalftoneRows, origin);
  if (r.Height() > 2) {
    dc.PatternInvert(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1), kHalftoneRows, origin);
    if (r.Width() > 1) dc.PatternInvert(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1), kHalftoneRows, origin);
  }
}

CHARFORMAT LogFontToCharFormat(const LOGFONT& font, COLORREF textColor, int32_t logPixelsY) {
  CHARFORMAT cf;
  std::memset(&cf, 0, sizeof cf);
  cf.cbSize = sizeof(CHARFORMAT);
  cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (font.lfWeight >= 700) cf.dwEffects |= CFE_BOLD;
  if (font.lfItalic == 1) cf.dwEffects |= CFE_ITALIC;
  if (font.lfUnderline == 1) cf.dwEffects |= CFE_UNDERLINE;
  if (font.lfStrikeOut == 1) cf.dwEffects |= CFE_STRIKEOUT;
  // At 96 dpi a height of -16 gives 16 x 15 = 240 twips, which CharFormatToLogFont turns into 96 x
  // 240 / 1440 = 16.
  const int32_t twipsPerPixel = logPixelsY > 0 ? 1440 / logPixelsY : 0;
  cf.yHeight = int32_t(std::abs(int64_t(font.lfHeight)) * twipsPerPixel);
  cf.crTextColor = textColor;
  cf.bCharSet = font.lfCharSet;
  cf.bPitchAndFamily = font.lfPitchAndFamily;
  static_assert(kCharFormatFaceSize == kFaceNameSize, "both records hold the same face name");
  std::memcpy(cf.szFaceName, font.lfFaceName, kCharFormatFaceSize);
  cf.szFaceName[kCharFormatFaceSize - 1] = 0;
  return cf;
}

LOGFONT CharFormatToLogFont(const CHARFORMAT& format, int32_t logPixelsY) {
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = int32_t(std::abs(int64_t(logPixelsY) * format.yHeight / 1440));
  // Weights collapse to two: 900 comes back as 700, 600 as 400.
  lf.lfWeight = format.dwEffects & CFE_BOLD ? 700 : 400;
  lf.lfItalic = format.dwEffects & CFE_ITALIC ? 1 : 0;
  lf.lfUnderline = format.dwEffects & CFE_UNDERLINE ? 1 : 0;
  lf.lfStrikeOut = format.dwEffects & CFE_STRIKEOUT ? 1 : 0;
  lf.lfCharSet = format.bCharSet;
  lf.lfPitchAndFamily = format.bPitchAndFamily;
  std::memcpy(lf.lfFaceName, format.szFaceName, kFaceNameSize);
  lf.lfFaceName[kFaceNameSize - 1] = 0;
  return lf;
}
