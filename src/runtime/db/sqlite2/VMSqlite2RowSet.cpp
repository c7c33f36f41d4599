/*
 * Runs a query, keeps the library's table whole and serves names, fields and cursor moves from it.
 * ExecQuery frees the old table before it runs the new query, so fields taken earlier must not be
 * used after that. Closing the object frees the table and the column map too.
 */
#include "runtime/db/sqlite2/VMSqlite2RowSet.h"

#include "runtime/db/sqlite2/VMSqlite2Database.h"
#include "runtime/db/sqlite2compat/Sqlite2Compat.h"

VMSqlite2RowSet::VMSqlite2RowSet(VMSqlite2Database& db) : VMNativeObject(kTypeCode), VMSqlite2ResultBase(db) {}

VMSqlite2RowSet::~VMSqlite2RowSet() { FreeResult(); }

void VMSqlite2RowSet::OnClose() {
  FreeResult();
  ClearColumnMap();
}

void VMSqlite2RowSet::FreeResult() {
  // ExecQuery calls this while it already holds the lock, which works because the lock is
  // recursive.
  VMSqlite2Lock lock(GetDatabase());
  if (m_ppResult) sqlite_free_table(m_ppResult);
  m_ppResult = nullptr;
  m_iRowCount = m_iColumnCount = m_iCurrentRow = 0;
}

bool VMSqlite2RowSet::ExecQuery(const char* sql) {
  VMSqlite2Database& db = GetDatabase();
  VMSqlite2Lock lock(db);
  // Emptied before anything can fail, so each failing path below leaves counts of 0 and no names.
  FreeResult();
  ClearColumnMap();
  m_sError.Empty();
  if (IsClosed() || !db.GetHandle()) {
    m_sError = VMSqlite2Database::kNotOpenText;
    return false;
  }
  char** result = nullptr;
  int rows = 0;
  int columns = 0;
  char* message = nullptr;
  int rc = sqlite_get_table(db.GetHandle(), sql ? sql : "", &result, &rows, &columns, &message);
  if (rc != 0) {
    if (message) {
      m_sError = message;
      sqlite_freemem(message);
    }
    if (m_sError.IsEmpty()) m_sError.Format("SQL error %d", rc);
    if (result) sqlite_free_table(result);
    return false;
  }
  if (message) sqlite_freemem(message);
  m_ppResult = result;
  m_iRowCount = rows;
  m_iColumnCount = columns;
  m_iCurrentRow = 0;
  // The first m_iColumnCount entries of the table are the column names.
  BuildColumnMap(m_ppResult, m_iColumnCount);
  return true;
}

const char* VMSqlite2RowSet::GetColumnName(int32_t column) const {
  if (!m_ppResult || column < 0 || column >= m_iColumnCount) ThrowBadColumn(column);
  return m_ppResult[column] ? m_ppResult[column] : "";
}

VMSqlite2Field VMSqlite2RowSet::GetFieldAt(int32_t row, int32_t column) const {
  // The column is checked first, so a request with both positions wrong reports the column.
  if (column < 0 || column >= m_iColumnCount) ThrowBadColumn(column);
  if (!m_ppResult || row < 0 || row >= m_iRowCount) ThrowBadRow(row);
  // The names take up the first line of the table, hence the + 1: with 3 columns, row 1 and column
  // 2 are at (1 + 1) * 3 + 2 = 8. The 64-bit type keeps the product from overflowing.
  int64_t position = (static_cast<int64_t>(row) + 1) * m_iColumnCount + column;
  return VMSqlite2Field(m_ppResult[position]);
}

VMSqlite2Field VMSqlite2RowSet::GetFieldAtByName(int32_t row, const char* name) const {
  int32_t column = ColumnIndex(name);
  if (column < 0) ThrowUnknownName(name);
  return GetFieldAt(row, column);
}

bool VMSqlite2RowSet::MoveNext() {
  // With 2 rows the position goes 0, 1, 2 and then stays; at 2 a field read throws.
  if (m_iCurrentRow >= m_iRowCount) return false;
  ++m_iCurrentRow;
  return true;
}

bool VMSqlite2RowSet::MovePrev() {
  if (m_iCurrentRow <= 0) return false;
  --m_iCurrentRow;
  return true;
}
