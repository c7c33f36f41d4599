/*
 * Paints the two rulers and the corner box, and lets the user choose the measuring units. Each
 * ruler is drawn whole into an image from its offset, units, zoom and mouse position, and a setter
 * that changes one of these repaints it. A click on the corner box runs the units dialog and
 * announces the result by a signal; the rulers are not touched from here, so the receiver has to
 * pass the units on.
 */
#include "report/view/Rulers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/model/StdGrfx.h"
#include "platform/Numbers.h"
#include "report/model/ReportUnits.h"
#include "report/model/RulerScale.h"
#include "ui/QtDC.h"

// ---- rulers

CReportRuler::CReportRuler(bool horizontal, QWidget* parent) : QWidget(parent), m_bHorizontal(horizontal) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CReportRuler::Changed(bool clearMouse) {
  // -1 stands for no mark. The old position belonged to the previous scale, so it is dropped when
  // the scale moves.
  if (clearMouse) m_iMousePos = -1;
  // repaint draws before returning, where update would wait for the event loop.
  repaint();
}

void CReportRuler::SetStartOffset(int32_t offset) {
  if (offset == m_iStartOffset) return;
  m_iStartOffset = offset;
  Changed(true);
}

void CReportRuler::SetUnits(int32_t units) {
  if (units == m_iUnits) return;
  m_iUnits = units;
  Changed(true);
}

void CReportRuler::SetZoom(double zoom) {
  if (zoom == m_dZoom) return;
  m_dZoom = zoom;
  Changed(true);
}

void CReportRuler::SetMousePos(int32_t pos) {
  if (pos == m_iMousePos) return;
  m_iMousePos = pos;
  Changed(false);
}

// Draws in layers: ticks and labels, then the frame over their ends, then the mouse mark on top.
// The inner block ends the device context before the finished image is copied to the widget.
void CReportRuler::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    const CRect rc(0, 0, width(), height());
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    const int32_t ppi = m_iPpi > 0 ? m_iPpi : hx::GetScreenPixelsPerInch();
    const int32_t length = m_bHorizontal ? rc.right : rc.bottom;
    const int32_t thickness = m_bHorizontal ? rc.Height() : rc.Width();
    dc.SelectStockObject(BLACK_PEN);
    dc.SetBkMode(TRANSPARENT);
    for (const hx::report::RulerTick& tick : hx::report::RulerTicks(m_iUnits, ppi, m_dZoom, m_iStartOffset, length)) {
      const int32_t p = tick.iPos;
      // A minor tick is a short stroke in the middle: in a ruler 25 pixels thick it runs from 11
      // to 14.
      if (!tick.bMajor) {
        if (m_bHorizontal) {
          dc.MoveTo(p, rc.top + 11);
          dc.LineTo(p, rc.bottom - 11);
        } else {
          dc.MoveTo(rc.left + 11, p);
          dc.LineTo(rc.right - 11, p);
        }
        continue;
      }
      LOGFONT lf{};
      // Label height follows the ruler's thickness: 25 pixels leave 11 for the text.
      lf.lfHeight = thickness - 14;
      lf.lfWeight = 400;
      CopyFaceName(lf.lfFaceName, "Arial");
      const CFont old = dc.SelectObject(CFont(lf));
      const std::string label = hx::CFormat("%d", tick.iLabel);
      if (m_bHorizontal) {
        dc.MoveTo(p, rc.top + 5);
        dc.LineTo(p, rc.bottom - 5);
        // The box reaches one ruler height to either side of the tick, so the label is centred on
        // it.
        CRect text(p - rc.Height(), rc.top + 5, p + rc.Height(), rc.bottom - 5);
        dc.DrawText(label, &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
      } else {
        // Here the tick is only two short strokes near the edges, leaving the middle free for the
        // label, which is drawn upright.
        dc.MoveTo(rc.left + 3, p);
        dc.LineTo(rc.left + 5, p);
        dc.MoveTo(rc.right - 5, p);
        dc.LineTo(rc.right - 3, p);
        const int32_t t = lf.lfHeight;
        CRect text(rc.left + 3, p - t / 2, rc.right - 3, p + t / 2);
        dc.DrawText(label, &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
      }
      // Puts the previous font back before the next tick makes its own.
      dc.SelectObject(old);
    }
    // The frame, darkest outside.
    dc.SelectStockObject(NULL_BRUSH);
    CRect frame = rc;
    dc.SelectObject(*StdGrfx::GetDarkShadowPen());
    dc.Rectangle(frame);
    dc.SelectObject(*StdGrfx::GetFacePen());
    // Two rings in the face colour, one and two pixels in; the shadow ring follows at three.
    for (int i = 0; i < 2; ++i) {
      frame.DeflateRect(1, 1);
      dc.Rectangle(frame);
    }
    frame.DeflateRect(1, 1);
    dc.SelectObject(*StdGrfx::GetShadowPen());
    dc.Rectangle(frame);
    if (m_iMousePos != -1) {
      dc.SelectStockObject(BLACK_PEN);
      dc.SelectStockObject(BLACK_BRUSH);
      const int32_t p = m_iMousePos;
      if (m_bHorizontal) {
        // A small triangle pointing down: at height 25 its base lies at y 17 and its tip at 22.
        // The vertical ruler's points right.
        const CPoint pts[] = {{p - 2, rc.bottom - 8}, {p + 2, rc.bottom - 8}, {p, rc.bottom - 3}};
        dc.Polygon(pts, 3);
      } else {
        const CPoint pts[] = {{rc.right - 8, p - 2}, {rc.right - 3, p}, {rc.right - 8, p + 2}};
        dc.Polygon(pts, 3);
      }
    }
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

// ---- units dialog

CRulerMeasurementsDialog::CRulerMeasurementsDialog(QWidget* parent, int32_t units) : QDialog(parent) {
  setObjectName(QStringLiteral("141"));
  setWindowTitle(QStringLiteral("Ruler measurements"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  m_pUnits = new QComboBox(this);
  m_pUnits->setObjectName(QStringLiteral("1047"));
  // The order is the contract: the index of an entry is the units value that GetUnits returns.
  m_pUnits->addItems({QStringLiteral("Pixels"), QStringLiteral("Inches"), QStringLiteral("Centimeters")});
  // A value outside 0 to 2 selects Pixels.
  m_pUnits->setCurrentIndex(units >= 0 && units <= 2 ? units : 0);
  auto* label = new QLabel(QStringLiteral("&Measurements:"), this);
  label->setBuddy(m_pUnits);
  row->addWidget(label);
  row->addWidget(m_pUnits);
  layout->addLayout(row);
  auto* box = new QDialogButtonBox(this);
  box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

int32_t CRulerMeasurementsDialog::GetUnits() const { return m_pUnits->currentIndex(); }

// ---- corner box

CCornerBox::CCornerBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CCornerBox::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    CRect rc(0, 0, width(), height());
    dc.SelectObject(*StdGrfx::GetFacePen());
    dc.SelectObject(*StdGrfx::GetFaceBrush());
    // Fills the whole widget with the face colour, needed because Qt does not erase the background
    // here.
    dc.Rectangle(rc);
    rc.DeflateRect(2, 2);
    StdGrfx::DrawRaisedEdge(&dc, rc);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

void CCornerBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  CRulerMeasurementsDialog dialog(this, m_iUnits);
  if (dialog.exec() != QDialog::Accepted) return;
  // Stored before the signal, so a receiver that calls GetUnits sees the new value. The signal
  // also goes out when the same units were confirmed.
  m_iUnits = dialog.GetUnits();
  emit measurementChanged(m_iUnits);
}
