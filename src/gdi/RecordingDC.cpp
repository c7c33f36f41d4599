/*
 * Turns drawing calls into a list of records that can be read back. Each drawing override fills
 * one record made by Add, which stamps it with the clip last given to DevSetClip, so a record
 * keeps the clip in force when it was made. Sizes of text come from EmHeight and the vertical
 * resolution in m_caps, so measuring text and recording its cell give the same numbers. Texts,
 * FindText and Count search the same list, in drawing order.
 */
#include "gdi/RecordingDC.h"

#include <algorithm>
#include <cstdlib>

CRecordingDC::CRecordingDC(const CDeviceCaps& caps) : m_caps(caps) {}

CDeviceCaps CRecordingDC::DefaultCaps() {
  CDeviceCaps caps;
  caps.iLogPixelsX = caps.iLogPixelsY = 96;
  caps.iHorzRes = caps.iPhysicalWidth = 816;
  caps.iVertRes = caps.iPhysicalHeight = 1056;
  return caps;
}

// The pointers lead into m_vOps, so they are good until the next recorded operation or Clear; copy
// a record to keep it longer.
std::vector<const CRecordedOp*> CRecordingDC::Texts() const {
  std::vector<const CRecordedOp*> texts;
  for (const CRecordedOp& op : m_vOps)
    if (op.eKind == CRecordedOp::kText) texts.push_back(&op);
  return texts;
}

const CRecordedOp* CRecordingDC::FindText(const std::string& text) const {
  for (const CRecordedOp& op : m_vOps)
    if (op.eKind == CRecordedOp::kText && op.text == text) return &op;
  return nullptr;
}

int32_t CRecordingDC::Count(CRecordedOp::Kind kind) const {
  return int32_t(std::count_if(m_vOps.begin(), m_vOps.end(), [kind](const CRecordedOp& op) { return op.eKind == kind; }));
}

int32_t CRecordingDC::StartPage() {
  Add(CRecordedOp::kStartPage);
  return 1;
}

int32_t CRecordingDC::EndPage() {
  Add(CRecordedOp::kEndPage);
  return 1;
}

// Keeps the latest mode for LastReset. No record is added, and m_caps stays as it was, so metrics
// do not change.
bool CRecordingDC::ResetDC(const CPrinterDevMode& devMode) {
  m_bReset = true;
  m_lastReset = devMode;
  return true;
}

// The reference holds until the next Add, which may move the vector's storage; callers finish one
// record before starting another.
CRecordedOp& CRecordingDC::Add(CRecordedOp::Kind kind) {
  m_vOps.emplace_back();
  CRecordedOp& op = m_vOps.back();
  op.eKind = kind;
  op.bClipped = m_bClip;
  op.clip = m_rcClip;
  return op;
}

void CRecordingDC::DevFillRect(const CRect& rect, const LOGBRUSH& brush) {
  CRecordedOp& op = Add(CRecordedOp::kFill);
  op.rect = rect;
  op.brush = brush;
  op.crColor = brush.lbColor;
}

void CRecordingDC::DevPolyline(const CPoint* points, int32_t count, bool closed, const DevicePen& pen) {
  CRecordedOp& op = Add(closed ? CRecordedOp::kOutline : CRecordedOp::kLine);
  op.points.assign(points, points + count);
  op.iPenStyle = pen.iStyle;
  op.iPenWidth = pen.iWidth;
  op.crColor = pen.crColor;
}

void CRecordingDC::DevFillPolygon(const CPoint* points, int32_t count, int32_t, const LOGBRUSH& brush) {
  CRecordedOp& op = Add(CRecordedOp::kPolygonFill);
  op.points.assign(points, points + count);
  op.brush = brush;
  op.crColor = brush.lbColor;
}

// Here crColor is the pen's colour, while the brush's colour stays in op.brush. A null pen leaves
// style, width and colour at 0.
void CRecordingDC::DevEllipse(const CRect& bounds, const CSize&, const DevicePen* pen, const LOGBRUSH* brush) {
  CRecordedOp& op = Add(CRecordedOp::kEllipse);
  op.rect = bounds;
  if (pen) {
    op.iPenStyle = pen->iStyle;
    op.iPenWidth = pen->iWidth;
    op.crColor = pen->crColor;
  }
  if (brush) op.brush = *brush;
}

