#pragma once
// The error popup of the forms (CXMLFormErrorPopup): a frameless tool window that borrows
// an existing widget (the content: a form puts a validation message in it), shows it just
// below a control, keeps it on the screen, and gives the content back when it ends.
//
// Ownership: the popup is made with new and deletes itself (deleteLater) when it ends or
// when Create fails. The content and the owner control stay the caller's; the content is
// reparented into the popup while it is up and handed back hidden to its former parent
// (when that parent has gone meanwhile, the content is left without a parent and still
// belongs to the caller). The notify interface is borrowed.
//
// It ends on Escape, on a notify result 2 or 3, on losing activation (giving the focus
// back to the owner only when the newly active window lies in the owner's frame, or when
// either has no frame) and on a modal window opening over it (cancelled, the focus left
// alone). GUI thread only.
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "gdi/Geometry.h"

// What the popup's user may hear and answer. The three input operations answer one of
// the results below.
enum PopupNotifyResult : int { POPUP_NOT_HANDLED = 0, POPUP_HANDLED = 1, POPUP_END = 2, POPUP_CANCEL = 3 };

class CXMLFormPopupNotify {
 public:
  virtual ~CXMLFormPopupNotify() = default;
  // False stops the popup before its window shows.
  virtual bool OnPopupShow() { return true; }
  virtual void OnPopupShown() {}
  virtual void OnPopupEnd(bool /*cancelled*/) {}
  virtual int OnPopupKeyDown(uint32_t /*virtualKey*/, uint32_t /*repeat*/, uint32_t /*flags*/) { return POPUP_NOT_HANDLED; }
  virtual int OnPopupLButtonDown(uint32_t /*keys*/, int32_t /*x*/, int32_t /*y*/) { return POPUP_NOT_HANDLED; }
  virtual int OnPopupLButtonUp(uint32_t /*keys*/, int32_t /*x*/, int32_t /*y*/) { return POPUP_NOT_HANDLED; }
  // The interface that handles input addressed to another window (none: this one).
  virtual CXMLFormPopupNotify* GetNotifyForWindow(QWidget* /*window*/) { return nullptr; }
};

class CXMLFormErrorPopup : public QWidget {
 public:
  CXMLFormErrorPopup();
  ~CXMLFormErrorPopup() override;

  // The popup's rectangle for an owner rectangle and a content size on a W x H screen:
  // below the owner, right-aligned with it or above it where it would leave the screen,
  // then pushed inside the screen, never at negative coordinates.
  static CRect Place(const CRect& owner, int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

  // owner may be null; ownerRect in screen coordinates. False (and the popup deleted) for
  // no content or a notify that refuses.
  bool Create(QWidget* content, QWidget* owner, const CRect& ownerRect, CXMLFormPopupNotify* notify = nullptr);
  // Makes the content first; a failed Create deletes what it made.
  bool CreateFromClass(const std::function<QWidget*()>& makeContent, QWidget* owner, const CRect& ownerRect,
                       CXMLFormPopupNotify* notify = nullptr);
  void EndPopup(bool cancelled, bool giveFocusBack);
  bool IsEnding() const { return m_bEnding; }
  QWidget* GetContent() const { return m_pContent; }

  // Called by the application's state change while the popup is up (and by tests).
  void OnDeactivated(QWidget* nowActive);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Ask(QObject* watched, const std::function<int(CXMLFormPopupNotify*)>& call);
  void Finish(int result);

  QPointer<QWidget> m_pOwner;
  QPointer<QWidget> m_pContent;
  CXMLFormPopupNotify* m_pNotify = nullptr;
  QPointer<QWidget> m_pPreviousParent;
  bool m_bEnding = false;
  bool m_bUp = false;
  // The input event last offered and where Qt delivered it (to recognise its propagation).
  QEvent::Type m_eOfferedType = QEvent::None;
  quint64 m_uOfferedTime = 0;
  QPointer<QWidget> m_pOfferedTo;
};
