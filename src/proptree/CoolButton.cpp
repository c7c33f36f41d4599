/*
 * Paints a flat push button that changes its look while the cursor is over it. Mouse moves start a
 * timer, whose ticks compare the cursor with the button, set or clear the hot state and ask for a
 * repaint. The paint event draws background and caption into an image and copies that to the
 * widget.
 */
#include "proptree/CoolButton.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "gdi/SysColor.h"
#include "proptree/CursorSource.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

bool CCoolButton::s_bHotPainted = false;

CCoolButton::CCoolButton(QWidget* parent) : QPushButton(parent) {
  // Without tracking, moves arrive only while a mouse button is held, and hovering would not start
  // the timer.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CCoolButton::TimerTick);
}

// The guards keep each channel in 0..255: face (240, 240, 240) gives (238, 238, 240), and black
// gives (0, 0, 2).
COLORREF CCoolButton::BackgroundColor(COLORREF face) {
  int r = GetRValue(face), g = GetGValue(face), b = GetBValue(face);
  if (r > 1) r -= 2;
  if (g > 1) g -= 2;
  if (r < 3 && g < 3 && b < 253) b += 2;
  return RGB(r, g, b);
}

void CCoolButton::SetHot(bool hot) {
  m_bHot = hot;
  // The divider's cursor over a hot button (the arrow's back otherwise).
  if (hot) setCursor(Qt::SplitHCursor);
  else unsetCursor();
}

void CCoolButton::TimerTick() {
  const QPoint local = mapFromGlobal(hx::proptree::CursorScreenPos());
  if (!m_bPressed && rect().contains(local)) {
    SetHot(true);
    // The flag lets only the first tick of a hover ask for a repaint, not one every 10 ms.
    if (!s_bHotPainted) {
      s_bHotPainted = true;
      update();
    }
    return;
  }
  // A press keeps the hot state, so the sunken frame can still be drawn after the timer stops.
  if (!m_bPressed) SetHot(false);
  m_timer.stop();
  if (s_bHotPainted) update();
  s_bHotPainted = false;
}

void CCoolButton::mouseMoveEvent(QMouseEvent* event) {
  m_timer.start();
  QPushButton::mouseMoveEvent(event);
}

void CCoolButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bPressed = true;
  QPushButton::mousePressEvent(event);
}

void CCoolButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Settled before the base handler, which emits clicked and so runs the connected slots.
    m_bPressed = false;
    if (m_bHot) {
      SetHot(false);
      update();
    }
  }
  QPushButton::mouseReleaseEvent(event);
}

void CCoolButton::DrawItem(CDC& dc, const CRect& rect, uint32_t state) {
  const int dpi = hx::ui::ScreenLogPixelsY();
  LOGFONT lf = hx::ui::QFontToLogFont(font(), dpi);
  dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  const std::string caption = text().toStdString();
  const uint32_t format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  CRect r = rect;
  if (state & ODS_DISABLED) {
    dc.SelectObject(CFont(lf));
    CRect shifted = rect;
    // Only left and top move, so the centred caption shifts by about 1 pixel, half of the 2.
    shifted.left += 2;
    shifted.top += 2;
    dc.SetTextColor(HostSysColor(COLOR_BTNHIGHLIGHT));
    dc.DrawText(caption, &shifted, format);
    dc.SetTextColor(HostSysColor(COLOR_GRAYTEXT));
    dc.DrawText(caption, &r, format);
  } else if (m_bHot) {
    const bool down = (state & ODS_SELECTED) != 0;
    const COLORREF light = HostSysColor(COLOR_BTNHIGHLIGHT), dark = HostSysColor(COLOR_BTNSHADOW);
    dc.Draw3dRect(rect, down ? dark : light, down ? light : dark);
    lf.lfUnderline = 1;
    dc.SelectObject(CFont(lf));
    dc.SetTextColor(RGB(0, 0, 255));
    dc.DrawText(caption, &r, format);
  } else {
    dc.SelectObject(CFont(lf));
    dc.SetTextColor(HostSysColor(COLOR_BTNTEXT));
    dc.DrawText(caption, &r, format);
  }
  dc.RestoreDC(-1);
}

void CCoolButton::paintEvent(QPaintEvent*) {
  ++m_nPaints;
  if (m_bHot) ++m_nHotPaints;
  // A new QImage is uninitialised and Qt does not erase an opaque widget, so the fill must cover
  // it all.
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    const CRect client(0, 0, width(), height());
    dc.FillSolidRect(client, BackgroundColor(HostSysColor(COLOR_BTNFACE)));
    uint32_t state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (!isEnabled()) state |= ODS_DISABLED;
    if (hasFocus()) state |= ODS_FOCUS;
    DrawItem(dc, client, state);
  }
  QPainter(this).drawImage(0, 0, image);
}
