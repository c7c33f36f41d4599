/*
 * Formats and parses numbers against one shared "C" locale object. Formatting switches the calling
 * thread's locale for the length of a call, which leaves other threads alone; CStrtod passes the
 * locale as an argument, and CAtoi reads the digits itself.
 */
#include "platform/Numbers.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace hx {
namespace {

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches the calling thread to the C locale for one scope.
class CLocaleScope {
 public:
  // uselocale returns the locale it replaces, which the destructor puts back.
  CLocaleScope() : m_previous(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(m_previous); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

}  // namespace

int CVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  CLocaleScope scope;
  return vsnprintf(buffer, size, format, args);
}

int CSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = CVsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

std::string CFormatV(const char* format, va_list args) {
  char small[256];
  va_list copy;
  // Formatting uses up a va_list, so each pass gets its own copy.
  va_copy(copy, args);
  int n = CVsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminating null: 255 characters fit in small, while 256 need the second
  // pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  va_copy(copy, args);
  // The extra byte lets vsnprintf write its terminating null onto the one the string already has.
  CVsnprintf(out.data(), out.size() + 1, format, copy);
  va_end(copy);
  return out;
}

std::string CFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = CFormatV(format, args);
  va_end(args);
  return s;
}

double CStrtod(const char* text, char** end) {
  return strtod_l(text, end, CLocale());
}

int32_t CAtoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  // The C locale's blanks, as isspace answers them there.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // The negative limit, 2147483648, does not fit in 32 bits, hence the 64-bit types.
  const int64_t limit = negative ? -int64_t(INT32_MIN) : int64_t(INT32_MAX);
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Stopping here also keeps value far from 64-bit overflow. "-2147483649" reaches 2147483649,
    // is cut to 2147483648 and comes out as INT32_MIN.
    if (value >= limit) {
      value = limit;
      // The rest of the digits cannot bring it back into range.
      break;
    }
  }
  return int32_t(negative ? -value : value);
}

}  // namespace hx
