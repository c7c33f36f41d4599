// The delimited-file built-ins: a table of named columns loaded from and written to
// delimited text. A failure leaves its reason in the table's error text, which
// DelimFileGetLastError gives.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/BuiltinCall.h"
#include "builtins/ExportValueText.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMDateTime.h"
#include "platform/Numbers.h"
#include "runtime/data/VMDelimitedFile.h"

namespace {

// Common start of the table built-ins. count includes the table itself, and it is checked before
// argument 1 is fetched as an object. Callers check the types of the remaining arguments
// afterwards.
VMDelimitedFile& DelimTable(VMBuiltinCall& call, int count) {
  call.CheckCount(count);
  return call.Object<VMDelimitedFile>(1, DT_DELIMITED_FILE);
}

// The texts "AsBool" reads as true, compared exactly.
bool IsTrueText(const std::string& text) {
  // No trimming or case folding is done, so "True" and " 1" both read as false.
  static const char* const kTrue[] = {"1", "TRUE", "true", "YES", "yes", "ON", "on"};
  for (const char* t : kTrue)
    if (text == t) return true;
  return false;
}

// The read flag that keeps values as doubles.
constexpr int32_t kKeepDoubles = 1;

}  // namespace

int VMVirtualOpSys::DelimFileSetValueAt(int n) {
  VMBuiltinCall call(*this, n, "DelimFileSetValueAt");
  VMDelimitedFile& table = DelimTable(call, 4);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  // Argument 4 has no type check: the value is turned into text first, and the table receives only
  // that text.
  std::string text = builtins::ExportValueText(call.Arg(4));
  // The script's order is swapped for the table: argument 3 goes first and argument 2 second.
  // DelimFileGetValueAt swaps them the same way, so both address the same cell for the same
  // arguments.
  return call.ReturnBool(table.SetValueAt(call.Arg(3).v.iValue, call.Arg(2).v.iValue, text.c_str()));
}

int VMVirtualOpSys::DelimFileGetValueAt(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetValueAt");
  VMDelimitedFile& table = DelimTable(call, 4);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  call.CheckType(4, DT_STRING);
  std::string text;
  if (table.GetString(call.Arg(3).v.iValue, call.Arg(2).v.iValue, text) < 0) {
    // Out of range, or the table keeps no strings: NIL, stored directly; the reason is
    // in the error text.
    call.Result().Clear();
    return call.Done();
  }
  // The conversion names are matched exactly, and a name that matches none falls through to the
  // last line, which returns the text unchanged.
  const char* conversion = call.Text(4);
  // atoi reads the leading number and ignores the rest: "12abc" gives 12, and text without a
  // number gives 0.
  if (strcmp(conversion, "AsLong") == 0) return call.ReturnInteger(atoi(text.c_str()));
  if (strcmp(conversion, "AsBool") == 0) return call.ReturnBool(IsTrueText(text));
  if (strcmp(conversion, "AsDouble") == 0) {
    SetDouble(call.Result(), hx::CAtof(text.c_str()));
    return call.Done();
  }
  if (strcmp(conversion, "AsDate") == 0) {
    VMDateTime date{SYSTEMTIME{}};
    // Stays all zero unless the text is accepted as a date, so a failed conversion still returns a
    // DATETIME, one with every field 0. Unlike StringToDate, nothing is filled in from the current
    // time.
    SYSTEMTIME st{};
    if (date.SetFromString(text.c_str())) st = date.SystemTime();
    return call.ReturnDateTime(st);
  }
  return call.ReturnText(text);
}

int VMVirtualOpSys::DelimFileClearData(int n) {
  VMBuiltinCall call(*this, n, "DelimFileClearData");
  DelimTable(call, 1).ClearData();
  return call.ReturnBool(true);
}

int VMVirtualOpSys::DelimFileCreateColumn(int n) {
  VMBuiltinCall call(*this, n, "DelimFileCreateColumn");
  VMDelimitedFile& table = DelimTable(call, 4);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_STRING);
  call.CheckType(4, DT_INTEGER);
  return call.ReturnBool(table.CreateColumn(call.Text(2), call.Text(3), call.Arg(4).v.iValue));
}

