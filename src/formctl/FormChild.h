#pragma once
// The plain base of the form's widgets and the seams between a control and its form.
//
// CFormChild sits beside a Qt widget class (class X : public QLineEdit, public CFormChild)
// and gives it what the form runtime addresses a child window by: a control id, a style and
// an extended style, a class name, and the two entry points of message traffic: messages
// sent to it by number (OnFormMessage) and commands of its own children (OnChildCommand).
// The parent of a form control is its form window, which implements CXMLFormWindowSink;
// a control whose parent is no sink sends nothing.
//
// Everything here runs on the GUI thread; nothing is locked.
#include <QRect>
#include <QtCore/qnamespace.h>

#include <cstdint>

#include "formctl/FormMessages.h"
#include "formctl/FormStyles.h"
#include "gdi/Geometry.h"

class QKeyEvent;
class QWidget;

// A window on the way from a key press's receiver up to its top-level window that may
// consume the press before the receiver sees it (the message pre-translation of a form
// and of controls that read whole key sequences).
class CFormKeyTarget {
 public:
  virtual ~CFormKeyTarget();
  // focus: the widget the press was delivered to. True consumes the press.
  virtual bool PreTranslateKey(QWidget* focus, QKeyEvent* event) = 0;
};

// What a form window offers its controls.
class CXMLFormWindowSink : public CFormKeyTarget {
 public:
  // A control gained (true) or lost the focus; called last in its focus handling.
  virtual bool OnControlFocus(QWidget* control, bool gained) = 0;
  // A character a control passes on (Tab above all), with the modifiers held.
  virtual void OnChar(QWidget* from, uint32_t code, Qt::KeyboardModifiers modifiers) = 0;
  // A command notification (code) of a control with an id.
  virtual void OnCommand(QWidget* control, int32_t id, uint32_t code) = 0;
  // A notification with data (spin buttons' deltas and the like).
  virtual intptr_t OnNotify(QWidget* control, int32_t id, uint32_t code, intptr_t data) = 0;
  // A message a control posts or sends to its form by number.
  virtual intptr_t OnControlMessage(QWidget* control, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  bool PreTranslateKey(QWidget*, QKeyEvent*) override { return false; }

  // The sink that is the control's parent, or null.
  static CXMLFormWindowSink* Of(const QWidget* control);
};

class CFormChild {
 public:
  explicit CFormChild(QWidget* self);
  virtual ~CFormChild();
  CFormChild(const CFormChild&) = delete;
  CFormChild& operator=(const CFormChild&) = delete;

  QWidget* GetWidget() const { return m_pSelf; }
  // The form child behind a widget, or null.
  static CFormChild* FromWidget(QWidget* widget);

  int32_t GetDlgCtrlID() const { return m_iCtrlId; }
  void SetDlgCtrlID(int32_t id) { m_iCtrlId = id; }
  uint32_t GetStyle() const { return m_dwStyle; }
  uint32_t GetExStyle() const { return m_dwExStyle; }
  // Clears then sets bits; true when the style changed.
  bool ModifyStyle(uint32_t remove, uint32_t add);
  bool ModifyStyleEx(uint32_t remove, uint32_t add);

  // The window class the control stands for ("Edit" for the edits).
  virtual const char* GetWindowClassName() const { return ""; }

  // A message sent by number; the answer of the message (0 for unknown ones).
  virtual intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // A command notification from one of this window's own children.
  virtual void OnChildCommand(CFormChild* child, int32_t id, uint32_t code);

  // Window rectangle in screen coordinates, and in the parent's client coordinates.
  CRect GetWindowRect() const;
  CRect GetParentRect() const;
  CRect GetClientRect() const;

 protected:
  // Called after a style change took effect (repaint, margins).
  virtual void OnStyleChanged() {}

 private:
  QWidget* m_pSelf;
  int32_t m_iCtrlId = 0;
  uint32_t m_dwStyle = 0;
  uint32_t m_dwExStyle = 0;
};

// Qt rectangles are inclusive, ours exclusive: conversions in one place.
inline CRect ToCRect(const QRect& r) { return CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
inline QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The first direct child of parent (in child order) that carries the id, or null.
QWidget* findChildById(QWidget* parent, int32_t id);
// The one dispatcher for callers that know a message only by its number; 0 when the
// target is no form child.
intptr_t SendFormMessage(QWidget* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// The command notification (code) of child to its parent: a form child parent hears it in
// OnChildCommand, a form window in OnCommand.
void NotifyParent(CFormChild* child, uint32_t code);
// The next and previous sibling widgets in child order, or null.
QWidget* GetNextSibling(QWidget* widget);
QWidget* GetPrevSibling(QWidget* widget);
// Window creation: parent, rectangle (parent client coordinates), id and styles; shown
// when the style holds WS_VISIBLE, disabled with WS_DISABLED. Installs the key router.
bool CreateFormChild(CFormChild* child, QWidget* parent, const CRect& rect, int32_t id, uint32_t style,
                     uint32_t exStyle);
