/*
 * Keeps a date and time as separate calendar fields plus a day of the year, and parses, prints,
 * steps, compares and shifts them. The setters and the month and year steps end in Recompute,
 * which derives the weekday and day of the year from the other fields. Span arithmetic turns the
 * fields into seconds since 0001-01-01, adds or subtracts, and turns the sum back into fields. The
 * current time comes from the system or from a replaceable clock shared by all threads.
 */
#include "engine/VMDateTime.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/time.h>

#include "platform/Numbers.h"

namespace {

// Days before each month in a common year; Recompute adds the leap day itself.
const int kCumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kSafeBufferSize = 500;
// Longer date texts are cut to this many bytes before parsing.
constexpr size_t kMaxParseText = 99;

// Guards g_clock, which any thread may replace or call.
std::mutex g_clockLock;
std::function<SYSTEMTIME()> g_clock;

SYSTEMTIME LocalNow() {
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    // The clock runs while the lock is held, so it must not itself call SetClock or ask for the
    // current time here.
    if (g_clock) return g_clock();
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  time_t t = tv.tv_sec;
  localtime_r(&t, &tm);
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  // The C library may report second 60 for a leap second; the fields stop at 59.
  st.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  st.wMilliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
  return st;
}

// Days from 0001-01-01 to year-month-day (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the very end. 2024-02-29 becomes year 2023 with doy 365, the last day of that
  // March year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0001-03-01 based epoch shifted to 0001-01-01
}

// The inverse of DaysFromCivil. Day 0 becomes 306 after the shift, which gives doy 306, mp 10 and
// so month 1, day 1, year 1.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 306;
  // Rounds down for negative day counts too, so doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days gathered so far, so that dividing by 365 gives the
  // right year even at the end of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

// Reads the number at the start of text up to the separator; advances past the separator
// when it exists, else to the end.
int TakeField(const char*& p, char separator) {
  // atoi stops at the first character that is not part of the number and gives 0 for an empty
  // field. From "3/14" with '/' this returns 3 and leaves p at "14".
  int value = atoi(p);
  const char* s = strchr(p, separator);
  p = s ? s + 1 : p + strlen(p);
  return value;
}

}  // namespace

// All fields are zero, so the month is 0, a value that Recompute, Format and AbsoluteSeconds each
// handle as a special case.
VMDateTime::VMDateTime() {
  memset(&m_st, 0, sizeof m_st);
  m_iDayOfYear = 0;
}

VMDateTime::VMDateTime(const SYSTEMTIME& st) { SetSystemTime(st); }

VMDateTime& VMDateTime::operator=(const VMDateTime& other) {
  m_st = other.m_st;
  // The day of the year is derived again from the copied fields rather than copied.
  Recompute();
  return *this;
}

VMDateTime VMDateTime::GetCurrentTime() { return VMDateTime(LocalNow()); }

// An empty function brings back the system time, since LocalNow tests g_clock before calling it.
void VMDateTime::SetClock(std::function<SYSTEMTIME()> clock) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  g_clock = std::move(clock);
}

void VMDateTime::SetToNow() { SetSystemTime(LocalNow()); }

// A weekday passed in st is overwritten by the computed one.
void VMDateTime::SetSystemTime(const SYSTEMTIME& st) {
  m_st = st;
  Recompute();
}

// 2000 is a leap year, 1900 is not.
bool VMDateTime::IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int VMDateTime::DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An invalid month gets 31 so that callers need not check it first.
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Must run after any change to year, month or day, because Format and the comparisons read the
// derived values.
void VMDateTime::Recompute() {
  int month = m_st.wMonth;
  if (month < 1 || month > 12) {
    m_iDayOfYear = m_st.wDay;
  } else {
    m_iDayOfYear = kCumulativeDays[month - 1] + m_st.wDay + (IsLeapYear(m_st.wYear) && month > 2 ? 1 : 0);
  }
  int y = m_st.wYear;
  int a = y - 1;
  // Counts days up to the end of the previous year, give or take whole weeks. For 2024-03-01, b is
  // 739250 and the day of the year is 59 + 1 + 1 = 61; 739311 % 7 is 6, and (6 + 6) % 7 gives 5, a
  // Friday.
  int b = a / 400 + a / 4 + y * 365 - a / 100;
  m_st.wDayOfWeek = static_cast<uint16_t>((((b + m_iDayOfYear) % 7) + 6) % 7);
}

