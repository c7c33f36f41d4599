/*
 * Reads one prepared statement row by row. Whoever creates the query has already made the first
 * step and passes in whether a row was found; after that NextRow steps and updates m_bEof. The
 * by-name getters look up the index with FieldIndex and call the by-index ones, which check the
 * statement and the column before asking SQLite. m_bOwnStatement decides whether this object may
 * finalize the statement.
 */
#include "runtime/db/sqlite3/VMSqlite3xQuery.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {
constexpr int32_t kError = VMSqlite3xException::kWrapperError;
}

VMSqlite3xQuery::VMSqlite3xQuery() = default;

VMSqlite3xQuery::VMSqlite3xQuery(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement)
    : m_pDatabase(db),
      m_pStatement(stmt),
      m_bEof(eof),
      m_iColumnCount(stmt ? sqlite3_column_count(stmt) : 0),
      m_bOwnStatement(ownStatement) {}

VMSqlite3xQuery::VMSqlite3xQuery(VMSqlite3xQuery& other) { TakeOver(other); }

VMSqlite3xQuery::VMSqlite3xQuery(VMSqlite3xQuery&& other) noexcept { TakeOver(other); }

VMSqlite3xQuery& VMSqlite3xQuery::operator=(VMSqlite3xQuery& other) {
  if (this != &other) {
    try {
      // An error here belongs to the statement being given up, not to the one being taken over. It
      // must not escape, since the noexcept move assignment runs through this operator.
      Finalize();
    } catch (const VMSqlite3xException&) {
    }
    TakeOver(other);
  }
  return *this;
}

// other is an lvalue inside this function, so the call picks the overload above and does not
// recurse.
VMSqlite3xQuery& VMSqlite3xQuery::operator=(VMSqlite3xQuery&& other) noexcept { return *this = other; }

VMSqlite3xQuery::~VMSqlite3xQuery() {
  try {
    Finalize();
  } catch (const VMSqlite3xException&) {
  }
}

// Overwrites the members without releasing them, so an assignment must call Finalize first. The
// source loses its statement, so its destructor finalizes nothing and reading from it throws.
void VMSqlite3xQuery::TakeOver(VMSqlite3xQuery& other) {
  m_pDatabase = other.m_pDatabase;
  m_pStatement = other.m_pStatement;
  m_bEof = other.m_bEof;
  m_iColumnCount = other.m_iColumnCount;
  m_bOwnStatement = other.m_bOwnStatement;
  other.m_pStatement = nullptr;
  other.m_bEof = true;
}

void VMSqlite3xQuery::CheckStatement() const {
  if (!m_pStatement) throw VMSqlite3xException(kError, "Null Virtual Machine pointer");
}

// SQLite leaves the result of an out-of-range column undefined, so the range is checked
// beforehand: with 3 columns, 0 to 2 pass.
void VMSqlite3xQuery::CheckColumn(int32_t column) const {
  CheckStatement();
  if (column < 0 || column >= m_iColumnCount) throw VMSqlite3xException(kError, "Invalid field index requested");
}

int32_t VMSqlite3xQuery::GetFieldCount() const {
  CheckStatement();
  return m_iColumnCount;
}

// A null name is treated like an unknown one and throws.
int32_t VMSqlite3xQuery::FieldIndex(const char* name) const {
  CheckStatement();
  if (name) {
    for (int32_t i = 0; i < m_iColumnCount; ++i) {
      const char* columnName = sqlite3_column_name(m_pStatement, i);
      if (columnName && strcmp(name, columnName) == 0) return i;
    }
  }
  throw VMSqlite3xException(kError, "Invalid field name requested");
}

const char* VMSqlite3xQuery::GetFieldName(int32_t column) const {
  CheckColumn(column);
  return sqlite3_column_name(m_pStatement, column);
}

const char* VMSqlite3xQuery::GetFieldDeclType(int32_t column) const {
  CheckColumn(column);
  return sqlite3_column_decltype(m_pStatement, column);
}

int32_t VMSqlite3xQuery::GetFieldDataType(int32_t column) const {
  CheckColumn(column);
  // Ask for the type before reading the value in another form: after a conversion SQLite no longer
  // defines what this returns.
  return sqlite3_column_type(m_pStatement, column);
}

