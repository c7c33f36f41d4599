/*
 * Starts child processes with posix_spawn and follows them to their end. A started child can be
 * given a handle, whose table entry remembers whether the child was reaped and with what code; it
 * can be left to a background thread; or it can be run to its end while its output is collected.
 * An exit status can be fetched from the kernel only once, so these ways must not be mixed for one
 * child. Where the kernel offers a pidfd, waits sleep on it; otherwise they look again at short
 * intervals.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/Environment.h"
#include "platform/Waitable.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);  // close-on-exec by its nature
  return fd < 0 ? -1 : static_cast<int>(fd);
#else
  (void)pid;
  return -1;
#endif
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// A descriptor above the standard three, so that the child's dup2 onto 1 and 2 always
// takes a copy without close-on-exec.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up. The old one is closed even when this fails, so the
  // caller has nothing left to close.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

struct ChildEntry {
  pid_t pid;
  int pidfd;
  // Once this is set, waitpid must not be called for pid again: the kernel may give the number to
  // another process.
  bool reaped = false;
  int exitCode = 0;
  // Guards reaped and exitCode; pid and pidfd are filled in before the entry is shared.
  std::mutex lock;
};

struct HandleTable {
  std::mutex lock;
  std::unordered_map<ProcessHandle, std::shared_ptr<ChildEntry>> entries;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// The shared pointer keeps the entry alive for the caller even if the handle is closed meanwhile,
// and the table's lock is not held during a wait.
std::shared_ptr<ChildEntry> Find(ProcessHandle h) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.entries.find(h);
  return it == t.entries.end() ? nullptr : it->second;
}

// Reaps the child when it has ended; true when it is (or was) reaped.
bool TryReap(ChildEntry& e, bool block) {
  std::lock_guard<std::mutex> lock(e.lock);
  if (e.reaped) return true;
  int status = 0;
  pid_t r;
  do {
    // With WNOHANG the result is 0 while the child runs, which leaves reaped false.
    r = waitpid(e.pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == e.pid) {
    e.reaped = true;
    e.exitCode = ExitCodeOf(status);
  } else if (r < 0) {
    e.reaped = true;  // not ours any more (ECHILD): nothing left to wait for
  }
  return e.reaped;
}

}  // namespace

pid_t SpawnProcess(const SpawnRequest& request) {
  // argv[0] is also the path of the program: posix_spawn does not search PATH.
  if (request.argv.empty() || request.argv[0].empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);

  sigset_t mask;
  sigemptyset(&mask);
  // A child inherits the calling thread's blocked signals; the empty mask unblocks them.
  posix_spawnattr_setsigmask(&attr, &mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec unless reset. SIGKILL and SIGSTOP cannot be changed,
  // so they are left out.
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  // The child carries out these actions in the order they are added. The change of folder comes
  // before the program is started, so a relative argv[0] is looked up from workDir.
  if (request.nullStdin) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (request.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdoutFd, 1);
  if (request.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, request.stderrFd, 2);
  if (!request.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.workDir.c_str());

  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // envp points into these strings, so env must live until posix_spawn returns.
  std::vector<std::string> env = EnvironmentSnapshot();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno.
    SetLastErrorFromErrno(rc);
    return -1;
  }
  SetLastError(ERROR_SUCCESS);
  return pid;
}

std::vector<std::string> ShellArguments(const std::string& commandLine) {
  return {"/bin/sh", "-c", commandLine};
}

std::string FirstCommandWord(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  std::string word;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' ||
        c == '(' || c == ')')
      break;
    if (c == '\'') {
      size_t end = line.find('\'', i + 1);
      // An unclosed quote takes the rest of the line; i then lies past the end and the loop stops.
      if (end == std::string_view::npos) end = line.size();
      word.append(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        // Inside double quotes a backslash disappears only before these four characters; before
        // others it stays in the word.
        if (line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' || line[i + 1] == '`'))
          ++i;
        word += line[i++];
      }
      ++i;
    } else if (c == '\\' && i + 1 < line.size()) {
      // Outside quotes the next character is taken literally, even a blank or an operator. A lone
      // backslash at the end of the line is kept by the last branch.
      word += line[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  return word;
}

void ReapInBackground(pid_t pid) {
  // waitpid reads 0 and negative values as groups of children, so it could reap one that belongs
  // to somebody else.
  if (pid <= 0) return;
  try {
    // The thread sleeps in waitpid until the child ends, so the child does not stay behind as a
    // zombie.
    std::thread([pid]() {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: a non-blocking look is the best there is.
    int status;
    waitpid(pid, &status, WNOHANG);
  }
}

ProcessHandle OpenProcessHandle(pid_t pid) {
  if (pid <= 0) return 0;
  auto entry = std::make_shared<ChildEntry>();
  entry->pid = pid;
  // May be -1; WaitForProcess then sleeps in short steps instead of polling the descriptor.
  entry->pidfd = OpenPidFd(pid);
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> lock(t.lock);
  // From the one counter of the waitable layer: a process handle is a handle like any
  // other there (waits, CloseHandle) and its value is never handed out again.
  ProcessHandle h = NewHandleValue();
  t.entries[h] = std::move(entry);
  return h;
}

pid_t ProcessIdOf(ProcessHandle handle) {
  auto e = Find(handle);
  return e ? e->pid : -1;
}

uint32_t WaitForProcess(ProcessHandle handle, uint32_t timeoutMs) {
  auto e = Find(handle);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kWaitFailed;
  }
  // Looking first means a child that has already ended is reported even with a timeout of 0.
  if (TryReap(*e, false)) return kWaitObject0;
  if (timeoutMs == kWaitInfinite) {
    TryReap(*e, true);
    return kWaitObject0;
  }
  // The steady clock is not moved by changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return TryReap(*e, false) ? kWaitObject0 : kWaitTimeout;
    // The cast to milliseconds rounds down, so 0.4 ms left would become 0 and the loop would spin;
    // adding 1 makes it a wait of 1 ms.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
    if (e->pidfd >= 0) {
      pollfd p{e->pidfd, POLLIN, 0};
      // The result is not needed: a pidfd becomes readable when the process ends, and TryReap
      // below settles whether it has.
      poll(&p, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
    }
    if (TryReap(*e, false)) return kWaitObject0;
  }
}

bool GetProcessExitCode(ProcessHandle handle, uint32_t* code) {
  auto e = Find(handle);
  // A null code is reported with the same error as an unknown handle.
  if (!e || code == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *code = TryReap(*e, false) ? static_cast<uint32_t>(e->exitCode) : kStillActive;
  return true;
}

bool CloseProcessHandle(ProcessHandle handle) {
  std::shared_ptr<ChildEntry> e;
  {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // The entry leaves the table under the lock; the closing and reaping are done after it is
    // released.
    e = std::move(it->second);
    t.entries.erase(it);
  }
  if (e->pidfd >= 0) close(e->pidfd);
  // Closing does not end a running child; the background thread takes over its reaping.
  if (!TryReap(*e, false)) ReapInBackground(e->pid);
  return true;
}

// Runs the child with both output streams on one pipe and hands what arrives to onChunk on the
// calling thread. The loop ends when the pipe closes or the child ends, whichever is seen first.
// The result is false only when the child could not be started; a failing program is told by
// exitCode.
bool RunCapturingOutput(const SpawnRequest& request, const std::function<void(std::string&&)>& onChunk,
                        uint32_t* error, int* exitCode, const std::function<void(pid_t)>& onStarted) {
  if (error) *error = ERROR_SUCCESS;
  if (exitCode) *exitCode = 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    uint32_t code = SetLastErrorFromErrno(errno);
    if (error) *error = code;
    return false;
  }
  int readFd = AboveStandard(fds[0]);
  int writeFd = AboveStandard(fds[1]);
  if (readFd < 0 || writeFd < 0) {
    uint32_t code = SetLastErrorFromErrno(errno);
    if (readFd >= 0) close(readFd);
    if (writeFd >= 0) close(writeFd);
    if (error) *error = code;
    return false;
  }
  SpawnRequest spawn = request;
  spawn.stdoutFd = writeFd;
  spawn.stderrFd = writeFd;
  spawn.nullStdin = true;
  pid_t pid = SpawnProcess(spawn);
  uint32_t spawnError = GetLastError();
  // The parent's copy must go, or the pipe would not reach its end when the child closes its side.
  close(writeFd);
  if (pid < 0) {
    close(readFd);
    if (error) *error = spawnError;
    SetLastError(spawnError);
    return false;
  }
  if (onStarted) onStarted(pid);
  // drain reads until the pipe is empty, and a blocking read would hang at that point.
  fcntl(readFd, F_SETFL, fcntl(readFd, F_GETFL) | O_NONBLOCK);
  int pidfd = OpenPidFd(pid);

  // A child that writes without pause would otherwise keep drain busy; after 1048576 bytes the
  // chunk is delivered and the exit check gets its turn.
  constexpr size_t kRoundLimit = 1 << 20;
  constexpr size_t kReadSize = 65536;
  std::unique_ptr<char[]> buffer(new char[kReadSize]);
  bool exited = false;
  int status = 0;

  // Reads what the pipe holds now, at most limit bytes; false at the pipe's end.
  auto drain = [&](std::string& chunk, size_t limit) {
    while (chunk.size() < limit) {
      // Keeps a read from passing the limit: with 1000000 of 1048576 bytes taken, it asks for
      // 48576.
      size_t want = limit - chunk.size() < kReadSize ? limit - chunk.size() : kReadSize;
      ssize_t n = read(readFd, buffer.get(), want);
      if (n > 0) {
        chunk.append(buffer.get(), static_cast<size_t>(n));
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      // An empty pipe that is still open counts as true; other read errors are treated like the
      // end.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
  };

  while (true) {
    pollfd p[2] = {{readFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    // Without a pidfd nothing wakes the loop when the child ends, so it wakes at least every 20 ms
    // to ask waitpid.
    int n = poll(p, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 20);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::string chunk;
    bool open = true;
    if (p[0].revents) open = drain(chunk, kRoundLimit);
    if (!open) {
      // Every writer has closed the pipe; the process is waited for below.
      if (!chunk.empty()) onChunk(std::move(chunk));
      break;
    }
    bool ended = false;
    if (pidfd < 0 || p[1].revents) {
      pid_t r = waitpid(pid, &status, WNOHANG);
      ended = r == pid;
      exited = ended;
    }
    if (ended) {
      // What the process wrote before it ended is in the pipe, at most the pipe's
      // capacity: take all of it, then stop (a descendant may keep the pipe open).
      int capacity = fcntl(readFd, F_GETPIPE_SZ);
      size_t rest = capacity > 0 ? static_cast<size_t>(capacity) : kReadSize;
      std::string tail;
      drain(tail, rest);
      chunk += tail;
      if (!chunk.empty()) onChunk(std::move(chunk));
      break;
    }
    if (!chunk.empty()) onChunk(std::move(chunk));
  }
  // Reached with the child unreaped when it closed its output before ending, or when poll failed;
  // this waits as long as the child runs.
  if (!exited) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd >= 0) close(pidfd);
  close(readFd);
  if (exitCode) *exitCode = ExitCodeOf(status);
  SetLastError(ERROR_SUCCESS);
  return true;
}

ScopedThreadPriority::ScopedThreadPriority(int delta) {
  // Linux keeps a nice value for each thread, so the thread id limits the change to this thread.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  // -1 is also a valid nice value; only errno, cleared beforehand, tells it from a failure.
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (current == -1 && errno != 0) return;
  m_iSaved = current;
  // A higher nice value means a lower priority, so a positive delta slows the thread down. The
  // destructor restores the value only if this succeeded.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), current + delta) == 0) m_bChanged = true;
}

ScopedThreadPriority::~ScopedThreadPriority() {
  if (!m_bChanged) return;
  // Asks for the id again, so the object must be destroyed on the thread that created it.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), m_iSaved);
}

void RaiseProcessPriority(pid_t pid, int steps) {
  errno = 0;
  int mine = getpriority(PRIO_PROCESS, 0);
  if (mine == -1 && errno != 0) return;
  // Counts from the caller's nice value, not the target's: with 5 here and 2 steps the process
  // gets 3.
  setpriority(PRIO_PROCESS, static_cast<id_t>(pid), mine - steps);
}

}  // namespace hx
