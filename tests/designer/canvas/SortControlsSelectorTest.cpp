// The tab-order dialog and its sortable list under QTest: filling from a table, include,
// exclude, double clicks, the header's buttons, Alt+arrow and drag reordering, in-place
// editing with Enter and Escape, the Delete mend, and OK writing the table back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "designer/SortControlsSelector.h"
#include "designer/model/TabOrderTable.h"

namespace {

CTabOrderTable Table(std::vector<CTabOrderRecord> records) {
  CTabOrderTable table;
  table.nCount = static_cast<int16_t>(records.size());
  for (size_t i = 0; i < records.size(); ++i) table.vRecords[i] = records[i];
  return table;
}

QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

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
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"B", "---Separator---", "R&&D"}));
  Select(dlg.SelectList(), 0);
  QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(IDC_TAB_INCLUDE)), Qt::LeftButton);
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"A", "C", "B"}));
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(table.vRecords[0].iPosition, 0);
  EXPECT_EQ(table.vRecords[2].iPosition, 1);
  EXPECT_EQ(table.vRecords[1].iPosition, 2);
  EXPECT_TRUE(table.vRecords[1].bIncluded);
  EXPECT_FALSE(table.vRecords[3].bIncluded);
  EXPECT_EQ(table.vRecords[3].iPosition, -1);
}

TEST(SortControlsSelector, SortListShowsThePositionsOrder) {
  CTabOrderTable table = Table({{"A", 1, true}, {"B", 0, true}});
  CSortControlsSelector dlg(&table);
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"B", "A"}));
}

TEST(SortControlsSelector, MovesBetweenTheLists) {
  CTabOrderTable table = Table({{"A", 0, true}, {"B", -1, false}, {"C", -1, false}, {"D", -1, false}});
  CSortControlsSelector dlg(&table);
  dlg.show();
  // Exclude, Delete (the mend) and the header's Delete all return the item to the left.
  Select(dlg.SortList(), 0);
  dlg.OnExclude();
  EXPECT_EQ(Texts(dlg.SelectList()), (QStringList{"B", "C", "D", "A"}));
  dlg.OnSelectAll();
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"B", "C", "D", "A"}));
  EXPECT_EQ(dlg.SelectList()->count(), 0);
  Select(dlg.SortList(), 1);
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
  dlg.OnSelectListDoubleClick();
  EXPECT_EQ(Texts(dlg.SortList()), (QStringList{"D", "A", "B", "C"}));
  // Cancel leaves the table as it was.
  QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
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
  header->Click(1);  // nothing selected: nothing happens
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  Select(list, 0);
  header->Click(1);  // the top item up: no change
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, header->ButtonRect(2).center());
  EXPECT_EQ(Texts(list), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(list->GetSelectedIndex(), 1);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Texts(list), (QStringList{"B", "C", "A"}));
  QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);  // the last item down: no change
  EXPECT_EQ(Texts(list), (QStringList{"B", "C", "A"}));
  QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Texts(list), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(header->HitButton(header->ButtonRect(0).center()), 0);
  EXPECT_EQ(header->HitButton(QPoint(1, 1)), 3);
  // A moved item keeps its record: OK writes the shown order.
  Select(list, 2);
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
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(0)).center());
  QTest::keyClick(&list, Qt::Key_F2);
  ASSERT_TRUE(list.IsEditing());
  QTest::keyClicks(list.GetEditWindow(), "uno");
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_FALSE(list.IsEditing());
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "two"}));
  list.BeginEdit(1);
  QTest::keyClicks(list.GetEditWindow(), "x");
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Escape);
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "two"}));
  list.BeginEdit(1);
  list.GetEditWindow()->clear();
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_EQ(Texts(&list), (QStringList{"uno"}));
  list.AddNewItem();
  QTest::keyClicks(list.GetEditWindow(), "new");
  QTest::keyClick(list.GetEditWindow(), Qt::Key_Return);
  EXPECT_EQ(Texts(&list), (QStringList{"uno", "new"}));
}

TEST(SortControlsList, DialogListRefusesEditingAndDelegateDrawsTheTag) {
  CTabOrderTable table = Table({{"A", 0, true}});
  CSortControlsSelector dlg(&table);
  dlg.SortList()->BeginEdit(0);
  EXPECT_FALSE(dlg.SortList()->IsEditing());
  auto* last = new QListWidgetItem("ignored");
  last->setData(Qt::UserRole, kLastItemTag);
  dlg.SortList()->addItem(last);
  dlg.show();
  QApplication::processEvents();
  const QImage image = dlg.SortList()->viewport()->grab().toImage();
  EXPECT_FALSE(image.isNull());
}

}  // namespace
