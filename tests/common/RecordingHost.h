#pragma once
// The host services of the GUI tests: message boxes are answered at once (with their
// default button, or a preset answer) and logged, beeps are logged, system colours come
// from the standard table. One log line per call:
//   "box CAPTION|TEXT|FLAGS" (flags in hex), "messagebeep FLAGS", "beep FREQUENCY MS".
// Register it for a test program's lifetime (the GUI test environments do) and read or
// clear the log from the tests.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/host/HostServices.h"

class CRecordingHost : public hx::HostServices {
 public:
  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t = 0, int = 0) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", flags);
    m_log.push_back(std::string("box ") + (caption ? caption : "") + "|" + (text ? text : "") + "|" + hex);
    if (m_iAnswer) return m_iAnswer;
    return hx::DefaultAnswer(flags);
  }
  void MessageBeep(uint32_t flags) override { m_log.push_back("messagebeep " + std::to_string(flags)); }
  void Beep(uint32_t frequency, uint32_t durationMs) override {
    m_log.push_back("beep " + std::to_string(frequency) + " " + std::to_string(durationMs));
  }
  bool HasGui() const override { return true; }

  // The answer of every later box (0: each box's default).
  void SetAnswer(int answer) { m_iAnswer = answer; }
  const std::vector<std::string>& Log() const { return m_log; }
  void ClearLog() { m_log.clear(); }

  void Register() { hx::SetHost(this); }
  void Unregister() { hx::SetHost(nullptr); }

 private:
  std::vector<std::string> m_log;
  int m_iAnswer = 0;
};
