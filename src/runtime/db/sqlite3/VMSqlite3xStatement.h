#pragma once
// A compiled SQLite 3 statement with parameters bound by position (1-based). Values
// are bound, never pasted into the text; texts and blobs are copied by the library.
// It may be executed, reset, re-bound and executed again until it is finalized.
// Copying moves the statement. Failures throw VMSqlite3xException.
#include <cstdint>

#include "runtime/db/sqlite3/VMSqlite3xQuery.h"

struct sqlite3;
struct sqlite3_stmt;

class VMSqlite3xStatement {
 public:
  VMSqlite3xStatement();
  VMSqlite3xStatement(sqlite3* db, sqlite3_stmt* stmt);
  VMSqlite3xStatement(VMSqlite3xStatement& other);
  VMSqlite3xStatement(VMSqlite3xStatement&& other) noexcept;
  VMSqlite3xStatement& operator=(VMSqlite3xStatement& other);
  VMSqlite3xStatement& operator=(VMSqlite3xStatement&& other) noexcept;
  virtual ~VMSqlite3xStatement();

  // Runs the statement to its end and resets it; the number of rows it changed.
  int32_t ExecDML();
  // Runs it to its first row; the query does not own the statement and must not outlive it.
  VMSqlite3xQuery ExecQuery();

  void BindString(int32_t param, const char* value);
  void BindInt(int32_t param, int32_t value);
  void BindInt64(int32_t param, int64_t value);
  void BindDouble(int32_t param, double value);
  void BindBlob(int32_t param, const unsigned char* value, int32_t length);
  void BindNull(int32_t param);

  void Reset();
  void Finalize();

 private:
  void TakeOver(VMSqlite3xStatement& other);
  void CheckDatabase() const;
  void CheckStatement() const;

  sqlite3* m_pDatabase = nullptr;
  sqlite3_stmt* m_pStatement = nullptr;
};
