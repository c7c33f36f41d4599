#pragma once
// The engine's high-resolution timer: a monotonic tick counter with a table of tick counts
// for common durations, and 64-bit arithmetic helpers.
//
// The counter is the system's monotonic clock in nanoseconds, which runs at one constant
// rate on every processor (1,000,000,000 ticks per second), so no calibration is needed.
#include <cstdint>

namespace VMTimer {

constexpr int kCycleTableSize = 82;
constexpr int kOneMicrosecond = 0;
constexpr int kOneMillisecond = 27;

uint64_t ReadCycleCounter();
uint64_t CalibrateCyclesPerSecond();
void BuildCycleTables();
// Builds the table for a given rate (the tables of a test, or of another counter).
void BuildCycleTablesFor(uint64_t cyclesPerSecond, uint64_t table[kCycleTableSize]);
uint64_t GetCycleTableEntry(int index);
uint64_t DeadlineAfter(int index);
bool IsDeadlinePassed(uint64_t deadline);
uint64_t CyclesToMilliseconds(uint64_t cycles);
uint64_t CyclesToMicroseconds(uint64_t cycles);
uint32_t MillisecondsSince(uint64_t start);
char* Int64ToText(char* buffer, int64_t value);

// 64-bit helpers.
inline uint64_t Add64(uint64_t a, uint64_t b) { return a + b; }
inline uint64_t Sub64(uint64_t a, uint64_t b) { return a - b; }
inline uint64_t Neg64(uint64_t a) { return ~a + 1; }
inline uint64_t MulU32(uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) * b; }
inline int64_t MulS32(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }
inline int64_t MulS64S32(int64_t a, int32_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(static_cast<int64_t>(b)));
}
// Unsigned division; a zero divisor gives 0 (and the dividend as remainder).
uint64_t DivU64(uint64_t dividend, uint64_t divisor, uint64_t* remainder = nullptr);
uint64_t DivU64U32(uint64_t dividend, uint32_t divisor, uint32_t* remainder = nullptr);
inline uint64_t ShiftRight64(uint64_t a, int n) { return n >= 64 || n < 0 ? 0 : a >> n; }
inline uint64_t UInt64FromUInt32(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace VMTimer
