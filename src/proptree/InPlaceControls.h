#pragma once
// An edit and a button that a window lays over one of its own items to edit it in place.
// They decide nothing: Enter, Escape, a click and a focus loss are reported at once to the
// parent (when it implements CInPlaceControlHost, else the answer is 0), and a non-zero
// answer to a key of the edit or to a focus loss hides the control.

#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

// The reports' name, kept for hosts that log or route them by it.
inline constexpr const char kInPlaceControlMessage[] = "ipc_CtrlMsg";

enum : int32_t { IPC_REASON_KEY = 1, IPC_REASON_CLICK = 2, IPC_REASON_FOCUS = 3 };

struct InPlaceControlNotify {
  QWidget* pSender = nullptr;  // null in the button's click and focus-loss reports
  int32_t iReason = 0;
  // A key: its code (13 Enter, 27 Escape); a click: the button's id; a focus loss: the
  // QWidget* taking the focus, or 0.
  intptr_t iDetail = 0;
  int32_t x = 0, y = 0;  // the cursor in global coordinates
};

class CInPlaceControlHost {
 public:
  virtual ~CInPlaceControlHost() = default;
  virtual intptr_t OnInPlaceControlNotify(const InPlaceControlNotify& notify) = 0;
};

// What both controls share: hidden when made, Show over a rectangle (nothing when already
// shown or the rectangle is empty), Hide giving the focus to the parent first.
template <class Base>
class CInPlaceControl : public Base {
 public:
  explicit CInPlaceControl(QWidget* parent) : Base(parent) { this->hide(); }
  void Show(const QRect& rect) {
    if (this->isVisible() || rect.isEmpty()) return;
    this->setGeometry(rect);
    this->show();
    Shown();
    this->update();
  }
  void Hide() {
    if (!this->isVisible()) return;
    m_bHiding = true;
    if (this->hasFocus() && this->parentWidget()) this->parentWidget()->setFocus(Qt::OtherFocusReason);
    this->hide();
    m_bHiding = false;
  }

 protected:
  virtual void Shown() {}
  bool m_bHiding = false;  // Hide moves the focus to the parent: no report on that loss
};

class CInPlaceEdit : public CInPlaceControl<QLineEdit> {
 public:
  explicit CInPlaceEdit(QWidget* parent);

 protected:
  void Shown() override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

class CInPlaceButton : public CInPlaceControl<QPushButton> {
 public:
  CInPlaceButton(QWidget* parent, int id);
  int GetId() const { return m_nId; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int m_nId;
  bool m_bReporting = false;
};
