/*
 * Shows a bitmap or an icon in a form child widget, drawing it pixel by pixel except for the plain
 * bitmap copy. The constructor loads the picture from its source and hands it to SetImage, which
 * records the kind and size that later drawing relies on. Each paint fills the background, then
 * DrawImage places the picture and picks one way to draw it from the style bits: transparent,
 * embossed, plain or icon. The transparent colour is shared state: unless set, it is taken from
 * the bitmap's first pixel at the first draw and kept until another picture replaces it.
 */
#include "formctl/XMLFormBMPImage.h"

#include <QPainter>

#include "engine/host/HostServices.h"
#include "gdi/DC.h"
#include "platform/DebugOutput.h"
#include "platform/Win32Error.h"
#include "ui/QtDC.h"

namespace {
// Indexes for GetSysColor, with the system's numbering.
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNHIGHLIGHT = 20;

// The weights add up to 100, so the result stays within 0 to 255; pure red gives 30 * 255 / 100 =
// 76.
uint8_t Grey(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((30 * r + 59 * g + 11 * b) / 100); }

// Nearest-pixel sampling of a picture stretched to dest.
int32_t Source(int32_t d, int32_t destSize, int32_t sourceSize) {
  // The product is taken in 64 bits so that large sizes do not overflow. For d below destSize the
  // result stays below sourceSize: 9 of 10 onto 5 pixels gives 4.
  return destSize > 0 ? int32_t(int64_t(d) * sourceSize / destSize) : 0;
}
}  // namespace

CXMLFormBMPImage::CXMLFormBMPImage(QWidget* parent, std::unique_ptr<CXMLFormImageSource> source, uint32_t style)
    : QWidget(parent), CFormChild(this), m_uStyle(style), m_pSource(std::move(source)) {
  // Tests the member, as the parameter has been moved from. Without a source the widget has no
  // picture and paints just its background.
  if (!m_pSource) return;
  m_pSource->Load(m_bitmap);
  // The bitmap object and the owned image are one section. Under the icon bit a bitmap is
  // no icon: its size stays 0 by 0 and nothing is drawn.
  CImageHandle image;
  image.pBitmap = m_bitmap.m_pSection;
  SetImage(image, m_pSource->GetImageKind() | XMLFORM_IMAGE_OWNED);
}

CXMLFormBMPImage::~CXMLFormBMPImage() = default;

bool CXMLFormBMPImage::Create(const CRect& rect, int32_t id, uint32_t style) {
  return CreateFormChild(this, parentWidget(), rect, id, style, 0);
}

bool CXMLFormBMPImage::SetImage(const CImageHandle& image, uint32_t kind) {
  const bool icon = kind & XMLFORM_IMAGE_ICON, bitmap = kind & XMLFORM_IMAGE_BITMAP;
  // Exactly one kind bit must be given with a picture; a null handle passes with any kind and
  // removes the picture.
  if (!image.IsNull() && icon == bitmap) {
    hx::OutputDebugString("CXMLFormBMPImage::SetImage() : Must specify either XMLFORM_IMAGE_BITMAP or XMLFORM_IMAGE_ICON");
    return false;
  }
  // Setting the same picture again keeps the transparent colour; a different one drops it, so a
  // colour for the new picture must be set after this call.
  if (!m_image.IsNull() && !(m_image == image)) {
    // Shared sections free themselves when the last holder lets go.
    m_image = CImageHandle();
    m_crTransparent = kImageColorUnset;
    m_szImage = CSize(0, 0);
  }
  m_image = image;
  m_uKind = kind;
  m_szImage = CSize(0, 0);
  if (bitmap && image.pBitmap) {
    m_szImage = CSize(image.pBitmap->GetWidth(), image.pBitmap->GetHeight());
  } else if (icon && image.pIcon && image.pIcon->pMask) {
    const CDibData& mask = *image.pIcon->pMask;
    // An icon without a colour bitmap stacks its AND and XOR masks in one bitmap, so a 32 by 64
    // mask is a 32 by 32 icon.
    m_szImage = CSize(mask.GetWidth(), image.pIcon->pColor ? mask.GetHeight() : mask.GetHeight() / 2);
  }
  update();
  return true;
}

// Does not ask for a repaint; the new colour shows at the next one.
COLORREF CXMLFormBMPImage::SetTransparentColor(COLORREF color) {
  const COLORREF previous = m_crTransparent;
  m_crTransparent = color;
  return previous;
}

