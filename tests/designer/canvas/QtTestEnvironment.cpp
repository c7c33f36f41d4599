// One QApplication for the whole test program, on Qt's offscreen platform, with the
// application's profile in a directory of its own so no test touches the user's settings.
#include <gtest/gtest.h>

#include <memory>

#include "../../common/OffscreenTestApp.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_app = std::make_unique<COffscreenTestApp>("test_designer"); }
  void TearDown() override { m_app.reset(); }

 private:
  std::unique_ptr<COffscreenTestApp> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
