/*
 * Wraps one sqlite3 handle and turns its result codes into exceptions. ExecDML and GetTable pass
 * the text straight to SQLite, while ExecQuery and CompileStatement go through Compile and hand
 * the prepared statement to the object they return. ExecScalar and TableExists are built on top of
 * those. Each of these calls needs an open connection and throws without one.
 */
#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"

#include <sqlite3.h>

#include <cstdlib>

#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {
constexpr int32_t kError = VMSqlite3xException::kWrapperError;
}

VMSqlite3xDatabase::VMSqlite3xDatabase() : VMNativeObject(kTypeCode) {}

VMSqlite3xDatabase::~VMSqlite3xDatabase() { Close(); }

void VMSqlite3xDatabase::Open(const char* fileName) {
  if (IsClosed()) throw VMSqlite3xException(kError, "Database not open");
  Close();
  sqlite3* handle = nullptr;
  int rc = sqlite3_open(fileName ? fileName : "", &handle);
  if (rc != SQLITE_OK) {
    // The error is built before the close because sqlite3_errmsg returns text that belongs to the
    // handle.
    VMSqlite3xException error(rc, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
    // The library gives a handle even when it fails; it must still be closed.
    sqlite3_close(handle);
    throw error;
  }
  // The handle is stored only after success, so a failed Open leaves the object without a
  // connection. The time-out is a setting of the connection and must be applied to each new one.
  m_pDatabase = handle;
  SetBusyTimeout(m_iBusyTimeout);
}

void VMSqlite3xDatabase::Close() {
  if (!m_pDatabase) return;
  // close_v2: queries and statements not finalized yet keep the connection until they are.
  sqlite3_close_v2(m_pDatabase);
  m_pDatabase = nullptr;
}

void VMSqlite3xDatabase::SetBusyTimeout(int32_t milliseconds) {
  m_iBusyTimeout = milliseconds;
  // SQLite turns its busy handler off for zero or a negative value, so a locked database is then
  // reported at once.
  if (m_pDatabase) sqlite3_busy_timeout(m_pDatabase, milliseconds);
}

void VMSqlite3xDatabase::CheckDatabase() const {
  if (!m_pDatabase) throw VMSqlite3xException(kError, "Database not open");
}

// A text with two updates that change 3 and then 5 rows returns 5, not 8, since sqlite3_changes
// covers the last change only.
int32_t VMSqlite3xDatabase::ExecDML(const char* sql) {
  CheckDatabase();
  char* message = nullptr;
  sqlite3_int64 before = sqlite3_total_changes64(m_pDatabase);
  int rc = sqlite3_exec(m_pDatabase, sql ? sql : "", nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The exception formats its own copy of the message, so the library's string can be freed
    // before the throw.
    VMSqlite3xException error(rc, message ? message : sqlite3_errmsg(m_pDatabase));
    sqlite3_free(message);
    throw error;
  }
  sqlite3_free(message);
  // sqlite3_changes keeps the count of an earlier insert, update or delete when this
  // text changed nothing (a create table, say): that count is not this text's.
  if (sqlite3_total_changes64(m_pDatabase) == before) return 0;
  return sqlite3_changes(m_pDatabase);
}

// Only the first statement of the text is compiled, and whatever follows it is ignored. The result
// is null when the text holds no statement. ExecQuery rejects that at once; a VMSqlite3xStatement
// reports it on first use.
sqlite3_stmt* VMSqlite3xDatabase::Compile(const char* sql) {
  CheckDatabase();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(m_pDatabase, sql ? sql : "", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw VMSqlite3xException(rc, nullptr);
  }
  return stmt;
}

VMSqlite3xQuery VMSqlite3xDatabase::ExecQuery(const char* sql) {
  sqlite3_stmt* stmt = Compile(sql);
  // A text without a statement (empty, or only a comment) has nothing to run.
  if (!stmt) throw VMSqlite3xException(kError, "Null Virtual Machine pointer");
  // The first step happens here, so the query already stands on its first row when the caller gets
  // it, and a statement that writes has begun to run.
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return VMSqlite3xQuery(m_pDatabase, stmt, true, true);
  if (rc == SQLITE_ROW) return VMSqlite3xQuery(m_pDatabase, stmt, false, true);
  // sqlite3_finalize returns the error of the failed step and releases the statement, which no
  // query object owns yet.
  rc = sqlite3_finalize(stmt);
  throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}

int32_t VMSqlite3xDatabase::ExecScalar(const char* sql) {
  VMSqlite3xQuery query = ExecQuery(sql);
  if (query.IsEof() || query.GetFieldCount() < 1) throw VMSqlite3xException(kError, "Invalid scalar query");
  // The text belongs to the query's statement, so it is converted while query is still alive. SQL
  // NULL gives 0, as does text without a leading number; "12abc" gives 12.
  const char* value = query.GetFieldValue(0);
  return value ? atoi(value) : 0;
}

VMSqlite3xTable VMSqlite3xDatabase::GetTable(const char* sql) {
  CheckDatabase();
  char** results = nullptr;
  int rows = 0;
  int columns = 0;
  char* message = nullptr;
  int rc = sqlite3_get_table(m_pDatabase, sql ? sql : "", &results, &rows, &columns, &message);
  if (rc != SQLITE_OK) {
    VMSqlite3xException error(rc, message ? message : sqlite3_errmsg(m_pDatabase));
    sqlite3_free(message);
    sqlite3_free_table(results);
    throw error;
  }
  sqlite3_free(message);
  // The result array is not freed on this path but passed to the table object. rows does not count
  // the heading row that SQLite puts first in the array.
  return VMSqlite3xTable(results, rows, columns);
}

VMSqlite3xStatement VMSqlite3xDatabase::CompileStatement(const char* sql) {
  sqlite3_stmt* stmt = Compile(sql);
  return VMSqlite3xStatement(m_pDatabase, stmt);
}

bool VMSqlite3xDatabase::TableExists(const char* table) {
  // The name is bound as a value, so quotes in it need no escaping. The comparison is
  // case-sensitive, and sqlite_master does not list temporary tables.
  VMSqlite3xStatement statement = CompileStatement("select count(*) from sqlite_master where type='table' and name=?");
  statement.BindString(1, table ? table : "");
  VMSqlite3xQuery query = statement.ExecQuery();
  if (query.IsEof() || query.GetFieldCount() < 1) throw VMSqlite3xException(kError, "Invalid scalar query");
  const char* value = query.GetFieldValue(0);
  return (value ? atoi(value) : 0) > 0;
}

int64_t VMSqlite3xDatabase::LastRowId() const { return m_pDatabase ? sqlite3_last_insert_rowid(m_pDatabase) : 0; }
