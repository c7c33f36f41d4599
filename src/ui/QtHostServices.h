#pragma once
// The host services of a GUI host: message boxes (with or without a time-out) shown on the
// GUI thread through the blocking hand-off, beeps, quitting, and the application's default
// printer settings. A GUI host makes one after its QApplication and registers it; without
// a QApplication (a command-line run with no display) the headless behaviour holds: the
// caption and text go to standard error and the default answer comes back at once for a
// time-out of 0, else after the time-out.
#include <cstdint>
#include <string>

#include "engine/host/HostServices.h"

class CPrinterSettings;

class CQtHostServices : public hx::HostServices {
 public:
  // settings: the printer settings to serve (null: the application's).
  explicit CQtHostServices(CPrinterSettings* settings = nullptr);
  ~CQtHostServices() override;

  // Makes these the process's host services / restores the headless default.
  void Register();
  void Unregister();

  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs = 0,
                 int timeoutAnswer = 0) override;
  void MessageBeep(uint32_t flags) override;
  // Qt has no tone generator: the application's beep stands for every frequency.
  void Beep(uint32_t frequency, uint32_t durationMs) override;
  void PostQuitMessage(int exitCode) override;
  bool HasGui() const override;

  int GetDefaultPrinterOrientation() override;
  bool SetDefaultPrinterOrientation(int orientation) override;
  std::string GetDefaultPrinterName() override;
  // The application palette's colour for the index (hx::ui::SysColor).
  uint32_t GetSysColor(int index) override;

  // Shows the box on the calling thread, which must be the GUI thread. Its own timer
  // closes this box, and only this one, with timeoutAnswer (the default answer when 0).
  static int ShowMessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs,
                            int timeoutAnswer);

 private:
  CPrinterSettings* m_pSettings;
  bool m_bRegistered = false;
};
