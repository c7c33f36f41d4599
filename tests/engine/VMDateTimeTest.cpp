/*
 * Checks the date-time value type by building dates from fields, text, spans or a substitute clock
 * and comparing mostly their formatted text. Each test makes its own values, so order matters only
 * for the clock, which is set through a static call and would outlast its test if not cleared.
 * Expected results lean on leap years, year ends and the 32-bit limit, where calendar arithmetic
 * is easiest to get wrong.
 */
#include <gtest/gtest.h>

#include "engine/VMDateTime.h"

namespace {
VMDateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  VMDateTime t;
  t.SetDateTime(y, mo, d, h, mi, s);
  return t;
}
std::string Text(const VMDateTime& t) { return std::string(t.Format("%Y-%m-%d %H:%M:%S").GetText()); }
}  // namespace

// Days of the year count from 1 and weekdays from Sunday as 0, so a Saturday gives 6. In leap year
// 2004, March 1 is 31 + 29 + 1 = 61.
TEST(VMDateTime, RecomputesDayOfYearAndWeekday) {
  VMDateTime a = Make(2000, 1, 1);
  EXPECT_EQ(a.GetDayOfYear(), 1);
  EXPECT_EQ(a.GetDayOfWeek(), 6);
  EXPECT_EQ(Make(2004, 3, 1).GetDayOfYear(), 61);
  EXPECT_EQ(Make(2026, 12, 21).GetDayOfWeek(), 1);  // a Monday
}

TEST(VMDateTime, ParsesItsTwoForms) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"2/29/2004 13:05:09", "2004-02-29 13:05:09"},
      {"Mar 3 2004 1:30PM", "2004-03-03 13:30:00"},
      {"Dec 5 2003 12:10PM", "2003-12-05 12:10:00"},
      {"Jan 7 2005 9:05AM", "2005-01-07 09:05:00"},
      {"Jan 7 2005 12:05AM", "2005-01-07 00:05:00"},
      {"today", "1999-09-09 09:09:09"},
      {"13/40/2004 10:00:00", "1999-09-09 09:09:09"},  // out of range: unchanged
      {"2/30/2004", "1999-09-09 09:09:09"},
  };
  for (const Case& c : cases) {
    // A recognisable starting value makes a rejected text visible: it must leave every field as it
    // was.
    VMDateTime t = Make(1999, 9, 9, 9, 9, 9);
    t.SetFromString(c.text);
    EXPECT_EQ(Text(t), c.expected) << c.text;
  }
  VMDateTime leap;
  leap.SetFromString("2/29/2004 13:05:09");
  EXPECT_EQ(leap.GetDayOfYear(), 60);
  // Two parses of one text are equal: own weekday, no milliseconds.
  SYSTEMTIME st{2020, 5, 3, 4, 1, 2, 3, 999};
  // x starts with weekday 3 and 999 milliseconds, y with the defaults; neither may survive the
  // parse.
  VMDateTime x(st), y;
  x.SetFromString("Mar 3 2004 1:30PM");
  y.SetFromString("Mar 3 2004 1:30PM");
  EXPECT_TRUE(x == y);
}

TEST(VMDateTime, SpanArithmetic) {
  struct Case { VMDateTime start; int seconds; const char* expected; };
  const Case cases[] = {
      {Make(2003, 2, 28), 86400, "2003-03-01 00:00:00"},
      {Make(2004, 2, 28), 86400, "2004-02-29 00:00:00"},
      {Make(2003, 12, 31, 23), 3661, "2004-01-01 00:01:01"},
      {Make(2004, 3, 1), -86400, "2004-02-29 00:00:00"},  // negative spans move backwards
      {Make(2004, 1, 1), -1, "2003-12-31 23:59:59"},
  };
  // 3661 seconds is 1:01:01, so 23:00 on December 31 carries through day, month and year.
  for (const Case& c : cases) EXPECT_EQ(Text(c.start + VMDateTimeSpan(c.seconds)), c.expected);
  EXPECT_EQ(Text(Make(2004, 3, 1) - VMDateTimeSpan(1, 0, 0, 0)), "2004-02-29 00:00:00");
  VMDateTimeSpan span(1, 2, 3, 4);
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 2);
  EXPECT_EQ(span.GetMinutes(), 3);
  EXPECT_EQ(span.GetSeconds(), 4);
  EXPECT_FALSE(span.IsWholeMinutes());
}

TEST(VMDateTime, ComparisonAndDifference) {
  EXPECT_TRUE(Make(2004, 12, 31) < Make(2005, 1, 1));
  EXPECT_FALSE(Make(2005, 1, 1) < Make(2004, 12, 31));
  EXPECT_TRUE(Make(2004, 5, 1) <= Make(2004, 5, 1));
  // Calendar seconds, not a 365.25-day year.
  EXPECT_EQ(Make(2003, 12, 31).DiffInSeconds(Make(2004, 1, 1)), 86400);
  EXPECT_EQ(Make(2004, 1, 1).DiffInSeconds(Make(2003, 12, 31)), -86400);
  // The 200 years hold 49 leap days (1900 is none, 2000 is one): 73049 days * 86400.
  EXPECT_EQ(Make(1900, 1, 1).DiffInSeconds(Make(2100, 1, 1)), 6311433600LL);  // past 32 bits
}

TEST(VMDateTime, FormatCodes) {
  VMDateTime t = Make(2000, 1, 1, 13, 5, 9);
  struct Case { const char* format; const char* expected; };
  const Case cases[] = {
      {"%A %d %B %Y", "Saturday 01 January 2000"},
      {"%a %b %y %j %w", "Sat Jan 00 001 6"},
      {"%c", "01/01/00 13:05:09"},
      {"%x %X", "01/01/00 13:05:09"},
      {"%I %p", "01 PM"},
      {"100%%", "100%"},
      {"%Z%z%q|", "|"},
      {"end%", "end"},
      {"%U %W", "00 00"},
  };
  for (const Case& c : cases) EXPECT_STREQ(t.Format(c.format), c.expected) << c.format;
  EXPECT_STREQ(Make(2000, 1, 1, 12).Format("%I %p"), "12 PM");  // noon is PM
  EXPECT_STREQ(Make(2000, 1, 1, 0).Format("%I %p"), "00 AM");
  std::string longFormat(600, 'x');
  EXPECT_STREQ(t.Format(longFormat.c_str()), "");
}

// A month step cuts day 31 to February's last day, but a year step from February 29 rolls over to
// March 1.
TEST(VMDateTime, MonthAndYearSteps) {
  VMDateTime t = Make(2004, 3, 31);
  t.PreviousMonth();
  EXPECT_EQ(Text(t), "2004-02-29 00:00:00");
  VMDateTime u = Make(2004, 12, 15);
  u.NextMonth();
  EXPECT_EQ(Text(u), "2005-01-15 00:00:00");
  VMDateTime v = Make(2004, 2, 29);
  v.NextYear();
  EXPECT_EQ(Text(v), "2005-03-01 00:00:00");
}

TEST(VMDateTime, InjectedClock) {
  VMDateTime::SetClock([] { return SYSTEMTIME{2010, 6, 0, 15, 8, 30, 0, 0}; });
  VMDateTime now = VMDateTime::GetCurrentTime();
  // Cleared before the checks, so a failure cannot leave the fixed clock to later tests.
  VMDateTime::SetClock(nullptr);
  EXPECT_EQ(Text(now), "2010-06-15 08:30:00");
  // The clock reports weekday 0; 2 (Tuesday) shows it is worked out from the date.
  EXPECT_EQ(now.GetDayOfWeek(), 2);
}
