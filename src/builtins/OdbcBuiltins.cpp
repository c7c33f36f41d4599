// The ODBC built-ins: a Database object's connection (opened with a connection text
// whose values cannot add attributes of their own), its transactions and time-outs, one
// scrollable record set walked by the move built-ins, field reads converted by the
// column's SQL type, and the system data sources of the "SQL Server" driver.
//
// Nothing here prints the connection text or any part of it: the password in it reaches
// no output, log or error text.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "builtins/BuiltinCall.h"
#include "builtins/OdbcFieldValue.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMByteArray.h"
#include "engine/VMDateTime.h"
#include "engine/VMException.h"
#include "runtime/db/odbc/OdbcConnectionString.h"
#include "runtime/db/odbc/VMODBC.h"
#include "runtime/db/odbc/VMOdbcDsnCreator.h"

namespace builtins::odbc {

namespace {

// Sakamoto's rule: 0 is Sunday.
uint16_t DayOfWeek(int year, int month, int day) {
  // The sum year + year/4 - year/100 + year/400 moves the weekday on by one each year and by one
  // more after each leap day; the table adds the shift of the month. For 15 March 2024: 2024 + 506
  // - 20 + 5 + 2 + 15 = 2532, and 2532 % 7 = 5, a Friday.
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // The month indexes the table, so a value outside 1 to 12 must leave here; it answers 0, the
  // same as a Sunday.
  if (month < 1 || month > 12) return 0;
  // January and February count with the year before, so that a leap day takes effect only from
  // March on. 1 January 2024 is worked out with 2023 and gives 2514 % 7 = 1, a Monday.
  if (month < 3) year -= 1;
  int d = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
  // The remainder takes the sign of the sum in C++, so a negative year could give -6 to -1; adding
  // 7 brings it back into 0 to 6.
  return static_cast<uint16_t>(d < 0 ? d + 7 : d);
}

// Tells StoreColumnValue which SQL type codes are read as text, and is asked before its switch.
// The codes 101, 102 and 107 lie outside both ranges and have no case there either, so such a
// column gives NIL.
bool IsTextType(int16_t type) {
  switch (type) {
    case 1: case 12: case -1: case -8: case -9: case -10:
      return true;
    default:
      return (type >= 103 && type <= 106) || (type >= 108 && type <= 113);
  }
}

}  // namespace

// Reads 19 bytes: the scale at 1, the sign at 2 and a 16-byte magnitude from 3 on, lowest byte
// first. The caller must pass a whole structure, as nothing is checked. The bytes 39 30 (hex)
// followed by zeros are 12345; with scale 2 and sign 1 the result is 123.45.
double NumericToDouble(const unsigned char* structure) {
  auto scale = static_cast<int8_t>(structure[1]);
  unsigned char sign = structure[2];
  long double value = 0.0L;
  // Starts at the highest byte, so each step shifts what is gathered so far by one byte and adds
  // the next lower one.
  for (int i = 15; i >= 0; --i) value = value * 256.0L + structure[3 + i];
  if (scale > 0) value /= std::pow(10.0L, scale);
  // A negative scale stands for trailing zeros: magnitude 12 with scale -3 is 12000.
  if (scale < 0) value *= std::pow(10.0L, -scale);
  double result = static_cast<double>(value);
  // A sign byte of 0 means negative; any other value leaves the number positive.
  return sign == 0 ? -result : result;
}

std::string GuidText(const VMODBCGuid& guid) {
  uint32_t fourth = (static_cast<uint32_t>(guid.data4[0]) << 24) | (static_cast<uint32_t>(guid.data4[1]) << 16) |
                    (static_cast<uint32_t>(guid.data4[2]) << 8) | guid.data4[3];
  char text[48];
  snprintf(text, sizeof text, "{%8.8X-%4.4X-%4.4X-%8.8X}", guid.data1, guid.data2, guid.data3, fourth);
  return text;
}

SYSTEMTIME TimestampToSystemTime(const VMODBCTimestamp& ts) {
  SYSTEMTIME st{};
  st.wYear = static_cast<uint16_t>(ts.year);
  st.wMonth = ts.month;
  st.wDay = ts.day;
  st.wHour = ts.hour;
  st.wMinute = ts.minute;
  st.wSecond = ts.second;
  // The fraction is in nanoseconds. The division cuts and does not round, so 999999999 gives 999
  // and never carries into the seconds; the remainder keeps the field below 1000 even for an
  // oversized fraction.
  st.wMilliseconds = static_cast<uint16_t>(ts.fraction / 1000000u % 1000u);
  // The timestamp brings no weekday, so it is computed from the date.
  st.wDayOfWeek = DayOfWeek(ts.year, ts.month, ts.day);
  return st;
}

void StoreColumnValue(VMVirtualOpSys& m, VMValueCell& result, const VMODBCColumn* column) {
  // Clearing first makes NIL the answer on each path that stores nothing: no column, an SQL NULL,
  // or a type without a conversion.
  result.Clear();
  if (!column || column->IsNull()) return;
  int16_t type = column->m_nSqlType;
  if (IsTextType(type)) {
    const VMString& text = column->GetText();
    VMStringBlock* block = m.NewString(static_cast<uint32_t>(text.GetLength()), true);
    // The copy goes by length, so a NUL inside the text does not end it. Empty text skips memcpy,
    // which must not be given a null pointer even for zero bytes.
    if (text.GetLength() > 0) memcpy(block->m_pszText, text.GetText(), static_cast<size_t>(text.GetLength()));
    m.SetString(result, block);
    return;
  }
  switch (type) {
    case 2: case 3: case 8:  // NUMERIC and DECIMAL are read as doubles
      m.SetDouble(result, column->GetDouble());
      return;
    case -5:
      // A double holds whole numbers exactly up to 2^53; beyond that neighbours merge, so
      // 9007199254740993 is stored as 9007199254740992.
      m.SetDouble(result, static_cast<double>(column->GetInt64()));
      return;
    case 6: case 7:
      m.SetDouble(result, static_cast<double>(column->GetFloat()));
      return;
    case 4:
      m.SetInteger(result, column->GetLong());
      return;
    case 5:
      m.SetInteger(result, column->GetShort());
      return;
    case -6:
      // The cast reads the byte as unsigned: C8 (hex) becomes 200 and not -56.
      m.SetInteger(result, static_cast<uint8_t>(column->GetTinyInt()));
      return;
    case -7:
      m.SetBool(result, column->GetBit() != 0 ? 1 : 0);
      return;
    case 9: case 11:
      m.SetDateTime(result, TimestampToSystemTime(column->GetTimestamp()));
      return;
    case 10: {
      // A time column has no date, so the date and weekday are those of the moment of reading; the
      // same field read on another day gives another date-time.
      SYSTEMTIME st = VMDateTime::GetCurrentTime().SystemTime();
      VMODBCTime time = column->GetTime();
      st.wHour = time.hour;
      st.wMinute = time.minute;
      st.wSecond = time.second;
      st.wMilliseconds = 0;
      m.SetDateTime(result, st);
      return;
    }
    case -11: {
      std::string text = GuidText(column->GetGuid());
      VMStringBlock* block = m.NewString(static_cast<uint32_t>(text.size()), true);
      memcpy(block->m_pszText, text.data(), text.size());
      m.SetString(result, block);
      return;
    }
    case -2: case -3: case -4: {
      const VMByteArray* bytes = column->GetBytes();
      // The cell gets an array of its own, apart from the one the column holds. Without bytes it
      // is an empty array and not NIL.
      auto* copy = bytes ? new VMByteArray(*bytes) : new VMByteArray;
      result.AdoptObject(DT_BYTEARRAY, copy);  // stored directly, not recorded
      return;
    }
    default:
      return;  // no conversion: NIL
  }
}

}  // namespace builtins::odbc