// Stores the values unchecked, so callers pass valid ranges. Milliseconds stay as they were, which
// lets span arithmetic keep them.
void VMDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  m_st.wYear = static_cast<uint16_t>(year);
  m_st.wMonth = static_cast<uint16_t>(month);
  m_st.wDay = static_cast<uint16_t>(day);
  m_st.wHour = static_cast<uint16_t>(hour);
  m_st.wMinute = static_cast<uint16_t>(minute);
  m_st.wSecond = static_cast<uint16_t>(second);
  Recompute();
}

// Fields are written only after all checks pass, so a false return leaves the object unchanged.
bool VMDateTime::SetFromString(const char* text) {
  if (!text) return false;
  std::string t(text, strnlen(text, kMaxParseText));
  int year, month, day, hour, minute, second;
  // A slash anywhere selects the numeric form, month/day/year with an optional time; otherwise an
  // English month name is expected.
  if (t.find('/') != std::string::npos) {
    const char* p = t.c_str();
    month = TakeField(p, '/');
    day = TakeField(p, '/');
    // Without a time, p is now at the end of the text, so hour, minute and second all read as 0.
    year = TakeField(p, ' ');
    hour = TakeField(p, ':');
    minute = TakeField(p, ':');
    second = atoi(p);
  } else {
    month = 0;
    for (int i = 0; i < 12; ++i)
      if (t.find(kMonthAbbrev[i]) != std::string::npos) month = i + 1;
    if (month == 0) return false;
    // first word, day, year, hour:minute[AM|PM], one blank apart
    const char* p = t.c_str();
    const char* s = strchr(p, ' ');
    if (!s) return false;
    p = s + 1;
    day = TakeField(p, ' ');
    year = TakeField(p, ' ');
    // Without a time in the text, this form keeps the object's present hour and minute.
    hour = m_st.wHour;
    minute = m_st.wMinute;
    if (*p) {
      hour = TakeField(p, ':');
      std::string minutePart(p);
      bool pm = minutePart.find('P') != std::string::npos;
      bool am = minutePart.find('A') != std::string::npos;
      minute = atoi(minutePart.c_str());
      // "2:30PM" gives hour 14 and minute 30, as atoi stops at the letter; 12 PM stays 12.
      if (pm && hour < 12) hour += 12;
      if (am && hour == 12) hour = 0;  // 12:10AM is ten past midnight
    }
    second = 0;
  }
  // The upper limit for the year is what the 16-bit field can hold.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59 || year < 0 || year > 65535)
    return false;
  SetDateTime(year, month, day, hour, minute, second);
  m_st.wMilliseconds = 0;  // a parsed date is exactly what its text says
  return true;
}

// Converts to local time; a null pointer or a failed conversion gives zeroed fields.
void VMDateTime::SetFromFileTime(const FILETIME* ft) {
  if (!ft) {
    memset(&m_st, 0, sizeof m_st);
    Recompute();
    return;
  }
  int64_t nanos = hx::FileTimeToUnixNanos(*ft);
  time_t t = static_cast<time_t>(nanos / 1000000000LL);
  struct tm tm;
  if (!localtime_r(&t, &tm)) {
    memset(&m_st, 0, sizeof m_st);
    Recompute();
    return;
  }
  m_st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  m_st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  m_st.wDay = static_cast<uint16_t>(tm.tm_mday);
  m_st.wHour = static_cast<uint16_t>(tm.tm_hour);
  m_st.wMinute = static_cast<uint16_t>(tm.tm_min);
  m_st.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  // For 1234567890 nanoseconds, the whole second went into t and 1234 % 1000 leaves 234
  // milliseconds.
  m_st.wMilliseconds = static_cast<uint16_t>((nanos / 1000000) % 1000);
  Recompute();
}

