// One QApplication for the whole test program, on Qt's offscreen platform (set here too,
// so the binary also runs on its own), with the application's profile in a directory of
// its own so no test touches the user's settings.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string config = (std::filesystem::temp_directory_path() / "hxuiXXXXXX").string();
    if (mkdtemp(config.data())) {
      m_config = config;
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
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

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
