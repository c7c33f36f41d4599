#pragma once
// A stopwatch in microseconds over the steady high-resolution counter, falling back to a
// millisecond tick count when no counter is available, with its fixed-width rendering.
// The clock is replaceable so tests can freeze, step and wrap it.
#include <cstdint>
#include <string>

// Where readings come from: a counter with its frequency, or only a tick count.
class IStopWatchClock {
 public:
  virtual ~IStopWatchClock() = default;
  // false when there is no high-resolution counter.
  virtual bool QueryFrequency(int64_t* countsPerSecond) = 0;
  virtual int64_t QueryCounter() = 0;
  // Milliseconds since start-up.
  virtual int64_t TickCount() = 0;
};

// The clock of every stopwatch (null: the real steady clock). Setting one makes the next
// stopwatch ask it for its frequency again.
void SetStopWatchClock(IStopWatchClock* clock);

class CStopWatch {
 public:
  explicit CStopWatch(const bool& start = false);

  int64_t Start();
  void Stop();
  int64_t GetElapsed();
  bool IsRunning() const { return m_bRunning != 0; }

  std::string FormatElapsed() const { return FormatMicroseconds(m_nElapsedUs); }
  // Writes "\n LABEL  ELAPSED" to the debug output.
  void DumpElapsed(const char* label) const;

  // "%2d:%2d:%2d:%2d:%3d:%3d" of days, hours, minutes, seconds, milliseconds, microseconds.
  static std::string FormatMicroseconds(int64_t microseconds);
  // The value in a radix of 2 to 36 (digits 0-9 then A-Z, "-" for a negative value); the
  // empty text for another radix.
  static std::string Int64ToText(int64_t value, int64_t radix);

  // A reading in microseconds from the clock in force.
  static int64_t Reading(int64_t* rawCounter = nullptr);

 private:
  void ComputeElapsed();

  uint8_t m_bRunning = 0;
  int64_t m_nStartUs = 0;
  int64_t m_nElapsedUs = 0;
  int64_t m_nStopUs = 0;
  int64_t m_liCounter = 0;
};
