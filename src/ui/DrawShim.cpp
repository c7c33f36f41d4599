/*
 * Draws edges, buttons, glyphs and disabled pictures or text in the host's colours, and translates
 * colours and fonts between the system's records and Qt's. DrawFrameControl frames its square
 * buttons through ButtonFrame, which calls DrawEdge for the raised and sunken looks; DrawEdge
 * paints nested rings, and the glyph helpers then draw inside the rectangle that is left. Radio
 * buttons use ellipses instead, with pens and brushes selected for the moment. Nothing is kept
 * between calls, and the pens, brushes, text colour and background mode changed on the context are
 * put back.
 */
#include "ui/DrawShim.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"

namespace hx::ui {

QColor ColorRefToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Converts to RGB first because the colour may be held in another model such as HSV; alpha has no
// place in the result and is dropped.
COLORREF QColorToColorRef(const QColor& color) {
  const QColor rgb = color.toRgb();
  return RGB(rgb.red(), rgb.green(), rgb.blue());
}

// Builds the font in a fixed order: family and hint, then pixel size, then weight and style, and
// last the stretch, which is measured on the font as set up so far.
QFont LogFontToQFont(const LOGFONT& log, int dpi, const QPaintDevice* device, bool printing) {
  QFont font;
  // The length is bounded because a name that fills the whole array may have no terminator.
  QString face = QString::fromUtf8(log.lfFaceName, int(strnlen(log.lfFaceName, kFaceNameSize)));
  const int family = log.lfPitchAndFamily & 0xF0;
  const bool fixed = (log.lfPitchAndFamily & 0x3) == FIXED_PITCH;
  QFont::StyleHint hint = QFont::SansSerif;
  // The roman family is tested first, so a fixed-pitch roman font still gets the serif hint; fixed
  // pitch overrides the script and decorative families.
  if (family == FF_ROMAN) hint = QFont::Serif;
  else if (family == FF_MODERN || fixed) hint = QFont::Monospace;
  else if (family == FF_SCRIPT) hint = QFont::Cursive;
  else if (family == FF_DECORATIVE) hint = QFont::Decorative;
  // With no face name, a generic family that agrees with the hint is used; cursive and decorative
  // hints fall back to the sans serif one.
  if (face.isEmpty())
    face = hint == QFont::Serif ? QStringLiteral("Serif")
                                : hint == QFont::Monospace ? QStringLiteral("Monospace") : QStringLiteral("Sans Serif");
  font.setFamily(face);
  font.setStyleHint(hint);
  font.setHintingPreference(printing ? QFont::PreferNoHinting : QFont::PreferDefaultHinting);
  // Keeps the resolution positive, so a zero or negative value cannot give a meaningless size.
  dpi = std::max(1, dpi);
  int pixels;
  if (log.lfHeight < 0) {
    pixels = -log.lfHeight;
  } else if (log.lfHeight == 0) {
    // Height zero asks for a default, here 10 points: at 96 pixels per inch, 10 * 96 / 72 rounds
    // to 13 pixels.
    pixels = MulDiv(10, dpi, 72);
  } else {
    // A cell height: the character height is the cell less the internal leading.
    font.setPixelSize(log.lfHeight);
    // Sets the cell height as a trial character size, measures the cell that results, and scales
    // down by the ratio. For a height of 16 that measures 19, 16 * 16 / 19 gives 13 pixels.
    QFontMetrics fm(font, const_cast<QPaintDevice*>(device));
    pixels = fm.height() > 0 ? int(std::lround(double(log.lfHeight) * log.lfHeight / fm.height())) : log.lfHeight;
  }
  // Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, pixels));
  // Weight zero means "don't care" and becomes normal before the clamp; otherwise it would end up
  // as 100, the thinnest.
  font.setWeight(QFont::Weight(std::clamp(log.lfWeight ? log.lfWeight : FW_NORMAL, 100, 900)));
  font.setItalic(log.lfItalic != 0);
  font.setUnderline(log.lfUnderline != 0);
  font.setStrikeOut(log.lfStrikeOut != 0);
  // A requested average width becomes a stretch in percent of the natural one: width 6 against a
  // measured 8 gives 75. Width zero keeps the font's own proportions.
  if (log.lfWidth > 0) {
    QFontMetrics fm(font, const_cast<QPaintDevice*>(device));
    if (int average = fm.averageCharWidth(); average > 0)
      font.setStretch(std::clamp(int(std::lround(100.0 * log.lfWidth / average)), 1, 4000));
  }
  return font;
}

// The reverse conversion does not carry the stretch over: lfWidth stays zero, the natural width.
LOGFONT QFontToLogFont(const QFont& font, int dpi) {
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  dpi = std::max(1, dpi);
  int pixels = font.pixelSize();
  // Qt reports -1 as the pixel size of a font set in points, so it is worked out here: 12 points
  // at 96 pixels per inch are 16 pixels.
  if (pixels <= 0) pixels = int(std::lround(font.pointSizeF() * dpi / 72.0));
  lf.lfHeight = -std::max(1, pixels);
  lf.lfWeight = std::clamp(int(font.weight()), 100, 900);
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  uint8_t family = FF_SWISS;
  switch (font.styleHint()) {
    case QFont::Serif: family = FF_ROMAN; break;
    case QFont::Monospace:
    case QFont::TypeWriter: family = FF_MODERN; break;
    case QFont::Cursive: family = FF_SCRIPT; break;
    case QFont::Decorative: family = FF_DECORATIVE; break;
    default: break;
  }
  lf.lfPitchAndFamily = uint8_t(family | (font.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH));
  const QByteArray face = font.family().toUtf8();
  // At most kFaceNameSize - 1 bytes are copied, so the last byte keeps the zero from the memset
  // and the name stays terminated.
  std::memcpy(lf.lfFaceName, face.constData(), std::min<size_t>(face.size(), kFaceNameSize - 1));
  return lf;
}

COLORREF HostSysColor(int index) { return hx::Host().GetSysColor(index); }

}  // namespace hx::ui

