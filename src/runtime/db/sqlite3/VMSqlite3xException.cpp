/*
 * Builds the error text once, in the constructor, from the code's name, its number and the detail.
 * Each object owns its string from sqlite3_mprintf, so copying duplicates it and the destructor
 * frees it.
 */
#include "runtime/db/sqlite3/VMSqlite3xException.h"

#include <sqlite3.h>

namespace {

// The position is the result code, so entries must stay in numeric order without gaps: index 5 is
// SQLITE_BUSY.
const char* const kCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT", "SQLITE_BUSY",
    "SQLITE_LOCKED",   "SQLITE_NOMEM",      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
    "SQLITE_NOTFOUND", "SQLITE_FULL",       "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",  "SQLITE_EMPTY", "SQLITE_SCHEMA",
    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS", "SQLITE_AUTH",
    "SQLITE_FORMAT",   "SQLITE_RANGE",
};

}  // namespace

const char* VMSqlite3xException::ErrorCodeAsString(int32_t code) {
  // The table covers 0 to 25. Code 26 and extended codes such as 517 end in the default branch.
  if (code >= 0 && code < static_cast<int32_t>(sizeof(kCodeNames) / sizeof(kCodeNames[0]))) return kCodeNames[code];
  switch (code) {
    case 100:
      return "SQLITE_ROW";
    case 101:
      return "SQLITE_DONE";
    case kWrapperError:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}

// If the allocation fails the message stays null, and GetErrorMessage returns an empty text
// instead.
VMSqlite3xException::VMSqlite3xException(int32_t code, const char* text)
    : m_iErrorCode(code), m_pMessage(sqlite3_mprintf("%s[%d]: %s", ErrorCodeAsString(code), code, text ? text : "")) {}

VMSqlite3xException::VMSqlite3xException(const VMSqlite3xException& other)
    : m_iErrorCode(other.m_iErrorCode), m_pMessage(sqlite3_mprintf("%s", other.GetErrorMessage())) {}

VMSqlite3xException& VMSqlite3xException::operator=(const VMSqlite3xException& other) {
  if (this != &other) {
    // The copy is made before the old string is freed, and the self-assignment test avoids
    // needless work.
    char* copy = sqlite3_mprintf("%s", other.GetErrorMessage());
    sqlite3_free(m_pMessage);
    m_pMessage = copy;
    m_iErrorCode = other.m_iErrorCode;
  }
  return *this;
}

VMSqlite3xException::~VMSqlite3xException() { sqlite3_free(m_pMessage); }
