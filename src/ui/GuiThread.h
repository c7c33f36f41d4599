#pragma once
// The one way onto the GUI thread. Engine threads never touch windows: every dialog a
// built-in shows, every engine-to-window message and every form run is handed to the GUI
// thread through CGuiThread::Run, which blocks the calling thread until the function has
// run there. Called on the GUI thread itself it runs the function directly. The GUI thread
// never waits for an engine thread, so the hand-off cannot deadlock.
//
// Once shutdown has begun (the application is about to quit, or its object is gone) every
// hand-off is refused at once, and callers still waiting are released with a refusal, so
// no worker hangs at exit.
#include <functional>

class CGuiThread {
 public:
  // Runs fn on the GUI thread and returns when it has. false (fn not run) when there is no
  // application object or shutdown has begun. An exception fn throws is thrown again here.
  static bool Run(const std::function<void()>& fn);
  // Whether the calling thread is the GUI thread (false without an application object).
  static bool IsGuiThread();
  // Refuses further hand-offs and releases every caller still waiting. Connected to the
  // application's aboutToQuit and destruction on first use; hosts may call it earlier.
  static void BeginShutdown();
  static bool IsShuttingDown();
  // Accepts hand-offs again (for a new application object in the same process).
  static void Restart();
};
