// One QApplication for the whole test program, on Qt's offscreen platform (set here too,
// so the binary also runs on its own), with the application's profile in a directory of
// its own so no test touches the user's settings.
#include "QtTestEnvironment.h"

namespace {

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new hxtest::QtEnvironment("test_ui"));

}  // namespace
