// The report list: paging of added rows, sorting by one and by several columns, numeric
// columns, removing a row, the context menu, right clicks and cell colours.
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormMultiColumnSortList.h"

namespace {

// Checks the report list by adding small two-column rows and reading back what it shows. Each row
// is handed over as a unique_ptr and goes on top, so the newest row has index 0 until a sort
// changes the order. GetItemCount and GetItemText see just the page on display, while GetRowCount
// covers the rows of all pages. Sorting is started directly through SortColumn and read back from
// both the cells and the header's arrows; mouse and paint tests show the form first, so that cell
// positions are real.
std::unique_ptr<CXMLFormRowDataInfo> Row(const std::string& a, const std::string& b = "") {
  auto row = std::make_unique<CXMLFormRowDataInfo>();
  row->m_mapCells[0] = a;
  row->m_mapCells[1] = b;
  return row;
}

class SortList : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    list = new CXMLFormMultiColumnSortList;
    list->Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 290), form.get(), 15701);
    list->AttachToolTip();
    list->SetColumns({"Name", "Value"});
  }
  // Collects the displayed page only, so tests that use it stay below one page of rows.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column));
    return out;
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormMultiColumnSortList* list = nullptr;
};

TEST_F(SortList, AddedRowsAndPages) {
  for (int i = 0; i < 60; ++i) list->AddRow(Row("r" + std::to_string(i)));
  EXPECT_EQ(list->GetItemCount(), 49);
  EXPECT_EQ(list->GetItemText(0, 0), "r59");
  EXPECT_EQ(list->GetItemText(48, 0), "r11");
  for (int i = 60; i < 120; ++i) list->AddRow(Row("r" + std::to_string(i)));
  EXPECT_EQ(list->GetPageCount(), 2);
  list->NextPage();
  EXPECT_EQ(list->GetPageNumber(), 2);
  EXPECT_EQ(list->GetItemCount(), 50);
  // The second page starts after the 50 newest rows: 119 - 50 = 69.
  EXPECT_EQ(list->GetItemText(0, 0), "r69");
  // On the last page a further step changes nothing.
  list->NextPage();
  EXPECT_EQ(list->GetPageNumber(), 2);
  // The row is added while page 2 is on display: the total grows, but the page keeps its 50 lines.
  // The row appears on top once page 1 is shown again.
  list->AddRow(Row("late"));
  EXPECT_EQ(list->GetRowCount(), 121u);
  EXPECT_EQ(list->GetItemCount(), 50);
  list->PreviousPage();
  EXPECT_EQ(list->GetItemText(0, 0), "late");
  list->RemoveRow(0);
  EXPECT_EQ(list->GetRowCount(), 120u);
  EXPECT_EQ(list->GetItemText(0, 0), "r119");
  // An index past the end is ignored and removes nothing.
  list->RemoveRow(500);
  EXPECT_EQ(list->GetRowCount(), 120u);
  list->DeleteAllRows();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetPageNumber(), 1);
  int result = 0;
  // The list passes validation even when empty. As result starts at 0, the handler must have
  // written the 1.
  EXPECT_EQ(SendFormMessage(list, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 1);
}

TEST_F(SortList, SortingAndArrows) {
  for (const char* name : {"b", "A", "a", "C"}) list->AddRow(Row(name));
  list->SortColumn(0, false);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "A", "b", "C"}));  // a and A equal: stable
  // An ascending sort is marked -1 and a descending one 1.
  EXPECT_EQ(list->GetHeader()->GetSortArrow(0), -1);
  list->SortColumn(0, false);
  // Descending is not the ascending list read backwards: the equal pair still shows a before A.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"C", "b", "a", "A"}));
  EXPECT_EQ(list->GetHeader()->GetSortArrow(0), 1);
  EXPECT_FALSE(list->IsSorting());
}

