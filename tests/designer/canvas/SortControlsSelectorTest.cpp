// The tab-order dialog and its sortable list under QTest: filling from a table, include,
// exclude, double clicks, the header's buttons, Alt+arrow and drag reordering, in-place
// editing with Enter and Escape, the Delete mend, and OK writing the table back.
#include <gtest/gtest.h>

#include "../../common/TempFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QCursor>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <memory>
#include <QPushButton>
#include <QTest>

#include "designer/SortControlsSelector.h"
#include "designer/model/TabOrderTable.h"

namespace {

// Puts the records into the table's slots from 0 on, each given as name, position and included
// flag. The slot number is what the tests later use to find a control again, whatever row it has
// moved to.
CTabOrderTable Table(std::vector<CTabOrderRecord> records) {
  CTabOrderTable table;
  table.nCount = static_cast<int16_t>(records.size());
  for (size_t i = 0; i < records.size(); ++i) table.vRecords[i] = records[i];
  return table;
}

// The texts in row order, so one comparison checks both which items a list holds and how they are
// sorted.
QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// Sets the selection and the current row together, because Qt keeps them apart and the tests read
// both. Clearing first leaves the given row as the sole selected one.
void Select(QListWidget* list, int row) {
  list->clearSelection();
  list->item(row)->setSelected(true);
  list->setCurrentRow(row);
}

TEST(SortControlsSelector, FillIncludeAndOk) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", -1, false}, {"C", 1, true}, {"", -1, false}, {"R&D", -1, false}});
  CSortControlsSelector dlg(&table);
  EXPECT_EQ(dlg.windowTitle(), "Select and Sort Controls");
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"A", "C"}));
  // The left list takes the records that aren't included, in table order. An empty name is shown
  // as a separator, and "&" is doubled in the shown text while the record keeps "R&D".
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"B", "---Separator---", "R&&D"}));
  Select(dlg.SelectList(), 0);
  // Buttons are found by their control id as object name. Include appends to the end of the sort
  // list, so B follows C although its record comes before C's.
  QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(IDC_TAB_INCLUDE)), Qt::LeftButton);
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"A", "C", "B"}));
  // "1" is the OK button and "2", used further down, is Cancel.
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // OK writes each control's row in the sort list to its record: A is row 0, C row 1 and B row 2,
  // while the records stay in slots 0, 2 and 1. The separator, never included, keeps -1.
  EXPECT_EQ(table.vRecords[0].iPosition, 0);
  EXPECT_EQ(table.vRecords[2].iPosition, 1);
  EXPECT_EQ(table.vRecords[1].iPosition, 2);
  EXPECT_TRUE(table.vRecords[1].bIncluded);
  EXPECT_FALSE(table.vRecords[3].bIncluded);
  EXPECT_EQ(table.vRecords[3].iPosition, -1);
}

TEST(SortControlsSelector, ButtonCaptionsAreShownWhole) {
  CTabOrderTable table = Table({{"A", 0, true}});
  CSortControlsSelector dlg(&table);
  dlg.show();
  // The geometry and the grabbed pictures below need a dialog that has been laid out.
  QApplication::processEvents();
  for (int id : {int(IDC_TAB_INCLUDE), int(IDC_TAB_EXCLUDE), int(IDC_TAB_SELECT_ALL), 1, 2}) {
    auto* button = dlg.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LT(button->geometry().right(), dlg.SortList()->geometry().left());
    // No caption pixel runs into the few columns inside the right frame.
    const QImage image = button->grab().toImage();
    // Looks at three columns, width-5 to width-3, and leaves out 4 rows at the top and bottom for
    // the frame. A grey value of 100 or less there would be dark caption text that doesn't fit the
    // button.
    for (int x = image.width() - 5; x < image.width() - 2; ++x)
      for (int y = 4; y < image.height() - 4; ++y)
        EXPECT_GT(qGray(image.pixel(x, y)), 100) << "text at " << x << "," << y;
  }
}

