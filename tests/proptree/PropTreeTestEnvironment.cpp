// One QApplication for the property-tree tests: offscreen, the Fusion style, DejaVu fonts
// at 96 dpi so geometry and pixels do not depend on the machine, the recording host
// services and a debug-output file the tests read back.
#include <gtest/gtest.h>

#include <QFont>
#include <QStyleFactory>

#include <memory>

#include "../common/OffscreenTestApp.h"
#include "PropTreeTestSupport.h"
#include "ui/ShellSeams.h"

CRecordingHost& TestHost() {
  static CRecordingHost host;
  return host;
}

const std::string& DebugOutputPath() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "hxptdbgXXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return pattern;
  }();
  return path;
}

std::string ReadDebugOutput() {
  std::ifstream in(DebugOutputPath());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ClearDebugOutput() { std::ofstream(DebugOutputPath(), std::ios::trunc); }

namespace {

class PropTreeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_FONT_DPI", "96", 1);
    setenv("HALVEX_DEBUG_OUTPUT", DebugOutputPath().c_str(), 1);
    m_app = std::make_unique<COffscreenTestApp>("test_proptree");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    hx::ui::SetScreenLogPixelsY(96);
    TestHost().Register();
  }
  void TearDown() override {
    TestHost().Unregister();
    m_app.reset();
    std::remove(DebugOutputPath().c_str());
  }

 private:
  std::unique_ptr<COffscreenTestApp> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PropTreeEnvironment);

}  // namespace
