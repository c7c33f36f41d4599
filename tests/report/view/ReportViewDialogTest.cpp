// The preview dialog offscreen: the frame where the placeholder was, its toolbar's Print
// button printing through the view-printing driver (its print dialog faked, the job sent
// to a PDF), page ranges, a cancel and a job that cannot start; the view's zoom.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "../../common/RecordingHost.h"
#include "../../common/TempFolder.h"
#include "report/view/ReportScreenView.h"
#include "report/view/ReportViewDialog.h"
#include "ui/QtDC.h"
#include "ui/ViewPrinting.h"

namespace {

std::string Data(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }

// Returns the page count printed by pdfinfo, or -1 when its output has no "Pages:" line, as for a
// job that wrote no file. The 6 added to the position skips the label itself, and atoi passes over
// the blanks that pad the number.
int PdfPages(const std::string& pdf) {
  FILE* pipe = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
  std::string out;
  char buffer[1024];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe) pclose(pipe);
  size_t at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

TEST(ReportViewDialog, HostsTheViewWhereThePlaceholderWas) {
  CReportViewDialog dialog(QString::fromStdString(Data("shapes.rdf")));
  EXPECT_EQ(dialog.windowTitle(), "Report View");
  QWidget* hole = dialog.findChild<QWidget*>("1109");
  ASSERT_NE(hole, nullptr);
  EXPECT_TRUE(hole->isHidden());
  ASSERT_NE(dialog.FrameControl().Frame(), nullptr);
  // The frame takes the exact rectangle of the hidden placeholder, so moving the placeholder in
  // the dialog moves the view with it.
  EXPECT_EQ(dialog.FrameControl().Frame()->geometry(), hole->geometry());
  ASSERT_NE(dialog.View(), nullptr);
  EXPECT_EQ(dialog.View()->PageCount(), 1);
  QPushButton* ok = dialog.findChild<QPushButton*>("1");
  ASSERT_NE(ok, nullptr);
  EXPECT_GT(ok->geometry().left(), dialog.width() / 2);  // at the top right
  EXPECT_LT(ok->geometry().top(), hole->geometry().top());
  QToolBar* toolbar = dialog.FrameControl().ToolBar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->objectName(), "344");
  ASSERT_EQ(toolbar->actions().size(), 1);
  // The action carries its command number as data. Later tests trigger this same first action to
  // print.
  EXPECT_EQ(toolbar->actions()[0]->data().toInt(), 57607);
  // Scroll ranges depend on the laid-out viewport, so the dialog is shown and its events handled
  // before they are read. One page slot is 960 by 1200; a viewport 500 high would give a vertical
  // maximum of 700.
  dialog.show();
  QApplication::processEvents();
  // The page's slot is taller and wider than the frame: both scroll bars are there.
  EXPECT_EQ(dialog.View()->verticalScrollBar()->maximum(), 1200 - dialog.View()->viewport()->height());
  EXPECT_EQ(dialog.View()->horizontalScrollBar()->maximum(), 960 - dialog.View()->viewport()->width());
  if (const char* folder = getenv("HX_GRAB_DIR")) dialog.grab().save(QString(folder) + "/report-dialog.png");
}

// A print target of the caller's takes the whole job instead of the driver.
TEST(ReportViewDialog, PrintTargetTakesTheWholeJob) {
  hxtest::TempFolder dir("reportdialog");
  std::string three = dir.File("three.rdf");
  std::string body = hxtest::ReadAll(Data("shapes.rdf"));
  hxtest::WriteAll(three, body);
  CReportViewDialog dialog(QString::fromStdString(three));
  // The constructor has loaded the file once, and a further load appends its page instead of
  // replacing the first, so two more loads make three pages.
  dialog.View()->LoadReport(QString::fromStdString(three));
  dialog.View()->LoadReport(QString::fromStdString(three));
  ASSERT_EQ(dialog.View()->PageCount(), 3);
  std::string pdf = dir.File("out.pdf");
  CReportViewDialog::SetPrintTarget([&](const std::function<void(CDC&)>& print) {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(300);
    // The device context draws on the writer, so it is declared second and destroyed first. Both
    // are gone when the lambda returns, before pdfinfo reads the file.
    CQtDC dc(&writer);
    print(dc);
    return true;
  });
  dialog.FrameControl().ToolBar()->actions()[0]->trigger();  // the Print button
  // The target belongs to the class, not to this dialog, and its lambda refers to locals of this
  // test. It must be cleared before they go out of scope.
  CReportViewDialog::SetPrintTarget(nullptr);
  EXPECT_EQ(PdfPages(pdf), 3);
}

