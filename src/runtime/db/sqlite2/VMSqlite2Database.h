#pragma once
// The script's SqlLite2Database object: one SQLite 2 database (on the compatibility
// layer, so a SQLite 3 file) and the lock that every library call on it, and on the row
// sets and statements made on it, goes through.
//
// The lock is recursive: a statement's step finalizes under the lock it already holds,
// and a thread that holds the database (Lock) may run queries on it. Row sets and
// statements keep a reference to their database, so it outlives them; after Close (the
// script's FreeObject) their queries fail with an error text instead.
#include <mutex>

#include "engine/VMNativeObject.h"
#include "engine/VMString.h"
#include "engine/VMValueType.h"

struct sqlite;

class VMSqlite2Database : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = DT_SQLITE2_DB;
  // The error text of an operation on a database that is not open.
  static const char* const kNotOpenText;

  VMSqlite2Database();
  explicit VMSqlite2Database(const char* fileName);
  ~VMSqlite2Database() override;

  // Opens the file (a database already open is closed first). False keeps the library's
  // message in the error text.
  bool Open(const char* fileName);
  // Always true.
  bool Close();
  bool IsOpen() const;

  void Lock() { m_oLock.lock(); }
  void Unlock() { m_oLock.unlock(); }

  // The library's message of the last failed open.
  VMString GetLastError() const;

  // The library handle; use it only while holding the lock. Null while closed.
  sqlite* GetHandle() const { return m_pDatabase; }

 protected:
  void OnClose() override { Close(); }

 private:
  sqlite* m_pDatabase = nullptr;
  mutable std::recursive_mutex m_oLock;
  VMString m_sError;
};

// Holds a database's lock for a scope.
class VMSqlite2Lock {
 public:
  explicit VMSqlite2Lock(VMSqlite2Database& db) : m_roDatabase(db) { m_roDatabase.Lock(); }
  ~VMSqlite2Lock() { m_roDatabase.Unlock(); }
  VMSqlite2Lock(const VMSqlite2Lock&) = delete;
  VMSqlite2Lock& operator=(const VMSqlite2Lock&) = delete;

 private:
  VMSqlite2Database& m_roDatabase;
};
