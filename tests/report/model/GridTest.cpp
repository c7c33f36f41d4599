/*
 * Checks a grid on its own: how its column list is read, how many rows fit a page, which rows a
 * page shows and where separators and dividers are drawn. Grid builds the object from a rectangle
 * and the tail of its definition line. The tests then add rows and set the start page before Draw,
 * which uses that page to pick the slice of rows for the page asked for.
 */
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/model/DrawGrid.h"

namespace {

using reporttest::Letter;
using reporttest::TextsOf;

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value; a line that is
// refused gives a null grid. The rectangle is in inches and the tail starts after the name and one
// number.
std::unique_ptr<CDrawGrid> Grid(const std::string& tail, const std::string& rect = "1,1,6,3") {
  std::string line = "report_grid:";
  line += rect;
  line += ",,g,0,";
  line += tail;
  auto object = CreateDrawGridFromLine(line);
  EXPECT_TRUE(object);
  return std::unique_ptr<CDrawGrid>(static_cast<CDrawGrid*>(object.release()));
}

// Three groups of four zeros turn off the border, the column dividers and the row dividers. The 6
// is the lines per inch, and the column list follows directly.
const std::string kPlain = "0,0,0,0,0,0,0,0,0,0,0,0,6,";

TEST(DrawGrid, ColumnsFromTheList) {
  auto three = Grid(kPlain + "1#Arial#100#1#0#1#0#255#2#A|1#B\\commac#80#0#0#0#0#0#0#B|0#Arial#100#0#0#0#0#0#0#C;");
  ASSERT_EQ(three->GetColumnCount(), 3);
  // The flags in the line are 1, 0, 1, 0, so italic and bold are the first and third of them, not
  // neighbours.
  EXPECT_EQ(three->GetColumn(0)->m_iItalic, 1);
  EXPECT_EQ(three->GetColumn(0)->m_iBold, 1);
  EXPECT_EQ(three->GetColumn(0)->m_crText, 255u);
  EXPECT_EQ(three->GetColumn(1)->m_sFontName, "B,c");
  EXPECT_EQ(three->GetColumn(2)->m_sTitle, "C;");  // the closing ";" stays on the last title
  auto empty = Grid(kPlain + ";");
  ASSERT_EQ(empty->GetColumnCount(), 1);  // one column of zeros
  EXPECT_EQ(empty->GetColumn(0)->m_dWidth, 0.0);
  EXPECT_EQ(empty->GetColumn(0)->m_iFontSize, 0);
  EXPECT_EQ(empty->GetLinesPerInch(), 6);
}

TEST(DrawGrid, RowsPerPageAndRowHeight) {
  struct Case {
    std::string rect;
    int32_t lines;
    int32_t rowsPerPage;
  } cases[] = {{"1,1,6,3", 6, 12}, {"1,1,6,3.9", 6, 17}, {"1,1,6,1.1", 6, 0}, {"1,1,6,3", 0, 0}, {"1,1,6,1e300", 6, INT32_MAX}};
  for (const Case& c : cases) {
    std::string tail = "0,0,0,0,0,0,0,0,0,0,0,0,";
    tail += std::to_string(c.lines);
    tail += ",0#A#100#0#0#0#0#0#0#T;";
    auto grid = Grid(tail, c.rect);
    EXPECT_EQ(grid->GetRowsPerPage(), c.rowsPerPage) << c.rect;
  }
  for (int dpi : {96, 600}) {
    auto grid = Grid(kPlain + "0#A#100#0#0#0#0#0#0#T;");
    grid->AddRow("a");
    grid->AddRow("b");
    grid->SetStartPage(1);
    CRecordingDC dc(Letter(dpi));
    grid->Draw(1, &dc);
    ASSERT_EQ(dc.Texts().size(), 2u);
    // Row height is the resolution divided by the lines per inch: 96 / 6 = 16 and 600 / 6 = 100.
    EXPECT_EQ(dc.Texts()[1]->rect.top - dc.Texts()[0]->rect.top, dpi == 96 ? 16 : 100);
  }
}

TEST(DrawGrid, PagesShowTheirSliceOfRows) {
  auto grid = Grid(kPlain + "0#A#100#0#0#0#0#0#0#T;");
  for (int i = 0; i < 30; ++i) {
    std::string row = "r";
    row += std::to_string(i);
    grid->AddRow(row);
  }
  // Page p starts at row (p - 2) * 12, so page 4 starts at row 24 and has six rows left. Pages
  // before the start and after the last row show nothing.
  grid->SetStartPage(2);
  struct Case {
    int page;
    std::string first, last;
    size_t count;
  } cases[] = {{1, "", "", 0}, {2, "r0", "r11", 12}, {3, "r12", "r23", 12}, {4, "r24", "r29", 6}, {5, "", "", 0}};
  for (const Case& c : cases) {
    CRecordingDC dc(Letter(96));
    grid->Draw(c.page, &dc);
    std::vector<std::string> texts = TextsOf(dc);
    ASSERT_EQ(texts.size(), c.count) << c.page;
    if (c.count) {
      EXPECT_EQ(texts.front(), c.first);
      EXPECT_EQ(texts.back(), c.last);
    }
  }
  grid->ResetData();
  EXPECT_EQ(grid->GetRowCount(), 0);
}

TEST(DrawGrid, SeparatorsAndRowDividers) {
  // Row dividers on (1 pixel, red); 16-pixel rows at 96, q = 4; the grid starts at y = 96.
  auto grid = Grid("0,0,0,0,0,0,0,0,1,0,0,255,6,0#A#100#0#0#0#0#0#0#T;");
  grid->AddRow("[%separator%]");
  grid->AddRow("[%double-separator%]");
  grid->AddRow("[%bold-separator%]");
  grid->AddRow("data");
  grid->SetStartPage(1);
  CRecordingDC dc(Letter(96));
  grid->Draw(1, &dc);
  std::vector<std::pair<int32_t, COLORREF>> lines;  // y and colour of each horizontal line
  std::vector<int32_t> widths;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kLine) {
      lines.push_back({op.points.front().y, op.crColor});
      widths.push_back(op.iPenWidth);
    }
  // The rows start at 96, 112, 128 and 144. A separator lies q = 4 below its row's top, at 100;
  // the double one at 116 and 120; the bold one at 132. The data row's divider is at its bottom,
  // 144 + 16 = 160.
  EXPECT_EQ(lines, (std::vector<std::pair<int32_t, COLORREF>>{
                       {100, 0}, {116, 0}, {120, 0}, {132, 0}, {160, 255}}));  // a divider under data only
  EXPECT_EQ(widths[3], 2);  // bold separator: q / 2
  EXPECT_EQ(TextsOf(dc), std::vector<std::string>{"data"});
}

