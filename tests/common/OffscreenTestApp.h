#pragma once
// The one QApplication of a GUI test program, on Qt's offscreen platform (set here too,
// so a binary also runs on its own; HX_TEST_ON_DISPLAY=1 keeps the platform the
// environment names, to watch the tests on a real X server), with the application's profile and runtime files in
// a directory of its own so no test touches the user's settings. Made in a GoogleTest
// environment's SetUp and destroyed in its TearDown.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class COffscreenTestApp {
 public:
  explicit COffscreenTestApp(const char* programName) {
    const char* onDisplay = getenv("HX_TEST_ON_DISPLAY");
    if (!onDisplay || std::string(onDisplay) != "1") setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string config = (std::filesystem::temp_directory_path() / "hxguiXXXXXX").string();
    if (mkdtemp(config.data())) {
      m_config = config;
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    m_name = programName;
    m_argv[0] = m_name.data();
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
  }
  ~COffscreenTestApp() {
    m_app.reset();
    std::error_code ec;
    if (!m_config.empty()) std::filesystem::remove_all(m_config, ec);
  }

 private:
  std::string m_name;
  int m_argc = 1;
  char* m_argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> m_app;
  std::string m_config;
};