TEST_F(SortList, HeaderColumnsBecomeOwnerDrawnAtTheirFirstArrow) {
  ASSERT_TRUE(ShowActive(form.get()));
  list->AddRow(Row("x", "y"));
  CXMLFormSortableHeaderCtrl* header = list->GetHeader();
  auto grab = [&](int column) {
    // Pending layout and paint events are handled first, so that the section position and the
    // image belong to the present state.
    QApplication::processEvents();
    const int x = header->sectionViewportPosition(column);
    return header->viewport()->grab(QRect(x, 0, header->sectionSize(column), header->height())).toImage();
  };
  EXPECT_FALSE(header->IsOwnerDrawn(0));
  EXPECT_FALSE(header->IsOwnerDrawn(1));
  const QImage plain = grab(1);
  list->SortColumn(1, false);
  EXPECT_TRUE(header->IsOwnerDrawn(1));
  EXPECT_FALSE(header->IsOwnerDrawn(0));
  EXPECT_NE(grab(1), plain);  // "  Value" and the arrow square
  // QPixmap::save does not create folders, so the target folder has to exist beforehand.
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../formctl"));
  EXPECT_TRUE(header->grab().save(QStringLiteral(HX_BIN_DIR "/../formctl/sort-header.png")));
  // Removing the arrow keeps the column's own drawing, now without an arrow.
  const QImage withArrow = grab(1);
  header->RemoveAllSortArrows();
  EXPECT_TRUE(header->IsOwnerDrawn(1));
  EXPECT_NE(grab(1), withArrow);
  // A column that does not exist is answered with false.
  EXPECT_FALSE(header->IsOwnerDrawn(300));
}

TEST_F(SortList, CtrlClickKeepsThePrimaryKey) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"x", "3"}, {"y", "1"}, {"x", "1"}, {"y", "2"}, {"x", "2"}, {"z", "0"}};
  for (const auto& [a, b] : rows) list->AddRow(Row(a, b));
  list->SortColumn(0, false);
  // With true, column 0 stays the primary key and column 1 orders the rows within it: x1, x2, x3,
  // y1, y2, z0. With false the new column would sort alone.
  list->SortColumn(1, true);
  // Taken in reverse, since the newest row is on top. The stable sort then starts from the order
  // the list had before sorting.
  std::vector<std::pair<std::string, std::string>> reference(rows.rbegin(), rows.rend());
  std::stable_sort(reference.begin(), reference.end(), [](const auto& l, const auto& r) {
    return l.first != r.first ? l.first < r.first : l.second < r.second;
  });
  std::vector<std::pair<std::string, std::string>> shown;
  for (int i = 0; i < list->GetItemCount(); ++i) shown.emplace_back(list->GetItemText(i, 0), list->GetItemText(i, 1));
  EXPECT_EQ(shown, reference);
  EXPECT_EQ(list->GetHeader()->GetSortArrow(0), -1);
  EXPECT_EQ(list->GetHeader()->GetSortArrow(1), -1);
  EXPECT_EQ(list->GetHeader()->GetLastSortedColumn(), 1);
}

TEST_F(SortList, NumericColumns) {
  for (const char* v : {"10", "9", "100", "-3", "99999999999"}) list->AddRow(Row("n", v));
  list->AddNumericColumn(1);
  EXPECT_TRUE(list->IsNumericColumn(1));
  list->SortColumn(1, false);
  // The last value does not fit in 32 bits, so the comparison needs a wider type to keep it at the
  // end.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"-3", "9", "10", "100", "99999999999"}));
  EXPECT_EQ(list->RemoveNumericColumn(1), 1);
  EXPECT_EQ(list->RemoveNumericColumn(1), -1);
  list->SortColumn(1, false);
  // As texts now, and descending: the second click on the column.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"99999999999", "9", "100", "10", "-3"}));
}

// Notes the id of each chosen command in a vector that it does not own, so the vector must outlive
// the handler. The test declares the vector before the menu for that reason.
class Recorder : public CXMLFormMenuCommandHandler {
 public:
  explicit Recorder(std::vector<uint32_t>* log) : m_pLog(log) {}
  bool OnMenuCommand(QWidget*, uint32_t command, intptr_t, intptr_t) override {
    m_pLog->push_back(command);
    return true;
  }

