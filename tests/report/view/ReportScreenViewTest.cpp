// The report screen view offscreen at 96 dpi: page widgets, their slots, the scrolled
// area, further loads, and what page 1 shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "../../common/TempFolder.h"
#include "report/view/ReportScreenView.h"

namespace {

std::string Data(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }

TEST(ReportScreenView, NoPagesGiveAnEmptyArea) {
  CReportScreenView view;
  ASSERT_EQ(view.logicalDpiY(), 96);
  EXPECT_EQ(view.widget()->size(), QSize(960, 0));  // before a load
  view.LoadReport(QString::fromStdString(Data("missing.rdf")));
  EXPECT_EQ(view.PageCount(), 0);
  // body.rdf loads, but its grid has no rows after the load clears the data: no page.
  view.LoadReport(QString::fromStdString(Data("body.rdf")));
  EXPECT_EQ(view.Generator().GetSectionCount(), 1);
  EXPECT_EQ(view.PageCount(), 0);
  EXPECT_TRUE(view.PageViews().empty());
  EXPECT_EQ(view.widget()->size(), QSize(960, 0));
}

TEST(ReportScreenView, ThreePagesInTheirSlots) {
  CReportScreenView view;
  for (int i = 1; i <= 3; ++i) {
    view.LoadReport(QString::fromStdString(Data("shapes.rdf")));  // each load adds a section
    EXPECT_EQ(view.PageCount(), i);
    EXPECT_EQ(int(view.PageViews().size()), i);
  }
  EXPECT_EQ(view.widget()->size(), QSize(960, 3600));
  for (int k = 0; k < 3; ++k) {
    CPageView* page = view.widget()->findChild<CPageView*>(QString::number(1000 + k));
    ASSERT_NE(page, nullptr) << k;
    EXPECT_EQ(page->Page(), k + 1);
    EXPECT_FALSE(page->HasCache());  // pages render at their first paint
  }
  QRect second = view.PageViews()[1]->geometry();
  EXPECT_EQ(second.left(), 0);
  EXPECT_EQ(second.top(), 1200);
  EXPECT_EQ(second.bottom() + 1, 2400);
  EXPECT_EQ(second.width(), 960);
}

TEST(ReportScreenView, PageOneShowsItsBox) {
  hxtest::TempFolder dir("reportview");
  std::string box = dir.File("box.rdf");
  hxtest::WriteAll(box, "form:816,1056,-1,0,x,x,0;\r\nreport_box:1,1,2,2,,,0,1,0,0,255,1,255;\r\n");
  CReportScreenView view;
  view.resize(700, 500);
  view.LoadReport(QString::fromStdString(box));
  ASSERT_EQ(view.PageCount(), 1);
  view.show();
  QApplication::processEvents();
  CPageView* page = view.PageViews()[0];
  QImage shot = page->grab().toImage();
  EXPECT_TRUE(page->HasCache());
  if (const char* folder = getenv("HX_GRAB_DIR")) view.grab().save(QString(folder) + "/report-view.png");
  EXPECT_EQ(shot.pixelColor(144, 144), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(96, 96), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(60, 60), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(200, 144), QColor(255, 255, 255));
}

}  // namespace
