#pragma once
// How engine threads reach the environment's main frame. The window sink takes the
// engine's numbered messages (output 5591, compile error 5601, open document 1357) and
// hands each to the frame on the GUI thread through the blocking hand-off; it is made
// once and never destroyed, so a facade that a late run builds never registers a dead
// window. After shutdown began the hand-off refuses at once and the message is dropped.
// The host services add to the Qt ones what scripts may send to the host window: only
// 1357, 5591 and 5601, and only with a text.
#include <atomic>
#include <cstdint>

#include "engine/VMOutput.h"
#include "ui/QtHostServices.h"

class CMainFrame;

class CHalvexWindowSink : public VMHostWindowSink {
 public:
  // The process's one sink.
  static CHalvexWindowSink& Instance();
  // The frame that takes the messages (null: none; messages are dropped).
  void SetFrame(CMainFrame* pFrame) { m_pFrame = pFrame; }
  CMainFrame* GetFrame() const { return m_pFrame; }

  void OnEngineMessage(int message, intptr_t wParam, const char* text) override;
  // The same delivery with the frame's answer; 0 when refused.
  intptr_t Deliver(int message, intptr_t wParam, const char* text);

 private:
  CHalvexWindowSink() = default;
  std::atomic<CMainFrame*> m_pFrame{nullptr};
};

class CHalvexHostServices : public CQtHostServices {
 public:
  using CQtHostServices::CQtHostServices;
  bool AcceptsHostCommand(int message) override;
  intptr_t SendHostCommand(void* hostWindow, int message, intptr_t wParam, intptr_t lParam, const char* text) override;
};