TEST(SortControlsSelector, SortListShowsThePositionsOrder) {
  CTabOrderTable table = Table({{"A", 1, true}, {"B", 0, true}});
  CSortControlsSelector dlg(&table);
  // The positions decide and not the slots: B has position 0 and so stands above A, though its
  // record comes second.
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"B", "A"}));
}

TEST(SortControlsSelector, MovesBetweenTheLists) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", -1, false}, {"C", -1, false}, {"D", -1, false}});
  CSortControlsSelector dlg(&table);
  dlg.show();
  // Exclude, Delete (the mend) and the header's Delete all return the item to the left.
  Select(dlg.SortList(), 0);
  // The excluded item goes to the end of the left list and not back to its place in the table: A
  // ends up behind D.
  dlg.OnExclude();
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"B", "C", "D", "A"}));
  dlg.OnSelectAll();
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"B", "C", "D", "A"}));
  EXPECT_EQ(dlg.SelectList()->count(), 0);
  // Row 1 is C here, since the sort list now reads B, C, D, A.
  Select(dlg.SortList(), 1);
  // The key goes to the list's own handler, so the list gets the focus first, as it would in use.
  dlg.SortList()->setFocus();
  QTest::keyClick(dlg.SortList(), Qt::Key_Delete);
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"C"}));
  Select(dlg.SortList(), 0);
  dlg.Header()->Click(0);
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"C", "B"}));
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"D", "A"}));
  // Double click in the select list includes its selected items, from the bottom up.
  dlg.SelectList()->item(0)->setSelected(true);
  dlg.SelectList()->item(1)->setSelected(true);
  // Row 1 (B) is moved before row 0 (C), so B is appended first. Going upwards also keeps the
  // remaining row numbers valid while items are taken out.
  dlg.OnSelectListDoubleClick();
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"D", "A", "B", "C"}));
  // Cancel leaves the table as it was.
  QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // A was excluded and included again along the way. The lists work on their own items, and the
  // records change only with OK.
  EXPECT_TRUE(table.vRecords[0].bIncluded);
  EXPECT_FALSE(table.vRecords[1].bIncluded);
}

TEST(SortControlsList, HeaderAndAltArrowsReorder) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", 1, true}, {"C", 2, true}});
  CSortControlsSelector dlg(&table);
  dlg.show();
  CExtendedListBox* list = dlg.SortList();
  CSortControlsListBoxHeaderControl* header = dlg.Header();
  list->clearSelection();
  // The header's buttons count from 0: delete, up, down. They act on the sort list's selected
  // item, so without a selection the click has to be ignored.
  header->Click(1);  // nothing selected: nothing happens
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  Select(list, 0);
  header->Click(1);  // the top item up: no change
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  // Clicks at the button's real place, which also tests that the header finds the button under the
  // mouse.
  QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, header->ButtonRect(2).center());
  EXPECT_EQ(Texts(list), (QStringList{"B", "A", "C"}));
  // The selection moves along with the item, so the keys that follow go on moving A without
  // selecting it again.
  EXPECT_EQ(list->GetSelectedIndex(), 1);
  list->setFocus();
  // Alt+Right works like Alt+Down, and Alt+Left below like Alt+Up. A goes from row 1 to row 2
  // here, then in two steps back to row 0.
  QTest::keyClick(list, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Texts(list), (QStringList{"B", "C", "A"}));
  QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);  // the last item down: no change
  EXPECT_EQ(Texts(list), (QStringList{"B", "C", "A"}));
  QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(header->HitButton(header->ButtonRect(0).center()), 0);
  // A point that hits none of the buttons gives 3, one more than the last button's number.
  EXPECT_EQ(header->HitButton(QPoint(1, 1)), 3);
  // A moved item keeps its record: OK writes the shown order.
  Select(list, 2);
  // C moves from row 2 to row 1, giving A, C, B. So record 2 gets position 1 and record 1 gets
  // position 2.
  list->MoveUp(2);
  dlg.OnOK();
  EXPECT_EQ(table.vRecords[2].iPosition, 1);
  EXPECT_EQ(table.vRecords[1].iPosition, 2);
}

