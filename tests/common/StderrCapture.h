#pragma once
// Standard error captured through a pipe for the helper's lifetime, shared by the test
// folders that check what the engine prints.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    if (pipe2(m_pipe, O_CLOEXEC) != 0) return;
    fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(m_pipe[1], F_SETPIPE_SZ, 1 << 20);
    m_saved = dup(STDERR_FILENO);
    dup2(m_pipe[1], STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    if (m_pipe[0] >= 0) close(m_pipe[0]);
  }
  std::string Take() {
    fflush(stderr);
    std::string out;
    char buffer[8192];
    for (;;) {
      ssize_t n = read(m_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Restore() {
    if (m_saved < 0) return;
    fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    close(m_pipe[1]);
    m_saved = -1;
  }

 private:
  int m_pipe[2] = {-1, -1};
  int m_saved = -1;
};
