#pragma once
// Locale-independent number formatting and parsing. Every number the system writes or reads
// goes through these, so that a user's locale (which Qt installs for the whole process) can
// never make "%f" print a decimal comma or atof stop at a decimal point.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hx {

// vsnprintf in the C locale (the C99 contract: the length the output needs is returned).
int CVsnprintf(char* buffer, size_t size, const char* format, va_list args);
int CSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The whole formatted text in the C locale.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormatV(const char* format, va_list args);

// strtod in the C locale; end (when not null) receives the first unparsed character.
double CStrtod(const char* text, char** end = nullptr);
// atof in the C locale.
inline double CAtof(const char* text) { return CStrtod(text, nullptr); }
// atoi and atol as the C locale reads them (leading blanks, one sign, then digits), with a
// defined answer where the C library's is undefined: 0 without digits (a null text too),
// and a value past 32 bits saturated at INT32_MIN or INT32_MAX.
int32_t CAtoi(const char* text);

}  // namespace hx
