// One QApplication for the view tests on Qt's offscreen platform, with fixed pixel
// metrics: 96 dpi fonts, the Fusion style, DejaVu Sans Mono loaded, a caret that never
// blinks, and the application's profile in a folder of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/FontSubstitution.h"

namespace {

class ViewEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "96", 1);
    std::string config = (std::filesystem::temp_directory_path() / "hxviewXXXXXX").string();
    if (mkdtemp(config.data())) {
      m_config = config;
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "test_editor_view";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setCursorFlashTime(0);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    hx::ui::InstallFontSubstitutions();
  }
  void TearDown() override {
    delete m_app;
    std::error_code ec;
    if (!m_config.empty()) std::filesystem::remove_all(m_config, ec);
  }

 private:
  QApplication* m_app = nullptr;
  std::string m_config;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

}  // namespace
