/*
 * Lets the user pick which controls take part in the tab order and put them in sequence, then
 * writes the result into a CTabOrderTable. Run builds the dialog, and Fill spreads the table's
 * records over two lists. Each row carries its record's index in kRecordRole, so rows can travel
 * within and between the lists while the table stays untouched until OnOK. The right list reorders
 * by Alt with an arrow, by the header's buttons or by its own drag and drop. In a drag, startDrag
 * tags the data with list and row, DropRowAt turns the pointer into an insertion row, and
 * paintEvent shows that row's sign.
 */
#include "designer/SortControlsSelector.h"

#include <algorithm>


#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QCursor>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>

#include "designer/model/TabOrderTable.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "proptree/BitmapTextButton.h"

namespace {

// Host colours hold red in the lowest byte, then green, then blue, so 0x00FF8000 becomes QColor(0,
// 128, 255).
QColor Sys(int index) {
  const uint32_t c = hx::Host().GetSysColor(index);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// In the dialog's lists this role holds the row's index into the table's vRecords. It is the only
// link from a row back to its record, so code that moves or swaps rows must carry it along.
constexpr int kRecordRole = Qt::UserRole;

// Our own 16 x 16 button images: 835 OK, 836 Cancel, 837 Select All, 832 Include,
// 834 Exclude.
QImage ButtonImage(int id) {
  QImage image(16, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels; without the fill the button would show noise around the
  // drawing.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black, 2);
  switch (id) {
    case 835:
      pen.setColor(QColor(0, 128, 0));
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 3)}));
      break;
    case 836:
      pen.setColor(QColor(192, 0, 0));
      p.setPen(pen);
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    default: {
      // Arrows: right for Include and Select All (two of them), left for Exclude.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 128));
      // x is the arrow's left edge and every arrow is 6 wide and 10 high. The pair for Select All
      // starts at 2 and 8, so the first tip touches the second arrow's base.
      auto arrow = [&p](int x, bool right) {
        QPainterPath path;
        if (right) {
          path.moveTo(x, 3);
          path.lineTo(x + 6, 8);
          path.lineTo(x, 13);
        } else {
          path.moveTo(x + 6, 3);
          path.lineTo(x, 8);
          path.lineTo(x + 6, 13);
        }
        path.closeSubpath();
        p.drawPath(path);
      };
      if (id == 837) {
        arrow(2, true);
        arrow(8, true);
      } else {
        arrow(5, id == 832);
      }
    }
  }
  return image;
}

// The header's three glyphs, drawn by us: a cross, an up and a down triangle.
void DrawGlyph(QPainter& p, int index, const QRect& r) {
  // The caller goes on painting with the same painter, so the pen, brush and antialiasing set here
  // are put back at the end.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(r).center();
  if (index == 0) {
    p.setPen(QPen(Sys(COLOR_BTNTEXT), 2));
    p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
    p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Sys(COLOR_BTNTEXT));
    // d mirrors the triangle vertically. For index 1 it is -1, which puts the base at c.y + 3 and
    // the tip at c.y - 3, pointing up; for index 2 the signs turn round and it points down.
    const double d = index == 1 ? -1 : 1;
    p.drawPolygon(QPolygonF({QPointF(c.x() - 5, c.y() - 3 * d), QPointF(c.x() + 5, c.y() - 3 * d),
                             QPointF(c.x(), c.y() + 3 * d)}));
  }
  p.restore();
}

// Indexed by the header's button number, in the same order as the glyphs and the cases in Click.
// HitButton's "no button" value 3 lies past the end and must be filtered out first.
const char* const kTips[] = {"Delete", "Move Up", "Move Down"};


}  // namespace

// ---- the sortable list

