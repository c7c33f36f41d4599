#pragma once
// The script's SQLite 3 row set: a snapshot of a query's whole result (column names,
// then the rows, every value a text or null) with a current row. It stays valid after
// its database closes.
//
// Copying moves the result: the source is left without one. Every operation needs a
// result ("Null Results pointer"), and every field access a column inside the result and
// a current row inside it; each failure throws VMSqlite3xException.
#include <cstdint>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

class VMSqlite3xTable : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = DT_SQLITE3_ROWSET;

  VMSqlite3xTable();
  // Takes over a result array of sqlite3_get_table.
  VMSqlite3xTable(char** results, int32_t rows, int32_t columns);
  VMSqlite3xTable(VMSqlite3xTable& other);
  VMSqlite3xTable(VMSqlite3xTable&& other) noexcept;
  VMSqlite3xTable& operator=(VMSqlite3xTable& other);
  VMSqlite3xTable& operator=(VMSqlite3xTable&& other) noexcept;
  ~VMSqlite3xTable() override;

  int32_t GetFieldCount() const;
  int32_t GetRowCount() const;
  int32_t GetCurrentRow() const;

  const char* GetFieldValue(int32_t column) const;
  // The first column named exactly name (letter case counts).
  const char* GetFieldValue(const char* name) const;
  int32_t GetIntField(int32_t column, int32_t nullValue = 0) const;
  int32_t GetIntField(const char* name, int32_t nullValue = 0) const;
  double GetFloatField(int32_t column, double nullValue = 0.0) const;
  double GetFloatField(const char* name, double nullValue = 0.0) const;
  const char* GetStringField(int32_t column, const char* nullValue = "") const;
  const char* GetStringField(const char* name, const char* nullValue = "") const;
  bool FieldIsNull(int32_t column) const;
  bool FieldIsNull(const char* name) const;
  const char* GetFieldName(int32_t column) const;

  // Makes row (0 .. row count - 1) current.
  void SetRow(int32_t row);
  void Finalize();

 protected:
  void OnClose() override { Finalize(); }

 private:
  void TakeOver(VMSqlite3xTable& other);
  void CheckResults() const;
  int32_t NameIndex(const char* name) const;

  int32_t m_iColumnCount = 0;
  int32_t m_iRowCount = 0;
  int32_t m_iCurrentRow = 0;
  char** m_ppResults = nullptr;
};