namespace {

// Runs a connection's operation: a failure it throws comes back as 0, as every ODBC
// failure does (the connection keeps the details; none reaches the script).
template <typename F>
bool Answer(F operation) {
  // VMException is thrown by pointer, so the handler has to delete it. Exceptions of other types
  // pass through.
  try {
    return operation();
  } catch (VMException* e) {
    delete e;
    return false;
  }
}

// The common start of the built-ins on a connection: the count, then the Database
// object through the freed-object check.
VMODBC& Connection(VMBuiltinCall& call, int count) {
  // The count comes first, because the next line reads argument 1.
  call.CheckCount(count);
  return call.Object<VMODBC>(1, DT_DB_CONNECTION);
}

// A built-in of one argument, the connection, answering a truth value.
template <typename F>
int AskConnection(VMVirtualOpSys& m, int n, const char* name, F ask) {
  VMBuiltinCall call(m, n, name);
  // The argument checks run outside Answer, so an error they raise is not turned into a false
  // answer.
  VMODBC& db = Connection(call, 1);
  return call.ReturnBool(Answer([&] { return ask(db); }));
}

// A built-in of the connection and an INTEGER, answering a truth value.
template <typename F>
int AskConnectionWithCount(VMVirtualOpSys& m, int n, const char* name, F ask) {
  VMBuiltinCall call(m, n, name);
  VMODBC& db = Connection(call, 2);
  call.CheckType(2, DT_INTEGER);
  // The integer is read only once its type is proven. Its range is not checked here: zero and
  // negative values reach the operation as they are.
  int32_t count = call.Arg(2).v.iValue;
  return call.ReturnBool(Answer([&] { return ask(db, count); }));
}

// The option that keeps the driver from asking for what the text lacks.
constexpr uint32_t kNoConnectDialog = 8;

}  // namespace

