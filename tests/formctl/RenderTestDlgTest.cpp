// The render test dialog: each paint runs the script with an engine of its own and the
// paint's device context, the page starting at y = 5.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "../common/StderrCapture.h"
#include "FormTestSupport.h"
#include "formctl/RenderTestDlg.h"

namespace {

const QColor kBackground(255, 255, 250);

QImage Grab(RenderTestDlg& dlg) { return dlg.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// After a paint the shared record holds the client's left, 5, right and bottom, the text
// mapping mode, scale 1 and no device context.
void ExpectRecordAfterPaint(const RenderTestDlg& dlg) {
  const VMPageCreateParams& p = RenderTestDlg::RenderPageParameters;
  EXPECT_EQ((std::vector<int32_t>{p.iViewportX, p.iViewportY, p.iWidth, p.iHeight, p.iMapMode}),
            (std::vector<int32_t>{0, 5, dlg.width(), dlg.height(), 1}));
  EXPECT_EQ(p.dScale, 1.0);
  EXPECT_EQ(p.pDC, nullptr);
}

TEST(RenderTestDlg, EmptyScriptShowsOnlyTheBackground) {
  RenderTestDlg dlg;
  dlg.resize(120, 80);
  EXPECT_TRUE(dlg.GetScriptText().empty());
  StderrCapture err;
  QImage image = Grab(dlg);
  err.Restore();
  ASSERT_FALSE(image.isNull());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y), kBackground) << x << "," << y;
}

TEST(RenderTestDlg, PageBoxLandsWherePageUnitsPutIt) {
  RenderTestDlg dlg;
  dlg.resize(300, 240);
  // Box corners are page units: device pixels in the text mapping mode.
  dlg.SetScriptText(
      "RenderPage(; p)\n{\n  p = Page();\n  PageDrawBox(p, 40.0, 30.0, 90.0, 120.0, 1.0);\n}\n");
  QImage image = Grab(dlg);
  const int left = 30, top = 40, right = 120, bottom = 90;
  ASSERT_LT(right, image.width());
  ASSERT_LT(bottom, image.height());
  const QColor black(0, 0, 0);
  EXPECT_EQ(image.pixelColor((left + right) / 2, top), black);
  EXPECT_EQ(image.pixelColor(left, (top + bottom) / 2), black);
  EXPECT_EQ(image.pixelColor(right, (top + bottom) / 2), black);
  EXPECT_EQ(image.pixelColor((left + right) / 2, bottom), black);
  EXPECT_EQ(image.pixelColor((left + right) / 2, top - 2), kBackground);
  EXPECT_EQ(image.pixelColor(right + 2, (top + bottom) / 2), kBackground);
  EXPECT_EQ(image.pixelColor(2, 2), kBackground);

  ExpectRecordAfterPaint(dlg);
}

TEST(RenderTestDlg, CompileErrorStillPaints) {
  RenderTestDlg dlg;
  dlg.resize(100, 60);
  dlg.SetScriptText("RenderPage(\n{\n  Echo(\n");
  StderrCapture err;
  QImage image = Grab(dlg);
  const std::string said = err.Take();
  err.Restore();
  EXPECT_NE(said.find("Error"), std::string::npos) << said;
  EXPECT_EQ(image.pixelColor(50, 30), kBackground);
  EXPECT_EQ(RenderTestDlg::RenderPageParameters.pDC, nullptr);
}

TEST(RenderTestDlg, EachPaintRunsItsOwnEngine) {
  RenderTestDlg dlg;
  dlg.resize(100, 60);
  dlg.SetScriptText("RenderPage()\n{\n  Echo(\"painted\");\n}\n");
  ASSERT_TRUE(ShowActive(&dlg));
  StderrCapture err;
  dlg.repaint();
  dlg.repaint();
  const std::string said = err.Take();
  err.Restore();
  EXPECT_EQ(CountLines(said, "painted"), 2) << said;
  ExpectRecordAfterPaint(dlg);
}

}  // namespace
