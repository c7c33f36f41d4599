/*
 * Tests the object that reads, sets and deletes environment variables, both in this process and,
 * on request, among the system values in the registry store. The tests share one variable name,
 * which teardown removes, and the base fixture gives each test its own store. The object also
 * keeps a copy of the environment for Find, filled on first use or by a refresh, so Find can lag
 * behind GetVariable, which reads the live value.
 */
#include "runtime/os/VMEnvironmentVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "platform/Environment.h"
#include "runtime/os/VMProcess.h"
#include "runtime/os/VMRegistry.h"

namespace {

using hxos::OsTest;

class VMEnvironmentTest : public OsTest {
 protected:
  // The process environment outlives a test, unlike the store, so the variable is removed here; a
  // null value means remove.
  void TearDown() override {
    hx::SetEnvironmentValue("HX_ENV_OBJECT", nullptr);
    OsTest::TearDown();
  }

  // The system value's type and stored size; false when it is not there.
  static bool SystemValue(const char* name, uint32_t* type, uint32_t* size, VMString* text) {
    // Reads straight from the registry, past the object under test. The first query passes no
    // buffer and so gets just type and size; the text is read only when asked for. False can come
    // from any step.
    VMRegistry reg;
    if (!reg.Connect(hx::HKEY_LOCAL_MACHINE, nullptr) || !reg.Open(kSystemEnvironmentKey, hx::KEY_READ)) return false;
    if (!reg.QueryValue(name, type, nullptr, size)) return false;
    return text == nullptr || reg.ReadString(name, *text);
  }
};

TEST_F(VMEnvironmentTest, GetTellsWhyNothingCame) {
  VMEnvironmentVariables env;
  // Starts with old text to show that a failed get empties the output.
  VMString value = "stale";
  EXPECT_EQ(env.GetVariable("HX_ENV_OBJECT", value), 0);
  EXPECT_STREQ(env.GetErrorText(), "No Environment Variable of that name");
  EXPECT_STREQ(value, "");
  // A new object for each case, so that an error text cannot be left over from the one before.
  VMEnvironmentVariables other;
  EXPECT_EQ(other.GetVariable("", value), 0);
  EXPECT_STREQ(other.GetErrorText(), "Failed to pass name");

  // An empty value is a value.
  VMEnvironmentVariables empty;
  ASSERT_EQ(empty.SetVariable("HX_ENV_OBJECT", "", false, false), 1);
  // The result is the value's length, so 0 means either an empty value or a failure. Only the
  // error text tells them apart.
  EXPECT_EQ(empty.GetVariable("HX_ENV_OBJECT", value), 0);
  EXPECT_STREQ(empty.GetErrorText(), "");
  ASSERT_EQ(empty.SetVariable("HX_ENV_OBJECT", "a=b;c", false, false), 1);
  EXPECT_EQ(empty.GetVariable("HX_ENV_OBJECT", value), 5);
  EXPECT_STREQ(value, "a=b;c");
  // An equals sign is fine inside a value, as in "a=b;c", but not in a name, where it would end
  // the name.
  EXPECT_EQ(empty.SetVariable("BAD=NAME", "x", false, false), 0);
  EXPECT_EQ(empty.SetVariable("", "x", false, false), 0);
}

TEST_F(VMEnvironmentTest, CopyFindAndAppendAsTheBuiltInsDo) {
  // Set through the platform layer, so the object has to find a value it did not write itself.
  ASSERT_EQ(hx::SetEnvironmentValue("HX_ENV_OBJECT", "one"), 0u);
  VMEnvironmentVariables env;
  EXPECT_FALSE(env.IsLoaded());
  VMString value;
  ASSERT_TRUE(env.Find("HX_ENV_OBJECT", value));  // loads the copy first
  EXPECT_TRUE(env.IsLoaded());
  EXPECT_STREQ(value, "one");
  // AppendEnvironmentVar: refresh, get, append, set, get again.
  ASSERT_EQ(env.Refresh(), 0);
  ASSERT_EQ(env.GetVariable("HX_ENV_OBJECT", value), 3);
  value += ":two";
  ASSERT_EQ(env.SetVariable("HX_ENV_OBJECT", value, false, false), 1);
  EXPECT_EQ(env.GetVariable("HX_ENV_OBJECT", value), 7);
  EXPECT_STREQ(value, "one:two");
  // The copy is only what the last refresh saw.
  ASSERT_TRUE(env.Find("HX_ENV_OBJECT", value));
  EXPECT_STREQ(value, "one");
  // The last argument asks for the copy to be refreshed after the change, so Find now sees the new
  // value without a separate Refresh.
  ASSERT_EQ(env.SetVariable("HX_ENV_OBJECT", "three", false, true), 1);
  ASSERT_TRUE(env.Find("HX_ENV_OBJECT", value));
  EXPECT_STREQ(value, "three");
}

TEST_F(VMEnvironmentTest, DeleteReportsWhetherTheVariableWasRemoved) {
  ASSERT_EQ(hx::SetEnvironmentValue("HX_ENV_OBJECT", "x"), 0u);
  // DelEnvironmentVar makes a fresh object and deletes at once.
  VMEnvironmentVariables env;
  EXPECT_EQ(env.DeleteVariable("HX_ENV_OBJECT", false), 1);
  EXPECT_FALSE(hx::GetEnvironmentValue("HX_ENV_OBJECT", nullptr));
  VMEnvironmentVariables again;
  // The variable is gone by now, so a second delete returns 0.
  EXPECT_EQ(again.DeleteVariable("HX_ENV_OBJECT", false), 0);
  // An empty value is removed like any other.
  ASSERT_EQ(hx::SetEnvironmentValue("HX_ENV_OBJECT", ""), 0u);
  VMEnvironmentVariables empty;
  EXPECT_EQ(empty.DeleteVariable("HX_ENV_OBJECT", false), 1);
}

TEST_F(VMEnvironmentTest, SystemValuesLiveInTheRegistryStore) {
  VMEnvironmentVariables env;
  ASSERT_EQ(env.Refresh(), 0);
  // The third argument also writes the value to the system key in the store.
  ASSERT_EQ(env.SetVariable("HX_ENV_OBJECT", "abc", true, false), 1);
  uint32_t type = 0, size = 0;
  VMString text;
  ASSERT_TRUE(SystemValue("HX_ENV_OBJECT", &type, &size, &text));
  EXPECT_EQ(type, hx::REG_SZ);
  EXPECT_EQ(size, 4u);  // with its terminator
  EXPECT_STREQ(text, "abc");

  VMEnvironmentVariables del;
  EXPECT_EQ(del.DeleteVariable("HX_ENV_OBJECT", true), 1);
  EXPECT_FALSE(SystemValue("HX_ENV_OBJECT", &type, &size, nullptr));
  // Gone from the system already: the system part fails.
  ASSERT_EQ(hx::SetEnvironmentValue("HX_ENV_OBJECT", "x"), 0u);
  VMEnvironmentVariables second;
  // The result is 0 because the system part failed, yet the process variable is removed. A 0
  // therefore does not mean that nothing changed.
  EXPECT_EQ(second.DeleteVariable("HX_ENV_OBJECT", true), 0);
  EXPECT_FALSE(hx::GetEnvironmentValue("HX_ENV_OBJECT", nullptr));
}

TEST_F(VMEnvironmentTest, AChildSeesTheChange) {
  VMEnvironmentVariables env;
  ASSERT_EQ(env.SetVariable("HX_ENV_OBJECT", "for the child", false, false), 1);
  std::vector<std::string> out;
  ASSERT_EQ(RunProcessCaptureOutput("printf '%s' \"$HX_ENV_OBJECT\"", out, nullptr), 1);
  std::string all;
  // Output may arrive in several pieces, so they are joined before comparing.
  for (const std::string& s : out) all += s;
  EXPECT_EQ(all, "for the child");
  ASSERT_EQ(env.DeleteVariable("HX_ENV_OBJECT", false), 1);
  out.clear();
  // The shell form with "-" gives "unset" only for a variable that does not exist. An empty one
  // would print nothing, so this tells removal from emptying.
  ASSERT_EQ(RunProcessCaptureOutput("printf '%s' \"${HX_ENV_OBJECT-unset}\"", out, nullptr), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "unset");
}

}  // namespace
