#pragma once
// The error every SQLite 3 wrapper class throws (by value): a code and the message
// "%s[%d]: %s" with the code's name, the code and the given text. Code 1000 is the
// wrapper's own ("CPPSQLITE_ERROR").
#include <cstdint>

class VMSqlite3xException {
 public:
  static constexpr int32_t kWrapperError = 1000;

  // text may be null (then the message ends after ": ").
  VMSqlite3xException(int32_t code, const char* text);
  VMSqlite3xException(const VMSqlite3xException& other);
  VMSqlite3xException& operator=(const VMSqlite3xException& other);
  virtual ~VMSqlite3xException();

  int32_t GetErrorCode() const { return m_iErrorCode; }
  const char* GetErrorMessage() const { return m_pMessage ? m_pMessage : ""; }

  // The name of a result code: "SQLITE_OK" .. "SQLITE_DONE", "CPPSQLITE_ERROR" for 1000,
  // "UNKNOWN_ERROR" for any other code.
  static const char* ErrorCodeAsString(int32_t code);

 private:
  int32_t m_iErrorCode;
  char* m_pMessage;
};