TEST(SortControlsList, InPlaceEditingWithEnterAndEscape) {
  CSortControlsListBoxExtension list(true, true);
  list.addItems({"one", "two"});
  list.resize(200, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  list.setCurrentRow(0);
  // Clicking the item first gives the list a current row, which F2 then opens for editing.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(0)).center());
  QTest::keyClick(&list, Qt::Key_F2);
  ASSERT_TRUE(list.IsEditing());
  // The result is "uno" and not "oneuno": what is typed takes the place of the old text.
  QTest::keyClicks(list.GetEditWindow(), "uno");
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_FALSE(list.IsEditing());
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "two"}));
  list.BeginEdit(1);
  QTest::keyClicks(list.GetEditWindow(), "x");
  // Escape drops the typed "x" and the row keeps its old text.
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Escape);
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "two"}));
  list.BeginEdit(1);
  // Confirming an empty text removes the row, so "two" disappears and one item is left.
  list.GetEditWindow()->clear();
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_EQ(Texts(&list), (QStringList{"uno"}));
  // Appends a row and opens its editor straight away; without that GetEditWindow() would have no
  // window for the keys.
  list.AddNewItem();
  QTest::keyClicks(list.GetEditWindow(), "new");
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "new"}));
}

TEST(SortControlsList, DialogListRefusesEditingAndDelegateDrawsTheTag) {
  CTabOrderTable table = Table({{"A", 0, true}});
  CSortControlsSelector dlg(&table);
  // The dialog's rows show control names, and the list there refuses to edit them even when asked
  // directly.
  dlg.SortList()->BeginEdit(0);
  EXPECT_FALSE(dlg.SortList()->IsEditing());
  auto* last = new QListWidgetItem("ignored");
  last->setData(Qt::UserRole, kLastItemTag);
  dlg.SortList()->addItem(last);
  dlg.show();
  QApplication::processEvents();
  // Grabbing the viewport makes the delegate paint the tagged row. Just the painting itself is
  // exercised here; what the row looks like is compared in the test on dropping before the tag.
  const QImage image = dlg.SortList()->viewport()->grab().toImage();
  EXPECT_FALSE(image.isNull());
}

// The drop the list's own drag delivers: the list's mime data for the dragged row, a
// move, over the target row; sent to the viewport as enter, move and drop.
struct DragResult {
  bool entered, moved, dropped;
  // The list's InsertionRow() after the move event, -1 when no sign is shown.
  int sign;  // the insertion row shown during the move
};

