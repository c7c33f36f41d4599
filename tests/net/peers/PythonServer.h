#pragma once
// A server process of the net client tests, run under Debian's python3 from a script text:
// the script binds 127.0.0.1 at a free port and prints that port as its first line. The
// destructor stops the process (SIGTERM, then SIGKILL) and reaps it, so no server outlives
// its test. Ok() is false when the script did not report a port within the wait.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nettest {

constexpr const char* kPython = "/usr/bin/python3";

class ServerProcess {
 public:
  // Runs argv (argv[0] is the program path); the first line of its standard output is read
  // as the port when readPort is set. Standard error goes to stderrPath (or /dev/null).
  ServerProcess(const std::vector<std::string>& argv, bool readPort, const std::string& stderrPath = "/dev/null") {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int errorFd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int inputFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // fork and exec at once (only system calls between them): the child dies with this test
    // process, so a test killed on a time-out leaves no server behind.
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], 1);
      if (errorFd >= 0) ::dup2(errorFd, 2);
      if (inputFd >= 0) ::dup2(inputFd, 0);
      ::execve(args[0], args.data(), environ);
      ::_exit(127);
    }
    if (errorFd >= 0) ::close(errorFd);
    if (inputFd >= 0) ::close(inputFd);
    ::close(out[1]);
    m_out = out[0];
    if (m_pid > 0 && readPort) m_port = ReadPort();
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Ok() const { return m_pid > 0 && (m_port > 0); }
  int Port() const { return m_port; }
  // Further lines the process printed (after the port), as one text; waits up to timeoutMs.
  std::string ReadOutput(int timeoutMs) {
    std::string text;
    char block[4096];
    for (;;) {
      struct pollfd p = {m_out, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      ssize_t n = ::read(m_out, block, sizeof block);
      if (n <= 0) break;
      text.append(block, static_cast<size_t>(n));
      timeoutMs = 200;
    }
    return m_pending + text;
  }
  void Stop() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      for (int i = 0; i < 50; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
          m_pid = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
      }
    }
    if (m_out >= 0) ::close(m_out);
    m_out = -1;
  }

 private:
  int ReadPort() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd p = {m_out, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char c;
      ssize_t n = ::read(m_out, &c, 1);
      if (n <= 0) return 0;
      if (c == '\n') return std::atoi(line.c_str());
      line += c;
    }
    return 0;
  }

  pid_t m_pid = -1;
  int m_out = -1;
  int m_port = 0;
  std::string m_pending;
};

// A python3 server from a script text; extra arguments follow the script as sys.argv[1:].
class PythonServer : public ServerProcess {
 public:
  explicit PythonServer(const std::string& script, const std::vector<std::string>& args = {},
                        const std::string& stderrPath = "/dev/null")
      : ServerProcess(Argv(script, args), true, stderrPath) {}

 private:
  static std::vector<std::string> Argv(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kPython, "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
};

}  // namespace nettest