VMString VMDateTime::Format(const char* format) const {
  std::string out;
  if (!format) return VMString();
  char num[32];
  for (const char* p = format; *p; ++p) {
    // Tested before each format character, so a result that grows too long comes back as an empty
    // string, not a shortened one. The test after the loop catches an overrun by the last code.
    if (out.size() >= kSafeBufferSize) return VMString();
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    // A single percent sign at the end of the format is dropped.
    if (!*p) break;
    unsigned year = m_st.wYear, month = m_st.wMonth, day = m_st.wDay;
    unsigned hour = m_st.wHour, minute = m_st.wMinute, second = m_st.wSecond;
    int dow = m_st.wDayOfWeek % 7;
    switch (*p) {
      case '%': out += '%'; break;
      case 'A': out += kDayNames[dow]; break;
      case 'a': out += kDayAbbrev[dow]; break;
      // A month outside 1 to 12 has no name and writes nothing, which also keeps the table index
      // in range.
      case 'B': if (month >= 1 && month <= 12) out += kMonthNames[month - 1]; break;
      case 'b': if (month >= 1 && month <= 12) out += kMonthAbbrev[month - 1]; break;
      case 'c':
        hx::CSnprintf(num, sizeof num, "%02u/%02u/%02u %02u:%02u:%02u", month, day, year % 100, hour, minute, second);
        out += num;
        break;
      case 'd': hx::CSnprintf(num, sizeof num, "%02u", day); out += num; break;
      case 'm': hx::CSnprintf(num, sizeof num, "%02u", month); out += num; break;
      case 'H': hx::CSnprintf(num, sizeof num, "%02u", hour); out += num; break;
      case 'M': hx::CSnprintf(num, sizeof num, "%02u", minute); out += num; break;
      case 'S': hx::CSnprintf(num, sizeof num, "%02u", second); out += num; break;
      // Maps afternoon hours to the 12-hour clock: 13 gives 0 + 1 = 01 and 23 gives 10 + 1 = 11.
      case 'I': hx::CSnprintf(num, sizeof num, "%02u", (hour > 12 ? 1u : 0u) + hour % 13); out += num; break;
      case 'j': hx::CSnprintf(num, sizeof num, "%03d", m_iDayOfYear); out += num; break;
      case 'p': out += hour >= 12 ? "PM" : "AM"; break;
      case 'U':
      case 'W': {
        int d = m_iDayOfYear;
        int w = dow;
        // %W starts weeks on Monday, so Monday becomes 0 and Sunday 6.
        if (*p == 'W') w = w == 0 ? 6 : w - 1;
        int week = d < w ? 0 : d / 7 + (d % 7 >= w ? 1 : 0);
        hx::CSnprintf(num, sizeof num, "%02d", week);
        out += num;
        break;
      }
      case 'w': out += static_cast<char>('0' + dow); break;
      case 'X': hx::CSnprintf(num, sizeof num, "%02u:%02u:%02u", hour, minute, second); out += num; break;
      case 'x': hx::CSnprintf(num, sizeof num, "%02u/%02u/%02u", month, day, year % 100); out += num; break;
      case 'Y': hx::CSnprintf(num, sizeof num, "%04u", year); out += num; break;
      case 'y': hx::CSnprintf(num, sizeof num, "%02u", year % 100); out += num; break;
      default: break;  // %Z, %z and unknown codes write nothing
    }
  }
  if (out.size() > kSafeBufferSize) return VMString();
  return VMString(out.c_str());
}

void VMDateTime::PreviousMonth() {
  if (m_st.wMonth <= 1) {
    m_st.wMonth = 12;
    m_st.wYear = static_cast<uint16_t>(m_st.wYear - 1);
  } else {
    m_st.wMonth = static_cast<uint16_t>(m_st.wMonth - 1);
  }
  int dim = DaysInMonth(m_st.wYear, m_st.wMonth);
  // The day is cut to the length of the new month: 31 March 2024 becomes 29 February 2024. Going
  // forward again then gives 29 March, not the 31st.
  if (m_st.wDay > dim) m_st.wDay = static_cast<uint16_t>(dim);
  Recompute();
}

void VMDateTime::NextMonth() {
  if (m_st.wMonth >= 12) {
    // December rolls over into January of the next year; the day is cut to the month's length as
    // in PreviousMonth.
    m_st.wMonth = 1;
    m_st.wYear = static_cast<uint16_t>(m_st.wYear + 1);
  } else {
    m_st.wMonth = static_cast<uint16_t>(m_st.wMonth + 1);
  }
  int dim = DaysInMonth(m_st.wYear, m_st.wMonth);
  if (m_st.wDay > dim) m_st.wDay = static_cast<uint16_t>(dim);
  Recompute();
}

