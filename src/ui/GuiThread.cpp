/*
 * Runs a function on the GUI thread and blocks the calling thread until it has finished or
 * shutdown cancels it. Run calls it directly when already on that thread; otherwise it queues a
 * shared Task, and the waiter sleeps on one condition variable shared by all tasks. A single mutex
 * guards the task states, the pending set and the shutdown flag.
 */
#include "ui/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Shared by the waiter and the queued call and holding its own copy of the function, so it
// outlives a waiter released early.
struct Task {
  enum State { kPending, kRunning, kDone, kCancelled };
  std::function<void()> fn;
  State eState = kPending;
  std::exception_ptr error;
};

std::mutex g_mutex;
std::condition_variable g_done;
bool g_bShutdown = false;
std::set<std::shared_ptr<Task>> g_pending;  // posted and not yet finished
QCoreApplication* g_pWatched = nullptr;

// Ends the hand-offs when the application quits or goes away. Called with g_mutex held.
void Watch(QCoreApplication* app) {
  if (g_pWatched == app) return;
  g_pWatched = app;
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { CGuiThread::BeginShutdown(); },
                   Qt::DirectConnection);
  QObject::connect(app, &QObject::destroyed, [] {
    // BeginShutdown locks g_mutex itself, so the lock here is taken only after it returns.
    CGuiThread::BeginShutdown();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pWatched = nullptr;
  });
}

}  // namespace

bool CGuiThread::IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool CGuiThread::Run(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_bShutdown) return false;
    Watch(app);
  }
  if (QThread::currentThread() == app->thread()) {
    // Called without the mutex, so fn may call Run again; queueing and waiting here would block
    // the very thread that must do the work.
    fn();
    return true;
  }

  auto task = std::make_shared<Task>();
  task->fn = fn;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checked again because shutdown may have begun since the first lock was released.
    if (g_bShutdown) return false;
    g_pending.insert(task);
  }
  bool posted = QMetaObject::invokeMethod(
      app,
      [task] {
        {
          std::lock_guard<std::mutex> lock(g_mutex);
          if (task->eState != Task::kPending) return;  // released by shutdown meanwhile
          task->eState = Task::kRunning;
        }
        try {
          task->fn();
        } catch (...) {
          // The exception is kept for the waiting thread instead of escaping into Qt's event loop.
          task->error = std::current_exception();
        }
        {
          std::lock_guard<std::mutex> lock(g_mutex);
          task->eState = Task::kDone;
          g_pending.erase(task);
        }
        g_done.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pending.erase(task);
    return false;
  }

  std::unique_lock<std::mutex> lock(g_mutex);
  // The predicate filters out wake-ups meant for other tasks.
  g_done.wait(lock, [&] { return task->eState == Task::kDone || task->eState == Task::kCancelled; });
  const bool ran = task->eState == Task::kDone;
  lock.unlock();
  // The error was stored before kDone was set under the mutex, so it can be read here without the
  // lock.
  if (task->error) std::rethrow_exception(task->error);
  return ran;
}

void CGuiThread::BeginShutdown() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bShutdown = true;
    for (auto it = g_pending.begin(); it != g_pending.end();) {
      if ((*it)->eState == Task::kPending) {
        (*it)->eState = Task::kCancelled;
        it = g_pending.erase(it);
      } else {
        ++it;  // running on the GUI thread: it finishes and reports itself
      }
    }
  }
  g_done.notify_all();
}

bool CGuiThread::IsShuttingDown() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_bShutdown;
}

void CGuiThread::Restart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only new calls are let in again; tasks already cancelled stay cancelled.
  g_bShutdown = false;
}
