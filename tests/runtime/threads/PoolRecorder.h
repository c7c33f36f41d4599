/*
 * Keeps the pool's trace lines in memory and supplies jobs whose start and finish a test can
 * steer, so that tests wait on events instead of sleeping. The recorder installs a sink that
 * appends under its lock and wakes waiters; the jobs use the same pattern of a mutex, a condition
 * variable and counters. The sink points at the recorder, so a recorder is declared before the
 * pool it listens to and outlives it.
 */
#pragma once
// A recording trace sink for the pool tests, with waits on what was recorded (latches,
// never timed assertions), and small jobs that block until released.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/threads/GrowableThreadPool.h"

class PoolRecorder {
 public:
  PoolRecorder() {
    SetThreadPoolTraceSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(m_oLock);
      m_vLines.push_back(line);
      m_oChanged.notify_all();
    });
  }
  ~PoolRecorder() { SetThreadPoolTraceSink(nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_vLines;
  }
  // Lines containing text.
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_oLock);
    return CountLocked(text);
  }
  // Waits without a time limit, so a line that never comes hangs the test. The count runs from the
  // recorder's construction: to wait for one more line, pass the earlier count plus one.
  void WaitFor(const std::string& text, int times) {
    std::unique_lock<std::mutex> lock(m_oLock);
    m_oChanged.wait(lock, [&] { return CountLocked(text) >= times; });
  }

 private:
  int CountLocked(const std::string& text) const {
    int n = 0;
    // Adds one per line that contains the text, however often it occurs there.
    for (const std::string& l : m_vLines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::mutex m_oLock;
  std::condition_variable m_oChanged;
  std::vector<std::string> m_vLines;
};

// A job that counts its runs and, when gated, waits for the gate before finishing.
class GatedJob : public VMThreadPoolRunnableBase {
 public:
  explicit GatedJob(bool gated = false, bool throws = false) : m_bGated(gated), m_bThrows(throws) {}
  void Run(uint32_t argument) override {
    {
      std::unique_lock<std::mutex> lock(m_oLock);
      ++m_iStarted;
      m_uLastArgument = argument;
      m_oChanged.notify_all();
      // The wait gives up m_oLock, so Open and the counters stay reachable meanwhile. The gate is
      // not closed again: later runs pass straight through.
      if (m_bGated) m_oChanged.wait(lock, [&] { return m_bOpen; });
      ++m_iFinished;
      m_oChanged.notify_all();
    }
    // Thrown after the run was counted as finished, so WaitFinished returns for a throwing job
    // too, perhaps before the worker has dealt with the exception.
    if (m_bThrows) throw 3;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_oLock);
    m_bOpen = true;
    m_oChanged.notify_all();
  }
  void WaitStarted(int n) {
    std::unique_lock<std::mutex> lock(m_oLock);
    m_oChanged.wait(lock, [&] { return m_iStarted >= n; });
  }
  void WaitFinished(int n) {
    std::unique_lock<std::mutex> lock(m_oLock);
    m_oChanged.wait(lock, [&] { return m_iFinished >= n; });
  }
  int Started() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_iStarted;
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_iFinished;
  }
  uint32_t LastArgument() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_uLastArgument;
  }

 private:
  bool m_bGated;
  bool m_bThrows;
  std::mutex m_oLock;
  std::condition_variable m_oChanged;
  bool m_bOpen = false;
  int m_iStarted = 0;
  int m_iFinished = 0;
  uint32_t m_uLastArgument = 0;
};
