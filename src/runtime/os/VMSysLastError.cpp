#include "runtime/os/VMSysLastError.h"

#include <string>

#include "platform/Win32Error.h"

VMSysLastError::~VMSysLastError() = default;

void VMSysLastError::CaptureLastError() {
  m_dwErrorCode = hx::GetLastError();
  FormatError();
}

void VMSysLastError::FormatError() {
  if (m_dwErrorCode == 0) return;
  std::string message = hx::FormatSystemMessage(m_dwErrorCode);
  for (int i = 0; i < 2 && !message.empty() && (message.back() == '\r' || message.back() == '\n'); ++i)
    message.pop_back();
  m_sErrorText.Format("Error: '%d' reported. ", static_cast<int>(m_dwErrorCode));
  m_sErrorText.Append(message.c_str(), static_cast<int>(message.size()));
}
