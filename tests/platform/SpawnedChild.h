#pragma once
// A child process for tests that talk to a second process: its standard output on a
// pipe, read line by line; ended (SIGTERM, or SIGKILL with Kill) and reaped at the end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Process.h"

namespace hxtest {

class SpawnedChild {
 public:
  explicit SpawnedChild(std::vector<std::string> argv, bool newSession = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    hx::SpawnRequest r;
    r.argv = std::move(argv);
    r.stdoutFd = fds[1];
    r.nullStdin = true;
    r.newSession = newSession;
    m_pid = hx::SpawnProcess(r);
    close(fds[1]);
    m_out = fds[0];
  }
  ~SpawnedChild() {
    End(SIGTERM);
    if (m_out >= 0) close(m_out);
  }
  SpawnedChild(const SpawnedChild&) = delete;
  SpawnedChild& operator=(const SpawnedChild&) = delete;

  pid_t Pid() const { return m_pid; }
  // The next line (without its end); empty at the end of the output.
  std::string Line() {
    std::string line;
    char c;
    while (m_out >= 0 && read(m_out, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Kill() { End(SIGKILL); }
  // Waits for the child's own end.
  void Wait() { End(0); }

 private:
  void End(int signal) {
    if (m_pid <= 0) return;
    if (signal) kill(m_pid, signal);
    int status;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  pid_t m_pid = -1;
  int m_out = -1;
};

}  // namespace hxtest
