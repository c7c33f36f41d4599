/*
 * Calls the date built-ins through their registered routines and compares the SYSTEMTIME in the
 * result cell, written out as one line of text. The clock is pinned to a fixed moment before each
 * test and released after it, so results that borrow fields from the present are predictable. Most
 * tests run a table of cases: the row's values become argument cells, Call gives the result cell,
 * and DateOf checks its type and formats its fields. Wrong arguments go through CallThrows, which
 * gives the exception's text.
 */
#include <cstring>

#include "LangTestSupport.h"
#include "engine/VMDateTime.h"
#include "platform/Numbers.h"

namespace {

using namespace langtest;

// Saturday 15 June 2024, 10:20:30.456.
SYSTEMTIME Now() {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 6;
  // Days of the week count from Sunday as 0, so Saturday is 6.
  st.wDayOfWeek = 6;
  st.wDay = 15;
  st.wHour = 10;
  st.wMinute = 20;
  st.wSecond = 30;
  // Not zero, so a routine that keeps the milliseconds (GetDate) can be told from one that clears
  // them (StringToDate).
  st.wMilliseconds = 456;
  return st;
}

class Dates : public BuiltinFixture {
 protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    VMDateTime::SetClock([] { return Now(); });
  }
  // The clock belongs to VMDateTime as a whole and not to one machine; left set, it would give
  // later tests the fixed time.
  void TearDown() override { VMDateTime::SetClock(nullptr); }

  static std::string Fields(const SYSTEMTIME& st) {
    // unsigned{} widens each 16-bit field to the type %u expects. The day of the week comes last,
    // as in "2024-06-15 10:20:30.456 w6".
    return hx::CFormat("%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", unsigned{st.wYear}, unsigned{st.wMonth}, unsigned{st.wDay},
                       unsigned{st.wHour}, unsigned{st.wMinute}, unsigned{st.wSecond}, unsigned{st.wMilliseconds},
                       unsigned{st.wDayOfWeek});
  }
  std::string DateOf(const VMValueCell& cell) {
    // EXPECT, since an ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(cell.v_type, DT_DATETIME);
    return Fields(cell.v.stValue);
  }
};

TEST_F(Dates, GetDateReadsTheClock) {
  EXPECT_EQ(DateOf(Call(Routine("GetDate"), {})), "2024-06-15 10:20:30.456 w6");
}

TEST_F(Dates, StringToDate) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Parts the text does not give come from the pinned clock, with second and millisecond 0. "7/"
  // sets month 7 and keeps 2024, day 15 and 10:20; the day of the week is worked out anew, here
  // Monday (1).
  const Case cases[] = {
      {"2/29/2004 13:05:09", "2004-02-29 13:05:09.000 w0"},
      {"12/31/1999 23:59:59xyz", "1999-12-31 23:59:59.000 w5"},  // at most two digits of seconds
      {"1/2/2003 4:05", "2003-01-02 04:00:00.000 w4"},           // one ':': minute and second 0
      {"1/2/2003 7", "2003-01-02 00:00:00.000 w4"},              // no ':': the time is 0
      {" 3/ 4/2005", "2005-03-04 10:20:00.000 w5"},              // a year without time keeps the year
      {"3/4", "2024-03-15 10:20:00.000 w5"},                     // one "/": only the month
      {"7/", "2024-07-15 10:20:00.000 w1"},                      // only the month
      {"today", "2024-06-15 10:20:00.000 w6"},                   // nothing readable: now, second 0
      {"", "2024-06-15 10:20:00.000 w6"},
  };
  for (const Case& c : cases) {
    VMValueCell text = Str(c.text);
    VMValueCell first = Call(Routine("StringToDate"), {text});
    EXPECT_EQ(DateOf(first), c.expected) << c.text;
    // Two parses of one text are the same date; the text is not changed.
    VMValueCell second = Call(Routine("StringToDate"), {text});
    // Compares the whole structure, so the day of the week and the milliseconds must agree too.
    EXPECT_EQ(memcmp(&first.v.stValue, &second.v.stValue, sizeof(SYSTEMTIME)), 0) << c.text;
    EXPECT_STREQ(text.GetStringText(), c.text);
    EXPECT_EQ(Call(Routine("DateCompare"), {first, second}).v.iValue, 0) << c.text;
  }
}