using hx::ui::HostSysColor;

namespace {

// The end coordinate is exclusive, and an empty or reversed span draws nothing, so callers need
// not check tiny rectangles.
void HLine(CDC& dc, int32_t x0, int32_t x1, int32_t y, COLORREF color) {
  if (x1 > x0) dc.FillSolidRect(CRect(x0, y, x1, y + 1), color);
}
void VLine(CDC& dc, int32_t x, int32_t y0, int32_t y1, COLORREF color) {
  if (y1 > y0) dc.FillSolidRect(CRect(x, y0, x + 1, y1), color);
}

// One ring of an edge in the rectangle's outermost pixels.
void Ring(CDC& dc, const CRect& r, uint32_t flags, COLORREF topLeft, COLORREF bottomRight) {
  if (r.IsRectEmpty()) return;
  // The top and left lines stop one pixel short, leaving the far corners to the bottom and right
  // lines.
  if (flags & BF_TOP) HLine(dc, r.left, r.right - 1, r.top, topLeft);
  if (flags & BF_LEFT) VLine(dc, r.left, r.top, r.bottom - 1, topLeft);
  if (flags & BF_BOTTOM) HLine(dc, r.left, r.right, r.bottom - 1, bottomRight);
  if (flags & BF_RIGHT) VLine(dc, r.right - 1, r.top, r.bottom, bottomRight);
}

// Moves in only the flagged sides, so a side without a line keeps its full extent for the next
// ring or the fill.
CRect Shrink(const CRect& r, uint32_t flags) {
  CRect s = r;
  if (flags & BF_LEFT) ++s.left;
  if (flags & BF_TOP) ++s.top;
  if (flags & BF_RIGHT) --s.right;
  if (flags & BF_BOTTOM) --s.bottom;
  return s;
}

// A one-pixel frame in one colour.
void Frame(CDC& dc, const CRect& r, COLORREF color) { Ring(dc, r, BF_RECT, color, color); }

// The frame of a raised or sunken button, or its flat one-pixel shadow; returns the inside.
CRect ButtonFrame(CDC& dc, const CRect& r, uint32_t edge, bool flat, COLORREF fill) {
  CRect inside = r;
  if (flat) {
    Frame(dc, r, HostSysColor(COLOR_BTNSHADOW));
    inside.DeflateRect(1, 1);
  } else {
    // BF_ADJUST makes DrawEdge write the remaining rectangle back into inside, which is then
    // filled and returned.
    DrawEdge(dc, &inside, edge, BF_RECT | BF_ADJUST);
  }
  if (!inside.IsRectEmpty()) dc.FillSolidRect(inside, fill);
  return inside;
}

// A check mark of three-pixel-high strokes centred in the rectangle.
void CheckMark(CDC& dc, const CRect& r, COLORREF color) {
  const int32_t x = r.left + (r.Width() - 7) / 2, y = r.top + (r.Height() - 7) / 2;
  // The top row of each column's stroke: it goes down to 4 in the third column and climbs to 0 in
  // the last. With strokes three pixels high the mark fills 7 by 7 pixels.
  static const int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) VLine(dc, x + i, y + kRise[i], y + kRise[i] + 3, color);
}

