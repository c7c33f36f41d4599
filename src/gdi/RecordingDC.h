#pragma once
// A device context that draws nothing and records every primitive in device pixels, with
// text metrics of a fixed, predictable model: a font of em height h has cells h high,
// ascent h - h/5, and every character (UTF-8 code point) (h + 1) / 2 wide, bold or not.
// Tests read the records back to check layout exactly, with no Qt and no fonts installed.
#include <string>
#include <vector>

#include "gdi/DC.h"

struct CRecordedOp {
  enum Kind { kFill, kLine, kOutline, kPolygonFill, kEllipse, kText, kImage, kStartPage, kEndPage, kPattern };
  Kind eKind = kFill;
  CRect rect;                  // fill, ellipse bounds, text cell, image destination
  std::vector<CPoint> points;  // lines, outlines, polygon fills
  LOGBRUSH brush{};            // fills
  int32_t iPenStyle = 0;       // lines and outlines
  int32_t iPenWidth = 0;
  COLORREF crColor = 0;        // pen, text or fill colour
  bool bOpaque = false;        // text drawn with a background
  COLORREF crBackground = 0;
  LOGFONT font{};              // text (heights in device pixels)
  std::string text;
  CRect source;                // image source rectangle
  int32_t iImageWidth = 0;     // image size in pixels
  int32_t iImageHeight = 0;
  uint32_t uFirstPixel = 0;    // image: the top-left pixel of the source, 0xAARRGGBB
  bool bClipped = false;       // a clip was in force
  CRect clip;
  uint8_t pattern[8] = {};     // pattern: its rows; points[0] its origin; crColor and
  bool bInvert = false;        // crBackground the set and clear colours unless inverting
};

class CRecordingDC : public CDC {
 public:
  explicit CRecordingDC(const CDeviceCaps& caps = DefaultCaps());
  // A letter page of a 96 dpi screen (816 x 1056 pixels).
  static CDeviceCaps DefaultCaps();

  const std::vector<CRecordedOp>& Ops() const { return m_vOps; }
  void Clear() { m_vOps.clear(); }
  // The recorded texts, in drawing order.
  std::vector<const CRecordedOp*> Texts() const;
  const CRecordedOp* FindText(const std::string& text) const;
  int32_t Count(CRecordedOp::Kind kind) const;
  void SetCaps(const CDeviceCaps& caps) { m_caps = caps; }
  const CPrinterDevMode* LastReset() const { return m_bReset ? &m_lastReset : nullptr; }

  int32_t StartPage() override;
  int32_t EndPage() override;
  bool ResetDC(const CPrinterDevMode& devMode) override;

  // The em height in device pixels the metrics model uses for a font.
  static int32_t EmHeight(const LOGFONT& font, int32_t logPixelsY);

 protected:
  CDeviceCaps DevCaps() const override { return m_caps; }
  void DevFillRect(const CRect& rect, const LOGBRUSH& brush) override;
  void DevPolyline(const CPoint* points, int32_t count, bool closed, const DevicePen& pen) override;
  void DevFillPolygon(const CPoint* points, int32_t count, int32_t fillMode, const LOGBRUSH& brush) override;
  void DevEllipse(const CRect& bounds, const CSize& corner, const DevicePen* pen, const LOGBRUSH* brush) override;
  void DevText(int32_t x, int32_t y, const char* text, int32_t len, const LOGFONT& font, COLORREF color,
               const COLORREF* background) override;
  int32_t DevTextWidth(const LOGFONT& font, const char* text, int32_t len) const override;
  void DevTextMetrics(const LOGFONT& font, TEXTMETRIC* metrics) const override;
  void DevImage(const CRect& dest, const CRect& src, const CDibPixels& pixels) override;
  void DevSetClip(const CRect* clip) override;
  void DevPattern(const CRect& rect, const uint8_t* rows, const CPoint& origin, const COLORREF* colors) override;

 private:
  CRecordedOp& Add(CRecordedOp::Kind kind);

  CDeviceCaps m_caps;
  std::vector<CRecordedOp> m_vOps;
  bool m_bClip = false;
  CRect m_rcClip;
  bool m_bReset = false;
  CPrinterDevMode m_lastReset;
};
