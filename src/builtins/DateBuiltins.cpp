// The date built-ins: the clock, dates to text and back, comparison, arithmetic in days,
// hours, minutes and seconds, differences, parts and the setters of the time fields.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMDateTime.h"

namespace builtins::dates {

namespace {

// The C runtime's decimal conversion (leading blanks skipped, trailing characters
// ignored), kept to 32 bits instead of overflowing.
int ReadNumber(const char* text) {
  errno = 0;
  // strtoll itself stops at the 64-bit limits, so the two clamps below cover a digit run of any
  // length: "99999999999" comes back as INT_MAX. Text with no leading number gives 0.
  long long value = strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The seconds of one unit ("dd", "hh", "mm", "ss"), or 0 for any other.
int64_t UnitSeconds(const char* unit) {
  // The match is exact in case, and "mm" means minutes here, while DatePart reads "mm" as the
  // month and "MM" as the minute. The 0 for an unknown unit tells AddOrSubtract to leave the date
  // alone.
  if (strcmp(unit, "dd") == 0) return 86400;
  if (strcmp(unit, "hh") == 0) return 3600;
  if (strcmp(unit, "mm") == 0) return 60;
  if (strcmp(unit, "ss") == 0) return 1;
  return 0;
}

// d moved by seconds (negative: backwards), in spans that fit the span's 32 bits.
SYSTEMTIME Move(const SYSTEMTIME& st, int64_t seconds) {
  VMDateTime date(st);
  while (seconds != 0) {
    // The limits are symmetrical, so a step always fits an int and has the sign of what is left.
    // 30000 days are 2592000000 seconds: the first pass adds 2147483647, the second the remaining
    // 444516353, and the loop ends at 0.
    int64_t step = seconds > INT_MAX ? INT_MAX : (seconds < -INT_MAX ? -INT_MAX : seconds);
    date += VMDateTimeSpan(static_cast<int>(step));
    seconds -= step;
  }
  return date.SystemTime();
}

// Narrows to the INTEGER a script receives by stopping at the nearest limit, so a difference too
// large for 32 bits keeps its sign instead of wrapping.
int32_t Saturate(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Shared body of DateAdd and DateSub; direction is 1 or -1. A negative amount therefore turns
// either one into the other.
int AddOrSubtract(VMVirtualOpSys& m, int n, const char* name, int direction) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_DATETIME);
  call.CheckType(3, DT_INTEGER);
  SYSTEMTIME st = call.Arg(2).v.stValue;
  int64_t unit = UnitSeconds(call.Text(1));
  // unit is 64 bits wide, so the product is too: even 86400 times the largest INTEGER fits. An
  // unknown unit skips the move and returns the date exactly as it was passed.
  if (unit != 0) st = Move(st, direction * unit * static_cast<int64_t>(call.Arg(3).v.iValue));
  return call.ReturnDateTime(st);
}

enum Field { kHour, kMinute, kSecond };

// Shared body of the three single-field setters. It works on a copy of the argument's date and
// replaces one field; the date, the day of week and the milliseconds stay as they were.
int SetPart(VMVirtualOpSys& m, int n, const char* name, Field field) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(2);
  call.CheckType(1, DT_DATETIME);
  call.CheckType(2, DT_INTEGER);
  SYSTEMTIME st = call.Arg(1).v.stValue;
  uint16_t value = static_cast<uint16_t>(call.Arg(2).v.iValue);
  switch (field) {
    case kHour: st.wHour = value; break;
    case kMinute: st.wMinute = value; break;
    case kSecond: st.wSecond = value; break;
  }
  return call.ReturnDateTime(st);
}

}  // namespace

// Reads month/day/year, then optionally hour:minute:second after a blank. Fields the text doesn't
// reach keep their value from now, except the seconds, which start at 0. Thus "3/15/2024" keeps
// the hour and minute of now, while "3/15/2024 10:20:30" sets them all.
SYSTEMTIME ParseScriptDate(const char* text, const SYSTEMTIME& now) {
  SYSTEMTIME st = now;
  if (!text) text = "";
  st.wSecond = 0;
  const char* slash = strchr(text, '/');
  if (slash) {
    // ReadNumber stops at the first character that isn't a digit, so it can be handed the whole
    // rest of the text: from "3/15/2024" it takes 3. The month is stored even when no second slash
    // follows.
    st.wMonth = static_cast<uint16_t>(ReadNumber(text));
    const char* second = strchr(slash + 1, '/');
    if (second) {
      st.wDay = static_cast<uint16_t>(ReadNumber(slash + 1));
      // The year: up to a blank that opens the time part, else the rest of the text.
      st.wYear = static_cast<uint16_t>(ReadNumber(second + 1));
      const char* blank = strchr(second + 1, ' ');
      if (blank) {
        const char* time = blank + 1;
        // A blank after the year announces a time, so the hour and minute of now no longer apply,
        // even if no colon follows.
        st.wHour = st.wMinute = 0;
        const char* colon = strchr(time, ':');
        if (colon) {
          st.wHour = static_cast<uint16_t>(ReadNumber(time));
          const char* colon2 = strchr(colon + 1, ':');
          if (colon2) {
            st.wMinute = static_cast<uint16_t>(ReadNumber(colon + 1));
            // At most two characters are copied and the third byte stays 0, which ends the text
            // for ReadNumber: "30 PM" gives 30, and so does "305".
            char seconds[3] = {0, 0, 0};
            strncpy(seconds, colon2 + 1, 2);
            st.wSecond = static_cast<uint16_t>(ReadNumber(seconds));
          }
        }
      }
    }
  }
  // Its own day of week, and no milliseconds: one text always gives one date.
  VMDateTime date(st);
  st = date.SystemTime();
  st.wMilliseconds = 0;
  return st;
}

