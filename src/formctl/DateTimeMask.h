#pragma once
// The masks of the date-time edit ("DD/MM/YYYY", "hh:mm:ss", both): showing a value through
// a mask and reading a masked text back, as pure functions. A run of D, M, Y, h, m or s is
// a field shown with that many digits; other characters are separators. Qt-free.
#include <cstdint>
#include <string>

// A date and time with a valid flag: years 100 to 9999 and real dates only.
struct CFormDateTime {
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool valid = false;

  static CFormDateTime Make(int year, int month, int day, int hour, int minute, int second);
  // The current local date-time (through VMDateTime, whose clock tests can pin).
  static CFormDateTime Now();
};

enum DateTimeMaskKind : int32_t { DATETIME_MASK_DATE = 0, DATETIME_MASK_TIME = 1, DATETIME_MASK_BOTH = 2 };

const char* MaskOf(int kind);
const char* DisplayFormatOf(int kind);
bool IsFieldLetter(char c);

// The text of value through mask, each field limited to its range.
std::string FormatMasked(const CFormDateTime& value, const std::string& mask);
// The value of a masked text; fields the text does not hold come from the current year and
// month, day 1 and 00:00:00. Invalid when a field or separator does not read.
CFormDateTime ParseMaskedText(const std::string& text, const std::string& mask);
// Blanks removed; digits with one optional leading sign; false for anything else.
bool ParseFieldNumber(const std::string& text, int* value);
// value formatted with strftime in the C locale ("%x", "%X").
std::string FormatDisplay(const CFormDateTime& value, const std::string& format);