// Plays a whole drag with synthetic events, without Qt's blocking drag loop. With null data it
// builds the list's own mime data for row `from`; with data given, `from` isn't used. All three
// events are sent even if the enter is refused, so a list has to refuse the drop by itself.
DragResult DragRow(CSortControlsListBoxExtension* list, int from, QPoint to, const QMimeData* data = nullptr) {
  std::unique_ptr<QMimeData> own;
  if (data == nullptr) {
    // mimeData() returns a new object that belongs to the caller; `own` keeps it alive until the
    // last event has been handled.
    own.reset(list->model()->mimeData({list->model()->index(from, 0)}));
    data = own.get();
  }
  QWidget* viewport = list->viewport();
  DragResult result{};
  QDragEnterEvent enter(to, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  result.entered = enter.isAccepted();
  QDragMoveEvent move(to, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  result.moved = move.isAccepted();
  // Read between move and drop, because the drop takes the sign away.
  result.sign = list->InsertionRow();
  QDropEvent drop(QPointF(to), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  // Accepting isn't enough: the action must still be a move, or the drag's source would not treat
  // the row as moved.
  result.dropped = drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
  return result;
}

// Shows the dialog and processes events before handing out the list, so that the row rectangles
// used for aiming are those of the finished layout.
CExtendedListBox* ShowSortList(CSortControlsSelector& dlg) {
  dlg.show();
  QApplication::processEvents();
  return dlg.SortList();
}

// The middle of a row in viewport coordinates, which is what drag events sent to the viewport
// carry.
QPoint RowPoint(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }

TEST(SortControlsList, DropMovesTheDraggedRowBeforeTheTarget) {
  struct Case {
    // The dragged row goes before the row it is dropped on. For 0 to 2, A is taken out and put
    // before C, which gives B, A, C, D and leaves A at row 1, not 2. For 1 to 2, B already stands
    // before C, so nothing changes.
    int from, to;  // to == 4: below the last item
    QStringList order;
  } cases[] = {
      {0, 2, {"B", "A", "C", "D"}}, {3, 0, {"D", "A", "B", "C"}}, {1, 4, {"A", "C", "D", "B"}},
      {1, 1, {"A", "B", "C", "D"}}, {1, 2, {"A", "B", "C", "D"}}, {2, 1, {"A", "C", "B", "D"}},
  };
  for (const Case& c : cases) {
    CTabOrderTable table = Table({{"A", 0, true}, {"B", 1, true}, {"C", 2, true}, {"D", 3, true}});
    CSortControlsSelector dlg(&table);
    CExtendedListBox* list = ShowSortList(dlg);
    Select(list, c.from);
    // For target 4 the point lies 40 pixels below the middle of the last row, on the empty part of
    // the list.
    const QPoint to = c.to < 4 ? RowPoint(list, c.to) : RowPoint(list, 3) + QPoint(0, 40);
    const DragResult r = DragRow(list, c.from, to);
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_TRUE(r.entered && r.moved && r.dropped);
    // Below the last item the sign's row equals the number of items, 4, which means "at the end".
    EXPECT_EQ(r.sign, c.to);
    EXPECT_EQ(list->InsertionRow(), -1);  // the sign is gone after the drop
    EXPECT_EQ(Texts(list), c.order);
    EXPECT_EQ(list->currentItem()->text(), QString(QChar('A' + c.from)));  // the dragged one
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    // OK writes the dropped order: each record's position is its new row.
    for (int row = 0; row < 4; ++row) {
      // Turns the letter back into the slot: the table holds A to D in slots 0 to 3, so "C" is
      // record 2.
      const int record = c.order[row].at(0).unicode() - 'A';
      EXPECT_EQ(table.vRecords[record].iPosition, row);
      EXPECT_TRUE(table.vRecords[record].bIncluded);
    }
  }
}

TEST(SortControlsList, DroppedRowIsSelectedAndKeepsItsRecord) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", 1, true}, {"C", 2, true}});
  CSortControlsSelector dlg(&table);
  CExtendedListBox* list = ShowSortList(dlg);
  Select(list, 2);
  DragRow(list, 2, RowPoint(list, 0));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->GetSelectedIndex(), 0);
  // The item's user data holds its slot in the table. C has slot 2 and must carry it to row 0,
  // otherwise OK would write the position to another record.
  EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 2);
  // The header still moves the dropped item.
  dlg.Header()->Click(2);
  EXPECT_EQ(Texts(list), (QStringList{"A", "C", "B"}));
}

TEST(SortControlsList, DropBeforeTheLastItemTag) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", 1, true}});
  CSortControlsSelector dlg(&table);
  auto* last = new QListWidgetItem("tag");
  last->setData(Qt::UserRole, kLastItemTag);
  // Added after the dialog filled the list, so the tag row stands last, at row 2.
  dlg.SortList()->addItem(last);
  CExtendedListBox* list = ShowSortList(dlg);
  Select(list, 0);
  // Drops on the tag row itself. A goes before it, so the tag stays at the end.
  const DragResult r = DragRow(list, 0, RowPoint(list, 2));
  EXPECT_TRUE(r.dropped);
  EXPECT_EQ(r.sign, 2);
  EXPECT_EQ(Texts(list), (QStringList{"B", "A", "tag"}));
  EXPECT_EQ(list->item(2)->data(Qt::UserRole).toInt(), kLastItemTag);
  // The tag row is drawn as "--- Last Item" (its own text never shows).
  const QModelIndex tag = list->model()->index(2, 0);
  QImage image(200, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  // Copied after the fill, so both pictures start from the same black pixels and can differ only
  // in what the delegate draws.
  QImage plain = image;
  {
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // The same delegate draws the tagged row and an ordinary item that really has the text "---
    // Last Item", with the same options. Equal pictures then prove the shown text without
    // depending on a font.
    list->itemDelegate()->paint(&p, option, tag);
    QPainter q(&plain);
    QListWidget other;
    other.addItem("--- Last Item");
    list->itemDelegate()->paint(&q, option, other.model()->index(0, 0));
  }
  // Compared after the block, when both painters have ended and the pictures are complete.
  EXPECT_EQ(image, plain);
}

