/*
 * Reads the monotonic clock as a tick count and relates ticks to durations through a table of 82
 * entries, from 1 microsecond to 10 seconds. The first lookup on any thread fills the table, and
 * later lookups just read it, so deadlines and conversions need no set-up call. Callers keep a
 * counter value, or the end point DeadlineAfter gives, and hand it back later to be compared with
 * the clock.
 */
#include "engine/VMTimer.h"

#include <mutex>
#include <time.h>

namespace VMTimer {
namespace {
uint64_t g_table[kCycleTableSize];
std::once_flag g_tablesOnce;

const uint64_t& Table(int index) {
  std::call_once(g_tablesOnce, [] { BuildCycleTablesFor(CalibrateCyclesPerSecond(), g_table); });
  // An index outside 0 to 81 takes the nearest end entry.
  return g_table[index < 0 ? 0 : (index >= kCycleTableSize ? kCycleTableSize - 1 : index)];
}
}  // namespace

uint64_t ReadCycleCounter() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t CalibrateCyclesPerSecond() { return 1000000000ULL; }

void BuildCycleTablesFor(uint64_t c, uint64_t table[kCycleTableSize]) {
  struct Group { int first; int count; uint64_t start; uint64_t step; };
  // With c = 1,000,000,000, index 37 lies in the fifth group: 10,000,000 + 5,000,000 ticks, or 15
  // ms.
  const Group groups[] = {
      {0, 9, c / 1000000, c / 1000000}, {9, 9, c / 100000, c / 100000}, {18, 9, c / 10000, c / 10000},
      {27, 9, c / 1000, c / 1000},      {36, 18, c / 100, c / 200},     {54, 18, c / 10, c / 20},
      {72, 10, c, c},
  };
  for (const Group& g : groups) {
    uint64_t v = g.start;
    for (int k = 0; k < g.count; ++k) {
      table[g.first + k] = v;
      v += g.step;
    }
  }
}

void BuildCycleTables() { Table(0); }

uint64_t GetCycleTableEntry(int index) { return Table(index); }

uint64_t DeadlineAfter(int index) { return ReadCycleCounter() + Table(index); }

bool IsDeadlinePassed(uint64_t deadline) { return ReadCycleCounter() >= deadline; }

uint64_t CyclesToMilliseconds(uint64_t cycles) { return cycles / Table(kOneMillisecond); }

uint64_t CyclesToMicroseconds(uint64_t cycles) { return cycles / Table(kOneMicrosecond); }

uint32_t MillisecondsSince(uint64_t start) {
  uint64_t unit = Table(kOneMillisecond);
  uint64_t now = ReadCycleCounter();
  // Without this test a start later than now would wrap the unsigned difference.
  if (start >= now) return 0;
  return static_cast<uint32_t>((now - start) / unit);
}

char* Int64ToText(char* buffer, int64_t value) {
  char digits[24];
  int n = 0;
  // Negating as unsigned also covers the lowest int64_t; the text then needs 21 bytes with its
  // sign and final zero.
  uint64_t u = value < 0 ? Neg64(static_cast<uint64_t>(value)) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  char* p = buffer;
  if (value < 0) *p++ = '-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return buffer;
}

uint64_t DivU64(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  if (divisor == 0) {
    if (remainder) *remainder = dividend;
    return 0;
  }
  if (remainder) *remainder = dividend % divisor;
  return dividend / divisor;
}

uint64_t DivU64U32(uint64_t dividend, uint32_t divisor, uint32_t* remainder) {
  if (divisor == 0) {
    if (remainder) *remainder = static_cast<uint32_t>(dividend);
    return 0;
  }
  if (remainder) *remainder = static_cast<uint32_t>(dividend % divisor);
  return dividend / divisor;
}

}  // namespace VMTimer
