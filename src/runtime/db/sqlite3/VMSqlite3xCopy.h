#pragma once
// Copies the rows of a query on one SQLite 3 database into a table of another: one
// insert statement compiled on the target with a parameter per column, bound row by row
// by each column's declared type, all inside one transaction on the target. A failure
// rolls the transaction back and throws the VMSqlite3xException on.
//
// Declared types (compared case-sensitively): none binds NULL; one containing "integer",
// "short" or "long" binds the integer value (NULL as 0), "double" the floating value
// (NULL as 0.0); any other binds the text (NULL as the empty text), except that a blob
// stays a blob and a floating value a floating value, so that nothing is cut. SQLite
// reports the standard type names (INTEGER, REAL, TEXT, ...) in capitals: such columns
// take the text path, and the target's column affinity turns the text back.
#include <cstdint>

class VMSqlite3xDatabase;

class VMSqlite3xCopy {
 public:
  // Every row of query on source into table on target; the number of rows copied.
  static int32_t CopyQuery(VMSqlite3xDatabase& source, VMSqlite3xDatabase& target, const char* table,
                           const char* query);
  // The same with the query "select * from <table>".
  static int32_t CopyTable(VMSqlite3xDatabase& source, VMSqlite3xDatabase& target, const char* table);
};