int GetDate(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetDate");
  call.CheckCount(0);
  return call.ReturnDateTime(VMDateTime::GetCurrentTime().SystemTime());
}

int DateToString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DateToString");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_DATETIME);
  VMDateTime date;
  date.SetSystemTime(call.Arg(2).v.stValue);
  VMString text = date.Format(call.Text(1));
  return call.ReturnText(text.GetText() ? text.GetText() : "", static_cast<size_t>(text.GetLength()));
}

int StringToDate(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "StringToDate");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  // The current time is passed in as the source of the fields the text leaves out.
  return call.ReturnDateTime(ParseScriptDate(call.Text(1), VMDateTime::GetCurrentTime().SystemTime()));
}

int DateCompare(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DateCompare");
  call.CheckCount(2);
  call.CheckType(1, DT_DATETIME);
  call.CheckType(2, DT_DATETIME);
  VMDateTime a(call.Arg(1).v.stValue);
  VMDateTime b(call.Arg(2).v.stValue);
  // Stays 2 only if none of the three comparisons holds. Otherwise the answer is -1 when the first
  // date is the earlier, 0 when they are equal and 1 when it is the later.
  int32_t answer = 2;
  if (a == b)
    answer = 0;
  else if (a < b)
    answer = -1;
  else if (a > b)
    answer = 1;
  return call.ReturnInteger(answer);
}

int DateAdd(VMVirtualOpSys& m, int n) { return AddOrSubtract(m, n, "DateAdd", 1); }

int DateSub(VMVirtualOpSys& m, int n) { return AddOrSubtract(m, n, "DateSub", -1); }

int DateDiff(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DateDiff");
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_DATETIME);
  call.CheckType(3, DT_DATETIME);
  VMDateTime a(call.Arg(2).v.stValue);
  VMDateTime b(call.Arg(3).v.stValue);
  // a - b on the calendar, in 64 bits.
  const int64_t seconds = b.DiffInSeconds(a);
  const char* unit = call.Text(1);
  // The answer for an unknown unit. The divisions below drop the fraction towards zero: 90000
  // seconds are 1 day and -90000 are -1. A year counts as 365 days, so 729 days give 1 for "yy".
  int64_t answer = 3;
  if (strcmp(unit, "yy") == 0)
    answer = seconds / 86400 / 365;
  else if (strcmp(unit, "dd") == 0)
    answer = seconds / 86400;
  else if (strcmp(unit, "hh") == 0)
    answer = seconds / 3600;
  else if (strcmp(unit, "mm") == 0)
    answer = seconds / 60;
  else if (strcmp(unit, "ss") == 0)
    answer = seconds;
  // In seconds, the 32-bit limit is reached at about 68 years; a wider gap answers with the limit
  // itself.
  return call.ReturnInteger(Saturate(answer));
}

int DatePart(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DatePart");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_DATETIME);
  const SYSTEMTIME& st = call.Arg(2).v.stValue;
  const char* part = call.Text(1);
  // An unknown part answers 0. Case matters below: "mm" is the month and "MM" the minute.
  int32_t answer = 0;
  if (strcmp(part, "yy") == 0)
    answer = st.wYear;
  else if (strcmp(part, "mm") == 0)
    answer = st.wMonth;
  else if (strcmp(part, "dw") == 0)
    answer = VMDateTime(st).GetDayOfWeek();  // from the date, not the stored field
  else if (strcmp(part, "dd") == 0)
    answer = st.wDay;
  else if (strcmp(part, "hh") == 0)
    answer = st.wHour;
  else if (strcmp(part, "MM") == 0)
    answer = st.wMinute;
  else if (strcmp(part, "ss") == 0)
    answer = st.wSecond;
  return call.ReturnInteger(answer);
}

int DateSetHourPart(VMVirtualOpSys& m, int n) { return SetPart(m, n, "DateSetHourPart", kHour); }

int DateSetMinsPart(VMVirtualOpSys& m, int n) { return SetPart(m, n, "DateSetMinsPart", kMinute); }

int DateSetSecsPart(VMVirtualOpSys& m, int n) { return SetPart(m, n, "DateSetSecsPart", kSecond); }

int DateSetHMS(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DateSetHMS");
  call.CheckCount(4);
  call.CheckType(1, DT_DATETIME);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  call.CheckType(4, DT_INTEGER);
  SYSTEMTIME st = call.Arg(1).v.stValue;
  st.wHour = static_cast<uint16_t>(call.Arg(2).v.iValue);
  st.wMinute = static_cast<uint16_t>(call.Arg(3).v.iValue);
  st.wSecond = static_cast<uint16_t>(call.Arg(4).v.iValue);
  return call.ReturnDateTime(st);
}

}  // namespace builtins::dates
