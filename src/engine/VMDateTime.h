#pragma once
// The engine's calendar date and time of day, and a signed duration in seconds.
// Names of days and months are English and fixed. The first eight fields have the layout
// of SYSTEMTIME and travel as one 16-byte block in DATETIME values.
#include <cstdint>
#include <functional>

#include "engine/VMString.h"
#include "platform/WinTypes.h"

class VMDateTimeSpan {
 public:
  VMDateTimeSpan(int seconds = 0) : m_iSeconds(seconds) {}  // NOLINT(google-explicit-constructor)
  VMDateTimeSpan(int days, int hours, int minutes, int seconds)
      : m_iSeconds(days * 86400 + hours * 3600 + minutes * 60 + seconds) {}

  int GetDays() const { return m_iSeconds / 86400; }
  int GetTotalHours() const { return m_iSeconds / 3600; }
  int GetTotalMinutes() const { return m_iSeconds / 60; }
  int GetTotalSeconds() const { return m_iSeconds; }
  int GetHours() const { return GetTotalHours() - GetDays() * 24; }
  int GetMinutes() const { return GetTotalMinutes() - GetTotalHours() * 60; }
  int GetSeconds() const { return m_iSeconds - GetTotalMinutes() * 60; }
  bool IsWholeDays() const { return m_iSeconds % 86400 == 0; }
  bool IsWholeHours() const { return m_iSeconds % 3600 == 0; }
  bool IsWholeMinutes() const { return m_iSeconds % 60 == 0; }

  VMDateTimeSpan operator+(int n) const { return VMDateTimeSpan(m_iSeconds + n); }
  VMDateTimeSpan operator-(int n) const { return VMDateTimeSpan(m_iSeconds - n); }
  VMDateTimeSpan& operator+=(int n) { m_iSeconds += n; return *this; }
  VMDateTimeSpan& operator-=(int n) { m_iSeconds -= n; return *this; }
  bool operator==(int n) const { return m_iSeconds == n; }
  bool operator!=(int n) const { return m_iSeconds != n; }
  bool operator<(int n) const { return m_iSeconds < n; }
  bool operator>(int n) const { return m_iSeconds > n; }
  bool operator<=(int n) const { return m_iSeconds <= n; }
  bool operator>=(int n) const { return m_iSeconds >= n; }

 private:
  int32_t m_iSeconds;
};

class VMDateTime {
 public:
  VMDateTime();
  explicit VMDateTime(const SYSTEMTIME& st);
  VMDateTime(const VMDateTime& other) = default;
  VMDateTime& operator=(const VMDateTime& other);

  // The local time now; the clock can be replaced for tests (null restores the real one).
  static VMDateTime GetCurrentTime();
  static void SetClock(std::function<SYSTEMTIME()> clock);
  void SetToNow();

  void SetSystemTime(const SYSTEMTIME& st);
  void SetDateTime(int year, int month, int day, int hour, int minute, int second);
  // Parses "m/d/y h:m:s" or "Mon d y h:mmPM"; a text it cannot read leaves the date as it was.
  // Returns true when the text was taken.
  bool SetFromString(const char* text);
  void SetFromFileTime(const FILETIME* ft);
  void GetSystemTime(SYSTEMTIME& st) const { st = m_st; }
  const SYSTEMTIME& SystemTime() const { return m_st; }

  int GetYear() const { return m_st.wYear; }
  int GetMonth() const { return m_st.wMonth; }
  int GetDay() const { return m_st.wDay; }
  int GetHour() const { return m_st.wHour; }
  int GetMinute() const { return m_st.wMinute; }
  int GetSecond() const { return m_st.wSecond; }
  int GetDayOfWeek() const { return m_st.wDayOfWeek; }
  int GetDayOfYear() const { return m_iDayOfYear; }
  int GetMilliseconds() const { return m_st.wMilliseconds; }

  VMString Format(const char* format) const;

  void PreviousMonth();
  void NextMonth();
  void PreviousYear();
  void NextYear();

  bool operator==(const VMDateTime& other) const;
  bool operator!=(const VMDateTime& other) const;
  bool operator<(const VMDateTime& other) const;
  bool operator>(const VMDateTime& other) const;
  bool operator<=(const VMDateTime& other) const { return *this < other || *this == other; }
  bool operator>=(const VMDateTime& other) const { return *this > other || *this == other; }

  // A negative span moves backwards.
  VMDateTime operator+(const VMDateTimeSpan& span) const;
  VMDateTime operator-(const VMDateTimeSpan& span) const;
  VMDateTime& operator+=(const VMDateTimeSpan& span) { return *this = *this + span; }
  VMDateTime& operator-=(const VMDateTimeSpan& span) { return *this = *this - span; }

  // Seconds from this to other on the calendar (0 when equal).
  int64_t DiffInSeconds(const VMDateTime& other) const;

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

 private:
  void Recompute();
  // Seconds since 0001-01-01 00:00:00 on the proleptic Gregorian calendar.
  int64_t AbsoluteSeconds() const;
  void SetFromAbsoluteSeconds(int64_t seconds);

  SYSTEMTIME m_st;
  int32_t m_iDayOfYear;
};
