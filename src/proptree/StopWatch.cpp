/*
 * Measures elapsed time in microseconds from a replaceable clock and writes times and integers as
 * text. Start and Stop each store a Reading, and ComputeElapsed turns the pair into the elapsed
 * time; GetElapsed on a running watch takes a fresh stop reading and lets it run on. The clock and
 * its cached frequency are shared by all stopwatches.
 */
#include "proptree/StopWatch.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "platform/DebugOutput.h"

namespace {

class CSteadyClock : public IStopWatchClock {
 public:
  bool QueryFrequency(int64_t* countsPerSecond) override {
    *countsPerSecond = 1'000'000'000;
    return true;
  }
  int64_t QueryCounter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t TickCount() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

IStopWatchClock* g_clock = nullptr;
int64_t s_nFrequency = 0;
bool s_bHighResolution = false;
bool s_bFrequencyQueried = false;

IStopWatchClock& Clock() {
  static CSteadyClock real;
  return g_clock ? *g_clock : real;
}

void QueryFrequencyOnce() {
  if (s_bFrequencyQueried) return;
  // Marked before asking, so a clock without a counter is asked once, not at each reading. A
  // frequency of 0 or less counts as no counter, which keeps the division in Reading away from
  // zero.
  s_bFrequencyQueried = true;
  int64_t frequency = 0;
  s_bHighResolution = Clock().QueryFrequency(&frequency) && frequency > 0;
  s_nFrequency = s_bHighResolution ? frequency : 0;
}

}  // namespace

// The clock is not owned and must live as long as it is set. Set it before starting a watch,
// because a start time from one clock cannot be compared with a stop time from another.
void SetStopWatchClock(IStopWatchClock* clock) {
  g_clock = clock;
  s_bFrequencyQueried = false;
  s_bHighResolution = false;
  s_nFrequency = 0;
}

CStopWatch::CStopWatch(const bool& start) {
  QueryFrequencyOnce();
  if (start) Start();
}

int64_t CStopWatch::Reading(int64_t* rawCounter) {
  QueryFrequencyOnce();
  if (s_bHighResolution) {
    // At 1,000,000,000 counts per second, a counter of 2,500,000 reads as 2,500 microseconds.
    const int64_t counter = Clock().QueryCounter();
    if (rawCounter) *rawCounter = counter;
    // In 128 bits: a nanosecond counter times a million leaves 64 bits after 2.5 hours.
    const __int128 us = __int128(counter) * 1'000'000 / s_nFrequency;
    return int64_t(static_cast<unsigned __int128>(us));
  }
  // The tick path leaves rawCounter untouched. Multiplying unsigned lets a huge tick count wrap
  // instead of overflowing a signed value.
  return int64_t(uint64_t(Clock().TickCount()) * 1000u);
}

int64_t CStopWatch::Start() {
  m_nStartUs = Reading(&m_liCounter);
  m_bRunning = 1;
  return m_nStartUs;
}

void CStopWatch::Stop() {
  m_nStopUs = Reading(&m_liCounter);
  ComputeElapsed();
  m_bRunning = 0;
}

int64_t CStopWatch::GetElapsed() {
  if (m_bRunning) {
    m_nStopUs = Reading(&m_liCounter);
    ComputeElapsed();
  }
  return m_nElapsedUs;
}

void CStopWatch::ComputeElapsed() {
  // Two's-complement arithmetic: a wrapped counter adds the largest signed value.
  uint64_t diff = uint64_t(m_nStopUs) - uint64_t(m_nStartUs);
  // A start 4 below INT64_MAX and a stop at 10 give 14.
  if (m_nStopUs < m_nStartUs) diff += uint64_t(INT64_MAX);
  m_nElapsedUs = int64_t(diff);
}

void CStopWatch::DumpElapsed(const char* label) const {
  const std::string line = "\n " + std::string(label ? label : "") + "  " + FormatElapsed();
  hx::OutputDebugString(line.c_str());
}

std::string CStopWatch::FormatMicroseconds(int64_t t) {
  // H, M and S are running totals that strip the larger units before the next division. For
  // 90,061,001,002 microseconds: 1 day, 1 hour (H 25), 1 minute (M 1501), 1 second (S 90061), 1
  // millisecond and 2 microseconds.
  const int64_t days = t / 86'400'000'000LL;
  const int64_t hours = (t - days * 86'400'000'000LL) / 3'600'000'000LL;
  const int64_t H = days * 24 + hours;
  const int64_t minutes = (t - H * 3'600'000'000LL) / 60'000'000LL;
  const int64_t M = H * 60 + minutes;
  const int64_t seconds = (t - M * 60'000'000LL) / 1'000'000LL;
  const int64_t S = M * 60 + seconds;
  const int64_t ms = (t - S * 1'000'000LL) / 1000;
  const int64_t us = t - (S * 1000 + ms) * 1000;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%2lld:%2lld:%2lld:%2lld:%3lld:%3lld", (long long)days, (long long)hours,
                (long long)minutes, (long long)seconds, (long long)ms, (long long)us);
  return buffer;
}

std::string CStopWatch::Int64ToText(int64_t value, int64_t radix) {
  if (radix < 2 || radix > 36) return {};
  const bool negative = value < 0;
  // The magnitude in unsigned arithmetic, so the smallest value is written whole.
  uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  // Radix 2 needs the most room, up to 64 digits.
  char digits[72];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse. The body runs at least once, so 0
  // gives "0".
  do {
    const unsigned d = unsigned(magnitude % uint64_t(radix));
    digits[n++] = char(d < 10 ? '0' + d : 'A' + (d - 10));
    magnitude /= uint64_t(radix);
  } while (magnitude);
  std::string out;
  if (negative) out += '-';
  while (n) out += digits[--n];
  return out;
}
