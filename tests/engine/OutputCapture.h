#pragma once
// Test helpers for the output layer: standard error captured through a pipe, a fake host
// window sink, and a pseudo-terminal whose output is collected by a reader thread.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../common/StderrCapture.h"
#include "engine/VMOutput.h"

// Records every message it is given.
class FakeHostSink : public VMHostWindowSink {
 public:
  struct Message {
    int message;
    intptr_t wParam;
    std::string text;
  };
  void OnEngineMessage(int message, intptr_t wParam, const char* text) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back({message, wParam, text});
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
  }

 private:
  std::mutex m_mutex;
  std::vector<Message> m_messages;
};

// A pseudo-terminal of the given size; a reader thread collects what is drawn on it.
class PseudoTerminal {
 public:
  PseudoTerminal(int columns, int rows) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&m_master, &m_slave, nullptr, nullptr, &ws) != 0) return;
    struct termios t;
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);  // no output processing: the bytes arrive as written
    tcsetattr(m_slave, TCSANOW, &t);
    m_path = ttyname(m_slave);
    m_reader = std::thread([this] { Read(); });
  }
  ~PseudoTerminal() {
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_slave >= 0) close(m_slave);
    if (m_master >= 0) close(m_master);
  }
  bool IsOpen() const { return m_master >= 0; }
  const std::string& Path() const { return m_path; }
  // What has arrived once the terminal has been quiet for a moment.
  std::string Output() {
    size_t last = static_cast<size_t>(-1);
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_output.size() == last) break;
      last = m_output.size();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
  }

 private:
  void Read() {
    char buffer[4096];
    while (!m_stop) {
      pollfd p{m_master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_output.append(buffer, static_cast<size_t>(n));
    }
  }

  int m_master = -1;
  int m_slave = -1;
  std::string m_path;
  std::thread m_reader;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::string m_output;
};

// A small VT100 screen: enough of the sequences the console uses to rebuild what a
// terminal shows (cursor addressing, colours, clearing, title and cursor modes).
class ScreenModel {
 public:
  ScreenModel(int columns, int rows) : m_columns(columns), m_rows(rows), m_cells(rows, std::u32string(columns, U' ')) {}

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c == '\r') {
        m_x = 0;
        ++i;
      } else if (c == '\n') {
        if (m_y < m_rows - 1) ++m_y;
        ++i;
      } else if (c < 0x20) {
        ++m_controls;
        ++i;
      } else {
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 1 ? c : (c & (0x7F >> len));
        for (size_t k = 1; k < len && i + k < bytes.size(); ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
        i += len;
        if (m_x < m_columns && m_y < m_rows) m_cells[m_y][m_x] = cp;
        if (m_x < m_columns) ++m_x;
      }
    }
  }
  std::u32string Row(int y) const {
    std::u32string row = m_cells[y];
    while (!row.empty() && row.back() == U' ') row.pop_back();
    return row;
  }
  const std::string& Title() const { return m_title; }
  int Controls() const { return m_controls; }

 private:
  size_t Escape(const std::string& b, size_t i) {
    if (i >= b.size()) return i;
    if (b[i] == ']') {  // operating-system command up to BEL
      size_t end = b.find('\x07', i);
      if (end == std::string::npos) return b.size();
      if (b.compare(i, 3, "]0;") == 0) m_title = b.substr(i + 3, end - i - 3);
      return end + 1;
    }
    if (b[i] != '[') return i + 1;
    size_t j = i + 1;
    std::string params;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';' || b[j] == '?')) params += b[j++];
    if (j >= b.size()) return j;
    char final = b[j];
    if (final == 'H') {
      int r = 1, col = 1;
      if (!params.empty()) sscanf(params.c_str(), "%d;%d", &r, &col);
      m_y = r - 1;
      m_x = col - 1;
    } else if (final == 'J' && params == "2") {
      for (auto& row : m_cells) row.assign(m_columns, U' ');
    }
    return j + 1;
  }

  int m_columns, m_rows;
  std::vector<std::u32string> m_cells;
  int m_x = 0, m_y = 0;
  std::string m_title;
  int m_controls = 0;
};
