/*
 * Shows a borrowed widget in a frameless window next to an owner rectangle and watches the
 * application's input until something ends it. Create moves the content in and installs the popup
 * as an application-wide event filter. From then on key presses and left button events run through
 * eventFilter to Ask, which picks the notify interface, and Finish turns its answer into EndPopup.
 * Lost activation and modal windows arrive through event instead. EndPopup removes the filter,
 * reports the end, gives the content back and schedules the deletion. m_bUp and m_bEnding keep
 * late events from ending the popup again.
 */
#include "formctl/XMLFormErrorPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "formctl/FormChild.h"
#include "formctl/FormKeys.h"
#include "ui/SystemMetrics.h"

namespace {
// The frame a window belongs to: a window with a parent belongs to its parent's window.
QWidget* FrameOf(QWidget* w) {
  if (!w) return nullptr;
  QWidget* window = w->window();
  // Only one step is climbed: for a dialog whose parent sits in a main window the result is the
  // main window, and a parent of that main window is not looked at.
  return window->parentWidget() ? window->parentWidget()->window() : window;
}

// Builds the Windows MK_ key mask: Shift with a left press gives 0x0001 | 0x0004 = 0x0005. On a
// release Qt no longer counts the released button in buttons(), so a plain left release gives 0.
uint32_t KeyState(const QMouseEvent* event) {
  uint32_t keys = 0;
  if (event->buttons() & Qt::LeftButton) keys |= 0x0001;   // MK_LBUTTON
  if (event->buttons() & Qt::RightButton) keys |= 0x0002;  // MK_RBUTTON
  if (event->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
  if (event->modifiers() & Qt::ControlModifier) keys |= 0x0008;
  if (event->buttons() & Qt::MiddleButton) keys |= 0x0010;
  return keys;
}
}  // namespace

CXMLFormErrorPopup::CXMLFormErrorPopup() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CXMLFormErrorPopup::~CXMLFormErrorPopup() {
  // Destruction can come without EndPopup, for instance when the frame that is the popup's parent
  // is deleted; m_bUp is then still set.
  if (m_bUp) qApp->removeEventFilter(this);
  // Never take the borrowed content down with the popup.
  if (m_pContent && m_pContent->parentWidget() == this) {
    m_pContent->hide();
    m_pContent->setParent(m_pPreviousParent.data());
  }
}

// For an owner at (900, 700, 1000, 720), a 200 x 100 content and a 1024 x 768 screen, x becomes
// 1000 - 200 = 800 and y becomes 700 - 100 = 600. The tests against 0 come last, so a content
// larger than the screen keeps its top left corner visible.
CRect CXMLFormErrorPopup::Place(const CRect& owner, int32_t w, int32_t h, int32_t screenW, int32_t screenH) {
  int32_t x = owner.left, y = owner.bottom;
  if (x + w > screenW) x = owner.right - w;
  if (y + h > screenH) y = owner.top - h;
  if (x + w > screenW) x = screenW - w;
  if (y + h > screenH) y = screenH - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return CRect(x, y, x + w, y + h);
}

bool CXMLFormErrorPopup::Create(QWidget* content, QWidget* owner, const CRect& ownerRect,
                                CXMLFormPopupNotify* notify) {
  // Both refusals come before the content is touched, so it keeps its parent and its place. After
  // a false the caller must drop its pointer to the popup.
  if (!content || (notify && !notify->OnPopupShow())) {
    deleteLater();
    return false;
  }
  m_pOwner = owner;
  m_pContent = content;
  m_pNotify = notify;
  const CRect place = Place(ownerRect, content->width(), content->height(), GetFormSystemMetrics(SM_CXSCREEN),
                            GetFormSystemMetrics(SM_CYSCREEN));
  // Owned by the content's frame, so it stays above it and goes with it.
  QWidget* frame = content->window() != content ? content->window() : nullptr;
  // The flags are passed along because setParent without them would turn the popup into an
  // embedded child widget. The frame has to be read before the content moves in, since afterwards
  // the content's window is the popup itself.
  setParent(frame, windowFlags());
  setGeometry(ToQRect(place));
  m_pPreviousParent = content->parentWidget();
  const QSize size = content->size();
  content->setParent(this);
  content->move(0, 0);
  content->resize(size);
  // Qt hides a widget when its parent changes, so the content must be shown again explicitly.
  content->show();
  qApp->installEventFilter(this);
  m_bUp = true;
  show();
  raise();
  activateWindow();
  if (m_pNotify) m_pNotify->OnPopupShown();
  return true;
}

bool CXMLFormErrorPopup::CreateFromClass(const std::function<QWidget*()>& makeContent, QWidget* owner,
                                         const CRect& ownerRect, CXMLFormPopupNotify* notify) {
  QWidget* content = makeContent ? makeContent() : nullptr;
  if (!content) {
    deleteLater();
    return false;
  }
  // Create hands the content back on every failure; what was made here is ours to delete.
  if (!Create(content, owner, ownerRect, notify)) {
    delete content;
    return false;
  }
  return true;
}

// The filter goes first, so nothing that OnPopupEnd sets off is offered as popup input. The notify
// hears of the end while the content is still inside the popup.
void CXMLFormErrorPopup::EndPopup(bool cancelled, bool giveFocusBack) {
  if (m_bUp) {
    qApp->removeEventFilter(this);
    m_bUp = false;
  }
  if (m_pNotify) m_pNotify->OnPopupEnd(cancelled);
  if (m_pContent) {
    m_pContent->hide();
    m_pContent->setParent(m_pPreviousParent.data());
  }
  QPointer<QWidget> owner = m_pOwner;
  if (!m_bEnding) {
    m_bEnding = true;
    // Hiding can deactivate the window and lead back into OnDeactivated, which returns at once
    // because m_bUp is already false.
    hide();
    deleteLater();
  }
  if (giveFocusBack && owner) {
    owner->window()->activateWindow();
    owner->setFocus(Qt::OtherFocusReason);
  }
}

void CXMLFormErrorPopup::OnDeactivated(QWidget* nowActive) {
  if (m_bEnding || !m_bUp) return;
  QWidget* ownerFrame = FrameOf(m_pOwner);
  QWidget* activeFrame = FrameOf(nowActive);
  // A dialog whose parent is the owner's main window shares the owner's frame, so the focus goes
  // back; an unrelated top-level window keeps it. A null nowActive counts as giving back.
  const bool giveBack = !m_pOwner || !nowActive || !ownerFrame || !activeFrame || ownerFrame == activeFrame;
  EndPopup(true, giveBack);
}

bool CXMLFormErrorPopup::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowDeactivate:
      OnDeactivated(QApplication::activeWindow());
      break;
    case QEvent::WindowBlocked:
      // A modal window opened over the popup: it ends, and the focus stays with the modal.
      if (m_bUp && !m_bEnding) EndPopup(true, false);
      break;
    default: break;
  }
  return QWidget::event(event);
}