void VMDateTime::PreviousYear() {
  // 29 February is the one date missing from the neighbouring year, so it moves to 1 March:
  // 2024-02-29 becomes 2023-03-01.
  if (m_st.wMonth == 2 && m_st.wDay == 29) {
    m_st.wMonth = 3;
    m_st.wDay = 1;
  }
  m_st.wYear = static_cast<uint16_t>(m_st.wYear - 1);
  Recompute();
}

void VMDateTime::NextYear() {
  // Same rule as PreviousYear: 2024-02-29 becomes 2025-03-01.
  if (m_st.wMonth == 2 && m_st.wDay == 29) {
    m_st.wMonth = 3;
    m_st.wDay = 1;
  }
  m_st.wYear = static_cast<uint16_t>(m_st.wYear + 1);
  Recompute();
}

// Compares every stored field, including weekday and milliseconds, so two times within one second
// can be unequal.
bool VMDateTime::operator==(const VMDateTime& other) const { return memcmp(&m_st, &other.m_st, sizeof m_st) == 0; }

bool VMDateTime::operator!=(const VMDateTime& other) const {
  VMDateTime copy(other.m_st);
  return !(*this == copy);
}

namespace {
int64_t SecondsInYear(const SYSTEMTIME& st, int dayOfYear) {
  // The day of the year starts at 1, which adds the same extra day to both sides of a comparison
  // and so does not affect it.
  return st.wSecond + st.wMinute * 60 + st.wHour * 3600 + static_cast<int64_t>(dayOfYear) * 86400;
}
}  // namespace

bool VMDateTime::operator<(const VMDateTime& other) const {
  if (m_st.wYear != other.m_st.wYear) return m_st.wYear < other.m_st.wYear;
  // Milliseconds do not count: of two times in the same second, neither is less nor greater.
  return SecondsInYear(m_st, m_iDayOfYear) < SecondsInYear(other.m_st, other.m_iDayOfYear);
}

bool VMDateTime::operator>(const VMDateTime& other) const {
  if (m_st.wYear != other.m_st.wYear) return m_st.wYear > other.m_st.wYear;
  return SecondsInYear(m_st, m_iDayOfYear) > SecondsInYear(other.m_st, other.m_iDayOfYear);
}

int64_t VMDateTime::AbsoluteSeconds() const {
  // A month or day of 0 counts as 1, so a zeroed date still gives a defined number.
  int month = m_st.wMonth >= 1 && m_st.wMonth <= 12 ? m_st.wMonth : 1;
  int day = m_st.wDay >= 1 ? m_st.wDay : 1;
  return DaysFromCivil(m_st.wYear, month, day) * 86400 + m_st.wHour * 3600 + m_st.wMinute * 60 + m_st.wSecond;
}

void VMDateTime::SetFromAbsoluteSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so negative values borrow a day: -1 becomes day -1 with 86399
  // seconds left, 23:59:59 on the last day of year 0.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y, m, d;
  CivilFromDays(days, y, m, d);
  // Only the year is limited to its 16-bit field; month, day and time stay as computed.
  if (y < 0) y = 0;
  if (y > 65535) y = 65535;
  SetDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
              static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

VMDateTime VMDateTime::operator+(const VMDateTimeSpan& span) const {
  // Starting from a copy keeps the milliseconds, which the arithmetic in whole seconds does not
  // touch.
  VMDateTime result(*this);
  result.SetFromAbsoluteSeconds(AbsoluteSeconds() + span.GetTotalSeconds());
  return result;
}

VMDateTime VMDateTime::operator-(const VMDateTimeSpan& span) const {
  VMDateTime result(*this);
  result.SetFromAbsoluteSeconds(AbsoluteSeconds() - span.GetTotalSeconds());
  return result;
}

int64_t VMDateTime::DiffInSeconds(const VMDateTime& other) const {
  if (*this == other) return 0;
  // Positive when other is later. The count comes from the calendar fields alone, so shifts of the
  // local clock do not enter into it.
  return other.AbsoluteSeconds() - AbsoluteSeconds();
}