// The print dialog faked: it answers as set and, when it prints, sends the job to a PDF.
class ReportPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.Register();
    // The runner reads the fixture's fields when a job asks for its dialog, so a test can change
    // the output, answer or range between two jobs without installing it again.
    hx::ui::SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
      ++m_iDialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(m_sOutput));
      printer.setPageSize(QPageSize(QPageSize::Letter));
      // With no margins, positions on the page count from the paper's corner, which the pixel
      // checks rely on. Letter at 96 dpi is 816 by 1056 pixels.
      printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
      // A first page of 0 leaves the range untouched, and the job then covers the whole report.
      if (m_iFrom > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(m_iFrom, m_iTo);
      }
      return m_bAnswer;
    });
    std::string body = hxtest::ReadAll(Data("shapes.rdf"));
    m_sDefinition = m_dir.File("three.rdf");
    hxtest::WriteAll(m_sDefinition, body);
  }
  void TearDown() override {
    // The runner holds this fixture's pointer, so it has to go before the fixture does.
    hx::ui::SetPrintDialogRunner(nullptr);
    m_host.Unregister();
  }
  // A dialog whose view holds three pages.
  std::unique_ptr<CReportViewDialog> ThreePageDialog() {
    auto dialog = std::make_unique<CReportViewDialog>(QString::fromStdString(m_sDefinition));
    dialog->View()->LoadReport(QString::fromStdString(m_sDefinition));
    dialog->View()->LoadReport(QString::fromStdString(m_sDefinition));
    return dialog;
  }

  hxtest::TempFolder m_dir{"reportdialog"};
  CRecordingHost m_host;
  std::string m_sDefinition;
  std::string m_sOutput;
  bool m_bAnswer = true;
  // Counts the dialogs asked for, which tells a job that skipped the dialog from one that was
  // answered.
  int m_iDialogs = 0;
  int m_iFrom = 0, m_iTo = 0;
};

