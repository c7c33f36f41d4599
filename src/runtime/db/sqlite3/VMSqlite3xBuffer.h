#pragma once
// A text formatted by SQLite's own printf (with its %q, %Q and %w quoting forms), kept
// until the next Format or the buffer's end.
#include <cstdarg>

class VMSqlite3xBuffer {
 public:
  VMSqlite3xBuffer() = default;
  ~VMSqlite3xBuffer();
  VMSqlite3xBuffer(const VMSqlite3xBuffer&) = delete;
  VMSqlite3xBuffer& operator=(const VMSqlite3xBuffer&) = delete;

  const char* Format(const char* format, ...);
  const char* FormatV(const char* format, va_list args);
  const char* GetText() const { return m_pBuffer; }
  operator const char*() const { return m_pBuffer; }  // NOLINT(google-explicit-constructor)

 private:
  void Clear();

  char* m_pBuffer = nullptr;
};
