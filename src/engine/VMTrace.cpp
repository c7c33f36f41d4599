/*
 * Collects call counts and running times under names, and writes indented trace lines for scopes.
 * A VMPerformanceTimer finds its entry in the one statistics object, which it creates on first
 * use, and adds elapsed ticks to that entry on each stop; the totals are reported when the
 * statistics object is destroyed. A VMTrace writes on entry and exit, and its typed methods turn a
 * value into text, append it to the label and pass it on to TraceLine. The trace switch is shared
 * by all threads, while the indentation belongs to each thread.
 */
#include "engine/VMTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/VMOutput.h"
#include "engine/VMTimer.h"
#include "platform/DebugOutput.h"
#include "platform/Numbers.h"

// ---- performance statistics -------------------------------------------------------------

VMPerformanceStatistics::VMPerformanceStatistics() { VMTimer::BuildCycleTables(); }

VMPerformanceStatistics& VMPerformanceStatistics::GetInstance() {
  // Made once, safely, on first use; its destruction at process exit sends the report.
  static VMPerformanceStatistics instance;
  return instance;
}

VMPerformanceStatistics::~VMPerformanceStatistics() {
  // Report takes m_lock itself and the mutex is not recursive, so it must return before the guard
  // below is made.
  Report();
  std::lock_guard<std::mutex> guard(m_lock);
  m_entries.clear();
}

// The reference stays valid after the lock is released: the map owns each entry through a pointer,
// and entries go away only with the statistics object. A null name shares the entry of the empty
// name.
VMPerformanceEntry& VMPerformanceStatistics::GetEntry(const char* name) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::unique_ptr<VMPerformanceEntry>& slot = m_entries[name ? name : ""];
  if (!slot) slot = std::make_unique<VMPerformanceEntry>();
  return *slot;
}

void VMPerformanceStatistics::Report() {
  // Asked once, so the opening and closing lines take the same route even if forwarding changes
  // meanwhile.
  const bool viewer = IsTraceForwarding();
  if (viewer) {
    SendToApiTracer("%s", "\r\n\r\n");
    SendToApiTracer("%s", "Performance Statistics:\r\n\r\n");
    std::lock_guard<std::mutex> guard(m_lock);
    const uint64_t perMs = VMTimer::GetCycleTableEntry(VMTimer::kOneMillisecond);
    for (auto& [name, entry] : m_entries) {
      uint64_t total;
      {
        // A running timer may be adding to this total under the same entry lock, so it is copied
        // out here and formatted after the lock is released.
        std::lock_guard<std::mutex> entryGuard(entry->lock);
        total = entry->totalCycles;
      }
      char ms[24];
      // Whole milliseconds only: 2,500,000 ticks at 1,000,000 per millisecond print as 2.
      VMTimer::Int64ToText(ms, static_cast<int64_t>(perMs ? total / perMs : 0));
      std::string line = hx::CFormat("%s was called %d times for a total execution time of %s milli-secs.\r\n",
                                     name.c_str(), entry->callCount.load(), ms);
      SendToApiTracer("%s", line.c_str());
    }
  }
  static const char kEnd[] = "\r\n\r\nEnd Performance Statistics.\r\n\r\n";
  if (viewer) {
    SendToApiTracer("%s", kEnd);
  } else {
    hx::OutputDebugString(kEnd);
  }
}

VMPerformanceTimer::VMPerformanceTimer(const char* name, bool start)
    : m_entry(VMPerformanceStatistics::GetInstance().GetEntry(name)), m_bRunning(start) {
  if (start) m_iStart = VMTimer::ReadCycleCounter();
  // The call counts on construction, even when the timer is not started; later Start calls add
  // time but no further calls.
  m_entry.callCount.fetch_add(1);
}

VMPerformanceTimer::~VMPerformanceTimer() {
  if (m_bRunning) Stop();
}

// Starting a timer that already runs moves its start point, and the time since the earlier start
// is not added.
void VMPerformanceTimer::Start() {
  m_bRunning = true;
  m_iStart = VMTimer::ReadCycleCounter();
}