 private:
  std::vector<uint32_t>* m_pLog;
};

TEST_F(SortList, ContextMenuInIdOrderAndRightClicks) {
  ASSERT_TRUE(ShowActive(form.get()));
  list->AddRow(Row("first", "1"));
  list->AddRow(Row("second", "2"));
  std::vector<uint32_t> chosen;
  CXMLFormMixinContextMenu menu;
  menu.AddMenuItem(7, 300, "Third", new Recorder(&chosen), true);
  menu.AddMenuItem(7, 100, "First", new Recorder(&chosen), true);
  menu.AddMenuItem(7, 200, "Second", new Recorder(&chosen), true);
  menu.SetItemHidden(7, 300, true);
  std::vector<std::string> shown;
  // The runner stands in for showing the menu, which would wait for a user. It notes the visible
  // texts and picks the second action; value(1) gives null where there is no second one.
  menu.SetRunner([&](QMenu& m, const QPoint&) -> QAction* {
    shown.clear();
    for (QAction* a : m.actions()) shown.push_back(a->text().toStdString());
    return m.actions().value(1);
  });
  list->SetContextMenu(&menu, 7);
  // A right click on the label of row 1 selects it and runs the menu.
  const QRect cell = list->visualRect(list->model()->index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, cell.topLeft() + QPoint(3, 3));
  EXPECT_EQ(shown, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(chosen, (std::vector<uint32_t>{200}));
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{1}));
  // Off a label: nothing.
  list->clearSelection();
  shown.clear();
  // The list is 380 by 280 and has two rows, so this point lies in the empty area below them.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(370, 250));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(list->GetSelectedItems().empty());
  // No items were added under context 99, so there is nothing to show and the call returns false.
  EXPECT_FALSE(menu.ShowContextMenu(list, 99, 0, 0, 0, 0));
  EXPECT_TRUE(menu.RemoveMenuItem(7, 100));
  EXPECT_FALSE(menu.RemoveMenuItem(7, 100));
  EXPECT_TRUE(menu.RemoveContext(7));
}

TEST_F(SortList, CellColoursInAGrab) {
  ASSERT_TRUE(ShowActive(form.get()));
  // Empty texts leave the cell centres free of glyphs, so the pixels read there are pure
  // background.
  auto row = Row("", "");
  row->m_mapCellColors[1] = {RGB(0, 0, 0), RGB(0, 200, 0)};
  list->AddRow(std::move(row));
  list->clearSelection();
  // A selected or current row could be painted with a highlight over the cell's own colour, so
  // both are cleared.
  list->setCurrentIndex(QModelIndex());
  QApplication::processEvents();
  const QRect cell = list->visualRect(list->model()->index(0, 1));
  QImage image = list->viewport()->grab().toImage();
  EXPECT_EQ(PixelAt(image, cell.center().x(), cell.center().y()), RGB(0, 200, 0));
  const QRect plain = list->visualRect(list->model()->index(0, 0));
  EXPECT_EQ(PixelAt(image, plain.center().x(), plain.center().y()), RGB(255, 255, 255));
}

}  // namespace

namespace {

TEST(SortListColumns, AutoSizeIsSeventy) {
  CFakeFormWindow form;
  auto* list = new CXMLFormMultiColumnSortList;
  list->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &form, 15702);
  list->SetColumns({"A very long column title", "B"});
  list->AddRow(Row("x", std::string(80, 'w')));
  list->AutoSizeColumn(0);
  list->AutoSizeColumn(1);
  // The width is 70 whatever the content: neither the long title in column 0 nor the 80 letters in
  // column 1 changes it.
  EXPECT_EQ(list->columnWidth(0), 70);
  EXPECT_EQ(list->columnWidth(1), 70);
  EXPECT_EQ(list->GetColumnCount(), 2);
}

}  // namespace