CRect CXMLFormBMPImage::PlaceImage(const CRect& area, const CSize& image, uint32_t style) {
  int32_t x = area.left, y = area.top;
  if (style & XMLFORM_IMAGE_CENTER) {
    // In an area 100 wide at 0, an image 40 wide starts at 50 - 20 = 30. One 140 wide would start
    // at -20 and is held at 0, so its left part is the part seen.
    x = std::max(0, area.left + area.Width() / 2 - image.cx / 2);
    y = std::max(0, area.top + area.Height() / 2 - image.cy / 2);
  }
  const CSize size = (style & XMLFORM_IMAGE_STRETCH) ? CSize(area.Width(), area.Height()) : image;
  return CRect(x, y, x + size.cx, y + size.cy);
}

void CXMLFormBMPImage::DrawBitmap(CDC& dc, const CDibData& dib, const CRect& dest) {
  const BITMAPINFOHEADER* header = dib.GetHeader();
  const CDibLayout layout = CDibLayout::Of(*header);
  const uint8_t* block = dib.GetBlockData();
  // Header, colour table and pixels lie in one block: the pixels begin at iPixelOffset, and that
  // same offset is the size of what comes before them.
  dc.StretchDIBits(dest.left, dest.top, dest.Width(), dest.Height(), 0, 0, dib.GetWidth(), dib.GetHeight(),
                   block + layout.iPixelOffset, size_t(layout.iImageSize),
                   reinterpret_cast<const BITMAPINFO*>(block), size_t(layout.iPixelOffset), DIB_RGB_COLORS, SRCCOPY);
}

void CXMLFormBMPImage::DrawTransparentBitmap(CDC& dc, const CDibData& dib, const CRect& dest) {
  // Colour on colour like the plain copy, leaving out the transparent colour's pixels so
  // that what lies below shows through.
  for (int32_t dy = 0; dy < dest.Height(); ++dy)
    for (int32_t dx = 0; dx < dest.Width(); ++dx) {
      const COLORREF c = dib.GetPixelColor(Source(dx, dest.Width(), dib.GetWidth()), Source(dy, dest.Height(), dib.GetHeight()));
      if (c != CLR_INVALID && c != m_crTransparent) dc.SetPixel(dest.left + dx, dest.top + dy, c);
    }
}

void CXMLFormBMPImage::DrawIcon(CDC& dc, const CIcon& icon, const CRect& dest) {
  const CDibData& mask = *icon.pMask;
  std::unique_ptr<CDibData> grey;
  const CDibData* color = icon.pColor.get();
  if (color && (m_uStyle & XMLFORM_IMAGE_GREY_ICON)) {
    // Greys a copy, because the icon's bitmap may be shared with other holders.
    grey = std::make_unique<CDibData>(*color);
    MakeGreyBitmap(*grey, m_crTransparent, m_uStyle & XMLFORM_IMAGE_TRANSPARENT);
    color = grey.get();
  }
  for (int32_t dy = 0; dy < dest.Height(); ++dy)
    for (int32_t dx = 0; dx < dest.Width(); ++dx) {
      // Scales by m_szImage, not by the mask's height, which is double for an icon without
      // colours.
      const int32_t sx = Source(dx, dest.Width(), m_szImage.cx), sy = Source(dy, dest.Height(), m_szImage.cy);
      if (mask.GetPixelValue(sx, sy) != 0) continue;  // transparent where the AND mask is set
      // Without colours, the XOR half lies below the AND half: in a 32 by 64 mask, row 5 takes its
      // colour from row 37, white where set and black where clear.
      const COLORREF c = color ? color->GetPixelColor(sx, sy)
                               : (mask.GetPixelValue(sx, sy + m_szImage.cy) ? RGB(255, 255, 255) : RGB(0, 0, 0));
      if (c != CLR_INVALID) dc.SetPixel(dest.left + dx, dest.top + dy, c);
    }
}

