// The environment's tests run offscreen unless the caller chose a platform (xvfb-run
// with QT_QPA_PLATFORM=xcb for a real X server), with the text views' set-up.
#include "../ui/QtTestEnvironment.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new hxtest::QtEnvironment("test_ide", true, true));

}  // namespace
