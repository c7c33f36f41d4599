// The preview dialog offscreen: the frame where the placeholder was, its toolbar's Print
// button, and a print into a PDF through a faked print target.
#include <gtest/gtest.h>

#include <QAction>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

#include <cstdio>

#include "../../common/TempFolder.h"
#include "report/view/ReportScreenView.h"
#include "report/view/ReportViewDialog.h"
#include "ui/QtDC.h"
#include "ui/ViewPrinting.h"

namespace {

std::string Data(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }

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
  EXPECT_EQ(toolbar->actions()[0]->data().toInt(), 57607);
  if (const char* folder = getenv("HX_GRAB_DIR")) {
    dialog.show();
    dialog.grab().save(QString(folder) + "/report-dialog.png");
  }
}

TEST(ReportViewDialog, PrintWritesAsManyPages) {
  hxtest::TempFolder dir("reportdialog");
  std::string three = dir.File("three.rdf");
  std::string body = hxtest::ReadAll(Data("shapes.rdf"));
  hxtest::WriteAll(three, body);
  CReportViewDialog dialog(QString::fromStdString(three));
  dialog.View()->LoadReport(QString::fromStdString(three));
  dialog.View()->LoadReport(QString::fromStdString(three));
  ASSERT_EQ(dialog.View()->PageCount(), 3);
  std::string pdf = dir.File("out.pdf");
  CReportViewDialog::SetPrintTarget([&](const std::function<void(CDC&)>& print) {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(300);
    CQtDC dc(&writer);
    print(dc);
    return true;
  });
  dialog.FrameControl().ToolBar()->actions()[0]->trigger();  // the Print button
  CReportViewDialog::SetPrintTarget(nullptr);
  EXPECT_EQ(PdfPages(pdf), 3);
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
  for (const auto& c : cases) {
    int asked = 0;
    hx::ui::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
      ++asked;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return c.choose;
    });
    EXPECT_EQ(dialog.Print(), c.choose);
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
  EXPECT_FALSE(control.CreateFrameView(&dialog, 1109, 344, [] { return nullptr; }));
  EXPECT_EQ(control.Frame(), nullptr);
  EXPECT_FALSE(control.CreateFrameView(&dialog, 4242, 344, [] { return new QWidget; }));  // no placeholder
}

}  // namespace
