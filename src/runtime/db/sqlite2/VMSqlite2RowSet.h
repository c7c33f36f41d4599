#pragma once
// The script's SQLite 2 row set: the whole result of one query (column names, then the
// rows, every value a text or NULL), its counts, a current row and the error text of the
// last query.
//
// The current row runs from 0 to the row count; the row count itself is the end
// position (EOF). A new query starts again at row 0. Field and row access is checked:
// a position outside the result throws VMSqlLiteException, as a name that is no column
// does. Field reads take no lock: the table does not change after its query.
#include <cstdint>

#include "engine/VMNativeObject.h"
#include "engine/VMString.h"
#include "engine/VMValueType.h"
#include "runtime/db/sqlite2/VMSqlite2Field.h"
#include "runtime/db/sqlite2/VMSqlite2ResultBase.h"

class VMSqlite2RowSet : public VMNativeObject, public VMSqlite2ResultBase {
 public:
  static constexpr int32_t kTypeCode = DT_SQLITE2_ROWSET;

  explicit VMSqlite2RowSet(VMSqlite2Database& db);
  ~VMSqlite2RowSet() override;

  // Runs sql (unchanged) and keeps its whole result. False keeps the library's message
  // in the error text and leaves the row set empty.
  bool ExecQuery(const char* sql);

  int32_t GetRowCount() const { return m_iRowCount; }
  int32_t GetColumnCount() const { return m_iColumnCount; }
  const char* GetColumnName(int32_t column) const;

  VMSqlite2Field GetFieldAt(int32_t row, int32_t column) const;
  VMSqlite2Field GetFieldByIndex(int32_t column) const { return GetFieldAt(m_iCurrentRow, column); }
  VMSqlite2Field GetFieldAtByName(int32_t row, const char* name) const;
  VMSqlite2Field GetFieldByName(const char* name) const { return GetFieldAtByName(m_iCurrentRow, name); }

  // Navigation: the current row, 0 .. row count.
  int32_t GetCurrentRow() const { return m_iCurrentRow; }
  // Advances while the current row is not the row count; true when it moved.
  bool MoveNext();
  // Goes back while the current row is above 0; true when it moved.
  bool MovePrev();
  bool IsEOF() const { return m_iCurrentRow == m_iRowCount; }
  bool IsBOF() const { return m_iCurrentRow == 0; }
  bool IsEmptySet() const { return m_iRowCount == 0; }

  // The library's message of the last failed query; empty after a good one.
  const VMString& GetLastError() const { return m_sError; }
  bool IsGood() const { return m_sError.IsEmpty() != 0; }

 protected:
  void OnClose() override;

 private:
  void FreeResult();

  char** m_ppResult = nullptr;
  int32_t m_iRowCount = 0;
  int32_t m_iColumnCount = 0;
  int32_t m_iCurrentRow = 0;
  VMString m_sError;
};