int VMVirtualOpSys::DBOpen(int n) {
  VMBuiltinCall call(*this, n, "DBOpen");
  VMODBC& db = Connection(call, 5);
  // All four texts are checked before Build reads any of them.
  for (int k = 2; k <= 5; ++k) call.CheckType(k, DT_STRING);
  VMString connect;
  // A value that could add an attribute of its own is refused: nothing is connected.
  if (!OdbcConnectionString::Build(call.Text(2), call.Text(3), call.Text(4), call.Text(5), connect))
    return call.ReturnBool(false);
  // False stands both for a refused value and for a failed connection, so a script cannot tell the
  // two apart.
  return call.ReturnBool(Answer([&] { return db.OpenEx(connect.GetText(), kNoConnectDialog); }));
}

int VMVirtualOpSys::DBClose(int n) {
  return AskConnection(*this, n, "DBClose", [](VMODBC& db) {
    db.Close();
    // Close gives no result to pass on; true says only that it did not throw. The two time-out
    // setters and DBFetchRow answer in the same way.
    return true;
  });
}

int VMVirtualOpSys::DBIsOpen(int n) { return AskConnection(*this, n, "DBIsOpen", [](VMODBC& db) { return db.IsOpen(); }); }
int VMVirtualOpSys::DBCanTransact(int n) {
  return AskConnection(*this, n, "DBCanTransact", [](VMODBC& db) { return db.CanTransact(); });
}

int VMVirtualOpSys::DBSetLogonTimeOut(int n) {
  return AskConnectionWithCount(*this, n, "DBSetLogonTimeOut", [](VMODBC& db, int32_t seconds) {
    db.SetLoginTimeout(seconds);
    return true;
  });
}

int VMVirtualOpSys::DBSetQueryTimeOut(int n) {
  return AskConnectionWithCount(*this, n, "DBSetQueryTimeOut", [](VMODBC& db, int32_t seconds) {
    db.SetQueryTimeout(seconds);
    return true;
  });
}

int VMVirtualOpSys::DBBeginTran(int n) { return AskConnection(*this, n, "DBBeginTran", [](VMODBC& db) { return db.BeginTrans(); }); }
int VMVirtualOpSys::DBCommitTran(int n) {
  return AskConnection(*this, n, "DBCommitTran", [](VMODBC& db) { return db.CommitTrans(); });
}
int VMVirtualOpSys::DBRollbackTran(int n) {
  return AskConnection(*this, n, "DBRollbackTran", [](VMODBC& db) { return db.Rollback(); });
}

int VMVirtualOpSys::DBExecQuery(int n) {
  VMBuiltinCall call(*this, n, "DBExecQuery");
  VMODBC& db = Connection(call, 2);
  call.CheckType(2, DT_STRING);
  // The text is fetched inside the lambda, after its type has been checked outside, so only the
  // query itself is expected to fail here.
  return call.ReturnBool(Answer([&] { return db.ExecuteQuery(call.Text(2)); }));
}

int VMVirtualOpSys::DBIsEmptySet(int n) { return AskConnection(*this, n, "DBIsEmptySet", [](VMODBC& db) { return db.IsEmptySet(); }); }
// A failure also answers false, so false alone does not prove that the record set stands on a row.
int VMVirtualOpSys::DBIsEOF(int n) { return AskConnection(*this, n, "DBIsEOF", [](VMODBC& db) { return db.IsEOF(); }); }
int VMVirtualOpSys::DBIsBOF(int n) { return AskConnection(*this, n, "DBIsBOF", [](VMODBC& db) { return db.IsBOF(); }); }
int VMVirtualOpSys::DBMoveNext(int n) { return AskConnection(*this, n, "DBMoveNext", [](VMODBC& db) { return db.MoveNext(); }); }
int VMVirtualOpSys::DBMovePrev(int n) { return AskConnection(*this, n, "DBMovePrev", [](VMODBC& db) { return db.MovePrev(); }); }
int VMVirtualOpSys::DBMoveToStart(int n) {
  return AskConnection(*this, n, "DBMoveToStart", [](VMODBC& db) { return db.MoveToStart(); });
}
int VMVirtualOpSys::DBMoveToEnd(int n) { return AskConnection(*this, n, "DBMoveToEnd", [](VMODBC& db) { return db.MoveToEnd(); }); }

