// halvex: the development environment.
//
// Without a display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all unset) it says so
// and exits with 1 instead of letting Qt abort. With HALVEX_SELFTEST naming a script it
// runs that script as Run Script does, writes the Messages pane's text to standard
// output when the run has ended and closes its window the normal way.
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "ide/HalvexApp.h"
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
    QTimer::singleShot(0, app.GetMainFrame(), [&app, sScript] { StartSelfTest(app.GetMainFrame(), sScript); });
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
