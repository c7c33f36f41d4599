/*
 * Device-level drawing is carried out here with a QPainter, either borrowed from the caller or
 * owned and begun on a given device. Each drawing method sets the pen, brush or font it needs, so
 * calls do not depend on what the previous one left behind; with an inactive painter they do
 * nothing. Fonts and their metrics come from one cache shared by drawing and measuring. On paged
 * devices the StartPage and EndPage pair decides when a new sheet is opened, and EndDoc completes
 * the output.
 */
#include "ui/QtDC.h"

#include "ui/DrawShim.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QBrush ToQBrush(const LOGBRUSH& b) {
  if (b.lbStyle == BS_NULL) return QBrush(Qt::NoBrush);
  // An unlisted hatch value falls back to horizontal lines, and a style that is neither null nor
  // hatched is painted solid.
  if (b.lbStyle == BS_HATCHED) {
    Qt::BrushStyle style = Qt::HorPattern;
    switch (b.lbHatch) {
      case HS_VERTICAL: style = Qt::VerPattern; break;
      case HS_FDIAGONAL: style = Qt::FDiagPattern; break;
      case HS_BDIAGONAL: style = Qt::BDiagPattern; break;
      case HS_CROSS: style = Qt::CrossPattern; break;
      case HS_DIAGCROSS: style = Qt::DiagCrossPattern; break;
      default: break;
    }
    return QBrush(ToQColor(b.lbColor), style);
  }
  return QBrush(ToQColor(b.lbColor));
}

QPolygon ToQPolygon(const CPoint* points, int32_t count) {
  QPolygon polygon(count);
  for (int32_t i = 0; i < count; ++i) polygon.setPoint(i, points[i].x, points[i].y);
  return polygon;
}

}  // namespace

// A borrowed painter is neither begun nor ended here; its owner does both, and also says whether
// this counts as printing.
CQtDC::CQtDC(QPainter* painter, bool printing) : m_pPainter(painter), m_bPrinting(printing) {
  m_pDevice = painter ? painter->device() : nullptr;
  m_pPaged = dynamic_cast<QPagedPaintDevice*>(m_pDevice);
  PreparePainter();
}

// With a null device the painter is not begun, so IsActive stays false.
CQtDC::CQtDC(QPaintDevice* device) : m_pOwnedPainter(std::make_unique<QPainter>()), m_pDevice(device) {
  m_pPainter = m_pOwnedPainter.get();
  m_pPaged = dynamic_cast<QPagedPaintDevice*>(device);
  m_bPrinting = m_pPaged != nullptr;
  if (device) m_pPainter->begin(device);
  PreparePainter();
}

CQtDC::~CQtDC() {
  if (m_pOwnedPainter && m_pOwnedPainter->isActive()) m_pOwnedPainter->end();
}

