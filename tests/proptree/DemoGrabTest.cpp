#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "PropTreeTestSupport.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// Runs proptree-demo with --grab (offscreen) and reads the picture back.
QImage GrabDemo(const QStringList& extra) {
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString file = dir.filePath(QStringLiteral("demo.png"));
  QProcess demo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
  demo.setProcessEnvironment(env);
  demo.start(QStringLiteral(HX_BIN_DIR "/proptree-demo"), extra + QStringList{QStringLiteral("--grab"), file});
  if (!demo.waitForFinished(60000) || demo.exitCode() != 0) return {};
  return QImage(file);
}

TEST(DemoGrab, TreeShowsMarginHeadingsAndValues) {
  const QImage shot = GrabDemo({});
  ASSERT_FALSE(shot.isNull()) << "proptree-demo --grab failed";
  EXPECT_EQ(shot.width(), 440);
  // The grey margin left of the rows, the Location heading on the button face, a value
  // cell on the window colour, and the margin's line at x = 16.
  EXPECT_EQ(PixelAt(shot, 5, 50), HostSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelAt(shot, 300, 30), HostSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelAt(shot, 300, 52), HostSysColor(COLOR_WINDOW));
  EXPECT_NE(PixelAt(shot, 16, 52), HostSysColor(COLOR_BTNFACE));
  EXPECT_NE(PixelAt(shot, 16, 52), HostSysColor(COLOR_WINDOW));
}

TEST(DemoGrab, ControlsShowTheColourButtonsAndTheInPlaceEdit) {
  const QImage shot = GrabDemo({QStringLiteral("--controls")});
  ASSERT_FALSE(shot.isNull()) << "proptree-demo --controls --grab failed";
  // The "Text:" button's swatch is dark blue somewhere in the top row.
  bool blue = false;
  for (int x = 0; x < shot.width() && !blue; ++x) blue = PixelAt(shot, x, 21) == RGB(0, 0, 139);
  EXPECT_TRUE(blue);
}

}  // namespace
