/*
 * Compiles a statement and steps through it, holding no more than the current row. Execute
 * finalizes the previous statement, compiles the new one and takes its first step; Step finalizes
 * when no row comes back. Errors of a run surface in Finalize, which stores them in the error text
 * that Execute tests at its end.
 */
#include "runtime/db/sqlite2/VMSqlite2Statement.h"

#include "runtime/db/sqlite2/VMSqlite2Database.h"
#include "runtime/db/sqlite2compat/Sqlite2Compat.h"

namespace {
constexpr int kSqliteRow = 100;
}

VMSqlite2Statement::VMSqlite2Statement(VMSqlite2Database& db) : VMSqlite2ResultBase(db) {}

VMSqlite2Statement::~VMSqlite2Statement() { Finalize(); }

bool VMSqlite2Statement::Execute(const char* sql) {
  VMSqlite2Database& db = GetDatabase();
  VMSqlite2Lock lock(db);
  m_sError.Empty();
  Finalize();
  // Emptied again because Finalize may have stored an error of the previous statement, which would
  // make this run look failed.
  m_sError.Empty();
  if (!db.GetHandle()) {
    m_sError = VMSqlite2Database::kNotOpenText;
    return false;
  }
  const char* tail = nullptr;
  char* message = nullptr;
  int rc = sqlite_compile(db.GetHandle(), sql ? sql : "", &tail, &m_pVm, &message);
  if (rc != 0) {
    if (message) m_sError = message;
    if (m_sError.IsEmpty()) m_sError.Format("SQL error %d", rc);
    m_pVm = nullptr;
  } else {
    // The return value is not needed: false may just mean that there are no rows, while a real
    // error reaches m_sError through Finalize.
    Step();
  }
  if (message) sqlite_freemem(message);
  return m_sError.IsEmpty() != 0;
}

bool VMSqlite2Statement::Step() {
  VMSqlite2Lock lock(GetDatabase());
  if (!m_pVm) return false;
  int count = 0;
  const char** values = nullptr;
  const char** names = nullptr;
  int rc = sqlite_step(m_pVm, &count, &values, &names);
  m_ppValues = values;
  m_ppColumnNames = names;
  if (count != m_iColumnCount) {
    m_iColumnCount = count;
    if (names && names[0]) BuildColumnMap(names, count);
  }
  // Other codes, done as well as errors, end the statement. The column count stays set, so after
  // the last row a field read gives NULL instead of throwing.
  if (rc == kSqliteRow) return true;
  Finalize();
  return false;
}

bool VMSqlite2Statement::Finalize() {
  VMSqlite2Lock lock(GetDatabase());
  if (!m_pVm) return true;
  char* message = nullptr;
  // Returns the error of a failed step too, since the machine stored it. The machine is destroyed
  // whatever the result.
  int rc = sqlite_finalize(m_pVm, &message);
  m_pVm = nullptr;
  // The arrays belonged to the machine.
  m_ppValues = nullptr;
  m_ppColumnNames = nullptr;
  if (rc != 0) {
    if (message) m_sError = message;
    if (m_sError.IsEmpty()) m_sError.Format("SQL error %d", rc);
  }
  if (message) sqlite_freemem(message);
  return rc == 0;
}

VMSqlite2Field VMSqlite2Statement::GetFieldByIndex(int32_t column) const {
  if (column < 0 || column >= m_iColumnCount) ThrowBadColumn(column);
  return VMSqlite2Field(m_ppValues ? m_ppValues[column] : nullptr);
}

VMSqlite2Field VMSqlite2Statement::GetFieldByName(const char* name) const {
  int32_t column = ColumnIndex(name);
  if (column < 0) ThrowUnknownName(name);
  return GetFieldByIndex(column);
}

const char* VMSqlite2Statement::GetColumnName(int32_t column) const {
  if (column < 0 || column >= m_iColumnCount || !m_ppColumnNames) ThrowBadColumn(column);
  return m_ppColumnNames[column] ? m_ppColumnNames[column] : "";
}

int32_t VMSqlite2Statement::GetChanges() const {
  VMSqlite2Database& db = GetDatabase();
  VMSqlite2Lock lock(db);
  // A closed database has a null handle, for which sqlite_changes answers 0.
  return sqlite_changes(db.GetHandle());
}
