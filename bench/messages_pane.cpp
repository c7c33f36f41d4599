// Engine output into the environment's Messages pane, offscreen: lines per second from an
// engine-like thread through the window sink until the pane shows the last one, and the
// same lines handed over one blocking call each (how every line used to reach the pane).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/EngineWindowMessage.h"
#include "ide/EngineLink.h"
#include "ide/MainFrame.h"
#include "ui/GuiThread.h"

namespace {

struct Fixture {
  Fixture() {
    frame.OnCreate();
    frame.resize(1000, 700);
    frame.show();
    CHalvexWindowSink::Instance().SetFrame(&frame);
  }
  ~Fixture() { CHalvexWindowSink::Instance().SetFrame(nullptr); }
  CMainFrame frame;
};

// Made at first use and ended in main while the application still exists: a window left
// to the exit handlers would outlive QApplication and crash in its destructor.
std::unique_ptr<Fixture> g_fixture;
Fixture& Shared() {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  return *g_fixture;
}

std::string Line(int i) { return "\"line " + std::to_string(i) + " of the run's output\"\r\n"; }

// Sends the lines from a thread of their own while this (GUI) thread runs its events,
// until the pane holds the last line.
void SendAndWait(int nLines, bool bBlockingEach) {
  CMessagesView* pView = Shared().frame.GetMessagesView();
  pView->ClearMessages();
  const std::string sLast = Line(nLines - 1).substr(0, Line(nLines - 1).size() - 2);
  std::atomic<bool> bSent{false};
  std::thread worker([&] {
    for (int i = 0; i < nLines; ++i) {
      const std::string sLine = Line(i);
      if (bBlockingEach)
        CGuiThread::Run([&] { pView->AppendEngineOutput(sLine.c_str()); });
      else
        CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, sLine.c_str());
    }
    bSent = true;
  });
  auto shown = [&] {
    const std::string& sText = pView->GetLog().GetText();
    return sText.size() >= sLast.size() + 2 && sText.compare(sText.size() - sLast.size() - 2, sLast.size(), sLast) == 0;
  };
  while (!bSent || !shown()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
}

void BM_PaneLinesThroughSink(benchmark::State& state) {
  const int nLines = static_cast<int>(state.range(0));
  for (auto _ : state) SendAndWait(nLines, false);
  state.counters["lines/s"] = benchmark::Counter(double(nLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaneLinesThroughSink)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaneLinesOneHandOffEach(benchmark::State& state) {
  const int nLines = static_cast<int>(state.range(0));
  for (auto _ : state) SendAndWait(nLines, true);
  state.counters["lines/s"] = benchmark::Counter(double(nLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaneLinesOneHandOffEach)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_fixture.reset();
  return 0;
}
