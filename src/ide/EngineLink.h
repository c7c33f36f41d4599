#pragma once
// How engine threads reach the environment's main frame. The window sink takes the
// engine's numbered messages (output 5591, compile error 5601, open document 1357); it is
// made once and never destroyed, so a facade that a late run builds never registers a
// dead window. After shutdown began the hand-off refuses at once and the message is
// dropped.
//
// Output texts from an engine thread do not wait for the pane: a blocking hand-off for
// each line let a script that prints thousands of lines crawl at the GUI thread's pace.
// They are queued in order and reach the Messages pane together, at most every
// kFlushIntervalMs, in one append. Every other message first hands the queued output to
// the pane, so the pane always shows what a run printed before it stopped at a line,
// marked an error or opened a document. A run that prints far faster than the pane takes
// waits once kMaxQueuedTexts texts are queued, so a runaway loop cannot fill the memory.
// Output sent on the GUI thread itself is appended at once, after what is queued.
// The host services add to the Qt ones what scripts may send to the host window: only
// 1357, 5591 and 5601, and only with a text.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/VMOutput.h"
#include "ui/QtHostServices.h"

class CMainFrame;

class CHalvexWindowSink : public VMHostWindowSink {
 public:
  // The process's one sink.
  static CHalvexWindowSink& Instance();
  static constexpr int kFlushIntervalMs = 50;
  static constexpr size_t kMaxQueuedTexts = 65536;

  // The frame that takes the messages (null: none; messages are dropped). Output still
  // queued for an earlier frame is dropped.
  void SetFrame(CMainFrame* pFrame);
  CMainFrame* GetFrame() const { return m_pFrame; }

  void OnEngineMessage(int message, intptr_t wParam, const char* text) override;
  // The same delivery with the frame's answer; 0 when refused. Output (5591) is queued
  // when sent from another thread than the GUI thread, and answers 0.
  intptr_t Deliver(int message, intptr_t wParam, const char* text);

  // GUI thread: hands the queued output texts to the frame's Messages pane in one append.
  void FlushOutput();
  // Engine thread: returns once the queued output is in the pane (one blocking hand-off;
  // none when nothing is queued or at shutdown).
  void FlushFromEngine();
  // GUI thread: drops the queued output (the pane is emptied for a new run).
  void DropQueuedOutput();
  size_t QueuedTexts();

 private:
  CHalvexWindowSink() = default;
  void QueueOutput(const char* text);
  // With the output lock held: asks the GUI thread for a flush unless one is asked for.
  void ScheduleFlush();
  // With the output lock held: takes the queued texts (and wakes a waiting engine).
  std::vector<std::string> TakeQueued();

  std::atomic<CMainFrame*> m_pFrame{nullptr};
  std::mutex m_outputMutex;
  std::condition_variable m_outputTaken;
  std::vector<std::string> m_queuedOutput;
  bool m_bFlushAsked = false;
  std::chrono::steady_clock::time_point m_lastFlush{};
};

class CHalvexHostServices : public CQtHostServices {
 public:
  using CQtHostServices::CQtHostServices;
  bool AcceptsHostCommand(int message) override;
  intptr_t SendHostCommand(void* hostWindow, int message, intptr_t wParam, intptr_t lParam, const char* text) override;
};