TEST(SortControlsList, InsertionSignInvertsTheTargetsTopEdge) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", 1, true}, {"C", 2, true}});
  CSortControlsSelector dlg(&table);
  CExtendedListBox* list = ShowSortList(dlg);
  Select(list, 0);
  // Taken after the row was selected, so the selection looks the same in both pictures and the
  // sign is the one difference.
  const QImage before = list->viewport()->grab().toImage();
  std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(0, 0)}));
  const QPoint to = RowPoint(list, 2);
  QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  // No drop follows, so the sign stays on screen for the picture.
  QDragMoveEvent move(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  ASSERT_EQ(list->InsertionRow(), 2);
  const QImage during = list->viewport()->grab().toImage();
  // With the variable set, the dialog is also saved in the middle of the drag, the one moment at
  // which the sign can be seen.
  if (const char* dir = getenv("HX_DESIGNER_SHOT_DIR")) dlg.grab().save(QString::fromLocal8Bit(dir) + "/taborder_drag.png");
  const QRect row = list->visualItemRect(list->item(2));
  const QList<QRect> sign = list->InsertionSign(2);
  // One flat bar, 4 pixels high and 5 pixels in from either side of the row, plus two upright
  // pieces of 3 by 12.
  ASSERT_EQ(sign.size(), 3);
  EXPECT_EQ(sign[0].height(), 4);
  EXPECT_EQ(sign[0].left(), row.left() + 5);
  EXPECT_EQ(sign[0].right(), row.right() - 5);
  EXPECT_EQ(sign[1].size(), QSize(3, 12));
  EXPECT_EQ(sign[2].size(), QSize(3, 12));
  // On the bar (inside the item, just under its top edge) every pixel is inverted.
  const QPoint onBar(row.center().x(), row.top() + 1);
  const QRgb was = before.pixel(onBar), now = during.pixel(onBar);
  // Inverting turns each channel v into 255 - v, so 255 becomes 0 and 40 becomes 215. The sign
  // thus stands out on a light row as well as on a dark one.
  EXPECT_EQ(qRed(now), 255 - qRed(was));
  EXPECT_EQ(qGreen(now), 255 - qGreen(was));
  EXPECT_EQ(qBlue(now), 255 - qBlue(was));
  // Away from the sign nothing changed.
  const QPoint away(row.center().x(), row.center().y() + 3);
  EXPECT_EQ(during.pixel(away), before.pixel(away));
  // Leaving takes the sign away.
  QDragLeaveEvent leave;
  QApplication::sendEvent(list->viewport(), &leave);
  EXPECT_EQ(list->InsertionRow(), -1);
  // Compares the whole viewport, so leaving must restore every pixel the sign had touched.
  EXPECT_EQ(list->viewport()->grab().toImage(), before);
}