// A filled triangle arrow of the given direction centred in the rectangle.
void Arrow(CDC& dc, const CRect& r, uint32_t part, COLORREF color) {
  // The arrow is a third of the shorter side deep, but at least 2. A 15 by 15 rectangle gives 5
  // rows of 1, 3, 5, 7 and 9 pixels.
  const int32_t size = std::max(2, std::min(r.Width(), r.Height()) / 3);
  const int32_t cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
  for (int32_t i = 0; i < size; ++i) {
    const int32_t half = i;  // row i of the triangle is 2i + 1 pixels long
    switch (part) {
      // Row 0 is the tip. Up and left count forward from the near side, right and down count back
      // from the far side, so the tip always points outwards.
      case DFCS_SCROLLUP: HLine(dc, cx - half, cx + half + 1, cy - size / 2 + i, color); break;
      case DFCS_SCROLLLEFT: VLine(dc, cx - size / 2 + i, cy - half, cy + half + 1, color); break;
      case DFCS_SCROLLRIGHT: VLine(dc, cx + size / 2 - i, cy - half, cy + half + 1, color); break;
      default: HLine(dc, cx - half, cx + half + 1, cy + size / 2 - i, color); break;  // down, combo box
    }
  }
}

}  // namespace

bool DrawEdge(CDC& dc, CRect* rect, uint32_t edge, uint32_t flags) {
  if (!rect) return false;
  CRect r = *rect;
  const uint32_t sides = flags & BF_RECT;
  const uint32_t outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  const COLORREF light = HostSysColor(COLOR_3DLIGHT), dark = HostSysColor(COLOR_3DDKSHADOW);
  const COLORREF hilite = HostSysColor(COLOR_BTNHIGHLIGHT), shadow = HostSysColor(COLOR_BTNSHADOW);
  if (outer) {
    // If both the raised and the sunken bit of a ring are set, raised wins.
    if (outer & BDR_RAISEDOUTER) Ring(dc, r, sides, light, dark);
    else Ring(dc, r, sides, shadow, hilite);
    // The inner ring must start from the shrunken rectangle, or it would paint over the outer one.
    r = Shrink(r, sides);
  }
  if (inner) {
    if (inner & BDR_RAISEDINNER) Ring(dc, r, sides, hilite, shadow);
    else Ring(dc, r, sides, dark, light);
    r = Shrink(r, sides);
  }
  if ((flags & BF_MIDDLE) && !r.IsRectEmpty()) dc.FillSolidRect(r, HostSysColor(COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return true;
}

// The rectangle is written only at the very end, so a false result leaves the caller's copy
// unchanged.
bool DrawFrameControl(CDC& dc, CRect* rect, uint32_t type, uint32_t state) {
  if (!rect) return false;
  const CRect r = *rect;
  const bool pushed = state & DFCS_PUSHED, inactive = state & DFCS_INACTIVE, flat = state & DFCS_FLAT;
  const bool checked = state & DFCS_CHECKED;
  const COLORREF glyph = HostSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  const uint32_t part = state & 0xFF;
  CRect inside;
  if (type == DFC_BUTTON) {
    if (part & DFCS_BUTTONPUSH) {
      // A pushed button gets the flat shadow frame even when it is also checked; the sunken edge
      // shows only for a checked button that is neither pushed nor flat.
      inside = ButtonFrame(dc, r, checked ? EDGE_SUNKEN : EDGE_RAISED, flat || pushed, HostSysColor(COLOR_BTNFACE));
    } else if (part & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
      // A sunken round box: the shadow half-ring over a window-coloured disc.
      const COLORREF window = HostSysColor(COLOR_WINDOW);
      CPen pen(PS_SOLID, 1, HostSysColor(flat ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW));
      CBrush brush(window);
      CPen oldPen = dc.SelectObject(pen);
      CBrush oldBrush = dc.SelectObject(brush);
      dc.Ellipse(r);
      // The caller's pen and brush go back before the local ones are replaced or destroyed.
      dc.SelectObject(oldPen);
      dc.SelectObject(oldBrush);
      inside = r;
      inside.DeflateRect(2, 2);
      if (checked) {
        CRect dot = r;
        // The dot is inset by a third on each side, at least 2 pixels: in a 13 pixel box the inset
        // is 4, leaving a dot of 5.
        dot.DeflateRect(std::max(2, r.Width() / 3), std::max(2, r.Height() / 3));
        CBrush dotBrush(HostSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        // A null pen keeps the dot free of an outline, so only the brush colours it.
        CPen dotPen(PS_NULL, 0, 0);
        oldPen = dc.SelectObject(dotPen);
        oldBrush = dc.SelectObject(dotBrush);
        dc.Ellipse(dot);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
      }
    } else {  // check box
      inside = ButtonFrame(dc, r, EDGE_SUNKEN, flat, HostSysColor(COLOR_WINDOW));
      if (checked) CheckMark(dc, inside, HostSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
  } else if (type == DFC_SCROLL) {
    inside = ButtonFrame(dc, r, EDGE_RAISED, flat || pushed, HostSysColor(COLOR_BTNFACE));
    CRect g = inside;
    // The glyph moves with the pressed button while the frame stays in place.
    if (pushed) g.OffsetRect(1, 1);
    if (part == DFCS_SCROLLSIZEGRIP) {
      // Three diagonal pairs of highlight and shadow lines towards the lower right.
      dc.FillSolidRect(r, HostSysColor(COLOR_BTNFACE));
      // Starts a new diagonal every 4 pixels while it fits: a 13 pixel square gives d = 1, 5 and
      // 9, and a larger one gets more.
      for (int32_t d = 1; d + 2 < std::min(r.Width(), r.Height()); d += 4)
        for (int32_t i = 0; i <= d; ++i) {
          dc.SetPixel(r.right - 1 - d + i, r.bottom - 1 - i, HostSysColor(COLOR_BTNHIGHLIGHT));
          dc.SetPixel(r.right - d + i, r.bottom - 1 - i, HostSysColor(COLOR_BTNSHADOW));
          dc.SetPixel(r.right - d + i + 1, r.bottom - 1 - i, HostSysColor(COLOR_BTNSHADOW));
        }
    } else if (part <= DFCS_SCROLLRIGHT || part == DFCS_SCROLLCOMBOBOX) {
      Arrow(dc, g, part, glyph);
    } else {
      return false;
    }
  } else if (type == DFC_MENU) {
    if (part != DFCS_MENUCHECK) return false;
    // A menu check has no frame, so the inside is the whole rectangle.
    inside = r;
    CheckMark(dc, r, HostSysColor(inactive ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  } else {
    return false;
  }
  if (state & DFCS_ADJUSTRECT) *rect = inside;
  return true;
}

void DrawDisabledImage(CDC& dc, int32_t x, int32_t y, const QImage& source) {
  // The fixed format lets each scan line be read as 32-bit pixels with plain, unmultiplied alpha.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  // The highlight pass comes first so that the shadow pass covers it where they overlap, leaving a
  // light rim at the lower right.
  for (int pass = 0; pass < 2; ++pass) {
    const COLORREF color = HostSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    const int32_t shift = pass == 0 ? 1 : 0;
    for (int py = 0; py < image.height(); ++py) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(py));
      int px = 0;
      while (px < image.width()) {
        auto inShape = [&](int i) { return qAlpha(line[i]) != 0 && (line[i] & 0xFFFFFF) != 0xFFFFFF; };
        if (!inShape(px)) {
          ++px;
          continue;
        }
        // Neighbouring shape pixels join into one rectangle whatever their own colours, since the
        // pass paints them all alike.
        int end = px + 1;
        while (end < image.width() && inShape(end)) ++end;
        dc.FillSolidRect(CRect(x + px + shift, y + py + shift, x + end + shift, y + py + 1 + shift), color);
        px = end;
      }
    }
  }
}

void DrawDisabledText(CDC& dc, int32_t x, int32_t y, const std::string& text) {
  // The background must be transparent, or the second text would wipe out the highlight beneath
  // it.
  const int32_t mode = dc.SetBkMode(TRANSPARENT);
  const COLORREF old = dc.SetTextColor(HostSysColor(COLOR_BTNHIGHLIGHT));
  dc.TextOut(x + 1, y + 1, text);
  dc.SetTextColor(HostSysColor(COLOR_BTNSHADOW));
  dc.TextOut(x, y, text);
  dc.SetTextColor(old);
  dc.SetBkMode(mode);
}

void DrawDibPixels(CDC& dc, int32_t x, int32_t y, const CDibPixels& pixels) {
  // Rejects empty sizes and a buffer shorter than the size claims before any row is read; the
  // product is taken in size_t so it is not computed in 32 bits.
  if (pixels.iWidth <= 0 || pixels.iHeight <= 0 ||
      pixels.vPixels.size() < size_t(pixels.iWidth) * size_t(pixels.iHeight))
    return;
  for (int32_t py = 0; py < pixels.iHeight; ++py) {
    const uint32_t* line = pixels.vPixels.data() + size_t(py) * size_t(pixels.iWidth);
    int32_t px = 0;
    while (px < pixels.iWidth) {
      if ((line[px] >> 24) == 0) {
        ++px;
        continue;
      }
      // The comparison includes alpha, but any alpha other than 0 is painted as opaque colour;
      // nothing is blended.
      int32_t end = px + 1;
      while (end < pixels.iWidth && line[end] == line[px]) ++end;
      const uint32_t argb = line[px];
      dc.FillSolidRect(CRect(x + px, y + py, x + end, y + py + 1),
                       RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
      px = end;
    }
  }
}