int VMVirtualOpSys::DelimFileDeleteColumn(int n) {
  VMBuiltinCall call(*this, n, "DelimFileDeleteColumn");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_INTEGER);
  return call.ReturnBool(table.DeleteColumn(call.Arg(2).v.iValue));
}

int VMVirtualOpSys::DelimFileGetLastError(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetLastError");
  return call.ReturnText(DelimTable(call, 1).GetLastError());
}

int VMVirtualOpSys::DelimFileGetRowCount(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetRowCount");
  // The table alone counts the rows of column 0; the table and a column count that
  // column's rows. Any other count fails against 2.
  VMDelimitedFile& table = DelimTable(call, n == 1 ? 1 : 2);
  int32_t column = 0;
  if (n == 2) {
    call.CheckType(2, DT_INTEGER);
    column = call.Arg(2).v.iValue;
  }
  // A column outside the table counts as having no rows, so the script gets 0 rather than an
  // error; an empty table without columns takes this path too.
  if (column < 0 || column >= table.ColumnCount()) return call.ReturnInteger(0);
  int32_t rows = 0;
  // The column must be asked for in the kind the table keeps, and the bit in the read flags
  // decides which overload of GetColumn runs. Other bits don't matter here: flags of 3 still
  // select doubles.
  if (table.GetReadFlags() & kKeepDoubles) {
    std::vector<double> values;
    rows = table.GetColumn(column, values);
  } else {
    std::vector<std::string> values;
    rows = table.GetColumn(column, values);
  }
  // A negative result means the column could not be read, and the script sees it as 0 rows.
  return call.ReturnInteger(rows < 0 ? 0 : rows);
}

int VMVirtualOpSys::DelimFileGetColCount(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetColCount");
  return call.ReturnInteger(DelimTable(call, 1).ColumnCount());
}

int VMVirtualOpSys::DelimFileGetColIndexByName(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetColIndexByName");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_STRING);
  // The lookup's answer goes to the script as it is, including whatever it gives for an unknown
  // name.
  return call.ReturnInteger(table.LookUpColumn(call.Text(2)));
}

int VMVirtualOpSys::DelimFileGetColNameByIndex(int n) {
  VMBuiltinCall call(*this, n, "DelimFileGetColNameByIndex");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_INTEGER);
  std::string name;
  // A negative result marks a failure; clearing the name makes sure that the script then gets an
  // empty text.
  if (table.GetColNameByIndex(call.Arg(2).v.iValue, name) < 0) name.clear();
  return call.ReturnText(name);
}

int VMVirtualOpSys::DelimFileLoad(int n) {
  VMBuiltinCall call(*this, n, "DelimFileLoad");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_STRING);
  // The load runs under the read flags the table holds at this moment, so DelimFileSetFlags has to
  // be called before the load it is meant for.
  return call.ReturnBool(table.Load(call.Text(2), table.GetReadFlags()));
}

int VMVirtualOpSys::DelimFileSetDelimiter(int n) {
  VMBuiltinCall call(*this, n, "DelimFileSetDelimiter");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_STRING);
  table.SetDelimiter(call.Text(2));
  return call.ReturnBool(true);
}

// The flags are stored whole, replacing the earlier ones. DelimFileGetRowCount also goes by them,
// so changing the doubles bit after a load changes the kind of column it asks for.
int VMVirtualOpSys::DelimFileSetFlags(int n) {
  VMBuiltinCall call(*this, n, "DelimFileSetFlags");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_INTEGER);
  table.SetReadFlags(call.Arg(2).v.iValue);
  return call.ReturnBool(true);
}

int VMVirtualOpSys::DelimFileWriteToFile(int n) {
  VMBuiltinCall call(*this, n, "DelimFileWriteToFile");
  VMDelimitedFile& table = DelimTable(call, 3);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_STRING);
  // The text becomes the table's delimiter, then the file is written (truncated first).
  return call.ReturnBool(table.WriteToFile(call.Text(2), call.Text(3)));
}

int VMVirtualOpSys::DelimFileSetReserveBuffer(int n) {
  VMBuiltinCall call(*this, n, "DelimFileSetReserveBuffer");
  VMDelimitedFile& table = DelimTable(call, 2);
  call.CheckType(2, DT_INTEGER);
  table.SetReserveCount(call.Arg(2).v.iValue);
  // The setter reports no outcome, so true says only that the arguments passed their checks.
  return call.ReturnBool(true);
}
