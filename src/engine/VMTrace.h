#pragma once
// Diagnostics of the engine's native code: named call counters with total times, reported
// when the process ends, and a scoped function tracer whose lines go to the trace viewer.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/VMString.h"

struct VMPerformanceEntry {
  std::atomic<int32_t> callCount{0};
  uint64_t totalCycles = 0;
  std::mutex lock;
};

class VMPerformanceStatistics {
 public:
  static VMPerformanceStatistics& GetInstance();
  VMPerformanceEntry& GetEntry(const char* name);
  // Sends the report lines; the closing line goes to the debugger output when no viewer
  // takes the report.
  void Report();
  ~VMPerformanceStatistics();

 private:
  VMPerformanceStatistics();
  std::map<std::string, std::unique_ptr<VMPerformanceEntry>> m_entries;
  std::mutex m_lock;
};

class VMPerformanceTimer {
 public:
  VMPerformanceTimer(const char* name, bool start);
  ~VMPerformanceTimer();
  VMPerformanceTimer(const VMPerformanceTimer&) = delete;
  VMPerformanceTimer& operator=(const VMPerformanceTimer&) = delete;
  void Start();
  bool Stop();

 private:
  VMPerformanceEntry& m_entry;
  uint64_t m_iStart = 0;
  bool m_bRunning;
};

// Writes "Entering: %s " when made and "Leaving: %s " when destroyed, indented by the
// nesting of the thread's traced scopes (two blanks a level).
class VMTrace {
 public:
  explicit VMTrace(const char* scopeName);
  virtual ~VMTrace();
  VMTrace(const VMTrace&) = delete;
  VMTrace& operator=(const VMTrace&) = delete;

  virtual void TracePointer(VMString& label, const void* pointer);
  virtual void TraceText(VMString& label, const VMString& text);
  virtual void TraceDouble(VMString& label, double value);
  virtual void TraceULong(VMString& label, uint32_t value);
  virtual void TraceLong(VMString& label, int32_t value);
  virtual void TraceUInt(VMString& label, uint32_t value);
  virtual void TraceInt(VMString& label, int32_t value);
  virtual void TraceLine(VMString& label);
  virtual void TraceBits(VMString& label, uint32_t value);

  static void TraceOn();
  static void TraceOff();
  static bool IsTraceOn();
  static void WriteIndent();
  // The text of a double with 7 decimals, as the trace writes it.
  static VMString DoubleText(double value);

 private:
  VMString m_sName;
};
