#pragma once
// What the form-control tests share: the recording host, a fake form window that logs
// every call a control makes on its form, and helpers to make a window active offscreen.
//
// The fake's log, one line per call:
//   "focus ID 1|0", "char CODE" (+ " shift" when Shift is held), "command ID CODE",
//   "notify ID CODE DATA", "message ID NUMBER".
// Hooks let a test answer OnChar and PreTranslateKey.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../common/RecordingHost.h"
#include "formctl/FormChild.h"
#include "gdi/Color.h"

CRecordingHost& TestHost();

inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class CFakeFormWindow : public QWidget, public CXMLFormWindowSink {
 public:
  CFakeFormWindow() { resize(400, 300); }

  bool OnControlFocus(QWidget* control, bool gained) override {
    Log("focus " + std::to_string(IdOf(control)) + (gained ? " 1" : " 0"));
    return true;
  }
  void OnChar(QWidget* from, uint32_t code, Qt::KeyboardModifiers modifiers) override {
    Log("char " + std::to_string(code) + ((modifiers & Qt::ShiftModifier) ? " shift" : ""));
    if (m_charHook) m_charHook(from, code, modifiers);
  }
  void OnCommand(QWidget* control, int32_t id, uint32_t code) override {
    Log("command " + std::to_string(id) + " " + std::to_string(code));
  }
  intptr_t OnNotify(QWidget*, int32_t id, uint32_t code, intptr_t data) override {
    Log("notify " + std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(data));
    return 0;
  }
  intptr_t OnControlMessage(QWidget* control, uint32_t message, uintptr_t, intptr_t) override {
    Log("message " + std::to_string(IdOf(control)) + " " + std::to_string(message));
    return 0;
  }
  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override {
    return m_preTranslateHook ? m_preTranslateHook(focus, event) : false;
  }

  std::vector<std::string> log;
  std::function<void(QWidget*, uint32_t, Qt::KeyboardModifiers)> m_charHook;
  std::function<bool(QWidget*, QKeyEvent*)> m_preTranslateHook;

 protected:
  // Qt never moves the focus inside a form: the form decides (Tab reaches it as a char).
  bool focusNextPrevChild(bool) override { return true; }

 private:
  void Log(const std::string& line) { log.push_back(line); }
  static int IdOf(QWidget* w) {
    CFormChild* child = CFormChild::FromWidget(w);
    return child ? child->GetDlgCtrlID() : -1;
  }
};

// Shows a top-level window and waits until it is the active window.
inline bool ShowActive(QWidget* widget) {
  widget->show();
  widget->activateWindow();
  QApplication::setActiveWindow(widget);
  return QTest::qWaitForWindowActive(widget);
}

// The pixel of a grab as a COLORREF.
inline COLORREF PixelAt(const QImage& image, int x, int y) {
  QRgb p = image.pixel(x, y);
  return RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

inline COLORREF SysColor(int index) { return hx::Host().GetSysColor(index); }
