#include "ide/EngineLink.h"

#include <QCoreApplication>
#include <QTimer>

#include "engine/EngineWindowMessage.h"
#include "ide/MainFrame.h"
#include "ui/GuiThread.h"

CHalvexWindowSink& CHalvexWindowSink::Instance() {
  // Never destroyed: engines of runs still ending at exit may hold it.
  static CHalvexWindowSink* pSink = new CHalvexWindowSink;
  return *pSink;
}

void CHalvexWindowSink::SetFrame(CMainFrame* pFrame) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  m_pFrame = pFrame;
  m_queuedOutput.clear();
  // A flush asked of an application that is gone never comes.
  m_bFlushAsked = false;
  m_outputTaken.notify_all();
}

void CHalvexWindowSink::OnEngineMessage(int message, intptr_t wParam, const char* text) { Deliver(message, wParam, text); }

intptr_t CHalvexWindowSink::Deliver(int message, intptr_t wParam, const char* text) {
  if (message == WM_ENGINE_OUTPUT && !CGuiThread::IsGuiThread()) {
    QueueOutput(text);
    return 0;
  }
  intptr_t nResult = 0;
  CGuiThread::Run([&] {
    // What was printed before this message shows first.
    FlushOutput();
    if (CMainFrame* pFrame = m_pFrame.load()) nResult = pFrame->OnEngineMessage(message, wParam, text);
  });
  return nResult;
}

void CHalvexWindowSink::QueueOutput(const char* text) {
  if (!text || CGuiThread::IsShuttingDown()) return;
  std::unique_lock<std::mutex> lock(m_outputMutex);
  // Far ahead of the pane: wait for it to take what is queued (never at shutdown).
  while (m_queuedOutput.size() >= kMaxQueuedTexts) {
    if (!m_pFrame.load() || CGuiThread::IsShuttingDown()) return;
    ScheduleFlush();
    m_outputTaken.wait_for(lock, std::chrono::milliseconds(20));
  }
  if (!m_pFrame.load()) return;
  m_queuedOutput.emplace_back(text);
  ScheduleFlush();
}

void CHalvexWindowSink::ScheduleFlush() {
  if (m_bFlushAsked) return;
  QCoreApplication* pApp = QCoreApplication::instance();
  if (!pApp) return;
  m_bFlushAsked = true;
  // The first text after a quiet spell shows at once; a steady stream every interval.
  using namespace std::chrono;
  const auto nSince = duration_cast<milliseconds>(steady_clock::now() - m_lastFlush).count();
  const int nDelay = nSince >= kFlushIntervalMs ? 0 : static_cast<int>(kFlushIntervalMs - nSince);
  QMetaObject::invokeMethod(
      pApp,
      [this, nDelay, pApp] {
        if (nDelay == 0)
          FlushOutput();
        else
          QTimer::singleShot(nDelay, pApp, [this] { FlushOutput(); });
      },
      Qt::QueuedConnection);
}

std::vector<std::string> CHalvexWindowSink::TakeQueued() {
  std::vector<std::string> texts;
  texts.swap(m_queuedOutput);
  m_bFlushAsked = false;
  m_lastFlush = std::chrono::steady_clock::now();
  m_outputTaken.notify_all();
  return texts;
}

void CHalvexWindowSink::FlushOutput() {
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_queuedOutput.empty()) {
      m_bFlushAsked = false;
      return;
    }
    texts = TakeQueued();
  }
  if (CMainFrame* pFrame = m_pFrame.load()) pFrame->OnEngineOutputs(texts);
}

void CHalvexWindowSink::FlushFromEngine() {
  if (QueuedTexts() > 0) CGuiThread::Run([this] { FlushOutput(); });
}

void CHalvexWindowSink::DropQueuedOutput() {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  (void)TakeQueued();
}

size_t CHalvexWindowSink::QueuedTexts() {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  return m_queuedOutput.size();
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