// SQL NULL comes back as a null pointer here, whereas GetStringField replaces it with nullValue.
// The text belongs to SQLite and is valid until the next step, reset or finalize, or until the
// column is read in another form.
const char* VMSqlite3xQuery::GetFieldValue(int32_t column) const {
  CheckColumn(column);
  return reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, column));
}

const char* VMSqlite3xQuery::GetFieldValue(const char* name) const { return GetFieldValue(FieldIndex(name)); }

int32_t VMSqlite3xQuery::GetIntField(int32_t column, int32_t nullValue) const {
  if (GetFieldDataType(column) == SQLITE_NULL) return nullValue;
  // SQLite keeps only the low 32 bits: a stored 4294967301 is read as 5. GetInt64Field returns the
  // whole value.
  return sqlite3_column_int(m_pStatement, column);
}

int32_t VMSqlite3xQuery::GetIntField(const char* name, int32_t nullValue) const {
  return GetIntField(FieldIndex(name), nullValue);
}

int64_t VMSqlite3xQuery::GetInt64Field(int32_t column, int64_t nullValue) const {
  if (GetFieldDataType(column) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int64(m_pStatement, column);
}

double VMSqlite3xQuery::GetFloatField(int32_t column, double nullValue) const {
  if (GetFieldDataType(column) == SQLITE_NULL) return nullValue;
  return sqlite3_column_double(m_pStatement, column);
}

double VMSqlite3xQuery::GetFloatField(const char* name, double nullValue) const {
  return GetFloatField(FieldIndex(name), nullValue);
}

const char* VMSqlite3xQuery::GetStringField(int32_t column, const char* nullValue) const {
  if (GetFieldDataType(column) == SQLITE_NULL) return nullValue;
  return reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, column));
}

const char* VMSqlite3xQuery::GetStringField(const char* name, const char* nullValue) const {
  return GetStringField(FieldIndex(name), nullValue);
}

// A zero-length blob and SQL NULL both give a null pointer with length 0; FieldIsNull tells them
// apart.
const unsigned char* VMSqlite3xQuery::GetBlobField(int32_t column, int32_t& length) const {
  CheckColumn(column);
  // The blob first, then its size: the order SQLite documents as safe.
  const void* blob = sqlite3_column_blob(m_pStatement, column);
  length = sqlite3_column_bytes(m_pStatement, column);
  return static_cast<const unsigned char*>(blob);
}

const unsigned char* VMSqlite3xQuery::GetBlobField(const char* name, int32_t& length) const {
  return GetBlobField(FieldIndex(name), length);
}

bool VMSqlite3xQuery::FieldIsNull(int32_t column) const { return GetFieldDataType(column) == SQLITE_NULL; }

bool VMSqlite3xQuery::FieldIsNull(const char* name) const { return FieldIsNull(FieldIndex(name)); }

bool VMSqlite3xQuery::IsEof() const {
  CheckStatement();
  return m_bEof;
}

// Call this only while IsEof is false, because stepping a finished statement makes SQLite run it
// again from the start.
void VMSqlite3xQuery::NextRow() {
  CheckStatement();
  int rc = sqlite3_step(m_pStatement);
  if (rc == SQLITE_DONE) {
    m_bEof = true;
    return;
  }
  if (rc == SQLITE_ROW) return;
  // A statement that belongs to a VMSqlite3xStatement is only reset here: that object
  // finalizes it, and finalizing it twice would free it twice.
  rc = m_bOwnStatement ? sqlite3_finalize(m_pStatement) : sqlite3_reset(m_pStatement);
  // With the pointer cleared, the destructor does not finalize the statement again, and later
  // reads throw instead of using it.
  m_pStatement = nullptr;
  m_bEof = true;
  throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
}

// A borrowed statement is left as it is, not even reset, so its owner must call Reset before
// binding or running it again. An owned one is cleared before the throw, which keeps the
// destructor from finalizing it twice.
void VMSqlite3xQuery::Finalize() {
  if (m_pStatement && m_bOwnStatement) {
    int rc = sqlite3_finalize(m_pStatement);
    m_pStatement = nullptr;
    if (rc != SQLITE_OK) throw VMSqlite3xException(rc, sqlite3_errmsg(m_pDatabase));
  }
}
