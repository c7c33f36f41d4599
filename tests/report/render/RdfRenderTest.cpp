// rdf-render end to end: the PDF it writes is read back with the PDF tools (pdfinfo,
// pdftotext, pdftoppm from poppler-utils) and the page raster is sampled with QImage.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <string>

#include "../../common/TempFolder.h"

namespace {

// HX_SOURCE_DIR and HX_BIN_DIR are macros the build has to define as string literals. The tests
// name files by absolute path, so they run from any working directory.
std::string Data(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }
std::string Tool() { return std::string(HX_BIN_DIR) + "/rdf-render"; }

// Runs a command; its standard output and exit code.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string out;
  // The redirection is appended to the end of the string, so it covers a single command. Error
  // text is dropped, and a failed check can print only what the tool wrote to standard output.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the process and returns a wait status, not the exit code: on Linux an exit
  // with 1 arrives as 256. A process ended by a signal gives -1, which none of the tests expects.
  int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

int PdfPages(const std::string& pdf) {
  auto [info, code] = RunCommand("pdfinfo '" + pdf + "'");
  size_t at = info.find("Pages:");
  // The 6 skips "Pages:", and atoi passes over the blanks that follow. A failed run gives -1,
  // which cannot equal a real page count.
  return code == 0 && at != std::string::npos ? std::atoi(info.c_str() + at + 6) : -1;
}

class RdfRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool started through popen inherits this, and the QGuiApplication of the margins test
    // reads it too, so it has to be set before either starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // 20 rows: 5 on the first page, 12 on the body page, the last 3 on the last page.
    std::string rows = "Widget|2|4.00\n[%separator%]\n";
    // Widget, the separator line and Item 2 to Item 19 make up the 20, so Item 19 is the last text
    // to look for.
    for (int i = 2; i < 20; ++i) rows += "Item " + std::to_string(i) + "|1|9.50\n";
    hxtest::WriteAll(m_dir.File("rows.txt"), rows);
  }
  hxtest::TempFolder m_dir{"rdfrender"};
};

TEST_F(RdfRender, PagesTextsAndTheRedBox) {
  std::string pdf = m_dir.File("out.pdf");
  // The single quotes keep a value with a blank, such as ACME Ltd., in one shell word.
  auto [out, code] = RunCommand(Tool() + " --first '" + Data("first.rdf") + "' --last '" + Data("last.rdf") +
                         "' --field customer='ACME Ltd.' --field total=Total --rows items='" + m_dir.File("rows.txt") +
                         "' --resolution 300 -o '" + pdf + "' '" + Data("body.rdf") + "'");
  ASSERT_EQ(code, 0) << out;
  // rfind with position 0 is a prefix test. The prefix is 7 characters long, which is where the
  // number is read from below.
  ASSERT_EQ(out.rfind("pages: ", 0), 0u) << out;
  int pages = std::atoi(out.c_str() + 7);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(PdfPages(pdf), pages);
  auto [text, textCode] = RunCommand("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Title: Report, 2026"), std::string::npos) << text;
  EXPECT_NE(text.find("ACME Ltd."), std::string::npos) << text;
  EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Widget"), std::string::npos) << text;
  EXPECT_NE(text.find("Item 19"), std::string::npos) << text;

  // Page 2 is the body: its red box one inch from the corner, one inch wide, at 96 dpi.
  ASSERT_EQ(RunCommand("pdftoppm -r 96 -png -f 2 -l 2 '" + pdf + "' '" + m_dir.File("page") + "'").second, 0);
  // pdftoppm adds the page number to the given prefix, with one digit because the document has
  // fewer than ten pages.
  QImage page(QString::fromStdString(m_dir.File("page-2.png")));
  ASSERT_FALSE(page.isNull());
  auto red = [&](int x, int y) {
    QColor c = page.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  // At 96 dpi the box covers pixels 96 to 192. The samples lie 4 or 5 pixels inside or outside an
  // edge, so smoothing along the edges does not decide the result.
  EXPECT_TRUE(red(100, 100));
  EXPECT_TRUE(red(187, 187));
  EXPECT_FALSE(red(92, 144));
  EXPECT_FALSE(red(196, 144));
  EXPECT_FALSE(red(144, 92));
}

// A command line the tool does not accept ends with 2. Input it cannot use and output it cannot
// write end with 1.
TEST_F(RdfRender, ErrorsAndUsage) {
  std::string pdf = m_dir.File("out.pdf");
  EXPECT_EQ(RunCommand(Tool()).second, 2);
  EXPECT_EQ(RunCommand(Tool() + " --paper B5 -o x.pdf '" + Data("body.rdf") + "'").second, 2);
  EXPECT_EQ(RunCommand(Tool() + " -o '" + pdf + "' '" + m_dir.File("missing.rdf") + "'").second, 1);
  hxtest::WriteAll(m_dir.File("foreign.rdf"), "not a report\n");
  EXPECT_EQ(RunCommand(Tool() + " -o '" + pdf + "' '" + m_dir.File("foreign.rdf") + "'").second, 1);
  EXPECT_EQ(RunCommand(Tool() + " --rows nogrid='" + m_dir.File("rows.txt") + "' -o '" + pdf + "' '" + Data("body.rdf") + "'").second, 1);
  EXPECT_EQ(RunCommand(Tool() + " -o '" + m_dir.File("no/such/folder/out.pdf") + "' '" + Data("body.rdf") + "'").second, 1);
}

}  // namespace

#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>

#include "report/model/ReportGenerator.h"
#include "ui/QtDC.h"

namespace {

// Through a PDF writer with half-inch margins the box still stands one inch from the
// paper's corner: the printer offset is taken off every object.
TEST_F(RdfRender, MarginsDoNotMoveTheBox) {
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // static.
  static int argc = 1;
  static char name[] = "test_report_render";
  static char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  std::string pdf = m_dir.File("margins.pdf");
  {
    CReportGenerator report;
    ASSERT_EQ(report.LoadSectionFromText("report_box:1,1,2,2,,,0,1,0,0,255,1,255;", SectionBody), 1);
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    CQtDC dc(&writer);
    ASSERT_TRUE(dc.IsActive());
    // Half an inch at 300 dots per inch is 150.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 150);
    EXPECT_EQ(report.Print(&dc), 1);
  }
  ASSERT_EQ(RunCommand("pdftoppm -r 96 -png '" + pdf + "' '" + m_dir.File("m") + "'").second, 0);
  QImage page(QString::fromStdString(m_dir.File("m-1.png")));
  ASSERT_FALSE(page.isNull());
  auto red = [&](int x, int y) {
    QColor c = page.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  // If the offset were left in, the box would start at 1.5 inches, pixel 144, and this sample
  // would be white.
  EXPECT_TRUE(red(100, 100));
  EXPECT_TRUE(red(187, 187));
  EXPECT_FALSE(red(92, 144));
  EXPECT_FALSE(red(196, 144));
}

}  // namespace
