// The SQLite built-ins: SQLite 2 and SQLite 3 databases made by their constructors,
// statements, queries into row sets that scripts walk row by row, field reads in a
// chosen conversion, and copies of a query or a table from one SQLite 3 database into
// another inside one transaction.
//
// Row-set loops: a SQLite 2 row set's current row runs up to the row count (the end
// position), so its loop ends when SqlLite2RowSetIsEOF answers 1; a SQLite 3 row set
// always stands on a row, so its loop ends when SqlLite3RowSetMoveNext answers 0.
//
// The wrappers report SQL errors and bad requests (a column that does not exist) with
// exceptions of their own. Except in SqlLite3Open, which answers 0, such an error is
// turned into a VMException carrying the wrapper's text: the run ends with its report,
// the program goes on.
#include <cstring>
#include <string>

#include "builtins/BuiltinCall.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMDateTime.h"
#include "engine/VMException.h"
#include "runtime/db/sqlite2/VMSqlLiteException.h"
#include "runtime/db/sqlite2/VMSqlite2Database.h"
#include "runtime/db/sqlite2/VMSqlite2Field.h"
#include "runtime/db/sqlite2/VMSqlite2RowSet.h"
#include "runtime/db/sqlite2/VMSqlite2Statement.h"
#include "runtime/db/sqlite3/VMSqlite3xCopy.h"
#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"
#include "runtime/db/sqlite3/VMSqlite3xException.h"
#include "runtime/db/sqlite3/VMSqlite3xTable.h"

namespace {

constexpr const char* kSqliteUnit = "Utilities/InterpreterCore/VMCoreVirtualOpSysSqlLite";

// The conversion texts of the field reads, compared exactly; any other text reads as
// "AsString".
enum class Conversion { kString, kLong, kBool, kDate, kDouble };

Conversion ConversionOf(const char* text) {
  if (strcmp(text, "AsLong") == 0) return Conversion::kLong;
  if (strcmp(text, "AsBool") == 0) return Conversion::kBool;
  if (strcmp(text, "AsDate") == 0) return Conversion::kDate;
  if (strcmp(text, "AsDouble") == 0) return Conversion::kDouble;
  return Conversion::kString;
}

// A date text that cannot be parsed gives a DATETIME whose fields are all 0.
SYSTEMTIME DateOf(const char* text) {
  VMDateTime date{SYSTEMTIME{}};
  if (!date.SetFromString(text ? text : "")) return SYSTEMTIME{};
  return date.SystemTime();
}

// Runs one built-in's work; the wrappers' own exceptions leave as VMException with
// their text.
template <typename F>
int WrapperErrors(F work) {
  try {
    return work();
  } catch (const VMSqlite3xException& e) {
    throw new VMException(kSqliteUnit, 0, e.GetErrorMessage(), VMException::KIND_ERROR);
  } catch (const VMSqlLiteException& e) {
    const char* text = e.GetMessage().GetText();
    throw new VMException(kSqliteUnit, 0, text ? text : "", VMException::KIND_ERROR);
  }
}

// A table text as the copies get it: split at its first '.' into schema and table, each
// quoted as an SQL identifier, so that the text can only ever name a table.
std::string QuotedTableName(const char* text) {
  auto quote = [](const std::string& part) {
    std::string out = "\"";
    for (char c : part) {
      out += c;
      if (c == '"') out += '"';
    }
    return out + "\"";
  };
  std::string name = text;
  size_t dot = name.find('.');
  if (dot == std::string::npos) return quote(name);
  return quote(name.substr(0, dot)) + "." + quote(name.substr(dot + 1));
}

// The result of a field read, stored by the conversion from the field's text or value.
struct FieldValue {
  const char* text = nullptr;  // the text (null for a NULL field)
  int32_t integer = 0;
  double real = 0.0;
};

int ReturnField(VMBuiltinCall& call, Conversion conversion, const FieldValue& field) {
  VMVirtualOpSys& m = call.Machine();
  switch (conversion) {
    case Conversion::kLong: m.SetInteger(call.Result(), field.integer); break;
    case Conversion::kBool: m.SetBool(call.Result(), field.integer != 0 ? 1 : 0); break;
    case Conversion::kDate: m.SetDateTime(call.Result(), DateOf(field.text)); break;
    case Conversion::kDouble: m.SetDouble(call.Result(), field.real); break;
    case Conversion::kString: return call.ReturnText(field.text ? field.text : "");
  }
  return call.Done();
}

FieldValue Sqlite2Field(const VMSqlite2Field& field) {
  FieldValue out;
  out.text = field.GetText();
  out.integer = field.AsLong();
  out.real = field.AsDouble();
  return out;
}

// A SQLite 3 field by column index or name (T is int32_t or const char*).
template <typename T>
FieldValue Sqlite3Field(const VMSqlite3xTable& table, T column) {
  FieldValue out;
  out.text = table.GetStringField(column, "");
  out.integer = table.GetIntField(column, 0);
  out.real = table.GetFloatField(column, 0.0);
  return out;
}

// Records a new row set in the object list and stores it directly in the result.
template <class T>
int ReturnRowSet(VMBuiltinCall& call, int32_t type, T* rowSet) {
  call.Machine().AdoptRecordedObject(call.Result(), type, rowSet);
  return call.Done();
}

}  // namespace

