#pragma once
// The calling thread's last Win32 error code and its readable text, kept by the objects
// that report system failures that way (the directory scanner, the network drive).
#include <cstdint>

#include "engine/VMString.h"

class VMSysLastError {
 public:
  VMSysLastError() = default;
  virtual ~VMSysLastError();

  // Error code = the thread's last error, then FormatError.
  void CaptureLastError();
  // Nothing for code 0; otherwise "Error: '%d' reported. " and the system's message for
  // the code without its line end (the first part alone when the code has none).
  void FormatError();

  uint32_t GetErrorCode() const { return m_dwErrorCode; }
  const VMString& GetErrorText() const { return m_sErrorText; }

 protected:
  uint32_t m_dwErrorCode = 0;
  VMString m_sErrorText;
};