TEST_F(ReportPrinting, PrintButtonPrintsEveryPageThroughThePrintDialog) {
  auto dialog = ThreePageDialog();
  ASSERT_EQ(dialog->View()->PageCount(), 3);
  m_sOutput = m_dir.File("out.pdf");
  dialog->FrameControl().ToolBar()->actions()[0]->trigger();  // the Print button
  EXPECT_EQ(m_iDialogs, 1);
  EXPECT_EQ(PdfPages(m_sOutput), 3);
  // Page 2 shows the picture's black border 1 inch from the paper's corner (96 dpi).
  FILE* pipe = popen(("pdftoppm -r 96 -f 2 -l 2 -png '" + m_sOutput + "' '" + m_dir.File("page") + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // pclose waits for pdftoppm to exit, so the image is complete when it is loaded. The tool
  // appends the page number to the prefix, with one digit for a report of three pages.
  pclose(pipe);
  QImage page(QString::fromStdString(m_dir.File("page-2.png")));
  ASSERT_FALSE(page.isNull());
  // The minimums start at the image's far edges so that the first dark pixel replaces them. With
  // no dark pixel they stay there and the position checks fail too.
  int dark = 0, left = page.width(), top = page.height();
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 80) ++dark, left = std::min(left, x), top = std::min(top, y);
  EXPECT_GT(dark, 100);
  // One inch is 96 pixels here; the tolerance of 2 absorbs rounding and smoothing when the page is
  // rasterised.
  EXPECT_NEAR(left, 96, 2);
  EXPECT_NEAR(top, 96, 2);
  // Print Preview is the print command too.
  m_sOutput = m_dir.File("preview.pdf");
  EXPECT_TRUE(dialog->View()->OnCommand(57609));
  EXPECT_EQ(m_iDialogs, 2);
  EXPECT_EQ(PdfPages(m_sOutput), 3);
  // Failure messages reach the host's log, so an empty log means that both jobs started without
  // one.
  EXPECT_TRUE(m_host.Log().empty());
}

// One dialog runs the five jobs in turn, so a refused or failed job must leave it able to print
// the next. A range is cut to the pages that exist: 3 to 9 of three pages prints page 3 alone, and
// 4 to 5 leaves nothing to print.
TEST_F(ReportPrinting, PageRangeCancelAndAJobThatCannotStart) {
  auto dialog = ThreePageDialog();
  struct Case {
    const char* name;
    bool answer;
    int from, to;
    const char* output;  // file name in the folder, or a path of its own
    bool printed;
    int pages;  // -1: no file
    bool message;
  } cases[] = {
      {"pages 2 to 3", true, 2, 3, "range.pdf", true, 2, false},
      {"past the last page", true, 3, 9, "tail.pdf", true, 1, false},
      {"no page in the range", true, 4, 5, "none.pdf", false, -1, false},  // no job started
      {"cancelled", false, 0, 0, "cancel.pdf", false, -1, false},
      {"unwritable", true, 0, 0, "/nonexistent-folder/x.pdf", false, -1, true},
  };
  for (const Case& c : cases) {
    // The message check looks at the first log entry, so entries of the previous case have to be
    // dropped.
    m_host.ClearLog();
    m_bAnswer = c.answer;
    m_iFrom = c.from;
    m_iTo = c.to;
    // A leading slash marks a path to use as it stands; other names get a file of their own in the
    // test's folder, so no case counts the pages of another's output.
    m_sOutput = c.output[0] == '/' ? c.output : m_dir.File(c.output);
    EXPECT_EQ(dialog->Print(), c.printed) << c.name;
    EXPECT_EQ(PdfPages(m_sOutput), c.pages) << c.name;
    bool shown = !m_host.Log().empty() && m_host.Log()[0].find("Failed to start print job.") != std::string::npos;
    EXPECT_EQ(shown, c.message) << c.name;
  }
}

TEST(ReportScreenViewZoom, SlotsAreDividedByTheZoom) {
  CReportScreenView view;
  std::string shapes = Data("shapes.rdf");
  view.LoadReport(QString::fromStdString(shapes));
  view.LoadReport(QString::fromStdString(shapes));
  EXPECT_EQ(view.Zoom(), 1.0);
  ASSERT_TRUE(view.SetZoom(2.0));
  // At zoom 2 a slot of 960 by 1200 becomes 480 by 600, so the second one starts at y 600. A QRect
  // built from two points includes both, hence 479 and 1199.
  EXPECT_EQ(view.SlotRect(1), QRect(QPoint(0, 600), QPoint(479, 1199)));
  EXPECT_EQ(view.PageViews()[1]->geometry(), view.SlotRect(1));
  // Zero, negative, NaN and infinite zooms are refused, and the last accepted zoom stays in force.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(view.SetZoom(bad)) << bad;
  EXPECT_EQ(view.Zoom(), 2.0);
  ASSERT_TRUE(view.SetZoom(1.0));
  EXPECT_EQ(view.PageViews()[1]->geometry(), QRect(0, 1200, 960, 1200));
}

TEST(ReportViewDialog, PrintGoesThroughTheViewPrintingDriver) {
  hxtest::TempFolder dir("reportdriver");
  const std::string three = dir.File("three.rdf");
  hxtest::WriteAll(three, hxtest::ReadAll(Data("shapes.rdf")));
  CReportViewDialog dialog(QString::fromStdString(three));
  dialog.View()->LoadReport(QString::fromStdString(three));
  dialog.View()->LoadReport(QString::fromStdString(three));
  ASSERT_EQ(dialog.View()->PageCount(), 3);
  const std::string pdf = dir.File("driver.pdf");
  const struct {
    bool choose;
    int pages;
  } cases[] = {{false, -1}, {true, 3}};  // a cancelled print dialog prints nothing
  // Both rows use the same PDF path, so the cancelled one must come first: a file left by the
  // printed job would hide that a cancel writes nothing.
  for (const auto& c : cases) {
    int asked = 0;
    hx::ui::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
      ++asked;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return c.choose;
    });
    EXPECT_EQ(dialog.Print(), c.choose);
    // The runner refers to this round's counter and case, so it is removed before they go out of
    // scope.
    hx::ui::SetPrintDialogRunner(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(PdfPages(pdf), c.pages);
  }
}

TEST(DialogFrameViewCtrl, NoViewNoFrame) {
  QDialog dialog;
  auto* hole = new QWidget(&dialog);
  hole->setObjectName("1109");
  CDialogFrameViewCtrl control;
  // A factory that yields no view makes the call fail and leaves no frame behind, even though the
  // placeholder exists.
  EXPECT_FALSE(control.CreateFrameView(&dialog, 1109, 344, [] { return nullptr; }));
  EXPECT_EQ(control.Frame(), nullptr);
  EXPECT_FALSE(control.CreateFrameView(&dialog, 4242, 344, [] { return new QWidget; }));  // no placeholder
}

}  // namespace