// ---- databases and statements --------------------------------------------------------------

int VMVirtualOpSys::SqlLite2Open(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2Open");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB);
  call.CheckType(2, DT_STRING);
  return call.ReturnBool(db.Open(call.Text(2)));
}

int VMVirtualOpSys::SqlLite3Open(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3Open");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB);
  call.CheckType(2, DT_STRING);
  bool opened = true;
  try {
    db.Open(call.Text(2));
  } catch (const VMSqlite3xException&) {
    opened = false;
  }
  return call.ReturnBool(opened);
}

int VMVirtualOpSys::SqlLite2Close(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2Close");
  call.CheckCount(1);
  return call.ReturnBool(call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB).Close());
}

int VMVirtualOpSys::SqlLite3Close(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3Close");
  call.CheckCount(1);
  // The wrapper's close: the object stays usable and may be opened again.
  call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB).Close();
  return call.ReturnBool(true);
}

int VMVirtualOpSys::SqlLite2IsGood(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2IsGood");
  call.CheckCount(1);
  if (call.Arg(1).v_type == DT_SQLITE2_ROWSET)
    return call.ReturnBool(call.Object<VMSqlite2RowSet>(1, DT_SQLITE2_ROWSET).IsGood());
  return call.ReturnBool(call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB).IsOpen());
}

int VMVirtualOpSys::SqlLite2GetLastError(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2GetLastError");
  call.CheckCount(1);
  VMString error = call.Arg(1).v_type == DT_SQLITE2_ROWSET
                       ? call.Object<VMSqlite2RowSet>(1, DT_SQLITE2_ROWSET).GetLastError()
                       : call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB).GetLastError();
  return call.ReturnText(error.GetText() ? error.GetText() : "");
}

int VMVirtualOpSys::SqlLite2ExecStatement(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2ExecStatement");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB);
  call.CheckType(2, DT_STRING);
  return WrapperErrors([&] {
    VMSqlite2Statement statement(db);
    return call.ReturnBool(statement.Execute(call.Text(2)));
  });
}

int VMVirtualOpSys::SqlLite3ExecStatement(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3ExecStatement");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB);
  call.CheckType(2, DT_STRING);
  // ExecDML counts 0 for a statement that changed nothing, whatever ran before it.
  return WrapperErrors([&] { return call.ReturnBool(db.ExecDML(call.Text(2)) > 0); });
}

int VMVirtualOpSys::SqlLite2ExecQuery(int n) {
  VMBuiltinCall call(*this, n, "SqlLite2ExecQuery");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite2Database>(1, DT_SQLITE2_DB);
  call.CheckType(2, DT_STRING);
  return WrapperErrors([&] {
    auto* rowSet = new VMSqlite2RowSet(db);
    // A failing query still gives its row set: empty, with the error text kept.
    rowSet->ExecQuery(call.Text(2));
    return ReturnRowSet(call, DT_SQLITE2_ROWSET, rowSet);
  });
}