CSortControlsListBoxExtension::CSortControlsListBoxExtension(bool editAllowed, bool moveAllowed, QWidget* parent)
    : QListWidget(parent), m_bEditAllowed(editAllowed), m_bMoveAllowed(moveAllowed) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new CSortListDelegate(this));
  if (m_bMoveAllowed) {
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // The list draws its own insertion sign at the target item's top edge.
    setDropIndicatorShown(false);
  }
  // As a child of the viewport the edit shares the coordinates of visualItemRect(), so BeginEdit
  // can place it without converting.
  m_pEdit = new QLineEdit(viewport());
  m_pEdit->setObjectName(QStringLiteral("inPlaceEdit"));
  m_pEdit->hide();
  m_pEdit->installEventFilter(this);
}

// Goes by the selection, not the current row: a row can be current without being selected, and
// then this returns -1.
int CSortControlsListBoxExtension::GetSelectedIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

// Opens the in-place edit over a row. An index of -1 means the row last hit or reached by key; an
// index at or past the end appends an empty row and edits that, so with 3 rows both 3 and 9 edit
// the new row 3. CanEditItem is not asked here; the key and mouse handlers ask it before they
// call.
void CSortControlsListBoxExtension::BeginEdit(int index) {
  if (!m_bEditAllowed || IsEditing()) return;
  if (index == -1) index = m_nCurrentItem;
  if (index < 0) return;
  if (index >= count()) {
    addItem(QString());
    index = count() - 1;
  }
  setCurrentRow(index);
  m_nCurrentItem = m_nEditedItem = index;
  QRect rect = visualItemRect(item(index)).adjusted(5, -2, -5, 2);
  m_pEdit->setGeometry(rect);
  m_pEdit->setText(item(index)->text());
  m_pEdit->selectAll();
  m_pEdit->show();
  m_pEdit->setFocus();
}

// Closes the edit and, unless cancelled, stores its text in the row. Calling it with no edit open
// does nothing.
void CSortControlsListBoxExtension::EndEdit(bool cancel) {
  if (!IsEditing()) return;
  const int index = m_nEditedItem;
  // Must come before hide() and setFocus(): both can take the focus from the edit, and the
  // resulting FocusOut would otherwise end the same edit a second time through eventFilter.
  m_nEditedItem = -1;
  const QString text = m_pEdit->text();
  m_pEdit->hide();
  setFocus();
  // The row count may have shrunk while the edit was open, so the remembered index is checked
  // before use.
  if (index < count()) {
    // Empty text removes the row, on cancel too, so a row that BeginEdit appended and nobody typed
    // into does not stay behind. takeItem() gives up ownership, hence the delete.
    if (text.isEmpty()) {
      delete takeItem(index);
    } else if (!cancel) {
      item(index)->setText(text);
      setCurrentRow(index);
    }
  }
  viewport()->update();
}

// Watches the edit for the events that end it. Returning true swallows Escape and Enter; passed
// on, they could reach the surrounding dialog and close it.
bool CSortControlsListBoxExtension::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pEdit) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) {
        EndEditItem(m_nEditedItem, true);
        EndEdit(true);
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // EndEditItem has the last word on the new text: when it returns false the edit ends as a
        // cancel. Losing the focus, below, is handled like Enter.
        EndEdit(!EndEditItem(m_nEditedItem, false));
        return true;
      }
    } else if (event->type() == QEvent::FocusOut && IsEditing()) {
      EndEdit(!EndEditItem(m_nEditedItem, false));
    }
  }
  return QListWidget::eventFilter(watched, event);
}

// Exchanges the contents of two rows, text and record index, while the item objects stay where
// they are. The selection therefore does not follow, and MoveUp and MoveDown set the current row
// themselves. Equal or out-of-range rows are ignored.
void CSortControlsListBoxExtension::SwapItems(int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= count() || b >= count()) return;
  QListWidgetItem* first = item(a);
  QListWidgetItem* second = item(b);
  const QString text = first->text();
  const QVariant data = first->data(kRecordRole);
  first->setText(second->text());
  first->setData(kRecordRole, second->data(kRecordRole));
  second->setText(text);
  second->setData(kRecordRole, data);
}

