/*
 * Owns one string from sqlite3_vmprintf and frees it with sqlite3_free before each new format and
 * on destruction; the text is null when SQLite cannot allocate it.
 */
#include "runtime/db/sqlite3/VMSqlite3xBuffer.h"

#include <sqlite3.h>

VMSqlite3xBuffer::~VMSqlite3xBuffer() { Clear(); }

void VMSqlite3xBuffer::Clear() {
  sqlite3_free(m_pBuffer);
  m_pBuffer = nullptr;
}

const char* VMSqlite3xBuffer::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatV(format, args);
  va_end(args);
  return text;
}

const char* VMSqlite3xBuffer::FormatV(const char* format, va_list args) {
  Clear();
  m_pBuffer = sqlite3_vmprintf(format ? format : "", args);
  return m_pBuffer;
}
