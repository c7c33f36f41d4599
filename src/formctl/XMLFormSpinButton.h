#pragma once
// The spin button of the forms (CXMLFormSpinButton): an up-down control of our own that
// steps its buddy edit's text (XMLFormSpinStep.h), draws flat arrows in the face colour,
// greys the arrow pointing past the end of the range and, aligned at the buddy's left or
// right, continues the buddy's sunken border around itself.
//
// A press on the up (right) half proposes delta +1, on the other half -1 (the other way
// round with a reversed range); the proposal goes through the delta rules, and the text is
// stepped on release. Held down, the half repeats: each repeat steps the text for the
// proposal before it and proposes the next one, so text and position stay one step apart
// at most and agree after the release. A buddy whose class name begins with "Edit"
// reports every text change to the form as UDN_DELTAPOS with delta 0 and the typed
// value. GUI thread only.
//
// The halves are the shim's scroll-arrow frame controls. A proposal that moves the
// position leaves the pressed look pending: the next paint draws the half under the last
// cursor position with its content one pixel right and down inside a sunken frame.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "formctl/FormChild.h"
#include "formctl/FormStyles.h"

constexpr uint32_t UDM_SETRANGE = 1125;
constexpr uint32_t UDM_SETBUDDY = 1129;
constexpr uint32_t UDM_GETBUDDY = 1130;
constexpr uint32_t UDM_SETRANGE32 = 1135;
// Sets the position (lParam); answers the previous one.
constexpr uint32_t UDM_SETPOS32 = 1137;
constexpr uint32_t UDN_DELTAPOS = uint32_t(-722);

class CXMLFormSpinButton : public QWidget, public CFormChild {
 public:
  enum EndState { kInside = 0, kAtHigh = 1, kAtLow = 2, kSingle = 3 };
  explicit CXMLFormSpinButton(QWidget* parent = nullptr);
  ~CXMLFormSpinButton() override;

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  const char* GetWindowClassName() const override { return "msctls_updown32"; }
  intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // The range as given (low may be above high: a reversed range).
  void SetRange32(int32_t low, int32_t high);
  void SetRange(int32_t low, int32_t high) { SetRange32(low, high); }
  QWidget* SetBuddy(QWidget* buddy);
  QWidget* GetBuddy() const { return m_pBuddy; }
  void SetValueKind(int32_t kind, int32_t decimals) { m_iKind = kind, m_iDecimals = decimals; }
  bool SetCustomDraw(bool on);
  virtual void InitFromBuddy();

  int32_t GetPos() const { return m_iPos; }
  int GetEndState() const { return m_iEnd; }
  bool IsCustomDraw() const { return m_bCustomDraw; }
  // The delta rules: answers 1 when the change is refused.
  intptr_t OnDeltaPos(int32_t position, int32_t delta);
  // The half that a point lies on: true for the up (right) half.
  bool IsUpHalf(QPoint point) const;
  QRect ArrowArea() const;
  // The two halves: up (or right) and down (or left).
  CRect UpHalf() const;
  CRect DownHalf() const;

  // A Tab typed on the spin goes to the buddy as its own key (true); others are the spin's.
  bool ForwardTabToBuddy(uint32_t character, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  // The repeat while a half is held: the timer's slot, public so a test can drive it.
  void OnRepeat();
  bool IsRepeating() const { return m_oRepeat.isActive(); }
  bool IsPressedLookPending() const { return m_bPressedPending; }
  // How long a held half waits before it repeats, and between repeats (milliseconds).
  static constexpr int kRepeatDelay = 300;
  static constexpr int kRepeatInterval = 100;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ForgetBuddy();
  void Place();
  void StepText();
  void ProposeStep();
  void DrawPressedArrow(QImage& buffer, const CRect& half);

  QPointer<QWidget> m_pBuddy;
  QMetaObject::Connection m_textHook;
  bool m_bCustomDraw = true;
  bool m_bReversed = true;
  bool m_bVertical = true;
  int32_t m_iPos = 0;
  int32_t m_iLow = 0, m_iHigh = 100;
  int32_t m_iGivenLow = 0, m_iGivenHigh = 100;
  int m_iAlign = 0;
  int m_iEnd = kInside;
  int32_t m_iKind = 0;
  int32_t m_iDecimals = 0;
  bool m_bLastDown = false;
  bool m_bPressed = false;
  bool m_bPressedUp = false;
  bool m_bPressedPending = false;
  CRect m_rcPressed;  // empty: the next pressed look takes the half under m_ptCursor
  QPoint m_ptCursor;
  QTimer m_oRepeat;
};
