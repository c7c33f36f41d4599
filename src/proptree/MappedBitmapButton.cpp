/*
 * Cuts one mapped bitmap into four faces and paints the one that fits the button's state.
 * LoadBitmaps fills m_faces, paintEvent gathers the state bits, and DrawItem picks the face
 * through FaceIndex. Painting needs all four faces, so after a failed load the button draws
 * nothing.
 */
#include "proptree/MappedBitmapButton.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cassert>

#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "proptree/TreeResources.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

CMappedBitmapButton::CMappedBitmapButton(QWidget* parent) : QPushButton(parent), CFormChild(this) {}

ColorMap CMappedBitmapButton::DefaultColorMap() {
  hx::HostServices& host = hx::Host();
  return {{RGB(0, 0, 0), host.GetSysColor(COLOR_BTNTEXT)},
          {RGB(128, 128, 128), host.GetSysColor(COLOR_BTNSHADOW)},
          {RGB(192, 192, 192), host.GetSysColor(COLOR_BTNFACE)},
          {RGB(255, 255, 255), host.GetSysColor(COLOR_BTNHIGHLIGHT)}};
}

int CMappedBitmapButton::FaceIndex(uint32_t state) {
  // The order of the tests is the priority: a pressed button with the focus has state 0x11 and
  // shows face 1.
  if (state & ODS_SELECTED) return 1;
  if (state & ODS_FOCUS) return 2;
  if (state & ODS_DISABLED) return 3;
  return 0;
}

bool CMappedBitmapButton::LoadBitmaps(int bitmapId) {
  // Cleared before anything can fail, so a failed load leaves no faces of the previous bitmap
  // behind.
  m_faces.clear();
  m_nBitmapId = bitmapId;
  const auto source = LoadTreeBitmap(bitmapId);
  const auto mapped = source ? CreateMappedBitmap(*source, DefaultColorMap()) : nullptr;
  if (!mapped || mapped->IsEmpty()) {
    assert(!"the button's bitmap resource loads");
    return false;
  }
  const int32_t width = mapped->GetWidth(), height = mapped->GetHeight();
  assert(width % 4 == 0 && "four faces of equal width");
  const int32_t face = width / 4;
  if (face <= 0) return false;
  for (int i = 0; i < 4; ++i) {
    CDibPixels pixels;
    pixels.iWidth = face;
    pixels.iHeight = height;
    pixels.vPixels.resize(size_t(face) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < face; ++x) {
        // Face i starts at column i * face: with a width of 64 each face is 16 wide and face 2
        // covers columns 32 to 47.
        const COLORREF c = mapped->GetPixelColor(i * face + x, y);
        // A COLORREF keeps red in its lowest byte and the pixel wants it above green and blue, so
        // pure red 0x0000FF becomes 0xFFFF0000. A pixel that cannot be read becomes 0.
        pixels.vPixels[size_t(y) * face + x] =
            c == CLR_INVALID ? 0 : 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    m_faces.push_back(std::move(pixels));
  }
  update();
  return true;
}

void CMappedBitmapButton::SizeToContent() {
  assert(m_faces.size() == 4);
  if (m_faces.empty()) return;
  resize(m_faces[0].iWidth, m_faces[0].iHeight);
}

bool CMappedBitmapButton::AttachToItem(int id, QWidget* parent, int bitmapId) {
  // Without such a child, or when it is this button, nothing is changed. A bitmap that fails to
  // load is noticed only after the old control has been replaced.
  QWidget* old = findChildById(parent, id);
  if (!old || old == this) return false;
  setParent(parent);
  setGeometry(old->geometry());
  SetDlgCtrlID(id);
  if (auto* button = qobject_cast<QPushButton*>(old)) setText(button->text());
  setEnabled(old->isEnabled());
  // This places the button right behind the old one, whose deletion then leaves it in the same tab
  // position. Both must be in the same window, hence setParent first.
  QWidget::setTabOrder(old, this);
  // setParent hides a widget, so visibility is set again. isVisibleTo also gives the right answer
  // while the dialog itself is not shown yet.
  setVisible(old->isVisibleTo(parent));
  delete old;
  if (!LoadBitmaps(bitmapId)) return false;
  SizeToContent();
  return true;
}

void CMappedBitmapButton::DrawItem(CDC& dc, const CRect& rect, uint32_t state) {
  assert(m_faces.size() == 4);
  if (m_faces.size() != 4) return;
  DrawDibPixels(dc, rect.left, rect.top, m_faces[size_t(FaceIndex(state))]);
}

void CMappedBitmapButton::paintEvent(QPaintEvent*) {
  if (m_faces.size() != 4) return;
  QImage image(size(), QImage::Format_RGB32);
  // The button can be larger than a face; the rest shows the button face colour.
  image.fill(hx::ui::ColorRefToQColor(hx::Host().GetSysColor(COLOR_BTNFACE)));
  {
    CQtDC dc(&image);
    uint32_t state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (hasFocus()) state |= ODS_FOCUS;
    if (!isEnabled()) state |= ODS_DISABLED;
    DrawItem(dc, CRect(0, 0, width(), height()), state);
  }
  QPainter(this).drawImage(0, 0, image);
}

void CMappedBitmapButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // The system colours changed: map the bitmap again with the new ones.
  if (event->type() == QEvent::PaletteChange && m_faces.size() == 4) {
    LoadBitmaps(m_nBitmapId);
    update();
  }
}
