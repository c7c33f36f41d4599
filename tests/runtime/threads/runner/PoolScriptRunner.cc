// Runs a script's entry function through a script runnable on a pool worker, as the
// command-line host runs it: pool_script_runner [--entry NAME] SCRIPT. Exit status 1 when
// the script did not compile, 2 when the run failed, else 0. The pool's trace is dropped
// so that standard output and error hold only what the engine wrote.
#include <cstring>
#include <string>

#include "runtime/threads/GrowableThreadPool.h"
#include "runtime/threads/ThreadPoolRunnable.h"

int main(int argc, char** argv) {
  std::string entry = "Debug";
  int i = 1;
  if (i + 1 < argc && !std::strcmp(argv[i], "--entry")) {
    entry = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return 64;
  SetThreadPoolTraceSink([](const std::string&) {});
  HANDLE quit = hx::CreateEvent(true, false, nullptr);
  int status;
  {
    VMGrowableThreadPool pool(1, 1, 100000);
    VMThreadRunnableObject runnable(quit);
    runnable.SetScriptPath(argv[i]);
    runnable.SetFunctionName(entry.c_str());
    // Stop polls look without waiting: a long script is not slowed by a wait per line.
    runnable.SetWaitTimeout(0);
    if (!pool.Dispatch(&runnable, 0)) return 70;
    hx::WaitForSingleObject(runnable.GetDoneEvent(), hx::kWaitInfinite);
    status = !runnable.LastRunCompiled() ? 1 : runnable.LastRunResult() ? 0 : 2;
  }
  hx::CloseHandle(quit);
  return status;
}
