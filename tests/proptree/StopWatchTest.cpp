/*
 * Tests the stopwatch against a clock whose values the tests set by hand, and at the end against
 * the real one. Readings and elapsed times are in microseconds, whichever source the clock offers.
 * The clock is shared by all watches through SetStopWatchClock. After changing the frequency or
 * the high-resolution flag, the tests install the clock again before taking a reading.
 */
#include <gtest/gtest.h>

#include <climits>

#include "PropTreeTestSupport.h"
#include "proptree/StopWatch.h"

namespace {

// A clock the test sets by hand: a counter at a frequency, or ticks only.
class CFakeClock : public IStopWatchClock {
 public:
  // The return value decides the source: true selects the counter at this frequency, false the
  // ticks.
  bool QueryFrequency(int64_t* f) override {
    *f = iFrequency;
    return bHighResolution;
  }
  int64_t QueryCounter() override { return iCounter; }
  int64_t TickCount() override { return iTicks; }
  bool bHighResolution = true;
  int64_t iFrequency = 1'000'000'000;
  int64_t iCounter = 0;
  int64_t iTicks = 0;
};

class StopWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { SetStopWatchClock(&m_clock); }
  // The fake clock ends with the fixture, so it must be uninstalled here.
  void TearDown() override { SetStopWatchClock(nullptr); }
  CFakeClock m_clock;
};

// The fields are days, hours, minutes, seconds, milliseconds and microseconds. 90'061'001'001 is
// 86400 + 3600 + 60 + 1 seconds plus 1001 microseconds, so every field is 1. The day field is two
// wide and grows when needed, as for 100.
TEST_F(StopWatchTest, FormatsTheSixFields) {
  struct Case {
    int64_t us;
    const char* text;
  } cases[] = {
      {0, " 0: 0: 0: 0:  0:  0"},
      {12'345, " 0: 0: 0: 0: 12:345"},
      {90'061'001'001, " 1: 1: 1: 1:  1:  1"},
      {100LL * 86'400'000'000LL, "100: 0: 0: 0:  0:  0"},
      {86'399'999'999LL, " 0:23:59:59:999:999"},
  };
  for (const Case& c : cases) EXPECT_EQ(CStopWatch::FormatMicroseconds(c.us), c.text) << c.us;
}

// INT64_MIN is included because its magnitude does not fit a signed 64-bit value. A radix outside
// 2 to 36 gives an empty text.
TEST_F(StopWatchTest, WritesIntegersInEveryRadix) {
  struct Case {
    int64_t value;
    int64_t radix;
    const char* text;
  } cases[] = {
      {10, 2, "1010"},       {0, 2, "0"},         {255, 16, "FF"},       {-255, 16, "-FF"},
      {12345, 10, "12345"},  {-7, 10, "-7"},      {35, 36, "Z"},         {36 * 36, 36, "100"},
      {INT64_MIN, 10, "-9223372036854775808"},    {INT64_MAX, 16, "7FFFFFFFFFFFFFFF"},
      {INT64_MIN, 2, "-1000000000000000000000000000000000000000000000000000000000000000"},
      {5, 1, ""},            {5, 37, ""},         {5, 0, ""},            {5, -2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CStopWatch::Int64ToText(c.value, c.radix), c.text) << c.value << " " << c.radix;
}

TEST_F(StopWatchTest, MeasuresOnTheCounter) {
  CStopWatch watch;
  m_clock.iCounter = 1'000'000;  // 1 ms in nanoseconds
  EXPECT_EQ(watch.Start(), 1000);
  EXPECT_TRUE(watch.IsRunning());
  m_clock.iCounter = 3'500'000;
  // 3500 - 1000 microseconds, read without stopping the watch.
  EXPECT_EQ(watch.GetElapsed(), 2500);
  EXPECT_TRUE(watch.IsRunning());
  m_clock.iCounter = 5'000'000;
  watch.Stop();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.GetElapsed(), 4000);
  // Not running: the last elapsed time stays whatever the clock does.
  m_clock.iCounter = 99'000'000;
  EXPECT_EQ(watch.GetElapsed(), 4000);
  EXPECT_EQ(watch.FormatElapsed(), " 0: 0: 0: 0:  4:  0");
}

TEST_F(StopWatchTest, ReadsLargeNanosecondCountersExactly) {
  // 10^16 ns times a million does not fit 64 bits; the reading must still be exact.
  m_clock.iCounter = 10'000'000'000'000'000LL;
  EXPECT_EQ(CStopWatch::Reading(), 10'000'000'000'000LL);
  m_clock.iFrequency = 3;  // an odd frequency rounds down
  SetStopWatchClock(&m_clock);
  m_clock.iCounter = 10;
  // 10 counts at 3 per second are 3.33 seconds; the fraction of a microsecond is cut off.
  EXPECT_EQ(CStopWatch::Reading(), 3'333'333);
}

TEST_F(StopWatchTest, WrappedCounterAddsTheLargestValue) {
  m_clock.iFrequency = 1'000'000;  // microseconds
  SetStopWatchClock(&m_clock);
  CStopWatch watch;
  m_clock.iCounter = 100;
  watch.Start();
  m_clock.iCounter = 40;
  watch.Stop();
  // The end lies before the start, 40 - 100 = -60, and INT64_MAX is added to make up for the wrap.
  EXPECT_EQ(watch.GetElapsed(), INT64_MAX - 60);
}

TEST_F(StopWatchTest, FallsBackToTicks) {
  m_clock.bHighResolution = false;
  SetStopWatchClock(&m_clock);
  m_clock.iTicks = 77;
  bool start = true;
  // Constructed with true, the watch is already running without a call to Start.
  CStopWatch watch(start);
  EXPECT_TRUE(watch.IsRunning());
  watch.Stop();  // the same tick
  EXPECT_EQ(watch.GetElapsed(), 0);
  EXPECT_EQ(watch.FormatElapsed(), " 0: 0: 0: 0:  0:  0");
  m_clock.iTicks = 80;
  watch.Start();
  m_clock.iTicks = 92;
  watch.Stop();
  // Ticks are milliseconds: 92 - 80 = 12, which is 12'000 microseconds.
  EXPECT_EQ(watch.GetElapsed(), 12'000);
}

TEST_F(StopWatchTest, DumpsTheElapsedLine) {
  // Drops earlier output, so that the comparison below sees only this dump.
  ClearDebugOutput();
  CStopWatch watch;
  m_clock.iCounter = 0;
  watch.Start();
  m_clock.iCounter = 12'345'000;
  watch.Stop();
  watch.DumpElapsed("paint");
  EXPECT_EQ(ReadDebugOutput(), "\n paint   0: 0: 0: 0: 12:345");
}

// Uses no fixture, so the default clock is in place. Only the order of readings is checked,
// because real durations vary.
TEST(StopWatchRealClock, AdvancesMonotonically) {
  CStopWatch watch;
  const int64_t a = watch.Start();
  const int64_t b = CStopWatch::Reading();
  EXPECT_GE(b, a);
  EXPECT_GE(watch.GetElapsed(), 0);
}

}  // namespace
