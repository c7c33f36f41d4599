/*
 * Translates Qt key events into virtual keys and typed characters, and offers each press to the
 * key targets before Qt delivers it. VirtualKey and CharCode are independent readings of one
 * event: the first names the key, the second what it types. The router's eventFilter builds the
 * path of targets, calls PreTranslateKey on them in turn, and remembers the event and its last
 * receiver so that a press climbing through the parents is not offered again.
 */
#include "formctl/FormKeys.h"

#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "formctl/FormChild.h"
#include "formctl/FormMessages.h"

namespace {

// Shifted symbols of the US layout and the key that types them.
uint32_t KeyOfSymbol(uint32_t c) {
  switch (c) {
    case '!': return '1';
    case '@': return '2';
    case '#': return '3';
    case '$': return '4';
    case '%': return '5';
    case '^': return '6';
    case '&': return '7';
    case '*': return '8';
    case '(': return '9';
    case ')': return '0';
    case ';': case ':': return VK_OEM_1;
    case '=': case '+': return VK_OEM_PLUS;
    case ',': case '<': return VK_OEM_COMMA;
    case '-': case '_': return VK_OEM_MINUS;
    case '.': case '>': return VK_OEM_PERIOD;
    case '/': case '?': return VK_OEM_2;
    case '`': case '~': return VK_OEM_3;
    case '[': case '{': return VK_OEM_4;
    case '\\': case '|': return VK_OEM_5;
    case ']': case '}': return VK_OEM_6;
    case '\'': case '"': return VK_OEM_7;
    case ' ': return VK_SPACE;
    // Digits and letters do not get here, since VirtualKey answers them first; 0 means no known
    // key.
    default: return 0;
  }
}

}  // namespace

uint32_t CFormKeys::VirtualKey(const QKeyEvent* event) {
  const int key = event->key();
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  // Qt gives keypad digits the same key values as the top row, so the modifier must be tested
  // first: keypad 5 becomes 0x60 + 5 = 0x65, while the top-row 5 stays 0x35. Keypad keys without a
  // case here, such as Enter, fall through to the table below.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + uint32_t(key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: break;
  }
  // Both ranges are contiguous, so the offset carries over: F4 is 0x70 + 3 = 0x73.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + uint32_t(key - Qt::Key_F1);
  // Qt's values for digits and capital letters are their ASCII codes, which are also their virtual
  // keys.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint32_t(key);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint32_t(key);
  // Symbols must be translated, not passed through: '.' is 0x2E, the number of VK_DELETE.
  if (key > 0 && key < 0x7F) return KeyOfSymbol(uint32_t(key));
  return 0;
}

bool CFormKeys::IsTab(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

uint32_t CFormKeys::CharCode(const QKeyEvent* event) {
  // Tested before the key table, so Ctrl+Backspace answers 0 and not 8.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
  switch (event->key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return 0;
    default: break;
  }
  const QString text = event->text();
  if (text.isEmpty()) return 0;
  // Going through UCS-4 joins a surrogate pair into one code point; text after the first code
  // point is ignored.
  const char32_t code = text.toUcs4().value(0);
  // Control characters other than those above (Delete's 127 among them) type nothing.
  if (code < 0x20 || code == 0x7F) return 0;
  return uint32_t(code);
}

void CFormKeyRouter::Install() {
  // The application owns the router as its child. The QPointer turns null when the router is
  // destroyed, so a later call can install a new one.
  static QPointer<CFormKeyRouter> router;
  if (router || !qApp) return;
  router = new CFormKeyRouter;
  router->setParent(qApp);
  qApp->installEventFilter(router);
}

bool CFormKeyRouter::eventFilter(QObject* watched, QEvent* event) {
  // The press is recognised by its address alone, which a later event may reuse, so a release
  // forgets it.
  if (event->type() == QEvent::KeyRelease) {
    m_pEvent = nullptr;
    m_pReceiver = nullptr;
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Qt hands a press the receiver ignored on to its parent, through this filter again:
  // that is the same press, already offered.
  if (event == m_pEvent && m_pReceiver && widget == static_cast<QWidget*>(m_pReceiver)->parentWidget()) {
    m_pReceiver = widget;
    return false;
  }
  m_pEvent = event;
  m_pReceiver = widget;
  auto* key = static_cast<QKeyEvent*>(event);
  QPointer<QWidget> focus = widget;
  QPointer<QWidget> top = widget->window();
  // The path is fixed before any target runs. The window goes in first and the loop stops short of
  // it, so it is not offered the press twice. QPointers are needed because a target may delete
  // widgets further along.
  std::vector<QPointer<QWidget>> path;
  if (top && dynamic_cast<CFormKeyTarget*>(top.data())) path.push_back(top);
  for (QWidget* w = widget; w && w != top; w = w->isWindow() ? nullptr : w->parentWidget())
    if (dynamic_cast<CFormKeyTarget*>(w)) path.push_back(w);
  for (const QPointer<QWidget>& w : path) {
    // A target may close windows; stop where the receiver or the next target went.
    if (!focus) return true;
    if (!w) continue;
    if (dynamic_cast<CFormKeyTarget*>(w.data())->PreTranslateKey(focus, key)) {
      m_pEvent = nullptr;
      m_pReceiver = nullptr;
      return true;
    }
  }
  // True when the last target destroyed the receiver, which keeps Qt from delivering the press to
  // it.
  return !focus;
}
