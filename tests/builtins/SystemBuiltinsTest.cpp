// The system built-ins against a recording backend, and the real backend's document
// opener given a stand-in program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LangTestSupport.h"
#include "platform/RegistryStore.h"
#include "platform/SystemActions.h"
#include "runtime/os/VMRegistry.h"

namespace {

using namespace langtest;

// Stands in for the real backend: an override writes one text line to m_vLog, in call order, and
// gives a fixed answer, so a test can compare exact strings and nothing happens to the host.
class Recorder : public hx::SystemActions {
 public:
  bool Reboot(uint32_t seconds, const std::string& message) override {
    // Only the length of the message is logged, so a 300-character message shows up as "300" and
    // not as its text.
    m_vLog.push_back("reboot " + std::to_string(seconds) + " " + std::to_string(message.size()));
    return true;
  }
  bool LogOff() override {
    m_vLog.push_back("logoff");
    // Unlike the other yes/no actions this one answers false, which lets a test see that the
    // built-in passes the backend's answer on.
    return false;
  }
  bool Beep(uint32_t frequency, uint32_t durationMs) override {
    m_vLog.push_back("beep " + std::to_string(frequency) + " " +
                     std::to_string(durationMs));
    return true;
  }
  int OpenDocument(const std::string& path) override {
    m_vLog.push_back("open " + path);
    return m_iOpenResult;
  }
  bool Run(const std::vector<std::string>& argv) override {
    std::string line = "run";
    // The angle brackets make argument boundaries visible: a path with blanks must show up inside
    // a single pair.
    for (const std::string& a : argv) line += " <" + a + ">";
    m_vLog.push_back(line);
    return true;
  }
  std::vector<std::string> m_vLog;
  // Any value but 0 tells ShellExecute that the desktop did not open the document, so by default
  // the tests take the fallback path.
  int m_iOpenResult = 3;
};

class SystemBuiltins : public BuiltinFixture {
 protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hx_system_XXXXXX";
    m_sDir = mkdtemp(pattern);
    // Keys written by Register go to a file in this test's own folder, so file associations do not
    // carry over from one test to the next.
    hx::RegistryStore::SetStorePath(m_sDir + "/registry.db");
    hx::SetActions(&m_oRecorder);
  }
  void TearDown() override {
    // The recorder is a member and dies with the fixture, so it is detached first.
    hx::SetActions(nullptr);
    hx::RegistryStore::SetStorePath("");
    std::string command = "rm -rf '" + m_sDir + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  // Stores value under the empty value name of a key below HKEY_CLASSES_ROOT. A failed ASSERT here
  // leaves only this helper; the test goes on with the failure recorded.
  void Register(const char* key, const char* value) {
    VMRegistry reg;
    ASSERT_TRUE(reg.Connect(hx::HKEY_CLASSES_ROOT, nullptr));
    ASSERT_TRUE(reg.Create(key));
    ASSERT_TRUE(reg.SetString("", value));
    reg.Close();
  }
  Recorder m_oRecorder;
  std::string m_sDir;
};

TEST_F(SystemBuiltins, ActionsReachTheBackendWithTheirValues) {
  // The script gives the duration first and the frequency second, while the backend takes them the
  // other way round. The frequency is also brought into range: 10 becomes 37 and 40000 becomes
  // 32767.
  EXPECT_EQ(Call(builtins::system::Beep, {Int(100), Int(10)}).v.iValue, 1);
  EXPECT_EQ(Call(builtins::system::Beep, {Int(5), Int(40000)}).v.iValue, 1);
  EXPECT_EQ(Call(builtins::system::RebootHost, {Int(90), Str(std::string(300, 'm').c_str())}).v.bValue, 1);
  EXPECT_EQ(Call(builtins::system::ExitWindows, {}).v.iValue, 0) << "the backend's answer";
  ASSERT_EQ(m_oRecorder.m_vLog.size(), 4u);
  EXPECT_EQ(m_oRecorder.m_vLog[0], "beep 37 100");
  EXPECT_EQ(m_oRecorder.m_vLog[1], "beep 32767 5");
  EXPECT_EQ(m_oRecorder.m_vLog[2], "reboot 90 300") << "the backend cuts the message";
  EXPECT_EQ(m_oRecorder.m_vLog[3], "logoff");
}

TEST_F(SystemBuiltins, ShellExecuteFallsBackToTheStoredCommandWithThePathAsOneArgument) {
  // Blanks, quotes and a semicolon in one name: a path that was split again or handed to a shell
  // would come out as something other than one argument.
  const char* tricky = "/tmp/my doc \"quoted\"; rm -rf x.txt";
  Register(".txt", "txtfile");
  // The lookup takes two steps: the extension's key names a class, and that class's
  // shell\open\command key holds the command. The log first gets the "open" attempt, then the
  // "run" line.
  Register("txtfile\\shell\\open\\command", "\"/usr/bin/my editor\" -n \"%1\" --after");
  EXPECT_EQ(Call(builtins::system::ShellExecute, {Str(tricky)}).v.bValue, 1);
  ASSERT_EQ(m_oRecorder.m_vLog.size(), 2u);
  // The argument holding %1 becomes the path, and what follows it in the stored command is
  // dropped: "--after" does not arrive.
  EXPECT_EQ(m_oRecorder.m_vLog[1], std::string("run </usr/bin/my editor> <-n> <") + tricky + ">");

  Register(".bare", "barefile");
  Register("barefile\\shell\\open\\command", "viewer %1 rest");
  Call(builtins::system::ShellExecute, {Str("/x/y.bare")});
  EXPECT_EQ(m_oRecorder.m_vLog.back(), "run <viewer> </x/y.bare>");
  // A relative name with a leading dash gets "./" in front, so the started program cannot read it
  // as an option.
  Call(builtins::system::ShellExecute, {Str("-n.bare")});
  EXPECT_EQ(m_oRecorder.m_vLog.back(), "run <viewer> <./-n.bare>") << "a name is never an option";

  m_oRecorder.m_vLog.clear();
  // The answer is 1 even without a registered command; the single log line is the "open" attempt.
  EXPECT_EQ(Call(builtins::system::ShellExecute, {Str("/x/unregistered.zzz")}).v.bValue, 1);
  EXPECT_EQ(m_oRecorder.m_vLog.size(), 1u) << "nothing started";

  m_oRecorder.m_iOpenResult = 0;
  m_oRecorder.m_vLog.clear();
  Call(builtins::system::ShellExecute, {Str("/x/y.bare")});
  EXPECT_EQ(m_oRecorder.m_vLog.size(), 1u) << "the desktop opened it: no fallback";
}

TEST(SystemActions, TheOpenerGetsThePathAsOneArgumentAndReportsFailure) {
  char pattern[] = "/tmp/hx_opener_XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::string opener = dir + "/opener";
  {
    // The unnamed stream is closed at the end of this statement, so the script is complete and no
    // longer open for writing when it is started. It writes the argument count and the first
    // argument, one per line.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << dir << "/args\"\nexit 0\n";
  }
  chmod(opener.c_str(), 0755);
  hx::SystemActions real;
  real.m_sOpener = opener;
  const std::string path = "/tmp/a b; $(touch x) \"q\" -x";
  // A name that starts with a dash reaches the opener as a path, never as an option.
  const struct {
    std::string given, received;
  } cases[] = {{path, path}, {"--help", "./--help"}, {"-x y.txt", "./-x y.txt"}, {"a-b", "a-b"}};
  for (const auto& c : cases) {
    // The args file is read straight after the call, so this check relies on OpenDocument
    // returning only once the opener has ended.
    EXPECT_EQ(real.OpenDocument(c.given), 0) << c.given;
    std::ifstream in(dir + "/args");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "1\n" + c.received + "\n");
  }
  real.m_sOpener = dir + "/missing-program";
  EXPECT_NE(real.OpenDocument(path), 0) << "a failing start is reported";
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0) {
  }
}

