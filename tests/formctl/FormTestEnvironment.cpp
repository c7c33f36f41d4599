// One QApplication for the form-control tests, on Qt's offscreen platform, with the
// Fusion style and DejaVu fonts so geometry and pixels do not depend on the machine, and
// the recording host services.
#include <gtest/gtest.h>

#include <QFont>
#include <QStyleFactory>

#include <memory>

#include "../common/OffscreenTestApp.h"
#include "FormTestSupport.h"

CRecordingHost& TestHost() {
  static CRecordingHost host;
  return host;
}

namespace {

class FormEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_app = std::make_unique<COffscreenTestApp>("test_formctl");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    TestHost().Register();
  }
  void TearDown() override {
    TestHost().Unregister();
    m_app.reset();
  }

 private:
  std::unique_ptr<COffscreenTestApp> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new FormEnvironment);

}  // namespace
