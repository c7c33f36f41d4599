/*
 * Owns the library handle of one database object. The methods take the recursive lock, so the
 * handle is not replaced while another thread works under that lock. A failed Open leaves the
 * handle null, which row sets and statements test before they run a query.
 */
#include "runtime/db/sqlite2/VMSqlite2Database.h"

#include "runtime/db/sqlite2compat/Sqlite2Compat.h"

const char* const VMSqlite2Database::kNotOpenText = "Database not open";

VMSqlite2Database::VMSqlite2Database() : VMNativeObject(kTypeCode) {}

VMSqlite2Database::VMSqlite2Database(const char* fileName) : VMNativeObject(kTypeCode) { Open(fileName); }

VMSqlite2Database::~VMSqlite2Database() { Close(); }

bool VMSqlite2Database::Open(const char* fileName) {
  std::lock_guard<std::recursive_mutex> guard(m_oLock);
  // Checked under the lock, so that an object already closed does not acquire a new connection.
  if (IsClosed()) {
    m_sError = kNotOpenText;
    return false;
  }
  // Opening again would otherwise leave the earlier connection (and its file lock) open.
  if (m_pDatabase) {
    sqlite_close(m_pDatabase);
    m_pDatabase = nullptr;
  }
  char* message = nullptr;
  m_pDatabase = sqlite_open(fileName ? fileName : "", 0, &message);
  if (m_pDatabase) return true;
  if (message) {
    m_sError = message;
    sqlite_freemem(message);
  }
  return false;
}

bool VMSqlite2Database::Close() {
  std::lock_guard<std::recursive_mutex> guard(m_oLock);
  if (m_pDatabase) sqlite_close(m_pDatabase);
  // The null makes a repeated Close harmless, such as the destructor's after OnClose.
  m_pDatabase = nullptr;
  return true;
}

bool VMSqlite2Database::IsOpen() const {
  std::lock_guard<std::recursive_mutex> guard(m_oLock);
  return m_pDatabase != nullptr;
}

VMString VMSqlite2Database::GetLastError() const {
  std::lock_guard<std::recursive_mutex> guard(m_oLock);
  return m_sError;
}
