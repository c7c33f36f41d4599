#pragma once
// The device context over QPainter: draws on whatever a QPainter paints on - a widget in
// its paint event, a QImage, a QPdfWriter or a QPrinter (real printers through CUPS).
// Shapes are drawn without antialiasing, as the framework draws them, so pixel positions
// follow the device-context rules exactly; text is Qt's.
//
// Painting on images, PDF writers and printers may happen on any thread (engines print on
// their own); a widget's context lives in that widget's paint event on the GUI thread.
#include <QFont>
#include <QFontMetrics>
#include <memory>
#include <string>
#include <unordered_map>

#include "gdi/DC.h"

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

class CQtDC : public CDC {
 public:
  // Draws with a painter that is already active (a widget's paint event); printing tells
  // whether the device is a print job.
  explicit CQtDC(QPainter* painter, bool printing = false);
  // Begins a painter of its own on a device (QImage, QPdfWriter, QPrinter); devices that
  // page (PDF writers and printers) count as printing. IsActive() tells whether the
  // painter could begin (a PDF file that cannot be written cannot).
  explicit CQtDC(QPaintDevice* device);
  ~CQtDC() override;

  bool IsActive() const;
  QPainter* GetPainter() const { return m_pPainter; }

  // The first page is open when the context is made; StartPage after EndPage opens the
  // next. EndDoc ends the painter the context began (the PDF is written, the job sent).
  int32_t StartPage() override;
  int32_t EndPage() override;
  int32_t EndDoc() override;
  int32_t AbortDoc() override;
  // Applies the orientation to the pages that follow (paged devices only).
  bool ResetDC(const CPrinterDevMode& devMode) override;

  // The Qt font for a device font (heights in device pixels); exposed for callers that
  // mix Qt and device-context drawing.
  QFont ToQFont(const LOGFONT& font) const;

 protected:
  CDeviceCaps DevCaps() const override;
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
  struct FontEntry {
    QFont font;
    QFontMetrics metrics;
  };
  const FontEntry& Font(const LOGFONT& font) const;
  void PreparePainter();

  QPainter* m_pPainter = nullptr;
  std::unique_ptr<QPainter> m_pOwnedPainter;
  QPaintDevice* m_pDevice = nullptr;
  QPagedPaintDevice* m_pPaged = nullptr;
  bool m_bPrinting = false;
  bool m_bPageEnded = false;
  mutable std::unordered_map<std::string, std::unique_ptr<FontEntry>> m_mFonts;
};
