/*
 * Checks the cycle table built for a given clock rate and the timer's conversions, number texts
 * and 64-bit arithmetic.
 */
#include <gtest/gtest.h>

#include "engine/VMTimer.h"

TEST(VMTimer, CycleTableForTwoGigahertz) {
  uint64_t table[VMTimer::kCycleTableSize];
  VMTimer::BuildCycleTablesFor(2000000000ULL, table);
  // At 2 GHz a microsecond is 2000 cycles, so entry 0 stands for 1 microsecond, entry 8 for 9,
  // entry 27 for a millisecond and entry 81 for ten seconds.
  EXPECT_EQ(table[0], 2000u);
  EXPECT_EQ(table[8], 18000u);
  EXPECT_EQ(table[27], 2000000u);
  EXPECT_EQ(table[37], 30000000u);
  EXPECT_EQ(table[81], 20000000000ULL);
}

TEST(VMTimer, ConversionsAndText) {
  // A start later than the current count gives 0, not a huge wrapped difference.
  EXPECT_EQ(VMTimer::MillisecondsSince(VMTimer::ReadCycleCounter() + 1000000000ULL), 0u);
  EXPECT_EQ(VMTimer::CyclesToMilliseconds(5000000), 5u);
  EXPECT_EQ(VMTimer::CyclesToMicroseconds(5000), 5u);
  char buffer[32];
  EXPECT_STREQ(VMTimer::Int64ToText(buffer, -1234), "-1234");
  EXPECT_STREQ(VMTimer::Int64ToText(buffer, 0), "0");
  EXPECT_STREQ(VMTimer::Int64ToText(buffer, INT64_MIN), "-9223372036854775808");
  uint32_t rem = 0;
  EXPECT_EQ(VMTimer::DivU64U32(100, 7, &rem), 14u);
  EXPECT_EQ(rem, 2u);
  EXPECT_EQ(VMTimer::MulS64S32(-3, 5), -15);
  EXPECT_EQ(VMTimer::Neg64(1), UINT64_MAX);
}