int VMVirtualOpSys::SqlLite3ExecQuery(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3ExecQuery");
  call.CheckCount(2);
  auto& db = call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB);
  call.CheckType(2, DT_STRING);
  return WrapperErrors([&] {
    VMSqlite3xTable table = db.GetTable(call.Text(2));
    return ReturnRowSet(call, DT_SQLITE3_ROWSET, new VMSqlite3xTable(std::move(table)));
  });
}

int VMVirtualOpSys::SqlLite3QueryCopy(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3QueryCopy");
  call.CheckCount(4);
  auto& source = call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB);
  auto& target = call.Object<VMSqlite3xDatabase>(2, DT_SQLITE3_DB);
  call.CheckType(3, DT_STRING);
  call.CheckType(4, DT_STRING);
  return WrapperErrors([&] {
    VMSqlite3xCopy::CopyQuery(source, target, QuotedTableName(call.Text(3)).c_str(), call.Text(4));
    return call.ReturnBool(true);
  });
}

int VMVirtualOpSys::SqlLite3TableCopy(int n) {
  VMBuiltinCall call(*this, n, "SqlLite3TableCopy");
  call.CheckCount(3);
  auto& source = call.Object<VMSqlite3xDatabase>(1, DT_SQLITE3_DB);
  auto& target = call.Object<VMSqlite3xDatabase>(2, DT_SQLITE3_DB);
  call.CheckType(3, DT_STRING);
  return WrapperErrors([&] {
    VMSqlite3xCopy::CopyTable(source, target, QuotedTableName(call.Text(3)).c_str());
    return call.ReturnBool(true);
  });
}

// ---- row sets ----------------------------------------------------------------------------------

namespace {

enum class RowQuery { kEmpty, kEOF, kBOF, kNext, kPrev, kColumns, kRows };

int Sqlite2Row(VMVirtualOpSys& m, int n, const char* name, RowQuery query) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  auto& rows = call.Object<VMSqlite2RowSet>(1, DT_SQLITE2_ROWSET);
  switch (query) {
    case RowQuery::kEmpty: return call.ReturnBool(rows.IsEmptySet());
    case RowQuery::kEOF: return call.ReturnBool(rows.IsEOF());
    case RowQuery::kBOF: return call.ReturnBool(rows.IsBOF());
    case RowQuery::kNext: return call.ReturnBool(rows.MoveNext());
    case RowQuery::kPrev: return call.ReturnBool(rows.MovePrev());
    case RowQuery::kColumns: return call.ReturnInteger(rows.GetColumnCount());
    case RowQuery::kRows: break;
  }
  return call.ReturnInteger(rows.GetRowCount());
}

int Sqlite3Row(VMVirtualOpSys& m, int n, const char* name, RowQuery query) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  auto& rows = call.Object<VMSqlite3xTable>(1, DT_SQLITE3_ROWSET);
  return WrapperErrors([&] {
    int32_t current = rows.GetCurrentRow();
    int32_t count = rows.GetRowCount();
    switch (query) {
      case RowQuery::kEmpty: return call.ReturnBool(count == 0);
      case RowQuery::kEOF: return call.ReturnBool(current == count);
      case RowQuery::kBOF: return call.ReturnBool(current == 0);
      case RowQuery::kNext:
        if (current >= count - 1) return call.ReturnBool(false);
        rows.SetRow(current + 1);
        return call.ReturnBool(true);
      case RowQuery::kPrev:
        if (current <= 0) return call.ReturnBool(false);
        rows.SetRow(current - 1);
        return call.ReturnBool(true);
      case RowQuery::kColumns: return call.ReturnInteger(rows.GetFieldCount());
      case RowQuery::kRows: break;
    }
    return call.ReturnInteger(count);
  });
}

// The field reads: argument 2 the column (INTEGER index or STRING name), argument 3 the
// conversion text.
template <class RowSet, typename Read>
int FieldRead(VMVirtualOpSys& m, int n, const char* name, int32_t rowSetType, int32_t columnType, Read read) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(3);
  auto& rows = call.Object<RowSet>(1, rowSetType);
  call.CheckType(2, columnType);
  call.CheckType(3, DT_STRING);
  Conversion conversion = ConversionOf(call.Text(3));
  return WrapperErrors([&] { return ReturnField(call, conversion, read(rows, call)); });
}

}  // namespace

