#include "runtime/os/VMProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OsTestSupport.h"
#include "platform/Win32Error.h"

namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& s : parts) all += s;
  return all;
}

// Waits for a file that a started process writes.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    std::string text = hxos::ReadAll(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::string();
}

class CountingHook : public VMProcessOutputHook {
 public:
  void OnProcessOutput() override { ++count; }
  int count = 0;
};

TEST(VMProcess, FindRunningProcessMatchesTheWholeName) {
  hxos::TempFolder dir;
  // A copy of sleep under a name no other process has.
  std::string name = "hxsleep" + std::to_string(getpid());
  std::string program = dir.File(name);
  std::filesystem::copy_file("/bin/sleep", program);
  hx::ProcessHandle h = LaunchProcessGetHandle(program.c_str(), "30");
  ASSERT_NE(h, 0u);
  // The new process shows its program's name once it runs it.
  VMString status;
  bool found = false;
  for (int i = 0; i < 400 && !found; ++i) {
    found = FindRunningProcess(".", name.c_str(), status);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(found);
  EXPECT_STREQ(status, "");
  EXPECT_TRUE(FindRunningProcess(".", (name + ".exe").c_str(), status));
  EXPECT_TRUE(FindRunningProcess(nullptr, (name + ".EXE").c_str(), status));
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  for (const std::string& miss : {upper, name.substr(0, name.size() - 1), name.substr(1), std::string("hxsleep"),
                                  name + "x", std::string("")})
    EXPECT_FALSE(FindRunningProcess(".", miss.c_str(), status)) << miss;

  kill(hx::ProcessIdOf(h), SIGKILL);
  EXPECT_EQ(hx::WaitForProcess(h, 20000), hx::kWaitObject0);
  hx::CloseProcessHandle(h);
  EXPECT_FALSE(FindRunningProcess(".", name.c_str(), status));
}

TEST(VMProcess, ProcessListOfOtherMachines) {
  VMString list, status;
  EXPECT_TRUE(ListProcesses(".", list, status));
  EXPECT_NE(std::string(list).find("test_runtime/"), std::string::npos);
  EXPECT_FALSE(FindRunningProcess("nosuchbox", "init", status));
  EXPECT_STREQ(status, "PDH_CSTATUS_NO_MACHINE");
  EXPECT_FALSE(ListProcesses("a-name-of-fourteen", list, status));
  EXPECT_STREQ(status, "PDH_INVALID_ARGUMENT");
  EXPECT_EQ(ProcessStatusName(PDH_MORE_DATA), std::string("PDH_MORE_DATA"));
  EXPECT_EQ(ProcessStatusName(1), nullptr);
}

TEST(VMProcess, CapturedOutputWithItsTailAndNulBytes) {
  std::vector<std::string> out;
  CountingHook hook;
  ASSERT_EQ(RunProcessCaptureOutput("sh -c \"printf 'a\\000b'; sleep 0.05; printf 'c' >&2; printf tail\"", out, &hook), 1);
  EXPECT_EQ(Joined(out), std::string("a\0bctail", 8));
  EXPECT_EQ(hook.count, static_cast<int>(out.size()));
  EXPECT_GE(out.size(), 1u);

  // Nothing written: nothing captured, still started.
  out.clear();
  EXPECT_EQ(RunProcessCaptureOutput("exit 4", out, nullptr), 1);
  EXPECT_TRUE(out.empty());
  // A command the shell cannot find is still a started process that reports it.
  out.clear();
  EXPECT_EQ(RunProcessCaptureOutput("no-such-command-here", out, nullptr), 1);
  EXPECT_NE(Joined(out).find("not found"), std::string::npos);

  out.clear();
  EXPECT_EQ(RunProcessCaptureOutput(nullptr, out, nullptr), 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "Unable To Start Process");
  EXPECT_EQ(out[1], "Error: '87' was returned from the system\r\n");
  EXPECT_EQ(out[2], hx::FormatSystemMessage(87));
}

TEST(VMProcess, LaunchRunsInTheProgramsFolder) {
  hxos::TempFolder dir;
  std::string program = dir.File("a dir;x/show.sh");
  hxos::WriteAll(program, "#!/bin/sh\nprintf '%s|%s\\n' \"$(pwd)\" \"$*\" > out.txt\n");
  chmod(program.c_str(), 0755);
  std::string folder = dir.File("a dir;x");
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  // The program path is quoted for the shell; an argument naming another folder does not
  // change where the program runs.
  std::string line = "'" + program + "' /other/folder/arg";
  ASSERT_EQ(LaunchProcess(line.c_str()), 1);
  EXPECT_EQ(WaitForFile(folder + "/out.txt"), folder + "|/other/folder/arg\n");
  std::filesystem::remove(folder + "/out.txt");

  // The program path is never read by the shell, whatever characters it has.
  hx::ProcessHandle h = LaunchProcessGetHandle(program.c_str(), "one two");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(hx::WaitForProcess(h, 20000), hx::kWaitObject0);
  hx::CloseProcessHandle(h);
  EXPECT_EQ(WaitForFile(folder + "/out.txt"), folder + "|one two\n");

  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);

  // Without a path the command runs in the caller's folder.
  std::vector<std::string> out;
  ASSERT_EQ(RunProcessCaptureOutput("pwd", out, nullptr), 1);
  EXPECT_EQ(Joined(out), std::string(before) + "\n");
  EXPECT_EQ(ProgramFolderOf("/usr/bin/env"), "/usr/bin");
  EXPECT_EQ(ProgramFolderOf("/env"), "/");
  EXPECT_EQ(ProgramFolderOf("bin/tool"), "");

  // A missing program: the shell starts and reports it with its exit code.
  h = LaunchProcessGetHandle(dir.File("missing").c_str(), nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(hx::WaitForProcess(h, 20000), hx::kWaitObject0);
  uint32_t code = 0;
  EXPECT_TRUE(hx::GetProcessExitCode(h, &code));
  EXPECT_EQ(code, 127u);
  hx::CloseProcessHandle(h);
  EXPECT_EQ(LaunchProcessGetHandle("", nullptr), 0u);
  EXPECT_EQ(LaunchProcess(""), 0);
}

}  // namespace
