/*
 * Runs real child processes, mostly small shell commands, and checks what comes back: output, exit
 * codes, start errors and handle states. Capture is the shared route for the output tests: it
 * builds a spawn request, collects the chunks and hands back the joined text. The handle test goes
 * step by step instead, from spawning to opening, waiting and closing. The remaining tests cover
 * command line parsing, thread priority, the process list and the environment. Environment
 * variables belong to the whole test process, so each test that sets one removes it again.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "OsTempDir.h"
#include "platform/Environment.h"
#include "platform/ProcessList.h"
#include "platform/Win32Error.h"

namespace {

// Joins the chunks in the order they arrive. A failed start is recorded as a test failure but does
// not stop the caller, which then gets whatever text was collected. Pass chunks to see how the
// callback was called, and exitCode to receive the shell's status.
std::string Capture(const std::string& command, std::vector<std::string>* chunks = nullptr,
                    const std::string& workDir = "", int* exitCode = nullptr) {
  hx::SpawnRequest request;
  request.argv = hx::ShellArguments(command);
  request.workDir = workDir;
  std::string all;
  uint32_t error = 0;
  bool started = hx::RunCapturingOutput(
      request,
      [&](std::string&& chunk) {
        all += chunk;
        if (chunks) chunks->push_back(chunk);
      },
      &error, exitCode);
  EXPECT_TRUE(started) << command;
  EXPECT_EQ(error, 0u);
  return all;
}

TEST(Process, CapturedOutputKeepsNulBytesAndTheTail) {
  int code = -1;
  // Standard error arrives in the same text as standard output. The sleep splits the output, so
  // reading must go on after a pause. The expected text has 3 + 1 + 3 + 4 + 5 = 16 bytes, and the
  // length is given because a plain literal would end at the NUL.
  EXPECT_EQ(Capture("printf 'one\\000two'; printf ' err' >&2; sleep 0.05; printf ' tail'; exit 3", nullptr, "", &code),
            std::string("one\0two err tail", 16));
  EXPECT_EQ(code, 3);
  // Written just before exiting: still read.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Capture("printf last"), "last");
  // More than a pipe holds, ending at once.
  std::string big = Capture("head -c 300000 /dev/zero | tr '\\000' x; printf END");
  EXPECT_EQ(big.size(), 300003u);
  EXPECT_EQ(big.substr(big.size() - 3), "END");
  std::vector<std::string> chunks;
  // A command that prints nothing must not cause a call with an empty chunk.
  EXPECT_EQ(Capture("true", &chunks), "");
  EXPECT_TRUE(chunks.empty());
}

TEST(Process, CaptureEndsWithTheProcessNotWithItsDescendants) {
  // The background child keeps the pipe open; the run ends when the shell does, while
  // that child still runs.
  std::string out = Capture("sleep 30 & echo $!");
  // The shell prints the process id of its background sleep, which is all the output there is.
  long pid = std::stol(out);
  ASSERT_GT(pid, 0);
  // Signal 0 only tests whether the process exists. Had the capture waited for the pipe to close,
  // 30 seconds would have passed and the sleep would be gone.
  EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0);
  kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST(Process, ChildStartsInItsFolderAndSeesTheEnvironment) {
  hxos::TempFolder dir;
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(hx::SetEnvironmentValue("HX_PROCESS_TEST", "seen by child"), 0u);
  std::string out = Capture("pwd; printf '%s' \"$HX_PROCESS_TEST\"", nullptr, dir.Path());
  // Removed before the checks below, so that a failing one cannot leave the variable to later
  // tests.
  hx::SetEnvironmentValue("HX_PROCESS_TEST", nullptr);
  char real[PATH_MAX];
  // Links in the temporary path are resolved, so the comparison also holds where that folder is
  // reached through a link.
  ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
  EXPECT_EQ(out, std::string(real) + "\nseen by child");
  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  // The folder change must happen in the child alone; the current folder is shared by all threads
  // of this process.
  EXPECT_STREQ(before, after);
}

TEST(Process, StartFailuresAreReported) {
  hx::SpawnRequest request;
  request.argv = {"/no/such/program"};
  EXPECT_EQ(hx::SpawnProcess(request), -1);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_FILE_NOT_FOUND);
  request.argv = {"/bin/true"};
  // The program is now one that can be run, so the folder is what makes the start fail.
  request.workDir = "/no/such/folder";
  EXPECT_EQ(hx::SpawnProcess(request), -1);
  uint32_t error = 0;
  std::vector<std::string> out;
  EXPECT_FALSE(hx::RunCapturingOutput(request, [&](std::string&& c) { out.push_back(c); }, &error, nullptr));
  EXPECT_EQ(error, hx::ERROR_FILE_NOT_FOUND);
  // The bad folder is still set here, yet the empty argument list decides the error code.
  request.argv.clear();
  EXPECT_EQ(hx::SpawnProcess(request), -1);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
}

TEST(Process, HandlesWaitAndReap) {
  hx::SpawnRequest request;
  request.argv = hx::ShellArguments("sleep 0.3; exit 7");
  pid_t pid = hx::SpawnProcess(request);
  ASSERT_GT(pid, 0);
  hx::ProcessHandle h = hx::OpenProcessHandle(pid);
  uint32_t code = 0;
  ASSERT_TRUE(hx::GetProcessExitCode(h, &code));
  // Asking for the code of a running process succeeds and yields kStillActive, so the return value
  // alone does not tell that it has ended.
  EXPECT_EQ(code, hx::kStillActive);
  // A timeout of 0 polls without blocking. The child's 0.3 second sleep leaves time for the checks
  // made while it runs.
  EXPECT_EQ(hx::WaitForProcess(h, 0), hx::kWaitTimeout);
  EXPECT_EQ(hx::WaitForProcess(h, 20000), hx::kWaitObject0);
  ASSERT_TRUE(hx::GetProcessExitCode(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(hx::CloseProcessHandle(h));
  // A closed handle stays invalid: a second close and a wait both report failure.
  EXPECT_FALSE(hx::CloseProcessHandle(h));
  EXPECT_EQ(hx::WaitForProcess(h, 0), hx::kWaitFailed);

  // A handle closed while its child runs: the child is reaped when it ends, by nobody
  // else (no zombie is left behind).
  request.argv = hx::ShellArguments("sleep 0.1");
  pid = hx::SpawnProcess(request);
  ASSERT_GT(pid, 0);
  hx::CloseProcessHandle(hx::OpenProcessHandle(pid));
  bool reaped = false;
  for (int i = 0; i < 400 && !reaped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // A zombie still answers signal 0, so a failing kill shows that the child was really reaped.
    // The loop allows 400 * 25 ms = 10 seconds.
    reaped = kill(pid, 0) != 0;
  }
  EXPECT_TRUE(reaped);
}

TEST(Process, FirstCommandWord) {
  struct Case {
    const char* line;
    const char* word;
  };
  // Quotes and backslashes are removed from the word, and blanks inside quotes or after a
  // backslash belong to it. In the third case the escaped quote stays as a character. A pipe or
  // semicolon ends the word even with no blank before it.
  const Case cases[] = {
      {"/usr/bin/prog arg /other/dir", "/usr/bin/prog"},
      {"  'my dir/prog' x", "my dir/prog"},
      {"\"/a b/c\\\"d\" e", "/a b/c\"d"},
      {"/a\\ b/c", "/a b/c"},
      {"ls|wc", "ls"},
      {"cmd;other", "cmd"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::FirstCommandWord(c.line), c.word) << c.line;
}

TEST(Process, ThreadPriorityIsPutBack) {
  // Linux keeps the nice value per thread, so the thread's own id is asked for, not the process
  // id.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  int before = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  {
    // Raising needs the privilege to; without it nothing changes.
    hx::ScopedThreadPriority raised(-1);
    // A lower nice value means a higher priority: -1 turns 0 into -1 where the system permits it.
    int now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    EXPECT_TRUE(now == before - 1 || now == before) << now;
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), before);
}

TEST(ProcessList, NamesComeFromTheProgram) {
  std::vector<hx::ProcessEntry> all;
  ASSERT_TRUE(hx::ListLocalProcesses(&all));
  bool self = false;
  for (const hx::ProcessEntry& e : all)
    if (e.pid == getpid()) self = e.name == "test_platform";
  EXPECT_TRUE(self);
  EXPECT_EQ(hx::ProcessNameOf(getpid()), "test_platform");
  // INT_MAX lies above the largest process id Linux hands out, so this lookup must find nothing.
  EXPECT_EQ(hx::ProcessNameOf(INT_MAX), "");
}

TEST(Environment, ValuesUnderOneLock) {
  // Starts non-empty, so the later comparison with an empty text shows that the call really wrote
  // to it.
  std::string value = "x";
  EXPECT_FALSE(hx::GetEnvironmentValue("HX_ENV_TEST_MISSING", &value));
  ASSERT_EQ(hx::SetEnvironmentValue("HX_ENV_TEST", ""), 0u);
  EXPECT_TRUE(hx::GetEnvironmentValue("HX_ENV_TEST", &value));  // an empty value is a value
  EXPECT_EQ(value, "");
  // An equals sign ends the name in a NAME=value entry, so it cannot be part of one.
  EXPECT_EQ(hx::SetEnvironmentValue("BAD=NAME", "v"), hx::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(hx::SetEnvironmentValue("", "v"), hx::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(hx::SetEnvironmentValue("HX_ENV_TEST_MISSING", nullptr), 0u);

  // Writers and readers on several threads at once.
  std::vector<std::thread> threads;
  // Each thread has a variable of its own, so it must read back exactly what it wrote, whatever
  // the others do. The snapshot in the loop walks the whole environment while other threads are
  // changing it.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      std::string name = "HX_ENV_THREAD_" + std::to_string(t);
      for (int i = 0; i < 300; ++i) {
        hx::SetEnvironmentValue(name, std::to_string(i).c_str());
        std::string v;
        EXPECT_TRUE(hx::GetEnvironmentValue(name, &v));
        EXPECT_EQ(v, std::to_string(i));
        hx::EnvironmentSnapshot();
      }
      hx::SetEnvironmentValue(name, nullptr);
    });
  for (auto& t : threads) t.join();
  bool found = false;
  // Snapshot entries have the form NAME=value, so an empty value leaves just the name and the
  // equals sign.
  for (const std::string& e : hx::EnvironmentSnapshot()) found = found || e == "HX_ENV_TEST=";
  EXPECT_TRUE(found);
  hx::SetEnvironmentValue("HX_ENV_TEST", nullptr);
}

}  // namespace