int VMVirtualOpSys::SqlLite2RowSetIsEmptySet(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetIsEmptySet", RowQuery::kEmpty); }
int VMVirtualOpSys::SqlLite2RowSetIsEOF(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetIsEOF", RowQuery::kEOF); }
int VMVirtualOpSys::SqlLite2RowSetIsBOF(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetIsBOF", RowQuery::kBOF); }
int VMVirtualOpSys::SqlLite2RowSetMoveNext(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetMoveNext", RowQuery::kNext); }
int VMVirtualOpSys::SqlLite2RowSetMovePrev(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetMovePrev", RowQuery::kPrev); }
int VMVirtualOpSys::SqlLite2RowSetGetColumnCount(int n) {
  return Sqlite2Row(*this, n, "SqlLite2RowSetGetColumnCount", RowQuery::kColumns);
}
int VMVirtualOpSys::SqlLite2RowSetGetRowCount(int n) { return Sqlite2Row(*this, n, "SqlLite2RowSetGetRowCount", RowQuery::kRows); }

int VMVirtualOpSys::SqlLite3RowSetIsEmptySet(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetIsEmptySet", RowQuery::kEmpty); }
int VMVirtualOpSys::SqlLite3RowSetIsEOF(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetIsEOF", RowQuery::kEOF); }
int VMVirtualOpSys::SqlLite3RowSetIsBOF(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetIsBOF", RowQuery::kBOF); }
int VMVirtualOpSys::SqlLite3RowSetMoveNext(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetMoveNext", RowQuery::kNext); }
int VMVirtualOpSys::SqlLite3RowSetMovePrev(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetMovePrev", RowQuery::kPrev); }
int VMVirtualOpSys::SqlLite3RowSetGetColumnCount(int n) {
  return Sqlite3Row(*this, n, "SqlLite3RowSetGetColumnCount", RowQuery::kColumns);
}
int VMVirtualOpSys::SqlLite3RowSetGetRowCount(int n) { return Sqlite3Row(*this, n, "SqlLite3RowSetGetRowCount", RowQuery::kRows); }

int VMVirtualOpSys::SqlLite2RowSetGetFieldByIndex(int n) {
  return FieldRead<VMSqlite2RowSet>(*this, n, "SqlLite2RowSetGetFieldByIndex", DT_SQLITE2_ROWSET, DT_INTEGER,
                                    [](VMSqlite2RowSet& rows, VMBuiltinCall& call) {
                                      return Sqlite2Field(rows.GetFieldByIndex(call.Arg(2).v.iValue));
                                    });
}

int VMVirtualOpSys::SqlLite2RowSetGetFieldByName(int n) {
  return FieldRead<VMSqlite2RowSet>(*this, n, "SqlLite2RowSetGetFieldByName", DT_SQLITE2_ROWSET, DT_STRING,
                                    [](VMSqlite2RowSet& rows, VMBuiltinCall& call) {
                                      return Sqlite2Field(rows.GetFieldByName(call.Text(2)));
                                    });
}

int VMVirtualOpSys::SqlLite3RowSetGetFieldByIndex(int n) {
  return FieldRead<VMSqlite3xTable>(*this, n, "SqlLite3RowSetGetFieldByIndex", DT_SQLITE3_ROWSET, DT_INTEGER,
                                    [](VMSqlite3xTable& rows, VMBuiltinCall& call) {
                                      return Sqlite3Field(rows, call.Arg(2).v.iValue);
                                    });
}

int VMVirtualOpSys::SqlLite3RowSetGetFieldByName(int n) {
  return FieldRead<VMSqlite3xTable>(*this, n, "SqlLite3RowSetGetFieldByName", DT_SQLITE3_ROWSET, DT_STRING,
                                    [](VMSqlite3xTable& rows, VMBuiltinCall& call) {
                                      return Sqlite3Field(rows, call.Text(2));
                                    });
}
