// The environment's tests: the GUI test programs' one offscreen application
// (HX_TEST_ON_DISPLAY=1 keeps a real X server's platform), with the text views' set-up:
// 96 dpi, the Fusion style, DejaVu Sans Mono loaded, no cursor blinking.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStyleFactory>

#include <memory>

#include "../common/OffscreenTestApp.h"

namespace {

class IdeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_FONT_DPI", "96", 1);
    // No test opens a document with the desktop's program (also when run outside ctest).
    setenv("HX_SYSTEM_ACTIONS", "record", 0);
    m_app = std::make_unique<COffscreenTestApp>("test_ide");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setCursorFlashTime(0);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  }
  void TearDown() override { m_app.reset(); }

 private:
  std::unique_ptr<COffscreenTestApp> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new IdeEnvironment);

}  // namespace