TEST(SortControlsList, DragNearTheBottomEdgeScrollsALongList) {
  CSortControlsListBoxExtension list(false, true);
  for (int i = 0; i < 40; ++i) list.addItem(QString::number(i));
  list.resize(150, 100);
  list.show();
  QApplication::processEvents();
  // 40 rows in a list 100 pixels high have to overflow; without a scroll range the wait below
  // could not succeed.
  ASSERT_GT(list.verticalScrollBar()->maximum(), 0);
  std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(0, 0)}));
  const QPoint nearBottom(20, list.viewport()->height() - 3);
  // Qt's item views read the global cursor when they scroll by themselves and not the event's
  // position, so the cursor is put at the same point, 3 pixels above the bottom edge.
  QCursor::setPos(list.viewport()->mapToGlobal(nearBottom));
  QDragEnterEvent enter(nearBottom, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(nearBottom, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  // Scrolling runs on a timer after a single move event. The wait ends at the first scrolled step
  // and gives up after 3 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.verticalScrollBar()->value() > 0; }, 3000));
  QDragLeaveEvent leave;
  QApplication::sendEvent(list.viewport(), &leave);
  // Leaving must stop the timer. The value is noted right after it, and 400 ms later it must be
  // the same.
  const int stopped = list.verticalScrollBar()->value();
  QTest::qWait(400);
  EXPECT_EQ(list.verticalScrollBar()->value(), stopped);
}

TEST(SortControlsList, ForeignOrEditingDropsAreRefused) {
  // Another list's rows, plain text, and a drop while an item is edited change nothing.
  CSortControlsListBoxExtension list(true, true);
  list.addItems({"one", "two", "three"});
  CSortControlsListBoxExtension other(true, true);
  other.addItems({"x", "y"});
  list.resize(200, 200);
  list.show();
  QApplication::processEvents();
  // Comes from a list of the same class, so its data has the same form as the list's own. The list
  // has to look at where the drag comes from and not just at the format.
  std::unique_ptr<QMimeData> foreign(other.model()->mimeData({other.model()->index(1, 0)}));
  QMimeData text;
  text.setText("one");
  // Both kinds are refused at the enter already, and the drop, sent all the same, must be refused
  // as well.
  for (const QMimeData* data : {static_cast<const QMimeData*>(foreign.get()), static_cast<const QMimeData*>(&text)}) {
    const DragResult r = DragRow(&list, 0, RowPoint(&list, 2), data);
    EXPECT_FALSE(r.entered);
    EXPECT_FALSE(r.dropped);
  }
  list.BeginEdit(1);
  ASSERT_TRUE(list.IsEditing());
  // This time the data is the list's own, so the open editor is the one reason to refuse, and no
  // insertion sign may appear either.
  const DragResult r = DragRow(&list, 0, RowPoint(&list, 2));
  EXPECT_FALSE(r.dropped);
  EXPECT_EQ(r.sign, -1);
  // Nothing was typed, so closing the editor leaves "two" as it was and the comparison below
  // covers the refused drops alone.
  list.EndEdit(true);
  EXPECT_EQ(Texts(&list), (QStringList{"one", "two", "three"}));
  EXPECT_EQ(Texts(&other), (QStringList{"x", "y"}));
  // A list that may not move refuses its own rows too.
  CSortControlsListBoxExtension fixed(false, false);
  fixed.addItems({"a", "b"});
  fixed.resize(200, 200);
  fixed.show();
  QApplication::processEvents();
  EXPECT_FALSE(DragRow(&fixed, 0, RowPoint(&fixed, 1)).dropped);
  EXPECT_EQ(Texts(&fixed), (QStringList{"a", "b"}));
}

}  // namespace

namespace {

// HX_DESIGNER_SHOT_DIR=folder keeps pictures of the dialogs for a look by eye.
TEST(DesignerDialogPictures, SavedWhenAsked) {
  hxtest::TempFolder scratch("hx_designer_pictures_");
  const char* dir = getenv("HX_DESIGNER_SHOT_DIR");
  // Without the variable the picture goes to the scratch folder, so showing, grabbing and saving
  // are tested on every run.
  if (dir == nullptr) dir = scratch.Path().c_str();
  CTabOrderTable table = Table({{"IDOK", 0, true}, {"NAME", 1, true}, {"GIFT", -1, false}, {"", -1, false}});
  CSortControlsSelector dlg(&table);
  dlg.show();
  // Selects the second row, so the picture shows a selected item as well as plain ones.
  Select(dlg.SortList(), 1);
  QApplication::processEvents();
  EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(dir) + "/taborder.png"));
}

}  // namespace
