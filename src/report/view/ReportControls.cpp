/*
 * Three widgets for the report dialogs: a colour swatch, a picture preview and a list whose
 * entries can be dragged into a new order. The first two paint through the CQtDC drawing layer
 * from a stored colour or bitmap, and their setters trigger the redraw. The list tracks a drag in
 * m_iDragged from press to release, with -1 meaning none, and reports user actions as signals
 * carrying its control id.
 */
#include "report/view/ReportControls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "engine/host/HostServices.h"
#include "platform/Numbers.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportItemValues.h"
#include "ui/QtDC.h"

// ---- CColorStatic

CColorStatic::CColorStatic(QWidget* parent) : QWidget(parent) {
  // Qt does not erase the background with this attribute, so paintEvent has to cover the whole
  // widget, which its full-size rectangle does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(24, 16);
}

void CColorStatic::SetColor(COLORREF color) {
  m_crColor = color;
  repaint();
}

void CColorStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectObject(CBrush(m_crColor));
  dc.Rectangle(CRect(0, 0, width(), height()));
}

// ---- CPicturePreview

CPicturePreview::CPicturePreview(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(64, 64);
}

void CPicturePreview::SetPicture(const std::string& path) {
  // An empty path just clears the preview, without a message.
  m_bitmap = LoadedBitmap();
  m_sPath = path;
  if (!path.empty() && !hx::LoadReportPicture(path, m_bitmap)) {
    // A failed load may have filled part of the bitmap, so it is reset; with the path cleared too,
    // the preview falls back to its empty drawing.
    m_bitmap = LoadedBitmap();
    const std::string text = hx::CFormat(hx::report::kPictureLoadMessage, path.c_str());
    hx::Host().MessageBox(text.c_str(), "Picture properties", 0);
    m_sPath.clear();
  }
  update();
}

void CPicturePreview::paintEvent(QPaintEvent*) {
  // Drawn off screen first, then in one piece, so the preview never flickers.
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner block ends this device context before the image is drawn onto the widget.
    CQtDC dc(&image);
    const CRect all(0, 0, width(), height());
    if (m_bitmap.bLoaded && !m_bitmap.vInfo.empty()) {
      // The picture is stretched to the whole widget, without keeping its proportions.
      dc.StretchDIBits(0, 0, all.Width(), all.Height(), 0, 0, m_bitmap.Width(), m_bitmap.Height(),
                       m_bitmap.vBits.data(), m_bitmap.vBits.size(), m_bitmap.Info(),
                       static_cast<uint32_t>(m_bitmap.vInfo.size()), DIB_RGB_COLORS, SRCCOPY);
    } else {
      dc.SelectObject(CPen(PS_SOLID, 1, RGB(255, 0, 0)));
      dc.SelectStockObject(WHITE_BRUSH);
      dc.Rectangle(all);
      dc.MoveTo(0, 0);
      dc.LineTo(all.right, all.bottom);
    }
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

// ---- CExListBox

CExListBox::CExListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int CExListBox::AddStringWithExtent(const QString& text) {
  addItem(text);
  // Qt sizes the horizontal extent from the entries; the width of the widest text plus
  // a margin is what it must reach.
  const int wanted = QFontMetrics(font()).horizontalAdvance(text) + 16;
  if (wanted > viewport()->width()) updateGeometries();
  return count() - 1;
}

void CExListBox::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  m_iDragged = -1;
  if (event->button() != Qt::LeftButton) return;
  // The base class has already handled the press, so the current row is up to date. A list with a
  // single entry has nothing to reorder.
  if (count() > 1 && currentRow() >= 0 && !selectedItems().isEmpty()) m_iDragged = currentRow();
}

void CExListBox::mouseMoveEvent(QMouseEvent* event) {
  QListWidget::mouseMoveEvent(event);
  if (m_iDragged >= 0) viewport()->setCursor(Qt::SizeVerCursor);
}

void CExListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  viewport()->unsetCursor();
  if (event->button() == Qt::LeftButton && m_iDragged >= 0) {
    // The entry under the pointer is where the dragged one goes.
    const QModelIndex at = indexAt(event->position().toPoint());
    const int target = at.isValid() ? at.row() : currentRow();
    if (target >= 0 && target != m_iDragged) {
      // The target row is taken before the removal and still holds after it: moving row 0 of A B C
      // D to row 2 gives B C A D, and row 3 to row 1 gives A D B C. takeItem hands the item over
      // and insertItem gives it back to the list.
      QListWidgetItem* moved = takeItem(m_iDragged);
      insertItem(target, moved);
      setCurrentRow(target);
    }
  }
  m_iDragged = -1;
  // Sent after a release of any button, moved entry or not, when the new order is already in
  // place.
  emit buttonReleased(ControlId());
}

void CExListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  emit entryDoubleClicked(ControlId());
}

void CExListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    // The list does not remove the entry itself; that is left to whoever handles the signal.
    emit deletePressed(ControlId());
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}