void CSortControlsListBoxExtension::MoveUp(int index) {
  if (index <= 0 || index >= count()) return;
  SwapItems(index, index - 1);
  setCurrentRow(index - 1);
}

void CSortControlsListBoxExtension::MoveDown(int index) {
  if (index < 0 || index >= count() - 1) return;
  SwapItems(index, index + 1);
  setCurrentRow(index + 1);
}

void CSortControlsListBoxExtension::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() & Qt::AltModifier) {
    // Alt with any arrow moves the selected item (no extended-key test here).
    const int selected = GetSelectedIndex();
    if (m_bMoveAllowed && selected >= 0) {
      if (key == Qt::Key_Left || key == Qt::Key_Up) {
        MoveUp(selected);
        return;
      }
      if (key == Qt::Key_Right || key == Qt::Key_Down) {
        MoveDown(selected);
        return;
      }
    }
  }
  if (key == Qt::Key_F2) {
    // CanEditItem can refuse single rows even where the list as a whole allows editing.
    if (m_nCurrentItem >= 0 && m_bEditAllowed && CanEditItem(m_nCurrentItem)) BeginEdit(m_nCurrentItem);
    return;
  }
  if (key == Qt::Key_Delete) {
    const int current = currentRow();
    if (current >= 0) {
      // A handler replaces the removal altogether and becomes responsible for the row. The dialog
      // uses this to send the row back to the left list, where deleting it would lose the control
      // from both lists.
      if (m_fnOnDelete) {
        m_fnOnDelete(current);
      } else {
        delete takeItem(current);
      }
    }
    return;
  }
  QListWidget::keyPressEvent(event);
  // Read after the base class has handled the key, since that is what moves the current row.
  m_nCurrentItem = currentRow();
}

void CSortControlsListBoxExtension::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  QListWidgetItem* hit = itemAt(event->position().toPoint());
  // A press on empty space sets -1, so a following F2 has nothing to edit.
  m_nCurrentItem = hit ? row(hit) : -1;
}

void CSortControlsListBoxExtension::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidgetItem* hit = itemAt(event->position().toPoint());
  if (m_bEditAllowed && hit != nullptr && CanEditItem(row(hit))) {
    BeginEdit(row(hit));
    return;
  }
  QListWidget::mouseDoubleClickEvent(event);
}

// The list's own drags carry this format: the list's address and the dragged row, so a
// drop from anywhere else (another list, another program) is refused.
namespace {
const QString kSortRowFormat = QStringLiteral("application/x-halvex-sort-row");
}

QMimeData* CSortControlsListBoxExtension::mimeData(const QList<QListWidgetItem*>& items) const {
  QMimeData* data = QListWidget::mimeData(items);
  // A drag of several rows gets no tag, and DraggedRow then refuses it. For row 2 the tag is the
  // list's address in decimal, a space and "2".
  if (data != nullptr && items.size() == 1)
    data->setData(kSortRowFormat, QByteArray::number(reinterpret_cast<quintptr>(this)) + ' ' +
                                      QByteArray::number(row(items.front())));
  return data;
}

// Returns the dragged row if the data comes from this very list, else -1. The row is checked
// against the present count as well, because the list may have changed since the drag began.
int CSortControlsListBoxExtension::DraggedRow(const QMimeData* data) const {
  if (data == nullptr || !data->hasFormat(kSortRowFormat)) return -1;
  const QList<QByteArray> parts = data->data(kSortRowFormat).split(' ');
  bool ownerOk = false, rowOk = false;
  if (parts.size() != 2 || parts[0].toULongLong(&ownerOk) != reinterpret_cast<quintptr>(this)) return -1;
  const int dragged = parts[1].toInt(&rowOk);
  return ownerOk && rowOk && dragged >= 0 && dragged < count() ? dragged : -1;
}

