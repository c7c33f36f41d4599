#pragma once
// Helpers every built-in test shares: standard error captured through a pipe, and the
// cells the tests push as arguments.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/VMValueCell.h"
#include "platform/WinTypes.h"

namespace builtintest {

// Sends standard error into a pipe for the helper's lifetime.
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

// Argument cells of the plain types; the fixtures add the strings of their own machine.
struct CellMakers {
  static VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  static VMValueCell Byte(uint8_t b) {
    VMValueCell c;
    c.MakeByte(b);
    return c;
  }
  static VMValueCell Dword(uint32_t v) {
    VMValueCell c;
    c.MakeDword(v);
    return c;
  }
  static VMValueCell Dbl(double d) {
    VMValueCell c;
    c.MakeDouble(d);
    return c;
  }
  static VMValueCell Date(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    VMValueCell c;
    c.MakeDateTime(st);
    return c;
  }
};

}  // namespace builtintest
