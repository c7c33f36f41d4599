#pragma once
// Helpers for tests that need the GUI thread to run while a worker waits on it.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>

// Processes events on the GUI (test) thread until done() or the deadline.
inline bool PumpUntil(const std::function<bool()>& done, int deadlineMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The visible message boxes with a caption, latest first.
inline QList<QMessageBox*> VisibleBoxes(const QString& caption) {
  QList<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == caption)
      boxes.prepend(box);
  return boxes;
}

// Closes every visible message box after a while, so that a failing test cannot hang in a
// modal loop.
inline void CloseBoxesAfter(int ms) {
  QTimer::singleShot(ms, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
  });
}