void CQtDC::PreparePainter() {
  if (!IsActive()) return;
  // Shapes and images keep hard pixel edges, so neighbouring fills meet without blended seams;
  // only text is smoothed.
  m_pPainter->setRenderHint(QPainter::Antialiasing, false);
  m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  m_pPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

bool CQtDC::IsActive() const { return m_pPainter && m_pPainter->isActive(); }

int32_t CQtDC::StartPage() {
  // Beginning the painter already opens page one, so a new sheet is requested only after an
  // EndPage. StartPage, EndPage, StartPage therefore gives two pages, and a last EndPage adds no
  // blank one.
  if (m_bPageEnded && m_pPaged && IsActive()) {
    if (!m_pPaged->newPage()) return 0;
  }
  m_bPageEnded = false;
  return 1;
}

int32_t CQtDC::EndPage() {
  m_bPageEnded = true;
  return 1;
}

int32_t CQtDC::EndDoc() {
  // Ending the painter is what completes a PDF or releases a print job. A borrowed painter is left
  // running and reported as success.
  if (m_pOwnedPainter && m_pOwnedPainter->isActive()) return m_pOwnedPainter->end() ? 1 : 0;
  return 1;
}

int32_t CQtDC::AbortDoc() {
  // The abort comes before the painter ends, because ending it normally would submit the job.
  if (auto* printer = dynamic_cast<QPrinter*>(m_pDevice)) printer->abort();
  if (m_pOwnedPainter && m_pOwnedPainter->isActive()) m_pOwnedPainter->end();
  return 1;
}

bool CQtDC::ResetDC(const CPrinterDevMode& devMode) {
  if (!m_pPaged) return false;
  if (devMode.dmOrientation != DMORIENT_PORTRAIT && devMode.dmOrientation != DMORIENT_LANDSCAPE) return false;
  // Qt applies an orientation set while painting to the next page, not to the one in progress.
  return m_pPaged->setPageOrientation(devMode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

CDeviceCaps CQtDC::DevCaps() const {
  CDeviceCaps caps;
  caps.bPrinting = m_bPrinting;
  if (!m_pDevice) return caps;
  // Kept at 1 or more so that scaling by the resolution cannot divide by zero.
  caps.iLogPixelsX = std::max(1, m_pDevice->logicalDpiX());
  caps.iLogPixelsY = std::max(1, m_pDevice->logicalDpiY());
  caps.iHorzRes = caps.iPhysicalWidth = m_pDevice->width();
  caps.iVertRes = caps.iPhysicalHeight = m_pDevice->height();
  caps.iBitsPixel = m_pDevice->depth();
  // On paper the sheet can be larger than the printable area: the physical size is the full sheet,
  // and the offsets say where printing starts on it. Other devices keep the two sizes equal.
  if (m_pPaged) {
    QPageLayout layout = m_pPaged->pageLayout();
    QRect full = layout.fullRectPixels(caps.iLogPixelsX);
    QRect paint = layout.paintRectPixels(caps.iLogPixelsX);
    caps.iPhysicalWidth = full.width();
    caps.iPhysicalHeight = full.height();
    caps.iPhysicalOffsetX = paint.left();
    caps.iPhysicalOffsetY = paint.top();
  }
  return caps;
}

void CQtDC::DevFillRect(const CRect& rect, const LOGBRUSH& brush) {
  if (!IsActive() || rect.IsRectEmpty()) return;
  m_pPainter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQBrush(brush));
}

void CQtDC::DevPolyline(const CPoint* points, int32_t count, bool closed, const DevicePen& devicePen) {
  if (!IsActive() || count < 2 || devicePen.iStyle == PS_NULL) return;
  QPen pen(ToQColor(devicePen.crColor));
  const bool cosmetic = devicePen.iWidth <= 1;
  // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transform.
  pen.setWidth(cosmetic ? 0 : devicePen.iWidth);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(cosmetic ? Qt::FlatCap : Qt::RoundCap);
  if (devicePen.iStyle != PS_SOLID && devicePen.iStyle != PS_INSIDEFRAME) {
    // The dash lengths of the framework's styled pens, in pixels of a 96 dpi screen.
    QVector<qreal> pattern;
    switch (devicePen.iStyle) {
      case PS_DASH: pattern = {18, 6}; break;
      case PS_DOT: pattern = {3, 3}; break;
      case PS_DASHDOT: pattern = {9, 6, 3, 6}; break;
      default: pattern = {9, 3, 3, 3, 3, 3}; break;
    }
    // Qt counts dashes in pen widths, hence the division. A 3-pixel PS_DASH pen on a 600 dpi
    // printer has scale 6.25 / 3, so 18 becomes 37.5 widths, or 112.5 pixels: the same length on
    // paper as 18 pixels at 96 dpi.
    const qreal scale = (m_bPrinting ? std::max(1.0, m_pDevice->logicalDpiX() / 96.0) : 1.0) /
                        std::max(1, devicePen.iWidth);
    for (qreal& v : pattern) v *= scale;
    // Round caps would lengthen each dash by half the pen width at both ends and eat into the
    // gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pattern);
  }
  m_pPainter->setPen(pen);
  m_pPainter->setBrush(Qt::NoBrush);
  QPolygon polygon = ToQPolygon(points, count);
  if (closed) {
    m_pPainter->drawPolygon(polygon);
    return;
  }
  // Qt's one-pixel lines already end before their last point, as the framework's do; a
  // line of no length draws nothing.
  if (count == 2 && points[0] == points[1]) return;
  m_pPainter->drawPolyline(polygon);
}

void CQtDC::DevFillPolygon(const CPoint* points, int32_t count, int32_t fillMode, const LOGBRUSH& brush) {
  if (!IsActive() || count < 3) return;
  // The outline is drawn separately by DevPolyline, so a pen here would widen the filled area.
  m_pPainter->setPen(Qt::NoPen);
  m_pPainter->setBrush(ToQBrush(brush));
  // The mode matters where edges cross: the centre of a five-pointed star is filled with WINDING
  // and left open otherwise.
  m_pPainter->drawPolygon(ToQPolygon(points, count), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

void CQtDC::DevEllipse(const CRect& bounds, const CSize& corner, const DevicePen* devicePen, const LOGBRUSH* brush) {
  if (!IsActive()) return;
  if (devicePen && devicePen->iStyle != PS_NULL) {
    QPen pen(ToQColor(devicePen->crColor));
    pen.setWidth(devicePen->iWidth <= 1 ? 0 : devicePen->iWidth);
    m_pPainter->setPen(pen);
  } else {
    m_pPainter->setPen(Qt::NoPen);
  }
  m_pPainter->setBrush(brush ? ToQBrush(*brush) : QBrush(Qt::NoBrush));
  // Right and bottom are exclusive, so the outline must run through the last pixel inside: bounds
  // from 0 to 100 give a rectangle from 0 to 99.
  QRectF rect(bounds.left, bounds.top, bounds.Width() - 1, bounds.Height() - 1);
  // The corner holds full ellipse diameters while Qt takes radii: 20 by 10 becomes 10 and 5. A
  // corner without extent in either direction selects a plain ellipse.
  if (corner.cx > 0 && corner.cy > 0)
    m_pPainter->drawRoundedRect(rect, corner.cx / 2.0, corner.cy / 2.0);
  else
    m_pPainter->drawEllipse(rect);
}

QFont CQtDC::ToQFont(const LOGFONT& log) const {
  const int dpi = m_pDevice ? std::max(1, m_pDevice->logicalDpiY()) : 96;
  return hx::ui::LogFontToQFont(log, dpi, m_pDevice, m_bPrinting);
}

const CQtDC::FontEntry& CQtDC::Font(const LOGFONT& log) const {
  // The key is the raw bytes of the fields before the face name plus the name up to its
  // terminator, so leftover bytes behind the name do not create a second entry for the same font.
  std::string key(reinterpret_cast<const char*>(&log), offsetof(LOGFONT, lfFaceName));
  key.append(log.lfFaceName, strnlen(log.lfFaceName, kFaceNameSize));
  auto it = m_mFonts.find(key);
  if (it != m_mFonts.end()) return *it->second;
  // The whole cache is dropped once it has passed 256 entries. A reference returned earlier dies
  // with it, so callers must finish with one before asking for another font.
  if (m_mFonts.size() > 256) m_mFonts.clear();
  QFont font = ToQFont(log);
  // Metrics are tied to the device, so widths come out in its pixels rather than the screen's.
  auto entry = std::make_unique<FontEntry>(FontEntry{font, QFontMetrics(font, m_pDevice)});
  return *m_mFonts.emplace(key, std::move(entry)).first->second;
}

void CQtDC::DevText(int32_t x, int32_t y, const char* text, int32_t len, const LOGFONT& log, COLORREF color,
                    const COLORREF* background) {
  if (!IsActive() || len <= 0) return;
  const FontEntry& entry = Font(log);
  const QString s = QString::fromUtf8(text, len);
  // Escapement is in tenths of a degree, and whole turns such as 3600 count as upright.
  const bool turned = log.lfEscapement % 3600 != 0;
  int x0 = x, y0 = y;
  if (turned) {
    m_pPainter->save();
    m_pPainter->translate(x, y);
    // Positive angles turn counter-clockwise while Qt rotates clockwise, hence the sign: 900
    // becomes -90 degrees. The origin has moved to the text's position, so drawing continues from
    // (0, 0).
    m_pPainter->rotate(-log.lfEscapement / 10.0);
    x0 = y0 = 0;
  }
  if (background)
    m_pPainter->fillRect(QRect(x0, y0, entry.metrics.horizontalAdvance(s), entry.metrics.height()),
                         ToQColor(*background));
  m_pPainter->setFont(entry.font);
  m_pPainter->setPen(ToQColor(color));
  // The given point is the top left of the text, but Qt places text by its baseline, which lies
  // one ascent lower.
  m_pPainter->drawText(QPoint(x0, y0 + entry.metrics.ascent()), s);
  if (turned) m_pPainter->restore();
}

int32_t CQtDC::DevTextWidth(const LOGFONT& log, const char* text, int32_t len) const {
  if (len <= 0) return 0;
  // Measuring through the same cached metrics as DevText keeps the computed width equal to the
  // background it fills.
  return Font(log).metrics.horizontalAdvance(QString::fromUtf8(text, len));
}

void CQtDC::DevTextMetrics(const LOGFONT& log, TEXTMETRIC* tm) const {
  const FontEntry& entry = Font(log);
  const QFontMetrics& fm = entry.metrics;
  *tm = TEXTMETRIC{};
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  // The part of the line height beyond the font's pixel size: a height of 19 at size 16 gives 3.
  tm->tmInternalLeading = std::max(0, fm.height() - entry.font.pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  // Weight 0 means unspecified and is reported as normal.
  tm->tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
  tm->tmItalic = log.lfItalic;
  tm->tmUnderlined = log.lfUnderline;
  tm->tmStruckOut = log.lfStrikeOut;
  tm->tmPitchAndFamily = log.lfPitchAndFamily;
  tm->tmCharSet = log.lfCharSet;
  tm->tmFirstChar = ' ';
  tm->tmLastChar = '~';
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  const int dpi = m_pDevice ? m_pDevice->logicalDpiY() : 96;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = dpi;
}

void CQtDC::DevImage(const CRect& dest, const CRect& src, const CDibPixels& pixels) {
  if (!IsActive() || pixels.vPixels.empty()) return;
  // The image wraps the caller's pixels without copying them, four bytes each and rows without
  // padding, so the buffer must stay alive until drawing is done.
  QImage image(reinterpret_cast<const uchar*>(pixels.vPixels.data()), pixels.iWidth, pixels.iHeight,
               pixels.iWidth * 4, QImage::Format_ARGB32);
  const QRect source(src.left, src.top, src.Width(), src.Height());
  // Swapped edges ask for a mirrored picture: left 100 and right 0 gives a target from 0 to 100
  // with mirrorX set. The source part is cut out before mirroring, since flipping the whole image
  // would move it elsewhere.
  const bool mirrorX = dest.left > dest.right, mirrorY = dest.top > dest.bottom;
  const QRect target(std::min(dest.left, dest.right), std::min(dest.top, dest.bottom), std::abs(dest.Width()),
                     std::abs(dest.Height()));
  if (target.isEmpty()) return;
  if (mirrorX || mirrorY)
    m_pPainter->drawImage(target, image.copy(source).mirrored(mirrorX, mirrorY));
  else
    m_pPainter->drawImage(target, image, source);
}

void CQtDC::DevSetClip(const CRect* clip) {
  if (!IsActive()) return;
  if (!clip) {
    m_pPainter->setClipping(false);
    return;
  }
  // The new rectangle replaces the previous clip instead of narrowing it. Negative extents become
  // 0, which clips everything away.
  m_pPainter->setClipRect(QRect(clip->left, clip->top, std::max(0, clip->Width()), std::max(0, clip->Height())));
}

void CQtDC::DevPattern(const CRect& rect, const uint8_t* rows, const CPoint& origin, const COLORREF* colors) {
  if (!IsActive() || rect.IsRectEmpty()) return;
  // One 8 x 8 tile as a brush aligned at the origin; inversion XORs white under the set
  // bits (transparent elsewhere), so a second pass restores the pixels exactly.
  QImage tile(8, 8, QImage::Format_ARGB32);
  const QRgb set = colors ? ToQColor(colors[0]).rgba() : qRgba(255, 255, 255, 255);
  const QRgb clear = colors ? ToQColor(colors[1]).rgba() : qRgba(0, 0, 0, 0);
  // The highest bit of a row is its leftmost pixel: 0x80 sets only x = 0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (rows[y] >> (7 - x)) & 1 ? set : clear);
  QBrush brush(tile);
  brush.setTransform(QTransform::fromTranslate(origin.x, origin.y));
  // Saving and restoring keeps the XOR mode from leaking into later drawing.
  m_pPainter->save();
  if (!colors) m_pPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  m_pPainter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), brush);
  m_pPainter->restore();
}
