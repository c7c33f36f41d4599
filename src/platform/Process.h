#pragma once
// Child processes: started with posix_spawn (never fork and chdir in this process), with
// the environment copied under its lock, every descriptor of ours close-on-exec, default
// signal dispositions and an empty signal mask. A child's working folder is set by the
// spawn itself. Children that nobody waits for are reaped in the background, so none is
// left a zombie.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hx {

// A process handle: 0 is none. The caller owns a handle and closes it.
using ProcessHandle = uintptr_t;

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStillActive = 259;

struct SpawnRequest {
  // argv[0] is the program's path, run as it is (no search of PATH).
  std::vector<std::string> argv;
  // The child's working folder; empty: the caller's.
  std::string workDir;
  // Descriptors for the child's standard output and error; -1: the caller's.
  int stdoutFd = -1;
  int stderrFd = -1;
  // Standard input from /dev/null instead of the caller's.
  bool nullStdin = false;
  // The child starts a session of its own and leads its process group.
  bool newSession = false;
};

// Starts a process: its id, or -1 with the last error set (the program or the working
// folder missing, ...).
pid_t SpawnProcess(const SpawnRequest& request);

// The argument vector that runs a command line unchanged through /bin/sh -c.
std::vector<std::string> ShellArguments(const std::string& commandLine);

// The first word of a shell command line with its quoting removed ("" when there is
// none); stops at blanks and at the shell's operators outside quotes.
std::string FirstCommandWord(std::string_view commandLine);

// Reaps a child in the background once it ends.
void ReapInBackground(pid_t pid);

// A handle that owns waiting for the child pid.
ProcessHandle OpenProcessHandle(pid_t pid);
pid_t ProcessIdOf(ProcessHandle handle);
// kWaitObject0 when the process has ended, kWaitTimeout, or kWaitFailed for a bad handle.
uint32_t WaitForProcess(ProcessHandle handle, uint32_t timeoutMs);
// The exit code (kStillActive while it runs; 128 + the signal number for a process ended
// by a signal); false for a bad handle.
bool GetProcessExitCode(ProcessHandle handle, uint32_t* code);
// A process still running goes on and is reaped when it ends.
bool CloseProcessHandle(ProcessHandle handle);

// Runs a process to its end with its standard output and error on one pipe, standard
// input from /dev/null. Every batch of bytes read in one wake-up goes to onChunk as one
// string, NUL bytes kept; what is still in the pipe when the process ends is read too,
// and a descendant that keeps the pipe open does not hold the call once the process has
// ended. onStarted, when given, learns the child's id as soon as it runs. False when the
// process could not be started (error tells why).
bool RunCapturingOutput(const SpawnRequest& request, const std::function<void(std::string&&)>& onChunk,
                        uint32_t* error, int* exitCode, const std::function<void(pid_t)>& onStarted = {});

// Moves the calling thread's scheduling priority by delta nice steps (negative: higher)
// for its lifetime, best effort, and puts back what it was.
class ScopedThreadPriority {
 public:
  explicit ScopedThreadPriority(int delta);
  ~ScopedThreadPriority();
  ScopedThreadPriority(const ScopedThreadPriority&) = delete;
  ScopedThreadPriority& operator=(const ScopedThreadPriority&) = delete;

 private:
  int m_iSaved = 0;
  bool m_bChanged = false;
};

// Best effort: raises a process's priority by steps relative to the caller's.
void RaiseProcessPriority(pid_t pid, int steps);

}  // namespace hx