TEST_F(Dates, DateToStringFormatsEveryCode) {
  struct Case {
    const char* format;
    VMValueCell date;
    const char* expected;
  };
  // Friday 5 March 2004, 14:07:09: day 65 of the year.
  VMValueCell friday = Date(2004, 3, 5, 14, 7, 9);
  const Case cases[] = {
      {"%a %A %b %B", friday, "Fri Friday Mar March"},
      {"%c", friday, "03/05/04 14:07:09"},
      {"%d %m %H %M %S", friday, "05 03 14 07 09"},
      {"%I %p", friday, "02 PM"},
      {"%j %U %W %w", friday, "065 09 09 5"},
      {"%x %X", friday, "03/05/04 14:07:09"},
      {"%y %Y", friday, "04 2004"},
      {"[%z%Z] 100%%", friday, "[] 100%"},
      {"%q", friday, ""},  // an unknown code writes nothing
      {"end %", friday, "end "},
      {"%I %p", Date(2004, 3, 5, 12, 30, 0), "12 PM"},  // 12:00 to 12:59 is PM
      {"%I %p", Date(2004, 3, 5, 0, 30, 0), "00 AM"},
      {"%I %p", Date(2004, 3, 5, 23, 0, 0), "11 PM"},
      {"%A %d %B %Y", Date(2000, 1, 1, 0, 0, 0), "Saturday 01 January 2000"},
      {"%U %W", Date(2006, 1, 1, 0, 0, 0), "01 00"},  // a Sunday
      {"Caf\xC3\xA9 %Y", friday, "Caf\xC3\xA9 2004"},
  };
  for (const Case& c : cases) {
    VMValueCell r = Call(Routine("DateToString"), {Str(c.format), c.date});
    // Stops here on another type, before the cell is read as a string.
    ASSERT_EQ(r.v_type, DT_STRING);
    EXPECT_STREQ(r.GetStringText(), c.expected) << c.format;
  }
  // Output past 500 characters gives the empty text.
  std::string longFormat(200, 'x');
  // Each "%A" becomes "Friday", so the output would be 200 + 60 * 6 = 560 characters. The format
  // itself has only 320, so it is the output that passes the limit.
  for (int i = 0; i < 60; ++i) longFormat += "%A";
  EXPECT_STREQ(Call(Routine("DateToString"), {Str(longFormat.c_str()), friday}).GetStringText(), "");
  StderrCapture err;
  // The two arguments are swapped, so the count is right and the types are wrong.
  EXPECT_EQ(CallThrows(Routine("DateToString"), {friday, Str("%Y")}), "Function: DateToString Bad Arguments.");
}

TEST_F(Dates, AddAndSubtract) {
  struct Case {
    const char* routine;
    const char* unit;
    VMValueCell date;
    int n;
    const char* expected;
  };
  // 3661 seconds are 1 h 1 min 1 s, which carries 23:00:00 on 31 December into the next year.
  // 100000 days are 8,640,000,000 seconds. A negative count reverses the direction, so DateSub
  // with -2 hours adds two. The row with "DD" keeps day of week 0, as Date() left it, though 1
  // January 2000 was a Saturday: nothing is computed for an unknown unit.
  const Case cases[] = {
      {"DateAdd", "dd", Date(2003, 2, 28, 8, 0, 0), 1, "2003-03-01 08:00:00.000 w6"},
      {"DateAdd", "dd", Date(2004, 2, 28, 8, 0, 0), 1, "2004-02-29 08:00:00.000 w0"},
      {"DateAdd", "ss", Date(2003, 12, 31, 23, 0, 0), 3661, "2004-01-01 00:01:01.000 w4"},
      {"DateAdd", "mm", Date(2003, 12, 31, 10, 0, 0), 90, "2003-12-31 11:30:00.000 w3"},  // minutes
      {"DateAdd", "hh", Date(2003, 12, 31, 10, 0, 0), -25, "2003-12-30 09:00:00.000 w2"},  // backwards
      {"DateAdd", "dd", Date(2000, 1, 1, 0, 0, 0), 100000, "2273-10-16 00:00:00.000 w4"},  // past 32 bits of seconds
      {"DateAdd", "DD", Date(2000, 1, 1, 0, 0, 0), 5, "2000-01-01 00:00:00.000 w0"},  // unknown unit: unchanged
      {"DateSub", "dd", Date(2004, 3, 1, 0, 0, 0), 1, "2004-02-29 00:00:00.000 w0"},
      {"DateSub", "dd", Date(2004, 1, 1, 0, 0, 0), 1, "2003-12-31 00:00:00.000 w3"},
      {"DateSub", "dd", Date(2000, 1, 1, 0, 0, 0), 30000, "1917-11-12 00:00:00.000 w1"},
      {"DateSub", "hh", Date(2004, 3, 1, 0, 0, 0), -2, "2004-03-01 02:00:00.000 w1"},
  };
  for (const Case& c : cases) {
    VMValueCell r = Call(Routine(c.routine), {Str(c.unit), c.date, Int(c.n)});
    EXPECT_EQ(DateOf(r), c.expected) << c.routine << " " << c.unit << " " << c.n;
  }
}