// Input for the content goes straight to m_pNotify; for another widget GetNotifyForWindow may name
// a different interface, and null keeps the first one.
int CXMLFormErrorPopup::Ask(QObject* watched, const std::function<int(CXMLFormPopupNotify*)>& call) {
  CXMLFormPopupNotify* notify = m_pNotify;
  if (!notify) return POPUP_NOT_HANDLED;
  if (watched != m_pContent.data()) {
    if (auto* w = qobject_cast<QWidget*>(watched))
      if (CXMLFormPopupNotify* other = notify->GetNotifyForWindow(w)) notify = other;
  }
  return call(notify);
}

// POPUP_HANDLED matches neither test: the event is consumed and the popup stays up.
void CXMLFormErrorPopup::Finish(int result) {
  if (result == POPUP_END) EndPopup(false, true);
  if (result == POPUP_CANCEL) EndPopup(true, true);
}

bool CXMLFormErrorPopup::eventFilter(QObject* watched, QEvent* event) {
  if (!m_bUp || m_bEnding || !watched->isWidgetType()) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  // Qt hands an input event its receiver ignored on to the receiver's parent, through this
  // filter again (a mouse event as a copy in the parent's coordinates): that is the same key
  // or button, already offered once.
  const auto* input = static_cast<const QInputEvent*>(event);
  // If a label in the content ignores a press, the same type and timestamp arrive next for its
  // parent. m_pOfferedTo then moves up to that parent, so the following step up is recognised too.
  if (m_pOfferedTo && static_cast<QWidget*>(watched) == m_pOfferedTo->parentWidget() && type == m_eOfferedType &&
      input->timestamp() == m_uOfferedTime) {
    m_pOfferedTo = static_cast<QWidget*>(watched);
    return false;
  }
  m_eOfferedType = type;
  m_uOfferedTime = input->timestamp();
  m_pOfferedTo = static_cast<QWidget*>(watched);
  int result = POPUP_NOT_HANDLED;
  switch (type) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Escape cancels before the notify is asked, whichever widget has the focus.
      if (key->key() == Qt::Key_Escape) {
        EndPopup(true, true);
        return true;
      }
      const uint32_t vk = CFormKeys::VirtualKey(key);
      const uint32_t repeat = key->isAutoRepeat() ? 2 : 1;
      // Only the low byte of the scan code is passed on: 0x11C arrives as 0x1C.
      const uint32_t flags = key->nativeScanCode() & 0xFF;
      result = Ask(watched, [&](CXMLFormPopupNotify* n) { return n->OnPopupKeyDown(vk, repeat, flags); });
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // The position is relative to the widget that received the event, not to the popup.
      const QPoint at = mouse->position().toPoint();
      const uint32_t keys = KeyState(mouse);
      const bool down = event->type() == QEvent::MouseButtonPress;
      result = Ask(watched, [&](CXMLFormPopupNotify* n) {
        return down ? n->OnPopupLButtonDown(keys, at.x(), at.y()) : n->OnPopupLButtonUp(keys, at.x(), at.y());
      });
      break;
    }
    default: return false;
  }
  if (result == POPUP_NOT_HANDLED) return false;
  Finish(result);
  return true;
}
