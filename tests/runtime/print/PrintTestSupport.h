/*
 * Gives the print tests a controllable host and a disposable place on disk. A test sets the
 * answers in a FakeHost, runs the code that asks the global host, then reads back the recorded
 * arguments. A TempDir owns its directory and deletes it with its contents when it goes out of
 * scope.
 */
#pragma once
// Helpers of the print tests: a host-services stand-in that answers for the default
// printer settings and records message boxes, and a temporary directory.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/host/HostServices.h"

class FakeHost : public hx::HostServices {
 public:
  // The destructor sets the host to null and does not bring back an earlier one, so two of these
  // must not overlap.
  FakeHost() { hx::SetHost(this); }
  ~FakeHost() override { hx::SetHost(nullptr); }

  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs,
                 int timeoutAnswer) override {
    sText = text;
    sCaption = caption;
    uFlags = flags;
    uTimeout = timeoutMs;
    iTimeoutAnswer = timeoutAnswer;
    return iAnswer;
  }
  int GetDefaultPrinterOrientation() override { return iOrientation; }
  bool SetDefaultPrinterOrientation(int orientation) override {
    // Orientation 0 stands for having no default printer, so there are no settings to change.
    if (iOrientation == 0) return false;
    iOrientation = orientation;
    return true;
  }
  std::string GetDefaultPrinterName() override { return iOrientation ? "Office" : ""; }

  int iOrientation = 0;
  int iAnswer = 0;
  std::string sText, sCaption;
  uint32_t uFlags = 0, uTimeout = 0;
  int iTimeoutAnswer = 0;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hxprintXXXXXX").string();
    // mkdtemp writes the final name into the buffer. On failure m_path stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  std::string Path(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Dir() const { return m_path; }

 private:
  std::string m_path;
};