TEST_F(Dates, DiffCountsCalendarSeconds) {
  struct Case {
    const char* unit;
    VMValueCell a;
    VMValueCell b;
    int32_t expected;
  };
  // The result is a minus b, cut to whole units: 23.5 hours give 23. From 2000 to 2100 there are
  // 36525 days, so 52,596,000 minutes still fit, while 3,155,760,000 seconds do not and stop at
  // INT32_MAX.
  const Case cases[] = {
      {"dd", Date(2004, 3, 1, 0, 0, 0), Date(2004, 2, 29, 0, 0, 0), 1},
      {"dd", Date(2004, 2, 29, 0, 0, 0), Date(2004, 3, 1, 0, 0, 0), -1},
      {"ss", Date(2004, 1, 1, 0, 0, 0), Date(2003, 12, 31, 0, 0, 0), 86400},  // a calendar day, not 365.25
      {"hh", Date(2004, 1, 1, 0, 0, 0), Date(2003, 12, 31, 0, 30, 0), 23},
      {"mm", Date(2100, 1, 1, 0, 0, 0), Date(2000, 1, 1, 0, 0, 0), 52596000},  // the seconds pass 32 bits
      {"yy", Date(2004, 1, 1, 0, 0, 0), Date(2000, 1, 1, 0, 0, 0), 4},
      {"yy", Date(2000, 1, 1, 0, 0, 0), Date(2004, 1, 1, 0, 0, 0), -4},
      {"ss", Date(2100, 1, 1, 0, 0, 0), Date(2000, 1, 1, 0, 0, 0), INT32_MAX},  // kept, not wrapped
      {"ss", Date(2004, 1, 1, 0, 0, 0), Date(2004, 1, 1, 0, 0, 0, 500), 0},
      {"ww", Date(2004, 1, 1, 0, 0, 0), Date(2000, 1, 1, 0, 0, 0), 3},  // any other unit
  };
  for (const Case& c : cases) {
    VMValueCell r = Call(Routine("DateDiff"), {Str(c.unit), c.a, c.b});
    EXPECT_EQ(r.v_type, DT_INTEGER);
    EXPECT_EQ(r.v.iValue, c.expected) << c.unit;
  }
}

TEST_F(Dates, CompareAndParts) {
  VMValueCell a = Date(2004, 5, 6, 7, 8, 9);
  VMBoundRoutine compare = Routine("DateCompare");
  EXPECT_EQ(Call(compare, {a, a}).v.iValue, 0);
  EXPECT_EQ(Call(compare, {a, Date(2004, 5, 6, 7, 8, 10)}).v.iValue, -1);
  EXPECT_EQ(Call(compare, {Date(2005, 1, 1, 0, 0, 0), Date(2004, 12, 31, 0, 0, 0)}).v.iValue, 1);
  // 2 tells only that the milliseconds differ and gives no order: here the first date is the
  // earlier one.
  EXPECT_EQ(Call(compare, {a, Date(2004, 5, 6, 7, 8, 9, 1)}).v.iValue, 2);  // a millisecond apart

  struct Part {
    const char* code;
    int32_t expected;
  };
  // The stored day of week is wrong on purpose: "dw" computes it (Thursday).
  VMValueCell stored = a;
  stored.v.stValue.wDayOfWeek = 2;
  // The case of a code matters: "mm" is the month (5) and "MM" the minute (8), whereas DateAdd and
  // DateDiff take "mm" as minutes. An unknown code gives 0.
  const Part parts[] = {{"yy", 2004}, {"mm", 5}, {"dw", 4}, {"dd", 6}, {"hh", 7}, {"MM", 8}, {"ss", 9}, {"xx", 0}};
  for (const Part& p : parts) EXPECT_EQ(Call(Routine("DatePart"), {Str(p.code), stored}).v.iValue, p.expected) << p.code;
}

TEST_F(Dates, SettersReplaceFieldsAndNothingElse) {
  VMValueCell d = Date(2004, 5, 6, 7, 8, 9, 321);
  // 6 May 2004 is a Thursday (4), so a 2 in the results shows that the setters do not compute the
  // day.
  d.v.stValue.wDayOfWeek = 2;  // copied as it is
  // The hour is stored without a range check or a carry into the next day. The argument cell keeps
  // its own hour: the next call starts from 7 again.
  EXPECT_EQ(DateOf(Call(Routine("DateSetHourPart"), {d, Int(25)})), "2004-05-06 25:08:09.321 w2");
  EXPECT_EQ(DateOf(Call(Routine("DateSetMinsPart"), {d, Int(59)})), "2004-05-06 07:59:09.321 w2");
  EXPECT_EQ(DateOf(Call(Routine("DateSetSecsPart"), {d, Int(0)})), "2004-05-06 07:08:00.321 w2");
  EXPECT_EQ(DateOf(Call(Routine("DateSetHMS"), {d, Int(1), Int(2), Int(3)})), "2004-05-06 01:02:03.321 w2");
  StderrCapture err;
  EXPECT_EQ(CallThrows(Routine("DateSetHMS"), {d, Int(1), Int(2)}), "Function: DateSetHMS Invalid Parameter Count.");
  EXPECT_EQ(CallThrows(Routine("DateSetHourPart"), {Int(1), Int(2)}), "Function: DateSetHourPart Bad Arguments.");
}

TEST_F(Dates, FileTimeToStringIsTheSameRoutine) {
  // Both names lead to one table entry, which is why the error below names DateToString.
  EXPECT_EQ(builtins::FindBoundRoutine("FileTimeToString"), builtins::FindBoundRoutine("DateToString"));
  StderrCapture err;
  EXPECT_EQ(CallThrows(Routine("FileTimeToString"), {}), "Function: DateToString Invalid Parameter Count.");
}

}  // namespace
