#pragma once
// The common part of SQLite 2 row sets and statements: the database they work on (one
// reference held, so it outlives them) and the map from lower-cased column names to
// column indexes.
#include <cstdint>
#include <map>
#include <string>

class VMSqlite2Database;

class VMSqlite2ResultBase {
 public:
  explicit VMSqlite2ResultBase(VMSqlite2Database& db);
  virtual ~VMSqlite2ResultBase();
  VMSqlite2ResultBase(const VMSqlite2ResultBase&) = delete;
  VMSqlite2ResultBase& operator=(const VMSqlite2ResultBase&) = delete;

  VMSqlite2Database& GetDatabase() const { return *m_poDatabase; }

  // Maps each name, lower-cased, to its index; with duplicate names the last one wins.
  void BuildColumnMap(const char* const* names, int32_t count);
  // The index of the column named name in any letter case; -1 when there is none.
  int32_t ColumnIndex(const char* name) const;

 protected:
  // Throws VMSqlLiteException "Unknown field name <name>" (the name as the caller gave it).
  [[noreturn]] static void ThrowUnknownName(const char* name);
  [[noreturn]] static void ThrowBadColumn(int32_t column);
  [[noreturn]] static void ThrowBadRow(int32_t row);

  void ClearColumnMap() { m_oColumns.clear(); }

 private:
  VMSqlite2Database* m_poDatabase;
  std::map<std::string, int32_t> m_oColumns;
};
