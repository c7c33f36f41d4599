/*
 * Draws a push button whole onto an off-screen image and then copies it to the widget. paintEvent
 * turns Qt's down, enabled and focus flags into owner-draw state bits, and DrawItem paints frame,
 * corner triangle, picture, caption and focus rectangle from the members the setters store. Icon
 * and bitmap exclude each other: setting one drops the other, and both use the same width and
 * height fields, which the layout reads.
 */
#include "proptree/BitmapTextButton.h"

#include <QPainter>

#include <algorithm>

#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "proptree/MappedBitmap.h"
#include "proptree/TreeResources.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

CBitmapTextButton::CBitmapTextButton(QWidget* parent) : QPushButton(parent) {}

bool CBitmapTextButton::SetIcon(int id, int width, int height) {
  return SetIconImage(LoadTreeIcon(id, width, height), width, height);
}

// Scaling happens once here, so DrawItem can draw the picture unscaled and rely on m_iImageWidth
// and m_iImageHeight being its real size.
bool CBitmapTextButton::SetIconImage(const QImage& image, int width, int height) {
  if (image.isNull() || width <= 0 || height <= 0) return false;
  m_icon = image.size() == QSize(width, height)
               ? image
               : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_iImageWidth = width;
  m_iImageHeight = height;
  m_bitmap = QImage();
  m_bitmapDisabled = QImage();
  update();
  return true;
}

namespace {

// Channels are taken apart and put together again because COLORREF keeps red in the lowest byte
// and QRgb keeps blue there. An empty bitmap gives a null image, which SetBitmapData reports as
// failure.
QImage DibToImage(const CDibData& dib, int width, int height) {
  const int w = dib.GetWidth(), h = dib.GetHeight();
  if (dib.IsEmpty() || w <= 0 || h <= 0) return {};
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = dib.GetPixelColor(x, y);
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  return image.size() == QSize(width, height) ? image : image.scaled(width, height);
}

}  // namespace

bool CBitmapTextButton::SetBitmap(int id, int width, int height) {
  const std::shared_ptr<CDibData> dib = LoadTreeBitmap(id);
  return dib && SetBitmapData(*dib, width, height, nullptr);
}

bool CBitmapTextButton::SetBitmap(int id, int width, int height, COLORREF mapColor) {
  const std::shared_ptr<CDibData> dib = LoadTreeBitmap(id);
  return dib && SetBitmapData(*dib, width, height, &mapColor);
}

bool CBitmapTextButton::SetBitmapData(const CDibData& bitmap, int width, int height, const COLORREF* mapColor) {
  if (width <= 0 || height <= 0) return false;
  ColorMap face, white;
  if (mapColor) {
    face.push_back({*mapColor, hx::ui::HostSysColor(COLOR_BTNFACE)});
    white.push_back({*mapColor, RGB(255, 255, 255)});
  }
  const std::shared_ptr<CDibData> onFace = CreateMappedBitmap(bitmap, face);
  const std::shared_ptr<CDibData> onWhite = CreateMappedBitmap(bitmap, white);
  if (!onFace || !onWhite) return false;
  // The new pictures are built in locals and moved into the members only once both exist, so a
  // failure leaves the current picture in place.
  QImage normal = DibToImage(*onFace, width, height), disabled = DibToImage(*onWhite, width, height);
  if (normal.isNull() || disabled.isNull()) return false;
  m_bitmap = std::move(normal);
  m_bitmapDisabled = std::move(disabled);
  m_icon = QImage();
  m_iImageWidth = width;
  m_iImageHeight = height;
  update();
  return true;
}

void CBitmapTextButton::SetCornerTriangle(COLORREF color) {
  m_bCorner = true;
  m_crCorner = color;
  update();
}

bool CBitmapTextButton::SetDefault(bool isDefault) {
  const bool previous = m_bDefault;
  // The owner's default button is this one either way; only the frame follows the flag.
  setDefault(true);
  m_bDefault = isDefault;
  update();
  return previous;
}

// The last of these four calls decides the layout mode: a margin or gap turns automatic layout on,
// a fixed position turns it off for picture and caption alike. After SetImagePos alone the caption
// uses m_ptText, whose default of -1 centres it.
int CBitmapTextButton::SetImageMargin(int pixels) { return ReplaceLayout(m_iImageMargin, pixels, true); }
int CBitmapTextButton::SetTextGap(int pixels) { return ReplaceLayout(m_iTextGap, pixels, true); }
CPoint CBitmapTextButton::SetImagePos(CPoint point) { return ReplaceLayout(m_ptImage, point, false); }
CPoint CBitmapTextButton::SetTextPos(CPoint point) { return ReplaceLayout(m_ptText, point, false); }

// A quarter of the smaller side keeps the frame inside small buttons: 12 pixels give 3, 8 give 2,
// fewer than 4 give 0.
int CBitmapTextButton::FocusInset(int width, int height) {
  const int smaller = std::min(width, height);
  return smaller < 16 ? smaller / 4 : 3;
}