TEST(SystemActions, WindowsCommandLineRules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(hx::SplitWindowsCommandLine("a b\t c"), (V{"a", "b", "c"}));
  // A quote may open in the middle of a word and does not end it: c"d e" gives the one argument
  // "cd e".
  EXPECT_EQ(hx::SplitWindowsCommandLine("\"a b\" c\"d e\""), (V{"a b", "cd e"}));
  // Two backslashes before a quote give one backslash and the quote still groups; one backslash
  // before a quote gives a literal quote; a backslash before anything else stays as it is.
  EXPECT_EQ(hx::SplitWindowsCommandLine("a\\\\\"b c\" d\\\"e f\\g"), (V{"a\\b c", "d\"e", "f\\g"}));
  EXPECT_EQ(hx::SplitWindowsCommandLine("  "), V{});
  // An empty pair of quotes is one empty argument, whereas blanks alone give no argument at all.
  EXPECT_EQ(hx::SplitWindowsCommandLine("\"\""), (V{""}));
}

}  // namespace

namespace {

class SystemPaths : public langtest::BuiltinFixture {};

TEST_F(SystemPaths, TempFileNameMakesAnEmptyOwnerOnlyFile) {
  VMValueCell r = Call(builtins::systempaths::SysGetTempFileName, {});
  ASSERT_EQ(r.v_type, DT_STRING);
  std::string path = r.GetStringText();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_size, 0);
  // The mask removes the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(path.find("/TMP"), std::string::npos);
  // This fixture has no folder of its own to clear, so the test removes the file itself.
  unlink(path.c_str());
}

}  // namespace
