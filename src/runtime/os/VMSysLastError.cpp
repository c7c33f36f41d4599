/*
 * The code is stored before any text is made, because later calls may replace the thread's last
 * error.
 */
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
  m_sErrorText = hx::FormatError(m_dwErrorCode).c_str();
}