void CBitmapTextButton::DrawItem(CDC& dc, const CRect& item, uint32_t action, uint32_t state) {
  const int o = (state & ODS_SELECTED) ? 1 : 0;
  const bool disabled = (state & ODS_DISABLED) != 0;
  CRect rect = item;
  // The default frame takes the outermost pixel on each side, so the button frame and focus
  // rectangle move in by one, while picture and caption are still centred in the full item.
  if (m_bDefault) rect.DeflateRect(1, 1);
  if (action != ODA_FOCUS) {
    if (m_bDefault) {
      const COLORREF black = 0;
      dc.FillSolidRect(item.left, item.top, item.Width(), 1, black);
      dc.FillSolidRect(item.left, item.bottom - 1, item.Width(), 1, black);
      dc.FillSolidRect(item.left, item.top, 1, item.Height(), black);
      dc.FillSolidRect(item.right - 1, item.top, 1, item.Height(), black);
    }
    DrawFrameControl(dc, rect, DFC_BUTTON, DFCS_BUTTONPUSH | (o ? DFCS_PUSHED : 0));
    if (m_bCorner) {
      // A right-angled triangle: rows of 7, 6, ... 0 pixels.
      for (int row = 0; row < 8; ++row)
        dc.FillSolidRect(rect.left + o + 1, rect.top + o + 1 + row, 7 - row, 1, m_crCorner);
    }
    const std::string caption = text().toStdString();
    const int clientW = item.Width(), clientH = item.Height();
    const bool hasBitmap = !m_bitmap.isNull();
    const bool hasImage = hasBitmap || !m_icon.isNull();
    if (hasImage) {
      CPoint p = m_ptImage;
      // -1 on an axis means centre on it. A picture without a caption is centred both ways; beside
      // a caption it starts at the margin.
      if (m_bAutoLayout) p = caption.empty() ? CPoint(-1, -1) : CPoint(m_iImageMargin, -1);
      if (p.x == -1) p.x = (clientW - m_iImageWidth) / 2;
      if (p.y == -1) p.y = (clientH - m_iImageHeight) / 2;
      p.x += o;
      p.y += o;
      if (disabled) {
        DrawDisabledImage(dc, p.x, p.y, hasBitmap ? m_bitmapDisabled : m_icon);
      } else if (auto* qdc = dynamic_cast<CQtDC*>(&dc); qdc && qdc->GetPainter()) {
        qdc->GetPainter()->drawImage(p.x, p.y, hasBitmap ? m_bitmap : m_icon);
      }
    }
    if (!caption.empty()) {
      const CSize extent = dc.GetTextExtent(caption);
      CPoint p = m_ptText;
      if (m_bAutoLayout) {
        if (!hasImage) {
          p = CPoint(-1, -1);
        } else {
          // With margin 4, a 16 pixel picture and gap 8, used is 28; a 40 pixel caption in a 100
          // pixel button has 32 left over and starts at 44. A caption too wide for the rest starts
          // right after the gap.
          const int used = m_iImageMargin + m_iImageWidth + m_iTextGap;
          p = CPoint(used + std::max(0, (clientW - used - int(extent.cx)) / 2), -1);
        }
      }
      // Recorded before p.y is replaced, since only a centred caption is raised by one pixel:
      // height 23 and text height 13 give 5, then 4.
      const bool centredY = p.y == -1;
      if (p.x == -1) p.x = (clientW - extent.cx) / 2;
      if (centredY) p.y = (clientH - extent.cy) / 2;
      p.x += o;
      p.y += o - (centredY ? 1 : 0);
      const int oldMode = dc.SetBkMode(TRANSPARENT);
      auto drawAt = [&](int x, int y, COLORREF color) {
        dc.SetTextColor(color);
        CRect r(x, y, x + extent.cx + 2, y + extent.cy);
        dc.DrawText(caption, &r, DT_SINGLELINE | DT_NOCLIP);
      };
      if (disabled) {
        // The highlight copy goes first, one pixel down and right, so the shadow copy lies over it
        // and the text looks engraved.
        drawAt(p.x + 1, p.y + 1, hx::ui::HostSysColor(COLOR_BTNHIGHLIGHT));
        drawAt(p.x, p.y, hx::ui::HostSysColor(COLOR_BTNSHADOW));
      } else {
        drawAt(p.x, p.y, hx::ui::HostSysColor(COLOR_BTNTEXT));
      }
      dc.SetBkMode(oldMode);
    }
  }
  if (!disabled) {
    // XOR finds a focus bit that differs from the previous painting; a whole repaint draws the
    // frame whenever the button has the focus.
    const bool focusChanged = ((state ^ m_uLastState) & ODS_FOCUS) != 0;
    const bool wholeFocused = (action & ODA_DRAWENTIRE) && (state & ODS_FOCUS);
    if (focusChanged || wholeFocused) {
      CRect focus = rect;
      const int inset = FocusInset(rect.Width(), rect.Height());
      focus.DeflateRect(inset, inset);
      DrawFocusRect(dc, focus);
    }
  }
  m_uLastAction = action;
  m_uLastState = state;
}

void CBitmapTextButton::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    const int dpi = hx::ui::ScreenLogPixelsY();
    dc.SelectObject(CFont(hx::ui::QFontToLogFont(font(), dpi)));
    uint32_t state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (!isEnabled()) state |= ODS_DISABLED;
    if (hasFocus()) state |= ODS_FOCUS;
    // Qt repaints the whole button each time, so the focus frame is drawn exactly when the
    // button is enabled and focused: clear the remembered focus bit before each painting.
    m_uLastState &= ~ODS_FOCUS;
    DrawItem(dc, CRect(0, 0, width(), height()), ODA_DRAWENTIRE, state);
  }
  QPainter(this).drawImage(0, 0, image);
}
