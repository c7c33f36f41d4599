#include "ide/EngineLink.h"

#include "engine/EngineWindowMessage.h"
#include "ide/MainFrame.h"
#include "ui/GuiThread.h"

CHalvexWindowSink& CHalvexWindowSink::Instance() {
  // Never destroyed: engines of runs still ending at exit may hold it.
  static CHalvexWindowSink* pSink = new CHalvexWindowSink;
  return *pSink;
}

void CHalvexWindowSink::OnEngineMessage(int message, intptr_t wParam, const char* text) { Deliver(message, wParam, text); }

intptr_t CHalvexWindowSink::Deliver(int message, intptr_t wParam, const char* text) {
  intptr_t nResult = 0;
  CGuiThread::Run([&] {
    if (CMainFrame* pFrame = m_pFrame.load()) nResult = pFrame->OnEngineMessage(message, wParam, text);
  });
  return nResult;
}

bool CHalvexHostServices::AcceptsHostCommand(int message) {
  return message == WM_ENGINE_OPEN_DOCUMENT || message == WM_ENGINE_OUTPUT || message == WM_ENGINE_COMPILE_ERROR;
}

intptr_t CHalvexHostServices::SendHostCommand(void* hostWindow, int message, intptr_t wParam, intptr_t lParam,
                                              const char* text) {
  // These messages carry a text; a number in its place is no address to read.
  if (!text || !AcceptsHostCommand(message)) return 0;
  return CHalvexWindowSink::Instance().Deliver(message, wParam, text);
}
