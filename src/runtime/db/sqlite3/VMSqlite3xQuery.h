#pragma once
// A forward-only cursor over one SQLite 3 statement: it stands on a row until NextRow
// moves it on, and is at end of file after the last row.
//
// A query made by the database owns its statement and finalizes it; one made by a
// VMSqlite3xStatement leaves the statement to it (and must not outlive it). Copying
// moves: the source gives up its statement. Every operation but Finalize needs a
// statement, every by-index access a column inside the result; each failure throws
// VMSqlite3xException.
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class VMSqlite3xQuery {
 public:
  VMSqlite3xQuery();
  VMSqlite3xQuery(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement);
  VMSqlite3xQuery(VMSqlite3xQuery& other);
  VMSqlite3xQuery(VMSqlite3xQuery&& other) noexcept;
  VMSqlite3xQuery& operator=(VMSqlite3xQuery& other);
  VMSqlite3xQuery& operator=(VMSqlite3xQuery&& other) noexcept;
  virtual ~VMSqlite3xQuery();

  int32_t GetFieldCount() const;
  // The first column named exactly name (letter case counts).
  int32_t FieldIndex(const char* name) const;
  const char* GetFieldName(int32_t column) const;
  // The declared type of the column; null for an expression.
  const char* GetFieldDeclType(int32_t column) const;
  // SQLite's storage class of the current value (1 integer .. 5 NULL).
  int32_t GetFieldDataType(int32_t column) const;

  const char* GetFieldValue(int32_t column) const;
  const char* GetFieldValue(const char* name) const;
  int32_t GetIntField(int32_t column, int32_t nullValue = 0) const;
  int32_t GetIntField(const char* name, int32_t nullValue = 0) const;
  int64_t GetInt64Field(int32_t column, int64_t nullValue = 0) const;
  double GetFloatField(int32_t column, double nullValue = 0.0) const;
  double GetFloatField(const char* name, double nullValue = 0.0) const;
  const char* GetStringField(int32_t column, const char* nullValue = "") const;
  const char* GetStringField(const char* name, const char* nullValue = "") const;
  const unsigned char* GetBlobField(int32_t column, int32_t& length) const;
  const unsigned char* GetBlobField(const char* name, int32_t& length) const;
  bool FieldIsNull(int32_t column) const;
  bool FieldIsNull(const char* name) const;

  bool IsEof() const;
  void NextRow();
  void Finalize();

 private:
  void TakeOver(VMSqlite3xQuery& other);
  void CheckStatement() const;
  void CheckColumn(int32_t column) const;

  sqlite3* m_pDatabase = nullptr;
  sqlite3_stmt* m_pStatement = nullptr;
  bool m_bEof = true;
  int32_t m_iColumnCount = 0;
  bool m_bOwnStatement = false;
};