// Gives the row before which a drop would insert: 0 to count() - 1 for a hit item, count() for the
// space below the last one, and -1 where no drop is possible, outside the viewport or in a gap
// beside the items. An empty list gives 0.
int CSortControlsListBoxExtension::DropRowAt(const QPoint& point) const {
  if (!viewport()->rect().contains(point)) return -1;
  if (QListWidgetItem* hit = itemAt(point)) return row(hit);
  // Below the last item the item goes to the end (the sign under the last item).
  if (count() == 0) return 0;
  const QRect last = visualItemRect(item(count() - 1));
  return point.y() >= last.bottom() ? count() : -1;
}

// Returns the rectangles to invert for an insertion row, in viewport coordinates. Row count() has
// no item of its own, so the sign then sits under the last item's bottom edge.
QList<QRect> CSortControlsListBoxExtension::InsertionSign(int row) const {
  if (row < 0 || row > count() || count() == 0) return {};
  const bool below = row == count();
  const QRect r = visualItemRect(item(below ? row - 1 : row));
  const int y = below ? r.bottom() + 1 : r.top();
  // A bar 4 pixels high across the item's top edge, 5 pixels in from each side, with a
  // tick 3 wide and 12 high at each end, centred on the edge.
  const int left = r.left() + 5, right = r.right() - 5;
  return {QRect(QPoint(left, y - 2), QPoint(right, y + 1)), QRect(left, y - 6, 3, 12), QRect(right - 2, y - 6, 3, 12)};
}

void CSortControlsListBoxExtension::SetInsertionRow(int row) {
  if (row == m_nInsertRow) return;
  m_nInsertRow = row;
  viewport()->update();
}

// Answers a drag event and keeps the sign in step with the answer: an accepted position shows it,
// a refused one clears it. dropEvent repeats the same tests before it moves anything.
bool CSortControlsListBoxExtension::AcceptsDrag(QDropEvent* event) {
  // No drag while an item is edited, nor in a list that may not reorder.
  const int target = DropRowAt(event->position().toPoint());
  if (IsEditing() || !m_bMoveAllowed || DraggedRow(event->mimeData()) < 0 || target < 0) {
    event->ignore();
    SetInsertionRow(-1);
    return false;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  SetInsertionRow(target);
  return true;
}

void CSortControlsListBoxExtension::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting the enter itself keeps the moves coming even over a gap between items.
  if (IsEditing() || !m_bMoveAllowed || DraggedRow(event->mimeData()) < 0) {
    event->ignore();
    return;
  }
  AcceptsDrag(event);
  // Overrides a refusal AcceptsDrag may just have given for the position; a drag refused on
  // entering would get no move events.
  event->accept();
}

void CSortControlsListBoxExtension::dragMoveEvent(QDragMoveEvent* event) {
  // Near the top or bottom edge the list scrolls, so a long list reaches every place.
  if (EdgeDirection(event->position().toPoint()) != 0 && !m_scrollTimer.isActive()) m_scrollTimer.start(100, this);
  AcceptsDrag(event);
}

// Returns -1 to scroll up, 1 to scroll down and 0 for neither. With a margin of 16 and a viewport
// 186 high, y below 16 gives -1 and y from 170 on gives 1. Heights beyond the edges count too, but
// a pointer left or right of the viewport gives 0.
int CSortControlsListBoxExtension::EdgeDirection(const QPoint& point) const {
  const int margin = autoScrollMargin();
  if (point.x() < 0 || point.x() >= viewport()->width()) return 0;
  if (point.y() < margin) return -1;
  return point.y() >= viewport()->height() - margin ? 1 : 0;
}

void CSortControlsListBoxExtension::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_scrollTimer.timerId()) {
    QListWidget::timerEvent(event);
    return;
  }
  // One row a tick while the pointer stays in the margin; the sign follows the rows.
  const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
  QScrollBar* bar = verticalScrollBar();
  const int before = bar->value();
  bar->setValue(before + EdgeDirection(point) * bar->singleStep());
  // The value stays the same when the pointer has left the margin and also when the list has
  // reached its end, so this one test stops the timer in both cases. The next move inside the
  // margin starts it again.
  if (bar->value() == before) {
    m_scrollTimer.stop();
    return;
  }
  // The rows have moved under a pointer that may be standing still, so no move event would correct
  // the sign.
  if (m_nInsertRow >= 0) SetInsertionRow(DropRowAt(point));
}