void CXMLFormBMPImage::DrawImage(CDC& dc, const CRect& rect) {
  if (m_image.IsNull()) return;
  // The saved state brings back the caller's clip region, which the next line narrows to rect.
  const int32_t saved = dc.SaveDC();
  dc.IntersectClipRect(rect);
  const CRect dest = PlaceImage(rect, m_szImage, m_uStyle);
  // The transparent style takes precedence over the disabled look.
  const bool embossed = (m_uStyle & XMLFORM_IMAGE_DISABLED) && !(m_uStyle & XMLFORM_IMAGE_TRANSPARENT);
  if ((m_uKind & XMLFORM_IMAGE_BITMAP) && m_image.pBitmap) {
    const CDibData& dib = *m_image.pBitmap;
    if (m_crTransparent == kImageColorUnset) m_crTransparent = dib.GetPixelColor(0, 0);
    // When the embossed drawing fails, nothing is drawn in its place, so a disabled picture does
    // not appear as an enabled one.
    if (m_uStyle & XMLFORM_IMAGE_TRANSPARENT) DrawTransparentBitmap(dc, dib, dest);
    else if (!embossed || !DrawEmbossed(dc, dib, dest)) {
      if (!embossed) DrawBitmap(dc, dib, dest);
    }
  } else if ((m_uKind & XMLFORM_IMAGE_ICON) && m_image.pIcon && m_image.pIcon->pMask) {
    DrawIcon(dc, *m_image.pIcon, dest);
  }
  dc.RestoreDC(saved);
}

void CXMLFormBMPImage::MakeGreyBitmap(CDibData& dib, COLORREF transparent, bool useTransparent) {
  auto greyOf = [&](COLORREF c) {
    // The transparent colour is left as it is, so that a later comparison with it still matches.
    if (useTransparent && c == transparent) return c;
    const uint8_t g = Grey(GetRValue(c), GetGValue(c), GetBValue(c));
    return RGB(g, g, g);
  };
  // Below 16 bits the pixels are indexes into a colour table, so changing the table recolours the
  // picture without touching a pixel. If the table is empty or cannot be read, the bitmap stays
  // unchanged.
  if (dib.GetBitsPerPixel() < 16) {
    const uint32_t n = dib.GetColorCount();
    std::vector<RGBQUAD> table(n);
    if (!n || !dib.GetColorTable(0, n, table.data())) return;
    for (RGBQUAD& q : table) {
      const COLORREF g = greyOf(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      // RGBQUAD stores blue first, the reverse of the RGB arguments.
      q = RGBQUAD{GetBValue(g), GetGValue(g), GetRValue(g), 0};
    }
    dib.SetColorTable(0, n, table.data());
    return;
  }
  for (int32_t y = 0; y < dib.GetHeight(); ++y)
    for (int32_t x = 0; x < dib.GetWidth(); ++x) dib.SetPixelColor(x, y, greyOf(dib.GetPixelColor(x, y)));
}

bool CXMLFormBMPImage::DrawEmbossed(CDC& dc, const CDibData& picture, const CRect& dest) {
  std::unique_ptr<CDibData> converted;
  const CDibData* mono = &picture;
  // The relief needs just black and not black, so other depths are reduced to one bit per pixel
  // first.
  if (picture.GetBitsPerPixel() != 1) {
    converted = picture.ConvertFormat(1, false);
    if (!converted) return false;
    mono = converted.get();
  }
  const COLORREF highlight = hx::Host().GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = hx::Host().GetSysColor(COLOR_BTNSHADOW);
  // The highlight goes first, one pixel right and down, and the shadow over it: a black pixel at
  // (4, 4) gives highlight at (5, 5) and shadow at (4, 4). In the other order highlights would
  // cover neighbouring shadows.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t offset = pass == 0 ? 1 : 0;
    for (int32_t dy = 0; dy < dest.Height(); ++dy)
      for (int32_t dx = 0; dx < dest.Width(); ++dx) {
        const int32_t sx = Source(dx, dest.Width(), mono->GetWidth()), sy = Source(dy, dest.Height(), mono->GetHeight());
        // Pixels that are not black are skipped, so the background shows between the lines.
        if (mono->GetPixelColor(sx, sy) == RGB(0, 0, 0))
          dc.SetPixel(dest.left + dx + offset, dest.top + dy + offset, pass == 0 ? highlight : shadow);
      }
  }
  return true;
}

void CXMLFormBMPImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Declared after the painter and so destroyed before it, since it draws through it.
  CQtDC dc(&painter);
  const CRect client(0, 0, width(), height());
  // Filled at each paint, because the picture may be absent, smaller than the widget or partly
  // transparent.
  dc.FillSolidRect(client, hx::Host().GetSysColor(COLOR_BTNFACE));
  DrawImage(dc, client);
}