int VMVirtualOpSys::DBMoveAheadBy(int n) {
  return AskConnectionWithCount(*this, n, "DBMoveAheadBy", [](VMODBC& db, int32_t k) { return db.MoveAheadBy(k); });
}
int VMVirtualOpSys::DBMoveBackBy(int n) {
  return AskConnectionWithCount(*this, n, "DBMoveBackBy", [](VMODBC& db, int32_t k) { return db.MoveBackBy(k); });
}
int VMVirtualOpSys::DBMoveFromStartBy(int n) {
  return AskConnectionWithCount(*this, n, "DBMoveFromStartBy", [](VMODBC& db, int32_t k) { return db.MoveFromStartBy(k); });
}
int VMVirtualOpSys::DBMoveFromEndBy(int n) {
  return AskConnectionWithCount(*this, n, "DBMoveFromEndBy", [](VMODBC& db, int32_t k) { return db.MoveFromEndBy(k); });
}

int VMVirtualOpSys::DBFetchRow(int n) {
  return AskConnection(*this, n, "DBFetchRow", [](VMODBC& db) {
    db.FetchRow();
    return true;
  });
}

int VMVirtualOpSys::DBGetColumnCount(int n) {
  VMBuiltinCall call(*this, n, "DBGetColumnCount");
  VMODBC& db = Connection(call, 1);
  // This call is not wrapped in Answer: an exception from it goes on to the caller. The same holds
  // for the field and name reads below.
  return call.ReturnInteger(db.GetColumnCount());
}

int VMVirtualOpSys::DBGetFieldByIndex(int n) {
  VMBuiltinCall call(*this, n, "DBGetFieldByIndex");
  VMODBC& db = Connection(call, 2);
  call.CheckType(2, DT_INTEGER);
  // A null column pointer is stored as NIL, just like an SQL NULL, so a script sees no difference
  // between them.
  builtins::odbc::StoreColumnValue(*this, call.Result(), db.GetColumn(call.Arg(2).v.iValue));
  return call.Done();
}

int VMVirtualOpSys::DBGetFieldByName(int n) {
  VMBuiltinCall call(*this, n, "DBGetFieldByName");
  VMODBC& db = Connection(call, 2);
  call.CheckType(2, DT_STRING);
  builtins::odbc::StoreColumnValue(*this, call.Result(), db.GetColumnByName(call.Text(2)));
  return call.Done();
}

int VMVirtualOpSys::DBGetServerName(int n) {
  VMBuiltinCall call(*this, n, "DBGetServerName");
  VMODBC& db = Connection(call, 1);
  // The buffer starts zeroed, so if nothing is written the answer is an empty text. The bound of
  // 255 in strnlen keeps the length inside the buffer even without a terminator.
  char name[256] = {};
  db.GetServerName(name, sizeof name);
  return call.ReturnText(name, strnlen(name, sizeof name - 1));
}

int VMVirtualOpSys::DBGetDatabaseName(int n) {
  VMBuiltinCall call(*this, n, "DBGetDatabaseName");
  VMODBC& db = Connection(call, 1);
  VMString name = db.GetDatabaseName();
  return call.ReturnText(name.GetText() ? name.GetText() : "");
}

int VMVirtualOpSys::SysCreateOdbcDsn(int n) {
  VMBuiltinCall call(*this, n, "SysCreateOdbcDsn");
  VMOdbcDsnCreator creator;
  call.CheckType(1, DT_STRING);
  // Only the one kind the system knows checks its count; any other kind answers 0.
  if (strcmp(call.Text(1), "MsSqlServer") != 0) return call.ReturnBool(false);
  call.CheckCount(5);
  for (int k = 2; k <= 5; ++k) call.CheckType(k, DT_STRING);
  return call.ReturnBool(creator.CreateSqlServerDsn(call.Text(2), call.Text(3), call.Text(4), call.Text(5)) != 0);
}
