/*
 * Follows a report from loading its sections through filling the grids and numbering the pages to
 * drawing and printing them. Sections come from text, files, streams or resources; SetGridRows
 * hands rows to the grids of a name, Paginate gives sections their page ranges and DrawPage draws
 * the section that holds a page. The helpers build sections with a chosen number of rows per page,
 * so the expected counts can be worked out by hand. The printer hook, the resource lookup and the
 * locale belong to the whole process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "ReportTestSupport.h"
#include "platform/Numbers.h"
#include "report/model/ReportGenerator.h"
#include "report/model/ReportUnits.h"

namespace {

using reporttest::Fixture;
using reporttest::Letter;

// A section text of one grid named "items" holding capacity rows per page (lines per inch
// 10, height capacity / 10 inches), plus a label naming the section.
std::string GridSection(const std::string& label, int capacity, const std::string& grid = "items") {
  std::string text = "form:816,1056,-1,0,x,x,0;\r\nreport_label:0,0,1,1,";
  text += label;
  text += ',';
  text += label;
  text += ",0,Arial,100;\r\nreport_grid:1,1,6,";
  // The extra 0.01 inch keeps rounding from losing a row: capacity 5 gives a bottom edge of 1.51,
  // and 0.51 * 10 = 5.1 still counts as 5 rows. With capacity 0 the grid is 0.01 inch high and
  // holds none.
  text += hx::CFormat("%f", 1.0 + capacity / 10.0 + 0.01);
  text += ",,";
  text += grid;
  text += ",0,0,0,0,0,0,0,0,0,0,0,0,0,10,0#Arial#100#0#0#0#0#0#0#T;\r\n";
  return text;
}

// Uses the name of each section's first object, which is the label in texts made by GridSection.
std::vector<std::string> SectionLabels(CReportGenerator& g) {
  std::vector<std::string> names;
  for (int32_t s = 0; s < g.GetSectionCount(); ++s) names.push_back(g.GetObjectName(0, s));
  return names;
}

// Numbers the rows from 0, so a drawn text tells which row it was.
std::vector<std::string> Rows(int n) {
  std::vector<std::string> rows;
  for (int i = 0; i < n; ++i) {
    std::string row = "row";
    row += std::to_string(i);
    rows.push_back(row);
  }
  return rows;
}

// Gives the section's first grid, or null when it has none. The section index must be in range,
// and the grid stays owned by its section.
const CDrawGrid* GridIn(CReportGenerator& g, int32_t section) {
  for (auto& object : g.GetSections()[size_t(section)]->m_vObjects)
    if (object->GetKind() == kDrawGrid) return static_cast<const CDrawGrid*>(object.get());
  return nullptr;
}

TEST(ReportGenerator, SectionsFindTheirPlaces) {
  CReportGenerator g;
  EXPECT_EQ(g.LoadSectionFromText("form:816,1056,-1,0,x,x,0;\r\n", SectionBody), 0);  // a header alone
  EXPECT_EQ(g.LoadSectionFromText("nothing\nto read\n", SectionBody), 0);
  EXPECT_EQ(g.GetSectionCount(), 0);
  ASSERT_EQ(g.LoadSectionFromText(GridSection("A", 10), SectionBody), 1);
  ASSERT_EQ(g.LoadSectionFromText(GridSection("L", 4), SectionLastPage), 1);
  // Loaded after the last page, yet it must be placed before it.
  ASSERT_EQ(g.LoadSectionFromText(GridSection("B", 10), SectionBody), 1);
  EXPECT_EQ(SectionLabels(g), (std::vector<std::string>{"A", "B", "L"}));
  ASSERT_EQ(g.LoadSectionFromText(GridSection("F", 5), SectionFirstPage), 1);
  EXPECT_EQ(SectionLabels(g), (std::vector<std::string>{"F", "A", "B", "L"}));
  // The text serves as a marker: it survives both refused loads, so they return without touching
  // the error text.
  g.SetErrorText("kept");
  EXPECT_EQ(g.LoadSectionFromText(GridSection("F2", 5), SectionFirstPage), 0);  // refused before reading
  EXPECT_EQ(g.LoadSectionFromText(GridSection("L2", 5), SectionLastPage), 0);
  EXPECT_EQ(g.GetErrorText(), "kept");
  EXPECT_EQ(g.GetSectionCount(), 4);
  EXPECT_EQ(g.GetObjectCount(1), 2);
  EXPECT_EQ(g.GetObjectCount(9), 0);
  EXPECT_EQ(g.GetObjectName(1, 0), "items");  // object index first
  EXPECT_EQ(g.GetObjectName(5, 0), "");
  // With -1 the name is looked up without naming a section.
  EXPECT_EQ(g.GetObjectKind("items", -1), kDrawGrid);
  // Loading the first page moved section A from index 0 to 1.
  EXPECT_EQ(g.GetObjectKind("A", 1), kDrawLabel);
  EXPECT_EQ(g.GetObjectKind("nobody", -1), 0);
  EXPECT_EQ(g.GetGridColumnCount("items", 1), 1);
  // -1 stands for both an object that is not a grid and a name that is not found.
  EXPECT_EQ(g.GetGridColumnCount("A", 1), -1);
  EXPECT_EQ(g.GetGridColumnCount("nobody", 1), -1);
  g.SetReportName("one");
  g.SetReportName("two");  // a named generator is cleared first
  EXPECT_EQ(g.GetSectionCount(), 0);
  EXPECT_EQ(g.GetReportName(), "two");
}

// The third case step by step: the first page takes 5 of 23 rows and leaves 18. The remainder 18
// mod 10 = 8 is cut to the 4 rows the last page can hold, so the body keeps 14 rows on two pages,
// and 1 + 2 + 1 = 4. In the last case 3 mod 10 = 3 rows all go to the last page, and the empty
// body takes no page.
TEST(ReportGenerator, RowsSpreadOverFirstBodyAndLastPage) {
  struct Case {
    bool first, last;
    int rows;
    int pages;
    size_t firstRows, bodyRows, lastRows;
  } cases[] = {
      {true, false, 25, 3, 5, 20, 0},   // the first page takes 5, the body 20 at 10 a page: 1 + 2
      {false, false, 25, 3, 0, 25, 0},
      {true, true, 23, 4, 5, 14, 4},    // remainder (23 - 5) mod 10 = 8, the last page takes 4
      {true, true, 25, 3, 5, 20, 0},    // remainder 0: the last page gets none and no page
      {false, true, 3, 1, 0, 0, 3},     // everything fits the last page... of a report without body rows
  };
  for (const Case& c : cases) {
    CReportGenerator g;
    if (c.first) {
      ASSERT_EQ(g.LoadSectionFromText(GridSection("F", 5), SectionFirstPage), 1);
    }
    ASSERT_EQ(g.LoadSectionFromText(GridSection("B", 10), SectionBody), 1);
    if (c.last) {
      ASSERT_EQ(g.LoadSectionFromText(GridSection("L", 4), SectionLastPage), 1);
    }
    // The expected counts rest on a body grid of 10 rows, so this is checked first. The body
    // section has index 1 when a first page stands before it.
    ASSERT_EQ(GridIn(g, c.first ? 1 : 0)->GetRowsPerPage(), 10);
    EXPECT_EQ(g.SetGridRows("items", Rows(c.rows)), 1);
    EXPECT_EQ(g.Paginate(), c.pages) << c.rows;
    int32_t body = c.first ? 1 : 0;
    if (c.first) {
      EXPECT_EQ(GridIn(g, 0)->GetRowCount(), int32_t(c.firstRows));
    }
    EXPECT_EQ(GridIn(g, body)->GetRowCount(), int32_t(c.bodyRows)) << c.rows;
    if (c.last) {
      EXPECT_EQ(GridIn(g, body + 1)->GetRowCount(), int32_t(c.lastRows));
    }
  }
}

TEST(ReportGenerator, PaginationRanges) {
  CReportGenerator g;
  // Cuts the text before its grid, leaving the header and the label.
  ASSERT_EQ(g.LoadSectionFromText(GridSection("F", 5).substr(0, GridSection("F", 5).find("report_grid")),
                                  SectionFirstPage), 1);  // a first page without a grid
  ASSERT_EQ(g.LoadSectionFromText(GridSection("B", 10), SectionBody), 1);
  ASSERT_EQ(g.LoadSectionFromText(GridSection("E", 10, "other"), SectionBody), 1);
  ASSERT_EQ(g.SetGridRows("items", Rows(25)), 1);
  // The first page takes no rows but still counts as a page: 1 + 3 pages for 25 rows at 10 a page.
  EXPECT_EQ(g.Paginate(), 4);
  auto& sections = g.GetSections();
  EXPECT_EQ(sections[0]->m_iFirstPage, 1);
  EXPECT_EQ(sections[1]->m_iFirstPage, 2);
  EXPECT_EQ(sections[1]->m_iLastPage, 4);
  // The grid counts its rows from the page where its section starts, not from page 1.
  EXPECT_EQ(GridIn(g, 1)->GetStartPage(), 2);
  EXPECT_EQ(sections[2]->m_iFirstPage, -1);  // its grid has no rows: never drawn
  EXPECT_EQ(sections[2]->m_iLastPage, -1);
  EXPECT_EQ(g.FindSectionForPage(3), sections[1].get());
  EXPECT_EQ(g.FindSectionForPage(0), nullptr);
  CRecordingDC dc(Letter(96));
  EXPECT_EQ(g.DrawPage(&dc, 0), 0);
  EXPECT_TRUE(dc.Ops().empty());
  EXPECT_EQ(g.DrawPage(&dc, 5), 0);
  EXPECT_EQ(g.DrawPage(&dc, 4), 1);
  // Page 4 is the grid's third page, so it starts at row (4 - 2) * 10 = 20 and shows the five rows
  // left.
  EXPECT_EQ(reporttest::TextsOf(dc), (std::vector<std::string>{"B", "row20", "row21", "row22", "row23", "row24"}));
  // A row for a grid that no body section has.
  EXPECT_EQ(g.SetGridRows("missing", Rows(2)), 0);
}

TEST(ReportGenerator, GridsThatHoldNoRowsDivideByNothing) {
  CReportGenerator g;
  // A body grid of capacity 0 and a last-page grid: rows per page 0 takes remainder 0.
  ASSERT_EQ(g.LoadSectionFromText(GridSection("B", 0), SectionBody), 1);
  ASSERT_EQ(g.LoadSectionFromText(GridSection("L", 4), SectionLastPage), 1);
  EXPECT_EQ(GridIn(g, 0)->GetRowsPerPage(), 0);
  EXPECT_EQ(g.SetGridRows("items", Rows(7)), 1);
  // The body grid keeps all seven rows although it has room for none, and the last page gets no
  // share.
  EXPECT_EQ(GridIn(g, 0)->GetRowCount(), 7);
  EXPECT_EQ(GridIn(g, 1)->GetRowCount(), 0);
  EXPECT_EQ(g.Paginate(), 1);  // one page for the body, none for the empty last page
  CRecordingDC dc(Letter(96));
  g.DrawPage(&dc, 1);
  EXPECT_EQ(reporttest::TextsOf(dc), std::vector<std::string>{"B"});  // no rows shown
  // 1e300 inches of grid: a saturated capacity, still one page.
  CReportGenerator huge;
  ASSERT_EQ(huge.LoadSectionFromText("report_grid:1,1,6,1e300,,items,0,0,0,0,0,0,0,0,0,0,0,0,0,10,0#A#100#0#0#0#0#0#0#T;",
                                     SectionBody), 1);
  // Rounding up as (rows + capacity - 1) / capacity in 32 bits would overflow with so large a
  // capacity, yet three rows must still come to one page.
  EXPECT_EQ(huge.SetGridRows("items", Rows(3)), 1);
  EXPECT_EQ(huge.Paginate(), 1);
  CRecordingDC big(Letter(96));
  huge.DrawPage(&big, 1);
  EXPECT_EQ(big.Texts().size(), 3u);
}

TEST(ReportGenerator, FieldTextsAndData) {
  CReportGenerator g;
  ASSERT_EQ(g.LoadSectionFromText(Fixture("body.rdf"), SectionBody), 1);
  EXPECT_EQ(g.GetObjectCount(0), 4);
  // Both calls return 0, so the result does not show whether the text was taken; the texts read
  // back below do.
  EXPECT_EQ(g.SetFieldText("pageno", "ignored"), 0);  // a label
  EXPECT_EQ(g.SetFieldText("customer", "ACME Ltd."), 0);
  EXPECT_EQ(g.FindObject("pageno", 0)->GetText(), "Page [%page%]");
  EXPECT_EQ(g.FindObject("customer", 0)->GetText(), "ACME Ltd.");
  // Clears what was set into fields, while labels keep the text of their definition.
  g.ClearData();
  EXPECT_EQ(g.FindObject("customer", 0)->GetText(), "");
  EXPECT_EQ(g.FindObject("pageno", 0)->GetText(), "Page [%page%]");
}

TEST(ReportGenerator, DrawingNeverWritesTheScreenValue) {
  // The screen value differs from the printer's 600, so a drawing that stored its own resolution
  // there would show up in the check below.
  hx::SetScreenPixelsPerInch(96);
  CReportGenerator g;
  ASSERT_EQ(g.LoadSectionFromText(Fixture("body.rdf"), SectionBody), 1);
  g.SetGridRows("items", {"a|1|2.00"});
  ASSERT_EQ(g.Paginate(), 1);
  CRecordingDC printer(Letter(600));
  EXPECT_EQ(g.DrawPage(&printer, 1), 1);
  EXPECT_EQ(hx::GetScreenPixelsPerInch(), 96);
  // The red box one inch from the corner, at 600 dpi.
  ASSERT_GE(printer.Ops().size(), 1u);
  EXPECT_EQ(printer.Ops()[0].rect, CRect(600, 600, 1200, 1200));
  EXPECT_EQ(printer.Ops()[0].brush.lbColor, 255u);
  EXPECT_NE(printer.FindText("Page 1"), nullptr);
  EXPECT_NE(printer.FindText("2.00"), nullptr);
}

TEST(ReportGenerator, PrintingAsOneJob) {
  CReportGenerator g;
  CRecordingDC empty(Letter(96));
  EXPECT_EQ(g.Print(&empty), 1);  // no sections: an empty document
  EXPECT_EQ(empty.Count(CRecordedOp::kStartPage), 0);
  ASSERT_EQ(g.LoadSectionFromText(GridSection("B", 10), SectionBody), 1);
  g.SetGridRows("items", Rows(25));
  CRecordingDC dc(Letter(96));
  // Print needs no call to Paginate before it: 25 rows at 10 a page give three pages.
  EXPECT_EQ(g.Print(&dc), 1);
  EXPECT_EQ(dc.Count(CRecordedOp::kStartPage), 3);
  EXPECT_EQ(dc.Count(CRecordedOp::kEndPage), 3);
  reporttest::CFailingDC noDoc(true);
  EXPECT_EQ(g.Print(&noDoc), 0);  // the job cannot start
  EXPECT_TRUE(noDoc.Ops().empty());
  reporttest::CFailingDC noPage(false);
  EXPECT_EQ(g.Print(&noPage), 0);
  // When a page cannot start, the job is aborted once and not also ended.
  EXPECT_EQ(noPage.m_iAborts, 1);
  EXPECT_EQ(noPage.m_iEnds, 0);
  // The default printer: nothing without a hook; the hook's device gets the pages.
  EXPECT_EQ(g.PrintToDefaultPrinter(), 0);
  CRecordingDC printer(Letter(300));
  // The hook receives the print function and chooses the device to run it on.
  hx::SetDefaultPrinterHook([&](const std::function<void(CDC&)>& print) { print(printer); });
  // The result is 0 with and without a hook, so the pages recorded by the device are what show
  // that printing took place.
  EXPECT_EQ(g.PrintToDefaultPrinter(), 0);
  hx::SetDefaultPrinterHook(nullptr);
  EXPECT_EQ(printer.Count(CRecordedOp::kStartPage), 3);
}

TEST(ReportGenerator, LoadingFromFilesStreamsAndResources) {
  hxtest::TempFolder dir("report");
  CReportGenerator g;
  EXPECT_EQ(g.LoadReportFile(dir.File("missing.rdf")), 0);
  EXPECT_FALSE(g.GetErrorText().empty());
  ASSERT_EQ(g.LoadReportFile(reporttest::DataPath("body.rdf")), 1);
  // A successful load clears the error left by the failed one.
  EXPECT_EQ(g.GetErrorText(), "");
  EXPECT_EQ(g.FindObject("pageno", 0)->GetText(), "Page [%page%]");  // no CR left on any line

  int fd = ::open(reporttest::DataPath("last.rdf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(g.LoadSectionFromStream(fd, SectionLastPage), 1);
  ::close(fd);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The pipe holds a complete box line of 24 bytes, so the refusal below is due to the missing
  // size and not to the content.
  ASSERT_EQ(write(pipeFds[1], "report_box:1,1,2,2,,,0;\n", 24), 24);
  EXPECT_EQ(g.LoadSectionFromStream(pipeFds[0], SectionBody), 0);  // a pipe has no size
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  std::string emptyFile = dir.File("empty.rdf");
  hxtest::WriteAll(emptyFile, "");
  fd = ::open(emptyFile.c_str(), O_RDONLY);
  EXPECT_EQ(g.LoadSectionFromStream(fd, SectionBody), 0);
  ::close(fd);

  EXPECT_EQ(g.LoadSectionFromResource(7, SectionFirstPage), 0);  // no lookup registered
  // Answers for id 7 only, so that an id the lookup does not know can be tested as well.
  hx::SetReportResourceLookup([](int32_t id, std::string& bytes) {
    if (id != 7) return false;
    bytes = Fixture("first.rdf");
    return true;
  });
  EXPECT_EQ(g.LoadSectionFromResource(8, SectionFirstPage), 0);
  EXPECT_EQ(g.LoadSectionFromResource(7, SectionFirstPage), 1);
  hx::SetReportResourceLookup(nullptr);
  // The first page goes in front although it was loaded last, and the refused loads have added no
  // section. The middle name is empty because the body's first object has none.
  EXPECT_EQ(SectionLabels(g), (std::vector<std::string>{"title", "", "items"}));
  EXPECT_EQ(g.FindObject("title", 0)->GetText(), "Title: Report, 2026\r\nSecond");
}

}  // namespace

namespace {

// Numbers in definitions are read in the C locale whatever the process's locale is.
TEST(ReportGenerator, ReadsAndDrawsTheSameUnderAGermanLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text that the pointer
  // refers to.
  std::string saved = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps.sh";
  CReportGenerator g;
  bool loaded = g.LoadSectionFromText(Fixture("body.rdf"), SectionBody) == 1;
  g.SetGridRows("items", {"a|1|2.00"});
  g.Paginate();
  CRecordingDC dc(Letter(96));
  g.DrawPage(&dc, 1);
  // Restored before the checks on the results, so that a failing one cannot leave the German
  // locale to the tests that follow.
  setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(loaded);
  const CDrawGrid* grid = GridIn(g, 0);
  EXPECT_EQ(grid->GetColumn(1)->m_dWidth, 1.0);
  // This value tells the locales apart: with a decimal comma, reading "0.01" would stop at the dot
  // and give 0.
  EXPECT_EQ(grid->GetBorder()->m_dWidth, 0.01);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(96, 96, 192, 192));
}

}  // namespace
