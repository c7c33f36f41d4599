/*
 * Converts between FILETIME ticks and Unix nanoseconds by shifting the epoch and scaling by 100.
 */
#include "platform/WinTypes.h"

namespace hx {

int64_t FileTimeToUnixNanos(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<int64_t>(ticks) - kFileTimeEpochOffset * 10000000LL) * 100;
}

FILETIME UnixNanosToFileTime(int64_t nanos) {
  // The division drops what is below one tick, so 250 ns becomes 2 ticks.
  uint64_t ticks = static_cast<uint64_t>(nanos / 100 + kFileTimeEpochOffset * 10000000LL);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<uint32_t>(ticks);
  ft.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  return ft;
}

}  // namespace hx
