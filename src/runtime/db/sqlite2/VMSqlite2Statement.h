#pragma once
// A SQLite 2 statement run without keeping rows: compiled, stepped once by Execute, and
// finalized as soon as it yields no further row. The values of the current step stay
// valid until the next step or the finalize. Lives for one built-in call.
#include <cstdint>

#include "engine/VMString.h"
#include "runtime/db/sqlite2/VMSqlite2Field.h"
#include "runtime/db/sqlite2/VMSqlite2ResultBase.h"

struct sqlite_vm;

class VMSqlite2Statement : public VMSqlite2ResultBase {
 public:
  explicit VMSqlite2Statement(VMSqlite2Database& db);
  ~VMSqlite2Statement() override;

  // Compiles sql (unchanged) and steps it once; true when no error text was set.
  bool Execute(const char* sql);
  // Steps to the next row; false when there is none (the statement is then finalized)
  // or no statement is held.
  bool Step();
  // True when the library reported no error (or nothing was held).
  bool Finalize();

  // The fields of the current row; a step without a row gives NULL fields.
  VMSqlite2Field GetFieldByIndex(int32_t column) const;
  VMSqlite2Field GetFieldByName(const char* name) const;
  const char* GetColumnName(int32_t column) const;
  int32_t GetColumnCount() const { return m_iColumnCount; }
  bool IsDone() const { return m_pVm == nullptr; }
  int32_t GetChanges() const;

  const VMString& GetLastError() const { return m_sError; }

 private:
  sqlite_vm* m_pVm = nullptr;
  int32_t m_iColumnCount = -1;
  const char** m_ppValues = nullptr;
  const char** m_ppColumnNames = nullptr;
  VMString m_sError;
};
