#pragma once
// The one QApplication of a GUI test program, on Qt's offscreen platform, with the
// application's profile and runtime files in a folder of its own so no test touches the
// user's settings. With keepPlatform a platform the caller chose stays (xvfb-run with
// QT_QPA_PLATFORM=xcb runs the same tests on a real X server); with viewSetUp the text
// views' set-up too: 96 dpi, the Fusion style, DejaVu Sans Mono, no cursor blinking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hxtest {

class QtEnvironment : public ::testing::Environment {
 public:
  QtEnvironment(const char* pszName, bool bKeepPlatform = false, bool bViewSetUp = false)
      : m_sName(pszName), m_bKeepPlatform(bKeepPlatform), m_bViewSetUp(bViewSetUp) {}

  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", m_bKeepPlatform ? 0 : 1);
    if (m_bViewSetUp) setenv("QT_FONT_DPI", "96", 1);
    std::string config = (std::filesystem::temp_directory_path() / "hxuiXXXXXX").string();
    if (mkdtemp(config.data())) {
      m_config = config;
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    static int argc = 1;
    static char* argv[] = {m_sName.data(), nullptr};
    m_app = new QApplication(argc, argv);
    if (m_bViewSetUp) {
      QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
      QApplication::setCursorFlashTime(0);
      QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    }
  }
  void TearDown() override {
    delete m_app;
    std::error_code ec;
    if (!m_config.empty()) std::filesystem::remove_all(m_config, ec);
  }

 private:
  std::string m_sName;
  bool m_bKeepPlatform;
  bool m_bViewSetUp;
  QApplication* m_app = nullptr;
  std::string m_config;
};

}  // namespace hxtest
