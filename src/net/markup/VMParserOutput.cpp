/*
 * Collects output in memory and passes it to the descriptor in large pieces; the first failure
 * sticks until the end.
 */
#include "net/markup/VMParserOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/Numbers.h"

namespace {
constexpr size_t kFlushSize = 64 * 1024;
}

VMParserOutput::VMParserOutput(const char* path) {
  if (path && *path) m_iFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

VMParserOutput::~VMParserOutput() { Close(); }

int VMParserOutput::Flush() {
  size_t done = 0;
  // A partial write continues from done, and an interrupted one is repeated.
  while (!m_bFailed && done < m_sBuffer.size()) {
    ssize_t n = write(m_iFd, m_sBuffer.data() + done, m_sBuffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop might not end.
    if (n <= 0) m_bFailed = true;
    else done += static_cast<size_t>(n);
  }
  m_sBuffer.clear();
  return !m_bFailed;
}

int VMParserOutput::Write(const char* data, int length) {
  // Bad arguments spoil the whole output, including a null text, which arrives with length -1.
  if (!IsGood() || !data || length < 0) {
    m_bFailed = true;
    return 0;
  }
  m_sBuffer.append(data, static_cast<size_t>(length));
  if (m_sBuffer.size() >= kFlushSize) return Flush();
  return 1;
}

int VMParserOutput::Write(const char* text) { return Write(text, text ? static_cast<int>(strlen(text)) : -1); }

int VMParserOutput::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = hx::CFormatV(format, args);
  va_end(args);
  return Write(text.data(), static_cast<int>(text.size()));
}

int VMParserOutput::Close() {
  if (m_iFd < 0) return 0;
  // Close can itself report a failure, so its result counts. A second call returns 0.
  Flush();
  if (close(m_iFd) != 0) m_bFailed = true;
  m_iFd = -1;
  return !m_bFailed;
}