int32_t CRecordingDC::EmHeight(const LOGFONT& font, int32_t logPixelsY) {
  // Positive and negative heights give the same em: 20 and -20 are both 20.
  if (font.lfHeight) return std::abs(font.lfHeight);
  // Adding 36, half of 72, rounds to the nearest pixel: at 96 dpi (960 + 36) / 72 gives 13. The
  // lower bound of 1 keeps the em from becoming 0 at tiny resolutions.
  return std::max(1, (logPixelsY * 10 + 36) / 72);  // 10 points
}

void CRecordingDC::DevText(int32_t x, int32_t y, const char* text, int32_t len, const LOGFONT& font, COLORREF color,
                           const COLORREF* background) {
  CRecordedOp& op = Add(CRecordedOp::kText);
  op.text.assign(text, size_t(len));
  op.font = font;
  op.crColor = color;
  // No background is stored as colour 0, which is also black, so bOpaque is what tells the two
  // apart.
  op.bOpaque = background != nullptr;
  op.crBackground = background ? *background : 0;
  int32_t em = EmHeight(font, m_caps.iLogPixelsY);
  op.rect = CRect(x, y, x + DevTextWidth(font, text, len), y + em);
}

int32_t CRecordingDC::DevTextWidth(const LOGFONT& font, const char* text, int32_t len) const {
  int32_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: the bytes C3 A9 count as one
  // character. At em 13 a character is 7 wide, so three take 21.
  for (int32_t i = 0; i < len; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
  return chars * ((EmHeight(font, m_caps.iLogPixelsY) + 1) / 2);
}

void CRecordingDC::DevTextMetrics(const LOGFONT& font, TEXTMETRIC* tm) const {
  int32_t em = EmHeight(font, m_caps.iLogPixelsY);
  *tm = TEXTMETRIC{};
  tm->tmHeight = em;
  tm->tmDescent = em / 5;
  // Taken by subtraction so that ascent and descent add up to the height despite the truncated
  // division: em 13 gives 2 and 11.
  tm->tmAscent = em - tm->tmDescent;
  tm->tmAveCharWidth = (em + 1) / 2;
  tm->tmMaxCharWidth = em;
  tm->tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  tm->tmItalic = font.lfItalic;
  tm->tmUnderlined = font.lfUnderline;
  tm->tmStruckOut = font.lfStrikeOut;
  tm->tmPitchAndFamily = font.lfPitchAndFamily;
  tm->tmFirstChar = ' ';
  tm->tmLastChar = '~';
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = m_caps.iLogPixelsY;
}

void CRecordingDC::DevImage(const CRect& dest, const CRect& src, const CDibPixels& pixels) {
  CRecordedOp& op = Add(CRecordedOp::kImage);
  op.rect = dest;
  op.source = src;
  op.iImageWidth = pixels.iWidth;
  op.iImageHeight = pixels.iHeight;
  // A source corner outside the image would index past the pixels, so uFirstPixel then stays 0. In
  // an image 10 wide, corner (2, 1) reads index 12.
  if (src.left >= 0 && src.top >= 0 && src.left < pixels.iWidth && src.top < pixels.iHeight)
    op.uFirstPixel = pixels.vPixels[size_t(src.top) * size_t(pixels.iWidth) + size_t(src.left)];
}

void CRecordingDC::DevSetClip(const CRect* clip) {
  m_bClip = clip != nullptr;
  m_rcClip = clip ? *clip : CRect();
}

void CRecordingDC::DevPattern(const CRect& rect, const uint8_t* rows, const CPoint& origin, const COLORREF* colors) {
  CRecordedOp& op = Add(CRecordedOp::kPattern);
  op.rect = rect;
  op.points = {origin};
  for (int i = 0; i < 8; ++i) op.pattern[i] = rows[i];
  // Null colours mean inversion; both colour fields then keep their 0 and carry no meaning.
  op.bInvert = colors == nullptr;
  if (colors) {
    op.crColor = colors[0];
    op.crBackground = colors[1];
  }
}
