// halvex: the development environment.
//
// Without a display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all unset) it says so
// and exits with 1 instead of letting Qt abort. With HALVEX_SELFTEST naming a script it
// runs that script as Run Script does, writes the Messages pane's text to standard
// output when the run has ended and closes its window the normal way. With
// HALVEX_SELFTEST_BREAK=N as well it debug-runs the script with a breakpoint on line N
// and closes the window while the run is stopped there.
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "editor/TextBufferTypes.h"
#include "ide/DebuggerBridge.h"
#include "ide/HalvexApp.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/MainFrame.h"
#include "ide/ScriptRun.h"

namespace {

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Debug-runs the script with a breakpoint on line nLine (1-based) and closes the
// window as soon as the run stops.
void StartBreakSelfTest(CHalvexApp& app, const QString& sScript, int nLine) {
  CMainFrame* pFrame = app.GetMainFrame();
  if (auto* pDocument = dynamic_cast<COrvinScriptDoc*>(app.OpenDocumentFile(sScript)))
    if (nLine >= 1 && nLine <= pDocument->GetBuffer().CountLines())
      pDocument->GetBuffer().ChangeLineFlag(nLine - 1, LINE_BREAK_POINT, true, true);
  pFrame->GetSingleStepBox()->setChecked(false);
  if (!pFrame->StartScriptFile(sScript, true)) {
    pFrame->close();
    return;
  }
  auto* pPoll = new QTimer(pFrame);
  QObject::connect(pPoll, &QTimer::timeout, pFrame, [pFrame, pPoll] {
    if (!pFrame->GetBridge()->IsStopped()) return;
    pPoll->stop();
    pFrame->close();
  });
  pPoll->start(20);
}

void StartSelfTest(CMainFrame* pFrame, const QString& sScript) {
  pFrame->m_fnRunEnded = [pFrame] {
    if (CRunRegistry::ActiveRuns() > 0) return;
    for (const std::string& sRow : pFrame->GetMessagesView()->GetLog().GetRows()) printf("%s\n", sRow.c_str());
    fflush(stdout);
    pFrame->close();
  };
  if (!pFrame->StartScriptFile(sScript, false)) {
    fprintf(stderr, "halvex: the self-test run could not start\n");
    pFrame->close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!HaveDisplay()) {
    fputs("halvex: no display (set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen)\n", stderr);
    return 1;
  }
  QApplication application(argc, argv);
  CHalvexApp app;
  if (!app.InitInstance()) return 1;
  if (const char* pszScript = getenv("HALVEX_SELFTEST"); pszScript && *pszScript) {
    const QString sScript = QString::fromLocal8Bit(pszScript);
    const char* pszBreak = getenv("HALVEX_SELFTEST_BREAK");
    const int nBreak = pszBreak ? atoi(pszBreak) : 0;
    QTimer::singleShot(0, app.GetMainFrame(), [&app, sScript, nBreak] {
      if (nBreak > 0) StartBreakSelfTest(app, sScript, nBreak);
      else StartSelfTest(app.GetMainFrame(), sScript);
    });
  }
  const int nResult = application.exec();
  // Runs still going after the grace hold engines that static destruction would pull
  // away from under them: end the process without it.
  if (CRunRegistry::ActiveRuns() > 0) {
    fflush(stdout);
    fflush(stderr);
    _exit(nResult);
  }
  return nResult;
}
