// Page tables through the recording device context.
#include <gtest/gtest.h>

#include "../../common/DeviceCaps.h"
#include "gdi/RecordingDC.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMPrintTable.h"
#include "runtime/print/VMTableDefinition.h"

namespace {

using hxtest::Caps;

struct Page {
  Page(int mapMode, int width, int height)
      : dc(Caps(96, width, height)), page(new VMPage(0, 0, width, height, &dc, mapMode, 1.0)) {}
  ~Page() { page->Release(); }
  CRecordingDC dc;
  VMPage* page;
};

struct Table {
  Table() : def(new VMTableDefinition()) { def->ApplyScriptDefaults(); }
  ~Table() { def->Release(); }
  VMTableDefinition* def;
};

// The inch table of the examples: three columns whose widths fall short of the right edge.
void InchTable(VMTableDefinition* def) {
  def->SetOrigin(1.0, 1.0);
  def->SetRightMargin(7.0);
  ASSERT_TRUE(def->SetColumnCount(3));
  def->AddColumn(0, 1.5, "", 0);
  def->AddColumn(1, 2.0, "Name", 0);
  def->AddColumn(2, 1.0, "", 0);
  def->SetRowCount(2);
}

}  // namespace

TEST(PageTable, DefaultsGiveFifteenUnitRowsOnAnAnisotropicPage) {
  Page p(MM_ANISOTROPIC, 816, 1056);  // 8.5 x 11 inches
  Table t;
  InchTable(t.def);
  EXPECT_DOUBLE_EQ(t.def->GetBottom(), 0.0);
  p.page->PrintTable(t.def);
  VMPrintTable* table = t.def->GetPrintTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowHeight(1), 15);
  EXPECT_EQ(table->HeaderBand(), 15);
  // Inches in page units: left 117, right 823, widths 176, 235, 117; the last column takes
  // up what the widths miss the right edge by.
  EXPECT_EQ(table->ColumnX(0), 117);
  EXPECT_EQ(table->ColumnX(2), 117 + 176 + 235);
  EXPECT_DOUBLE_EQ(table->GetLayout().aColumns[2].dWidth, 823 - 528);
  std::vector<std::string> titles;
  for (const CRecordedOp* op : p.dc.Texts()) titles.push_back(op->text);
  EXPECT_EQ(titles, (std::vector<std::string>{"Col 1", "Name", "Col 3"}));
  // The bottom in inches: top 90 + band 15 + two rows of 15.
  EXPECT_NEAR(t.def->GetBottom(), 135 * 0.011, 1e-9);
  // Two row lines and two column lines; outlines for the header band, its three cells,
  // the border and each of the six cells.
  EXPECT_EQ(p.dc.Count(CRecordedOp::kLine), 4);
  EXPECT_EQ(p.dc.Count(CRecordedOp::kOutline), 1 + 3 + 1 + 6);
  EXPECT_EQ(p.page->GetSaveIndex(), -1);
}

TEST(PageTable, PrintingTwiceDrawsTheSameTable) {
  Page p(MM_ANISOTROPIC, 816, 1056);
  Table t;
  InchTable(t.def);
  p.page->PrintTable(t.def);
  std::vector<CRecordedOp> first = p.dc.Ops();
  double bottom = t.def->GetBottom();
  p.dc.Clear();
  p.page->PrintTable(t.def);
  ASSERT_EQ(p.dc.Ops().size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(p.dc.Ops()[i].rect, first[i].rect) << i;
    EXPECT_EQ(p.dc.Ops()[i].points, first[i].points) << i;
  }
  EXPECT_DOUBLE_EQ(t.def->GetBottom(), bottom);
  // What the script set stays as it set it.
  EXPECT_DOUBLE_EQ(t.def->GetLayout().dLeft, 1.0);
  EXPECT_DOUBLE_EQ(t.def->GetLayout().aColumns[2].dWidth, 1.0);
}