void CSortControlsListBoxExtension::dragLeaveEvent(QDragLeaveEvent*) {
  m_scrollTimer.stop();
  SetInsertionRow(-1);
}

void CSortControlsListBoxExtension::dropEvent(QDropEvent* event) {
  m_scrollTimer.stop();
  SetInsertionRow(-1);
  const int source = DraggedRow(event->mimeData());
  int target = DropRowAt(event->position().toPoint());
  if (IsEditing() || !m_bMoveAllowed || source < 0 || target < 0) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  // Dropping on itself or on the row below it leaves the order as it was.
  if (target == source || target == source + 1) return;
  // The same item object is taken out and put back, so its text and record index go with it.
  QListWidgetItem* moved = takeItem(source);
  // Taking the item out shifts the later rows up by one. With five rows, dragging row 1 before row
  // 4 inserts at 3, and dropping it below the last row (target 5) inserts at 4, the new end.
  if (source < target) --target;
  insertItem(target, moved);
  clearSelection();
  setCurrentRow(target);
  m_nCurrentItem = target;
}

void CSortControlsListBoxExtension::startDrag(Qt::DropActions) {
  // Our own drag of the current item: the drop moves it, so nothing is removed after
  // the drag as the view's default would for a move.
  QListWidgetItem* current = currentItem();
  if (current == nullptr || IsEditing() || !m_bMoveAllowed) return;
  // Asked through the model, which gathers the row's standard item data and calls the mimeData
  // override above to add the tag.
  QMimeData* data = model()->mimeData({indexFromItem(current)});
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction, Qt::MoveAction);
  // exec() returns once the drag is over, however it ended; this clears the timer and the sign
  // even if no drop or leave event did.
  m_scrollTimer.stop();
  SetInsertionRow(-1);
}

void CSortControlsListBoxExtension::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (m_nInsertRow < 0) return;
  // The sign inverts what lies under it, so it shows on any item colour.
  QPainter p(viewport());
  p.setClipRect(viewport()->rect());
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  for (const QRect& r : InsertionSign(m_nInsertRow)) p.fillRect(r, Qt::white);
}

void CSortListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->fillRect(option.rect, selected ? Sys(COLOR_ACTIVECAPTION) : Sys(COLOR_WINDOW));
  painter->setPen(selected ? Sys(COLOR_HIGHLIGHTTEXT) : Sys(COLOR_WINDOWTEXT));
  // A row tagged kLastItemTag shows a fixed caption in place of its own text.
  const QString text = index.data(kRecordRole).toInt() == kLastItemTag ? QStringLiteral("--- Last Item")
                                                                        : index.data(Qt::DisplayRole).toString();
  painter->drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
  if (selected) {
    QPen pen(Sys(COLOR_HIGHLIGHTTEXT), 1, Qt::DotLine);
    painter->setPen(pen);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

// ---- the header

CSortControlsListBoxHeaderControl::CSortControlsListBoxHeaderControl(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events come only while a button is held, and no header button would
  // light up under the pointer.
  setMouseTracking(true);
  setMinimumHeight(22);
}

// Three buttons of 22 x 20 stand flush with the right edge. At a width of 220 they start at x 154,
// 176 and 198. Painting, hit test and tooltips share this rectangle.
QRect CSortControlsListBoxHeaderControl::ButtonRect(int index) const {
  const int w = width();
  const int h = height();
  return QRect(w - 66 + 22 * index, (h - 20) / 2, 22, 20);
}

// Returns 0 to 2 for a button and 3 for none; m_nHot uses the same 3 for "nothing hot".
int CSortControlsListBoxHeaderControl::HitButton(const QPoint& point) const {
  for (int i = 0; i < 3; ++i)
    if (ButtonRect(i).contains(point)) return i;
  return 3;
}

void CSortControlsListBoxHeaderControl::Click(int index) {
  // The listener goes first, and true from it means the click is dealt with. On false the header
  // acts on its list directly, which is how the dialog gets Move Up and Move Down.
  if (m_pListener != nullptr && m_pListener->OnClick(index)) return;
  if (m_pList == nullptr) return;
  const int selected = m_pList->GetSelectedIndex();
  if (selected < 0) return;
  switch (index) {
    case 0: delete m_pList->takeItem(selected); break;
    case 1: m_pList->MoveUp(selected); break;
    case 2: m_pList->MoveDown(selected); break;
    default: break;
  }
}

void CSortControlsListBoxHeaderControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Sys(COLOR_BTNFACE));
  p.setPen(Sys(COLOR_WINDOWTEXT));
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, windowTitle());
  for (int i = 0; i < 3; ++i) {
    const QRect r = ButtonRect(i);
    DrawGlyph(p, i, r);
    if (i == m_nHot) {
      // Raised while hot, sunken while pressed.
      const QColor light = Sys(COLOR_BTNHIGHLIGHT), dark = Sys(COLOR_BTNSHADOW);
      p.setPen(m_bPressed ? dark : light);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(m_bPressed ? light : dark);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    }
  }
}

