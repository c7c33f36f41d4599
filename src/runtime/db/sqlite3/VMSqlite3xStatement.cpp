/*
 * Owns one prepared statement that can be run many times with different values. The usual cycle is
 * to bind the parameters, run ExecDML, then bind again; ExecDML resets the statement itself. After
 * ExecQuery the statement stays active for the returned query, so Reset must come before the next
 * bind. Bound values survive a reset and stay in force until they are replaced.
 */
#include "runtime/db/sqlite3/VMSqlite3xStatement.h"

#include <sqlite3.h>

#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {
constexpr int32_t kError = VMSqlite3xException::kWrapperError;
}

VMSqlite3xStatement::VMSqlite3xStatement() = default;

// Takes over ownership of stmt. It may be null, when the SQL text held no statement; binding or
// running then throws.
VMSqlite3xStatement::VMSqlite3xStatement(sqlite3* db, sqlite3_stmt* stmt) : m_pDatabase(db), m_pStatement(stmt) {}

VMSqlite3xStatement::VMSqlite3xStatement(VMSqlite3xStatement& other) { TakeOver(other); }

VMSqlite3xStatement::VMSqlite3xStatement(VMSqlite3xStatement&& other) noexcept { TakeOver(other); }

VMSqlite3xStatement& VMSqlite3xStatement::operator=(VMSqlite3xStatement& other) {
  if (this != &other) {
    try {
      // Errors from the old statement are dropped, because the assignment replaces it in any case
      // and the noexcept move form relies on nothing being thrown.
      Finalize();
    } catch (const VMSqlite3xException&) {
    }
    TakeOver(other);
  }
  return *this;
}

VMSqlite3xStatement& VMSqlite3xStatement::operator=(VMSqlite3xStatement&& other) noexcept { return *this = other; }

VMSqlite3xStatement::~VMSqlite3xStatement() {
  try {
    Finalize();
  } catch (const VMSqlite3xException&) {
  }
}

// Clearing the source's pointer leaves exactly one object to finalize the statement.
void VMSqlite3xStatement::TakeOver(VMSqlite3xStatement& other) {
  m_pDatabase = other.m_pDatabase;
  m_pStatement = other.m_pStatement;
  other.m_pStatement = nullptr;
}

void VMSqlite3xStatement::CheckDatabase() const {
  if (!m_pDatabase) throw VMSqlite3xException(kError, "Database not open");
}

void VMSqlite3xStatement::CheckStatement() const {
  if (!m_pStatement) throw VMSqlite3xException(kError, "Null Virtual Machine pointer");
}

// Meant for statements that return no rows: any step result but SQLITE_DONE, a row included,
// resets the statement and throws.
int32_t VMSqlite3xStatement::ExecDML() {
  CheckDatabase();
  CheckStatement();
  sqlite3_int64 before = sqlite3_total_changes64(m_pDatabase);
  int rc = sqlite3_step(m_pStatement);
  if (rc == SQLITE_DONE) {
    // sqlite3_changes keeps the count of the last insert, update or delete: a statement
    // that changed nothing (a create table, say) must not report that count as its own.
    int32_t changes = sqlite3_total_changes64(m_pDatabase) == before ? 0 : sqlite3_changes(m_pDatabase);
    // The change count is already taken at this point. The reset makes the statement ready for new
    // values.
    rc = sqlite3_reset(m_pStatement);
    if (rc != SQLITE_OK) throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
    return changes;
  }
  rc = sqlite3_reset(m_pStatement);
  throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}

VMSqlite3xQuery VMSqlite3xStatement::ExecQuery() {
  CheckDatabase();
  CheckStatement();
  int rc = sqlite3_step(m_pStatement);
  // The last argument marks the statement as borrowed: the query steps it, but this object
  // finalizes it and must live longer than the query.
  if (rc == SQLITE_DONE) return VMSqlite3xQuery(m_pDatabase, m_pStatement, true, false);
  if (rc == SQLITE_ROW) return VMSqlite3xQuery(m_pDatabase, m_pStatement, false, false);
  rc = sqlite3_reset(m_pStatement);
  throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller may free value straight after the
// call. Parameters count from 1, and a number outside the statement's range fails with
// SQLITE_RANGE.
void VMSqlite3xStatement::BindString(int32_t param, const char* value) {
  CheckStatement();
  int rc = value ? sqlite3_bind_text(m_pStatement, param, value, -1, SQLITE_TRANSIENT)
                 : sqlite3_bind_null(m_pStatement, param);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding string param");
}

void VMSqlite3xStatement::BindInt(int32_t param, int32_t value) {
  CheckStatement();
  int rc = sqlite3_bind_int(m_pStatement, param, value);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding int param");
}

void VMSqlite3xStatement::BindInt64(int32_t param, int64_t value) {
  CheckStatement();
  int rc = sqlite3_bind_int64(m_pStatement, param, value);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding int param");
}

void VMSqlite3xStatement::BindDouble(int32_t param, double value) {
  CheckStatement();
  int rc = sqlite3_bind_double(m_pStatement, param, value);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding double param");
}

void VMSqlite3xStatement::BindBlob(int32_t param, const unsigned char* value, int32_t length) {
  CheckStatement();
  if (length < 0) length = 0;
  // A zero-length blob is an empty blob, not NULL.
  static const unsigned char kEmpty = 0;
  // sqlite3_bind_blob would bind NULL for a null pointer, so the address of kEmpty stands in with
  // length 0. Use BindNull to store NULL.
  int rc = sqlite3_bind_blob(m_pStatement, param, value ? value : &kEmpty, value ? length : 0, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding blob param");
}

void VMSqlite3xStatement::BindNull(int32_t param) {
  CheckStatement();
  int rc = sqlite3_bind_null(m_pStatement, param);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, "Error binding NULL param");
}

void VMSqlite3xStatement::Reset() {
  if (!m_pStatement) return;
  // sqlite3_reset returns the error of the most recent step, so a throw here reports that earlier
  // failure, not a failed reset.
  int rc = sqlite3_reset(m_pStatement);
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}

void VMSqlite3xStatement::Finalize() {
  if (!m_pStatement) return;
  int rc = sqlite3_finalize(m_pStatement);
  // Cleared before the possible throw, so that the destructor or a second call finds nothing left
  // to finalize.
  m_pStatement = nullptr;
  if (rc != SQLITE_OK) throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}