TEST(DrawGrid, CellsColumnsAndDividers) {
  // Grid 5 inches wide (96 to 576) at 96: columns 1, 1 and the rest (3 inches).
  auto grid = Grid("1,0,0,0,1,0,0,0,0,0,0,0,6,1#A#120#0#0#0#0#0#0#A|1#A#120#0#0#0#0#255#2#B|0#A#120#0#0#0#0#0#1#C;",
                   "1,1,6,3");
  // The column of width 0 takes what the others leave: 480 - 96 - 96 = 288.
  EXPECT_EQ(grid->ColumnWidths(480, 96), (std::vector<int32_t>{96, 96, 288}));
  grid->AddRow("one|[%bold%][%italic%]two");
  grid->SetStartPage(1);
  CRecordingDC dc(Letter(96));
  grid->Draw(1, &dc);
  std::vector<std::string> texts = TextsOf(dc);
  ASSERT_EQ(texts, (std::vector<std::string>{"one", "two"}));  // the third cell is empty
  const CRecordedOp* two = dc.Texts()[1];
  EXPECT_EQ(two->font.lfWeight, FW_BOLD);
  EXPECT_EQ(two->font.lfItalic, 1);
  EXPECT_EQ(two->crColor, 255u);  // the column's colour
  // The style codes in the second cell do not reach the first.
  EXPECT_EQ(dc.Texts()[0]->font.lfWeight, FW_NORMAL);
  // Column dividers over the whole height at 192 and 288, none at the right edge.
  std::vector<CPoint> dividers;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kLine) dividers.push_back(op.points.front());
  EXPECT_EQ(dividers, (std::vector<CPoint>{CPoint(192, 96), CPoint(288, 96)}));

  // Several zero-width columns: the last takes the rest, the others nothing; a column
  // wider than the grid puts no divider outside it.
  auto zeros = Grid("0,0,0,0,1,0,0,0,0,0,0,0,6,0#A#1#0#0#0#0#0#0#A|0#A#1#0#0#0#0#0#0#B|9#A#1#0#0#0#0#0#0#C|0#A#1#0#0#0#0#0#0#D;");
  // The 9 inch column is 864 pixels wide, so the last zero column gets the negative rest, 480 -
  // 864 = -384.
  EXPECT_EQ(zeros->ColumnWidths(480, 96), (std::vector<int32_t>{0, 0, 864, -384}));
  CRecordingDC dz(Letter(96));
  zeros->Draw(1, &dz);
  int verticals = 0;
  for (const CRecordedOp& op : dz.Ops())
    if (op.eKind == CRecordedOp::kLine) {
      ++verticals;
      EXPECT_LT(op.points.front().x, 576);
    }
  // The first two columns have no width, so both dividers fall at x = 96; the third would be at 96
  // + 864 = 960, beyond the grid, and is left out.
  EXPECT_EQ(verticals, 2);
}

}  // namespace
