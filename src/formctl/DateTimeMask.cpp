/*
 * Turns a date-time into the text of an edit mask and reads such a text back. Both directions walk
 * the mask the same way: a run of one field letter is one field, and another character stands for
 * itself. Field numbers are first pulled into a range, then Make decides whether the parts form a
 * real date, so a parsed value carries its verdict in the valid flag. The display text takes a
 * separate path through strftime.
 */
#include "formctl/DateTimeMask.h"

#include <locale.h>
#include <time.h>

#include <algorithm>

#include "engine/VMDateTime.h"
#include "platform/Numbers.h"

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
}  // namespace

CFormDateTime CFormDateTime::Make(int year, int month, int day, int hour, int minute, int second) {
  CFormDateTime v{year, month, day, hour, minute, second, false};
  // The month is tested before DaysIn runs, because DaysIn indexes its table with month - 1 and
  // needs 1 to 12. The parts are kept even when the check fails: 31 February 2024 comes back with
  // its numbers and valid false, since DaysIn gives 29.
  v.valid = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(year, month) &&
            hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  return v;
}

CFormDateTime CFormDateTime::Now() {
  const VMDateTime now = VMDateTime::GetCurrentTime();
  return Make(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
}

const char* MaskOf(int kind) {
  return kind == DATETIME_MASK_DATE ? "DD/MM/YYYY" : kind == DATETIME_MASK_TIME ? "hh:mm:ss" : "DD/MM/YYYY hh:mm:ss";
}
const char* DisplayFormatOf(int kind) {
  return kind == DATETIME_MASK_DATE ? "%x" : kind == DATETIME_MASK_TIME ? "%X" : "%x %X";
}
bool IsFieldLetter(char c) { return c == 'D' || c == 'M' || c == 'Y' || c == 'h' || c == 'm' || c == 's'; }

std::string FormatMasked(const CFormDateTime& v, const std::string& mask) {
  std::string out;
  for (size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    if (!IsFieldLetter(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < mask.size() && mask[i + run] == c) ++run;
    int n = 0;
    switch (c) {
      case 'D': n = std::clamp(v.day, 0, 31); break;
      case 'M': n = v.month <= 0 ? 1 : std::min(v.month, 12); break;
      // The year is held to 1900 to 9990, a narrower range than Make accepts, so a valid 1850
      // shows as 1900.
      case 'Y': n = std::clamp(v.year, 1900, 9990); break;
      case 'h': n = std::clamp(v.hour, 0, 23); break;
      case 'm': n = std::clamp(v.minute, 0, 59); break;
      default: n = std::clamp(v.second, 0, 59); break;
    }
    // The width is a minimum: YYYY builds "%04d", while a single D with day 12 still prints two
    // digits.
    const std::string format = "%0" + std::to_string(run) + "d";
    out += hx::CFormat(format.c_str(), n);  // NOLINT: the run length is ours
    i += run;
  }
  return out;
}

bool ParseFieldNumber(const std::string& text, int* value) {
  std::string s;
  for (char c : text)
    if (c != ' ') s.push_back(c);
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (i == 0 && (s[i] == '+' || s[i] == '-')))) return false;
  if (s == "+" || s == "-") return false;
  *value = hx::CAtoi(s.c_str());
  return true;
}

CFormDateTime ParseMaskedText(const std::string& text, const std::string& mask) {
  const CFormDateTime now = CFormDateTime::Now();
  int y = now.year, mo = now.month, d = 1, h = 0, mi = 0, s = 0;
  size_t t = 0;
  for (size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    if (!IsFieldLetter(c)) {
      if (t >= text.size() || text[t] != c) return CFormDateTime{};
      ++t;
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < mask.size() && mask[i + run] == c) ++run;
    // Near the end of the text this gives a shorter or empty part. A short one is read as it is;
    // an empty or blank one fails in ParseFieldNumber and makes the result invalid.
    const std::string part = text.substr(std::min(t, text.size()), run);
    t += part.size();
    int n = 0;
    if (!ParseFieldNumber(part, &n)) return CFormDateTime{};
    switch (c) {
      case 'D': d = n <= 0 ? 1 : std::min(n, 31); break;
      case 'M': mo = n <= 0 ? 1 : std::min(n, 12); break;
      case 'Y': y = std::clamp(n, 1900, 9990); break;
      case 'h': h = std::clamp(n, 0, 23); break;
      case 'm': mi = std::clamp(n, 0, 59); break;
      default: s = std::clamp(n, 0, 59); break;
    }
    i += run;
  }
  return CFormDateTime::Make(y, mo, d, h, mi, s);
}

std::string FormatDisplay(const CFormDateTime& v, const std::string& format) {
  if (!v.valid) return std::string();
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0. The weekday stays 0, so a format that
  // names it would print Sunday.
  tm.tm_year = v.year - 1900;
  tm.tm_mon = v.month - 1;
  tm.tm_mday = v.day;
  tm.tm_hour = v.hour;
  tm.tm_min = v.minute;
  tm.tm_sec = v.second;
  // Created on the first call and kept for later ones. In this locale "%x" is month/day/year: 5
  // March 2024 gives "03/05/24".
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  char buffer[128];
  const size_t n = strftime_l(buffer, sizeof buffer, format.c_str(), &tm, c);
  return std::string(buffer, n);
}
