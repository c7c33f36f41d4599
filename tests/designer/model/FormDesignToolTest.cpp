// build/bin/formdesign on the golden design: the design and its export come out byte for
// byte; an export given as input is refused; bad arguments are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../common/TempFolder.h"

namespace {

int RunTool(const std::string& arguments) {
  const std::string command = std::string(HX_BIN_DIR) + "/formdesign " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FormDesignTool, WritesTheDesignAndItsExport) {
  hxtest::TempFolder dir("hx_formdesign_");
  const std::string data = std::string(HX_SOURCE_DIR) + "/tests/designer/data/";
  const std::string form = dir.Path() + "/out.form";
  const std::string xml = dir.Path() + "/out.xml";
  ASSERT_EQ(RunTool(data + "all_kinds.form --save " + form + " --xml " + xml), 0);
  EXPECT_EQ(hxtest::ReadAll(form), hxtest::ReadAll(data + "all_kinds.form"));
  EXPECT_EQ(hxtest::ReadAll(xml), hxtest::ReadAll(data + "all_kinds.xml"));
  EXPECT_EQ(RunTool(data + "all_kinds.xml --save " + dir.Path() + "/x.form"), 1);
  EXPECT_EQ(RunTool(data + "all_kinds.form --save"), 2);
  EXPECT_EQ(RunTool(data + "all_kinds.form --xml " + dir.Path() + "/no/such/dir/x.xml"), 1);
}

}  // namespace
