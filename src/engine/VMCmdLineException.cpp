/*
 * Builds the parser's error text, with the usage list when options are given, and writes it out on
 * request. Report turns to the console only when standard error is not open.
 */
#include "engine/VMCmdLineException.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/VMCmdLineOptions.h"
#include "platform/TerminalConsole.h"

VMCmdLineException::VMCmdLineException(const char* message, const VMCmdLineOptions* options) {
  const char* text = message ? message : "";
  // The usage is formatted now, so the options need not outlive the exception.
  m_sMessage = options ? options->FormatUsage(text) : std::string(text);
}

VMCmdLineException::~VMCmdLineException() = default;

void VMCmdLineException::SetError(const char* lpszError) {
  if (!lpszError) {
#ifndef NDEBUG
    fprintf(stderr, "Assertion failed: lpszError (%s, %d)\n", "VMCmdLineException.cpp", __LINE__);
#endif
    return;
  }
  m_sMessage = lpszError;
}

bool VMCmdLineException::Report() const {
  if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
    const char* p = m_sMessage.data();
    size_t left = m_sMessage.size();
    while (left > 0) {
      // write may take only part of the text, so the loop goes on with the rest and retries after
      // a signal.
      ssize_t n = write(STDERR_FILENO, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }
  std::shared_ptr<hx::TerminalConsole> console = hx::GetConsole();
  // A console is allocated only when the process has none yet.
  if (!console && hx::AllocConsole()) console = hx::GetConsole();
  if (!console) return false;
  return console->Write(m_sMessage.data(), m_sMessage.size());
}
