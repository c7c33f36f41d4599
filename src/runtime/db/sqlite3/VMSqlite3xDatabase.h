#pragma once
// The script's SqlLite3Database object: one SQLite 3 connection with its busy time-out.
//
// Statements run exactly the SQL text they are given; values reach the library only
// through the bind functions of VMSqlite3xStatement. Failures throw VMSqlite3xException.
// A database object cannot be copied (both copies would close one connection). Closing
// it leaves queries and statements still alive valid until they are finalized.
#include <cstdint>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"
#include "runtime/db/sqlite3/VMSqlite3xQuery.h"
#include "runtime/db/sqlite3/VMSqlite3xStatement.h"
#include "runtime/db/sqlite3/VMSqlite3xTable.h"

struct sqlite3;

class VMSqlite3xDatabase : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = DT_SQLITE3_DB;
  static constexpr int32_t kDefaultBusyTimeout = 60000;

  VMSqlite3xDatabase();
  ~VMSqlite3xDatabase() override;

  // Opens (creating when absent) the file; a connection already open is closed first.
  void Open(const char* fileName);
  void Close();
  bool IsOpen() const { return m_pDatabase != nullptr; }

  // Stores the time-out and hands it to the library when a connection is open.
  void SetBusyTimeout(int32_t milliseconds);
  int32_t GetBusyTimeout() const { return m_iBusyTimeout; }

  // Runs the text (any number of statements); the rows changed by its last change.
  int32_t ExecDML(const char* sql);
  // A query standing on the first row of the text's result (or at end of file).
  VMSqlite3xQuery ExecQuery(const char* sql);
  // The first column of the first row, as atoi reads it.
  int32_t ExecScalar(const char* sql);
  // The text's whole result as a snapshot.
  VMSqlite3xTable GetTable(const char* sql);
  VMSqlite3xStatement CompileStatement(const char* sql);
  bool TableExists(const char* table);
  int64_t LastRowId() const;

  sqlite3* GetHandle() const { return m_pDatabase; }

 protected:
  void OnClose() override { Close(); }

 private:
  void CheckDatabase() const;
  sqlite3_stmt* Compile(const char* sql);

  sqlite3* m_pDatabase = nullptr;
  int32_t m_iBusyTimeout = kDefaultBusyTimeout;
};
