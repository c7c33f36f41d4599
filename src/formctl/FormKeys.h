#pragma once
// Keys as the form controls read them.
//
// A control's key-down handling compares virtual-key codes (CFormKeys::VirtualKey) and its
// character handling compares the character a press types (CFormKeys::CharCode), as the
// form documents' scripts and rules expect: Tab 9 (also with Shift), Backspace 8, Enter 13,
// Escape 27, else the first code point of the typed text. Presses that type nothing -
// Delete, arrows, function keys, and every Control or Alt combination, so copy and paste
// keep working - have character 0. Virtual keys follow the US layout the readers and
// forms were made for: "%" is Shift+"5", so its virtual key is '5', not VK_LEFT.
//
// CFormKeyRouter is one application event filter (installed once, by the first form child
// created) that gives every key press to the CFormKeyTarget windows on the way from its
// receiver up to the receiver's window before Qt delivers it; the first that consumes the
// press ends it. The window itself comes first when it is a target: a running form
// pre-translates every press before its controls see it (so the form's Up and Down reach
// a combo's edit part before the combo's own keys); then the others from the receiver
// up. Each press is offered once, however far Qt propagates it afterwards. GUI thread
// only.
#include <QObject>

#include <cstdint>

class QKeyEvent;

class CFormKeys {
 public:
  static uint32_t VirtualKey(const QKeyEvent* event);
  static uint32_t CharCode(const QKeyEvent* event);
  // Tab or Shift+Tab (Qt's Backtab), without Control or Alt.
  static bool IsTab(const QKeyEvent* event);
};

class CFormKeyRouter : public QObject {
 public:
  // Installs the filter on the application (once; nothing without an application).
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CFormKeyRouter() = default;
  // The press being propagated and the widget Qt last delivered it to.
  const QEvent* m_pEvent = nullptr;
  QObject* m_pReceiver = nullptr;
};