void CSortControlsListBoxHeaderControl::mouseMoveEvent(QMouseEvent* event) {
  // While a button is held the hot one stays fixed, because the release compares its position with
  // it.
  if (m_bPressed) return;
  const int hot = HitButton(event->position().toPoint());
  if (hot != m_nHot) {
    m_nHot = hot;
    update();
  }
}

void CSortControlsListBoxHeaderControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = HitButton(event->position().toPoint());
  if (hit < 3) {
    m_nHot = hit;
    m_bPressed = true;
    update();
  }
}

void CSortControlsListBoxHeaderControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = HitButton(event->position().toPoint());
  // A click counts only if the release falls on the button that was pressed; dragging off it
  // before letting go cancels.
  const bool click = m_bPressed && hit == m_nHot && hit < 3;
  // Cleared before Click so that the handler already finds the header released.
  m_bPressed = false;
  if (click) Click(hit);
  m_nHot = hit;
  update();
}

void CSortControlsListBoxHeaderControl::leaveEvent(QEvent*) {
  if (m_bPressed) return;
  m_nHot = 3;
  update();
}

bool CSortControlsListBoxHeaderControl::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int hit = HitButton(help->pos());
    if (hit < 3) {
      // The button's rectangle bounds the tip, so it disappears when the pointer moves on to the
      // next button.
      QToolTip::showText(help->globalPos(), QString::fromLatin1(kTips[hit]), this, ButtonRect(hit));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

// ---- the dialog

namespace {
// A function-local static is created on first use, so SetRunner works even from another file's
// static initialisation.
CSortControlsSelector::Runner& TheRunner() {
  static CSortControlsSelector::Runner runner;
  return runner;
}

CBitmapTextButton* MakeButton(QWidget* parent, int id, const char* text, int icon) {
  auto* button = new CBitmapTextButton(parent);
  button->setObjectName(QString::number(id));
  button->setText(QString::fromUtf8(text));
  button->SetIconImage(ButtonImage(icon), 16, 16);
  return button;
}

// The width a button needs to show its caption whole: the icon's margin, the icon, the gap
// to the text, the text, and the frame on the right.
int ButtonWidthFor(const CBitmapTextButton* button) {
  const int imageMargin = 4, image = 16, textGap = 8, frame = 12;
  // The fixed parts add up to 40, so a caption 60 pixels wide needs a button of 100.
  return imageMargin + image + textGap + QFontMetrics(button->font()).horizontalAdvance(button->text()) + frame;
}
}  // namespace

void CSortControlsSelector::SetRunner(Runner runner) { TheRunner() = std::move(runner); }

CSortControlsSelector::CSortControlsSelector(CTabOrderTable* table, QWidget* parent)
    : QDialog(parent), m_pTable(table) {
  setWindowTitle(QStringLiteral("Select and Sort Controls"));
  resize(520, 230);
  auto* selectLabel = new QLabel(QStringLiteral("Select Controls:"), this);
  selectLabel->setGeometry(10, 8, 200, 18);
  m_pSelect = new QListWidget(this);
  m_pSelect->setObjectName(QString::number(IDC_TAB_SELECT_LIST));
  m_pSelect->setSelectionMode(QAbstractItemView::MultiSelection);
  m_pSelect->setGeometry(10, 30, 180, 190);
  m_pHeader = new CSortControlsListBoxHeaderControl(this);
  m_pHeader->setObjectName(QString::number(IDC_TAB_HEADER));
  m_pHeader->setWindowTitle(QStringLiteral("Sort Controls:"));
  m_pHeader->setGeometry(290, 6, 220, 22);
  // Editing is off and moving is on. A double click therefore falls through to the base class,
  // whose itemDoubleClicked signal is connected to OnExclude below.
  m_pSort = new CExtendedListBox(false, true, this);
  m_pSort->setObjectName(QString::number(IDC_TAB_SORT_LIST));
  m_pSort->setGeometry(290, 30, 220, 190);
  m_pHeader->SetList(m_pSort);
  m_pHeader->SetListener(this);
  m_pSort->m_fnOnDelete = [this](int row) { MoveRow(m_pSort, row, m_pSelect); };

  CBitmapTextButton* include = MakeButton(this, IDC_TAB_INCLUDE, "Include", 832);
  CBitmapTextButton* exclude = MakeButton(this, IDC_TAB_EXCLUDE, "Exclude", 834);
  CBitmapTextButton* all = MakeButton(this, IDC_TAB_SELECT_ALL, "Select All", 837);
  CBitmapTextButton* ok = MakeButton(this, 1, "OK", 835);
  CBitmapTextButton* cancel = MakeButton(this, 2, "Cancel", 836);
  // The button column is as wide as its longest caption needs beside the icon; the sort
  // list and the dialog move over by what it grew.
  int column = 84;
  for (CBitmapTextButton* b : {include, exclude, all, ok, cancel}) column = std::max(column, ButtonWidthFor(b));
  // The layout above assumes a column of 84, which ends at 282, 8 short of the sort list. If the
  // longest caption needs 100, grown is 16: the list moves from 290 to 306 and the dialog widens
  // from 520 to 536.
  const int grown = column - 84;
  m_pHeader->move(m_pHeader->x() + grown, m_pHeader->y());
  m_pSort->move(m_pSort->x() + grown, m_pSort->y());
  resize(width() + grown, height());
  int y = 30;
  for (CBitmapTextButton* b : {include, exclude, all}) {
    b->setGeometry(198, y, column, 26);
    y += 32;
  }
  ok->setGeometry(198, 162, column, 26);
  cancel->setGeometry(198, 194, column, 26);
  ok->SetDefault(true);
  connect(include, &QPushButton::clicked, this, [this] { OnInclude(); });
  connect(exclude, &QPushButton::clicked, this, [this] { OnExclude(); });
  connect(all, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_pSelect, &QListWidget::itemDoubleClicked, this, [this] { OnSelectListDoubleClick(); });
  connect(m_pSort, &QListWidget::itemDoubleClicked, this, [this] { OnExclude(); });
  Fill();
}

// Loads both lists from the table. Without a table they stay empty, and OnOK then writes nothing.
void CSortControlsSelector::Fill() {
  if (m_pTable == nullptr) return;
  auto itemFor = [this](int i) {
    const CTabOrderRecord& record = m_pTable->vRecords[i];
    QString text = record.sName.empty() ? QStringLiteral("---Separator---") : QString::fromUtf8(record.sName.c_str());
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    auto* item = new QListWidgetItem(text);
    item->setData(kRecordRole, i);
    return item;
  };
  // The others in table order on the left; the included ones in their tab order.
  std::vector<int> included;
  for (int i = 0; i < m_pTable->nCount && i < CTabOrderTable::kMaxRecords; ++i) {
    if (m_pTable->vRecords[i].bIncluded) {
      included.push_back(i);
    } else {
      m_pSelect->addItem(itemFor(i));
    }
  }
  // Stable, so records that share a position keep their table order.
  std::stable_sort(included.begin(), included.end(), [this](int a, int b) {
    return m_pTable->vRecords[a].iPosition < m_pTable->vRecords[b].iPosition;
  });
  for (int i : included) m_pSort->addItem(itemFor(i));
}

// Moves a row to the end of the other list, whatever its place was before. A row of -1, as
// GetSelectedIndex gives when nothing is selected, is ignored, so callers need not test for it.
void CSortControlsSelector::MoveRow(QListWidget* from, int row, QListWidget* to) {
  if (row < 0 || row >= from->count()) return;
  QListWidgetItem* item = from->takeItem(row);
  item->setSelected(false);
  to->addItem(item);
}

void CSortControlsSelector::OnSelectAll() {
  while (m_pSelect->count() > 0) MoveRow(m_pSelect, 0, m_pSort);
}

// Moves the selected rows in their list order. With rows 1 and 3 selected, row 1 goes first, the
// old row 3 becomes row 2, and the new scan finds it there. Every restart follows a removal, so
// the loop ends.
void CSortControlsSelector::OnInclude() {
  for (int row = 0; row < m_pSelect->count();) {
    if (m_pSelect->item(row)->isSelected()) {
      MoveRow(m_pSelect, row, m_pSort);
      row = 0;  // start the scan again at the top
    } else {
      ++row;
    }
  }
}

// Runs from the bottom up, so a removal never shifts a row still to be visited. The rows are
// appended in that order too: selected rows 1 and 3 arrive as 3, then 1.
void CSortControlsSelector::OnSelectListDoubleClick() {
  for (int row = m_pSelect->count() - 1; row >= 0; --row)
    if (m_pSelect->item(row)->isSelected()) MoveRow(m_pSelect, row, m_pSort);
}

void CSortControlsSelector::OnExclude() { MoveRow(m_pSort, m_pSort->GetSelectedIndex(), m_pSelect); }

// The header's listener. Delete is turned into an exclude, so the control goes back to the left
// list and its row is not destroyed. Returning false for buttons 1 and 2 leaves the moving to the
// header.
bool CSortControlsSelector::OnClick(int button) {
  if (button == 0) {
    OnExclude();
    return true;
  }
  return button != 1 && button != 2;
}

// The one place that writes to the table; Cancel leaves it as it was. Included records are
// numbered from 0 without gaps in the order of the right list, the others get position -1.
void CSortControlsSelector::OnOK() {
  if (m_pTable != nullptr) {
    for (int row = 0; row < m_pSort->count(); ++row) {
      CTabOrderRecord& record = m_pTable->vRecords[m_pSort->item(row)->data(kRecordRole).toInt()];
      record.bIncluded = true;
      record.iPosition = row;
    }
    for (int row = 0; row < m_pSelect->count(); ++row) {
      CTabOrderRecord& record = m_pTable->vRecords[m_pSelect->item(row)->data(kRecordRole).toInt()];
      record.bIncluded = false;
      record.iPosition = -1;
    }
  }
  accept();
}

// Returns true if the user confirmed, and then the table holds the new order. A runner installed
// through SetRunner takes the place of the modal exec() and supplies the result code.
bool CSortControlsSelector::Run(CTabOrderTable& table, QWidget* parent) {
  CSortControlsSelector dialog(&table, parent);
  const Runner& runner = TheRunner();
  const int result = runner ? runner(dialog) : dialog.exec();
  return result == QDialog::Accepted;
}
