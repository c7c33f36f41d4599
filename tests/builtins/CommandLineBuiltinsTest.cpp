// RunExtension with libraries that change their value (allowed and not), lack "RunCmd"
// or get a value that is not passed; GetProperty over the machine's command line.
#include <string>
#include <vector>

#include "LangTestSupport.h"
#include "engine/VMVector.h"
#include "platform/Paths.h"

namespace {

using namespace langtest;

class CommandLineBuiltins : public BuiltinFixture {};

TEST_F(CommandLineBuiltins, RunExtensionKeepsPointersTypesAndFlags) {
  // Only the first number and the passed value vary; 2 and 3 are fixed. The tested answers are a +
  // 2 + 3: 1 gives 6 and 99 gives 104, and the passed value 21 does not enter the sum.
  auto run = [&](const char* library, int32_t a, const VMValueCell& value) {
    return Call(builtins::commandline::RunExtension, {Str(library), Int(a), Int(2), Int(3), value});
  };
  EXPECT_EQ(run(HX_CHANGING_EXTENSION, 1, Int(21)).v.iValue, 6);

  VMValueCell text = Str("abc");
  // The block's address is noted before the call, so a replaced pointer can be told from changed
  // characters.
  VMStringBlock* block = text.v.pString;
  EXPECT_EQ(run(HX_CHANGING_EXTENSION, 1, text).v.iValue, 6);
  EXPECT_EQ(text.v.pString, block);
  EXPECT_STREQ(text.GetStringText(), "Abc") << "its characters may change";

  StderrCapture err;
  // With 99 the library puts another pointer in place of the text's. The sum 99 + 2 + 3 = 104
  // still comes back.
  EXPECT_EQ(run(HX_CHANGING_EXTENSION, 99, text).v.iValue, 104);
  EXPECT_EQ(text.v.pString, block);
  EXPECT_STREQ(text.GetStringText(), "Abc") << "a replaced pointer is put back";
  EXPECT_NE(err.Take().find("RunExtension"), std::string::npos) << "and an error text printed";

  // Without "RunCmd": -1; a Vector passes a null pointer (the library answers -7).
  EXPECT_EQ(run(HX_NORUN_EXTENSION, 1, Int(1)).v.iValue, -1);
  VMValueCell vector;
  vector.AdoptObject(DT_USERVECTOR, new VMVector);
  EXPECT_EQ(run(HX_CHANGING_EXTENSION, 1, vector).v.iValue, -7);
  // A library that cannot be loaded gives the same -1 as one without "RunCmd".
  EXPECT_EQ(run("/no/such/library.so", 1, Int(1)).v.iValue, -1);

  // A relative name with a folder is the engine's directory's.
  std::string library = HX_CHANGING_EXTENSION;
  // The library's own folder becomes the current one, so "./" plus the bare file name must lead
  // back to it.
  Machine().SetCurrentDirectory(hx::DirectoryOf(library));
  EXPECT_EQ(run(("./" + hx::FileNameOf(library)).c_str(), 1, Int(5)).v.iValue, 6);
}

TEST_F(CommandLineBuiltins, GetPropertyGivesArgumentsAndOptions) {
  Machine().GetCmdLineOptions().AddOption("MODE", 0x01, "a mode");
  Machine().GetCmdLineOptions().AddOption("FAST", 0x00, "a switch");
  std::vector<std::string> words = {"script.orvin", "-MODE", "quick", "-FAST", "rest"};
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change while argv is in use.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The count is 5: the closing null pointer is not part of it.
  Machine().SetCommandLine(static_cast<int>(words.size()), argv.data());
  VMValueCell r = Call(builtins::commandline::GetProperty, {Int(0)});
  EXPECT_STREQ(r.GetStringText(), "script.orvin");
  // Indexes count option words too: "rest" is word 4, after "-MODE", "quick" and "-FAST".
  EXPECT_STREQ(Call(builtins::commandline::GetProperty, {Int(4)}).GetStringText(), "rest");
  EXPECT_EQ(Call(builtins::commandline::GetProperty, {Int(5)}).v_type, DT_NIL);
  EXPECT_EQ(Call(builtins::commandline::GetProperty, {Int(-1)}).v_type, DT_NIL);
  // A double is not taken as an index, though word 1 exists.
  EXPECT_EQ(Call(builtins::commandline::GetProperty, {Dbl(1.0)}).v_type, DT_NIL);
  // Option names are found in either case and without the dash; the value is the word that
  // followed.
  EXPECT_STREQ(Call(builtins::commandline::GetProperty, {Str("mode")}).GetStringText(), "quick");
  EXPECT_EQ(Call(builtins::commandline::GetProperty, {Str("FAST")}).v_type, DT_STRING);
  EXPECT_EQ(Call(builtins::commandline::GetProperty, {Str("other")}).v_type, DT_NIL);
}

}  // namespace

namespace {

TEST(HostName, IsCutToItsFirst14Characters) {
  EXPECT_EQ(builtins::systempaths::HostNameOf("abcdefghijklmnopqrst"), "abcdefghijklmn");
  EXPECT_EQ(builtins::systempaths::HostNameOf("short"), "short");
  EXPECT_EQ(builtins::systempaths::HostNameOf(""), "");
}

}  // namespace
