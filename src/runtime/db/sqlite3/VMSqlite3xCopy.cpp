/*
 * Streams rows from an open query into a compiled insert, so just one row is handled at a time.
 * CopyTable builds a select and hands it to CopyQuery, which calls BindColumn for each column of
 * each row. Source and target are reached through their wrapper classes, whose exceptions drive
 * the rollback.
 */
#include "runtime/db/sqlite3/VMSqlite3xCopy.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"
#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {

void BindColumn(VMSqlite3xQuery& query, VMSqlite3xStatement& insert, int32_t column) {
  // Result columns count from 0, SQL parameters from 1.
  int32_t param = column + 1;
  const char* declared = query.GetFieldDeclType(column);
  if (!declared) {
    // The first match wins, so the order of the tests counts: "long double" is bound as an
    // integer.
    insert.BindNull(param);
  } else if (strstr(declared, "integer") || strstr(declared, "short") || strstr(declared, "long")) {
    // The whole 64-bit value: a 32-bit read would cut large integers (row ids, times).
    insert.BindInt64(param, query.GetInt64Field(column, 0));
  } else if (strstr(declared, "double")) {
    insert.BindDouble(param, query.GetFloatField(column, 0.0));
  } else if (query.GetFieldDataType(column) == SQLITE_BLOB) {
    // As text a blob would end at its first zero byte.
    int32_t length = 0;
    const unsigned char* bytes = query.GetBlobField(column, length);
    insert.BindBlob(param, bytes, length);
  } else if (query.GetFieldDataType(column) == SQLITE_FLOAT) {
    // As text a floating value keeps only 15 digits.
    insert.BindDouble(param, query.GetFloatField(column, 0.0));
  } else {
    insert.BindString(param, query.GetStringField(column, ""));
  }
}

}  // namespace

int32_t VMSqlite3xCopy::CopyQuery(VMSqlite3xDatabase& source, VMSqlite3xDatabase& target, const char* table,
                                  const char* queryText) {
  VMSqlite3xQuery query = source.ExecQuery(queryText);
  int32_t columns = query.GetFieldCount();
  std::string insertText = "insert into ";
  insertText += table ? table : "";
  insertText += " values( ";
  // Three columns give "insert into t values( ? , ? , ? ) ". No column names are listed, so the
  // query must yield as many columns as the table takes, or the compile below fails before a
  // transaction is open.
  for (int32_t i = 0; i < columns; ++i) insertText += i + 1 < columns ? " ? , " : " ? ) ";
  VMSqlite3xStatement insert = target.CompileStatement(insertText.c_str());

  target.ExecDML("begin transaction");
  int32_t copied = 0;
  try {
    while (!query.IsEof()) {
      for (int32_t i = 0; i < columns; ++i) BindColumn(query, insert, i);
      // ExecDML also resets the statement, which SQLite requires before the next row can be bound.
      insert.ExecDML();
      ++copied;
      query.NextRow();
    }
    target.ExecDML("commit transaction");
  } catch (const VMSqlite3xException&) {
    // An error from the rollback itself is dropped so that the caller gets the one that stopped
    // the copy.
    try {
      target.ExecDML("rollback transaction");
    } catch (const VMSqlite3xException&) {
    }
    throw;
  }
  insert.Finalize();
  query.Finalize();
  return copied;
}

int32_t VMSqlite3xCopy::CopyTable(VMSqlite3xDatabase& source, VMSqlite3xDatabase& target, const char* table) {
  std::string queryText = "select * from ";
  queryText += table ? table : "";
  return CopyQuery(source, target, table, queryText.c_str());
}