TEST(PageTable, ColumnCountsAndIndicesStayWithinTheSlots) {
  Table t;
  EXPECT_FALSE(t.def->SetColumnCount(26));
  EXPECT_FALSE(t.def->SetColumnCount(-1));
  EXPECT_EQ(t.def->GetLayout().iColumnCount, 2);
  EXPECT_TRUE(t.def->SetColumnCount(25));
  EXPECT_TRUE(t.def->SetColumnCount(0));
  EXPECT_FALSE(t.def->AddColumn(25, 1.0, "x", 0));
  EXPECT_FALSE(t.def->AddColumn(-1, 1.0, "x", 0));
  EXPECT_TRUE(t.def->AddColumn(24, 1.0, "last", 0));
  EXPECT_EQ(t.def->GetLayout().aColumns[24].sTitle, "last");
}

TEST(PageTable, CellsGoWhereTheGridIsAndNowhereElse) {
  Page p(MM_TEXT, 768, 1056);  // 96 dpi: a 10-point row is 20 pixels
  Table t;
  t.def->SetUsesInches(false);
  t.def->SetOrigin(100, 200);
  t.def->SetRightMargin(500);
  t.def->AddColumn(0, 200, "A", 0);
  t.def->AddColumn(1, 200, "B", kPageFillBlack);
  t.def->SetRowCount(3);

  p.page->PrintTableCell(t.def, 0, 0, 0, 0, "%s", "early");  // before the table is printed
  EXPECT_EQ(p.dc.FindText("early"), nullptr);
  p.page->PrintTable(t.def);
  EXPECT_DOUBLE_EQ(t.def->GetBottom(), 200 + 20 + 3 * 20);  // page units for a table in units
  p.dc.Clear();

  p.page->PrintTableCell(t.def, 1, 1, 0, 0, "%d items", 12);
  const CRecordedOp* cell = p.dc.FindText("12 items");
  ASSERT_NE(cell, nullptr);
  // Cell (1, 1): x 300..500, y 240..260, inset by 2; single line, vertically centred.
  EXPECT_EQ(cell->rect.TopLeft(), CPoint(302, (242 + 258 - 13) / 2));
  EXPECT_EQ(cell->crColor, RGB(255, 255, 255));  // white on the black column
  EXPECT_FALSE(cell->bOpaque);
  EXPECT_EQ(cell->font.lfHeight, -13);

  for (auto [row, column] : {std::pair{3, 0}, {-1, 0}, {0, 2}, {0, -1}, {100000, 100000}})
    p.page->PrintTableCell(t.def, row, column, 0, 0, "%s", "outside");
  EXPECT_EQ(p.dc.FindText("outside"), nullptr);

  // A larger size than the table's is held to the table's when rows have lines.
  p.page->PrintTableCell(t.def, 0, 0, 30, 0, "%s", "big");
  EXPECT_EQ(p.dc.FindText("big")->font.lfHeight, -13);

  Page other(MM_TEXT, 768, 1056);
  other.page->PrintTableCell(t.def, 0, 0, 0, 0, "%s", "elsewhere");
  EXPECT_EQ(other.dc.FindText("elsewhere"), nullptr);
}

TEST(PageTable, TablesThatDoNotFitOrHaveNoColumnsPrintNothing) {
  Page p(MM_TEXT, 768, 1056);
  Table wide;
  wide.def->SetUsesInches(false);
  wide.def->SetRightMargin(800);
  p.page->PrintTable(wide.def);
  EXPECT_EQ(wide.def->GetPrintTable(), nullptr);

  Table empty;
  empty.def->SetUsesInches(false);
  empty.def->SetAutoSize(true);
  empty.def->SetRightMargin(500);
  empty.def->SetColumnCount(0);
  p.page->PrintTable(empty.def);
  EXPECT_EQ(empty.def->GetPrintTable(), nullptr);
  EXPECT_TRUE(p.dc.Ops().empty());
}

TEST(PageTable, AutoSizeSharesTheWidth) {
  Page p(MM_TEXT, 768, 1056);
  Table t;
  t.def->SetUsesInches(false);
  t.def->SetAutoSize(true);
  t.def->SetOrigin(100, 100);
  t.def->SetRightMargin(401);
  t.def->SetColumnCount(3);
  p.page->PrintTable(t.def);
  const VMTableLayout& layout = t.def->GetPrintTable()->GetLayout();
  EXPECT_DOUBLE_EQ(layout.aColumns[0].dWidth, 100);
  EXPECT_DOUBLE_EQ(layout.aColumns[1].dWidth, 100);
  EXPECT_DOUBLE_EQ(layout.aColumns[2].dWidth, 101);  // fitted to the right edge by the header
}
