#pragma once
// The few Win32 data types whose layout the engine's values and files rely on, as our own
// definitions (same field order and sizes).
#include <cstdint>

// A calendar date and time of day: 8 16-bit fields, 16 bytes.
struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");

// 100-nanosecond intervals since January 1, 1601 (UTC), as two 32-bit halves.
struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8, "FILETIME is 8 bytes");

namespace hx {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;
// Converts a FILETIME to Unix time in nanoseconds and back.
int64_t FileTimeToUnixNanos(const FILETIME& ft);
FILETIME UnixNanosToFileTime(int64_t nanos);
}  // namespace hx