bool VMPerformanceTimer::Stop() {
  if (!m_bRunning) return false;
  // The clock is read before the lock is taken, so waiting for another thread is not counted as
  // run time.
  uint64_t now = VMTimer::ReadCycleCounter();
  {
    std::lock_guard<std::mutex> guard(m_entry.lock);
    m_entry.totalCycles += now - m_iStart;
  }
  m_bRunning = false;
  return true;
}

// ---- trace ---------------------------------------------------------------------------------

namespace {
std::atomic<bool> g_traceOn{true};
// Each thread's traced scopes nest on their own, so concurrent engines don't share one
// indentation.
thread_local int t_indent = 0;
constexpr int kMaxTraceLine = 510;
}  // namespace

void VMTrace::TraceOn() { g_traceOn = true; }
void VMTrace::TraceOff() { g_traceOn = false; }
bool VMTrace::IsTraceOn() { return g_traceOn; }

void VMTrace::WriteIndent() {
  if (!g_traceOn || t_indent <= 0) return;
  std::string blanks(static_cast<size_t>(t_indent), ' ');
  SendToApiTracer("%s", blanks.c_str());
}

VMTrace::VMTrace(const char* scopeName) : m_sName(scopeName) {
  if (g_traceOn) {
    WriteIndent();
    VMString line;
    line.Format("Entering: %s \r\n", m_sName.GetText());
    SendToApiTracer("%s", line.GetText());
  }
  // The level moves even while tracing is off, so it stays balanced when the switch changes inside
  // a scope.
  t_indent += 2;
}

VMTrace::~VMTrace() {
  // Stepping back first puts the leaving line at the same indentation as its entering line.
  t_indent -= 2;
  if (g_traceOn) {
    WriteIndent();
    VMString line;
    line.Format("Leaving: %s \r\n", m_sName.GetText());
    SendToApiTracer("%s", line.GetText());
  }
  m_sName.Empty();
}

void VMTrace::TraceLine(VMString& label) {
  if (!g_traceOn) return;
  WriteIndent();
  VMString line(m_sName);
  line += " : ";
  line += label;
  // The cut comes before the newline is added, so a long line still ends with one.
  line.Truncate(kMaxTraceLine);
  line += "\n";
  SendToApiTracer("%s", line.GetText());
}

// The value is appended to the caller's own label, even while tracing is off, so a label used
// again still carries the earlier value. The other typed methods do the same.
void VMTrace::TracePointer(VMString& label, const void* pointer) {
  label += hx::CFormat("%p", pointer).c_str();
  TraceLine(label);
}

void VMTrace::TraceText(VMString& label, const VMString& text) {
  label += text;
  TraceLine(label);
}

// A whole part of zero is left out: -0.5 gives "-.5000000", while 12.25 gives "12.2500000".
VMString VMTrace::DoubleText(double value) {
  // Seven digits after the point, written from the digit string and the point's position.
  std::string fixed = hx::CFormat("%.7f", value < 0 ? -value : value);
  size_t point = fixed.find('.');
  std::string intPart = fixed.substr(0, point);
  std::string frac = fixed.substr(point + 1);
  VMString out;
  if (value < 0) out += "-";
  if (intPart != "0") {
    out += intPart.c_str();
    out += ".";
    out += frac.c_str();
  } else {
    out += ".";
    out += frac.c_str();
  }
  return out;
}

void VMTrace::TraceDouble(VMString& label, double value) {
  label += DoubleText(value);
  TraceLine(label);
}

void VMTrace::TraceULong(VMString& label, uint32_t value) {
  label << static_cast<unsigned long>(value);
  TraceLine(label);
}

void VMTrace::TraceLong(VMString& label, int32_t value) {
  label << static_cast<long>(value);
  TraceLine(label);
}

void VMTrace::TraceUInt(VMString& label, uint32_t value) { TraceULong(label, value); }

void VMTrace::TraceInt(VMString& label, int32_t value) {
  label << static_cast<int>(value);
  TraceLine(label);
}

void VMTrace::TraceBits(VMString& label, uint32_t value) {
  for (int bit = 31; bit >= 0; --bit) {
    label += (value >> bit) & 1 ? "1" : "0";
    // A blank after bits 24, 16 and 8 splits the text into bytes, highest first: 5 ends in
    // "00000000 00000101".
    if (bit == 24 || bit == 16 || bit == 8) label += " ";
  }
  TraceLine(label);
}
