// The error popup: placement, the borrowed content, Escape, activation and notify results.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormErrorPopup.h"

namespace {

// Place starts at the owner's left and bottom. If the popup would pass the right edge, the right
// edges line up: 900 + 150 is over 1024, so left is 1000 - 150 = 850. If it would pass the bottom,
// it goes above: 760 + 40 is over 768, so top is 740 - 40 = 700. What still sticks out is pushed
// inside, and a negative coordinate becomes 0.
TEST(ErrorPopupPlace, BelowRightAlignedAboveAndInside) {
  struct Case {
    CRect owner;
    int w, h;
    CRect expected;
  } cases[] = {
      {CRect(100, 100, 200, 120), 150, 40, CRect(100, 120, 250, 160)},    // below, left-aligned
      {CRect(900, 100, 1000, 120), 150, 40, CRect(850, 120, 1000, 160)},  // right edges line up
      {CRect(100, 740, 200, 760), 150, 40, CRect(100, 700, 250, 740)},    // above near the bottom
      {CRect(10, 100, 60, 120), 150, 40, CRect(10, 120, 160, 160)},
      {CRect(0, 0, 50, 20), 50, 40, CRect(0, 20, 50, 60)},
      {CRect(1000, 10, 1030, 30), 100, 40, CRect(924, 30, 1024, 70)},  // owner off the edge: pushed inside
      {CRect(100, 100, 200, 120), 1500, 40, CRect(0, 120, 1500, 160)},    // wider than the screen: 0
      {CRect(100, 100, 200, 120), 150, 900, CRect(100, 0, 250, 900)},     // taller than the screen: 0
      {CRect(950, 10, 1010, 30), 100, 760, CRect(910, 0, 1010, 760)},     // above would be negative: 0
  };
  for (const Case& c : cases) {
    const CRect got = CXMLFormErrorPopup::Place(c.owner, c.w, c.h, 1024, 768);
    EXPECT_EQ(got, c.expected) << c.owner.left << "," << c.owner.top << " " << c.w << "x" << c.h;
  }
}

// Lets a test choose the answers and records the calls. With the defaults it permits the popup and
// handles no key, so it just listens.
class Notify : public CXMLFormPopupNotify {
 public:
  bool OnPopupShow() override { return show; }
  void OnPopupEnd(bool cancelled) override { ends.push_back(cancelled); }
  int OnPopupKeyDown(uint32_t vk, uint32_t, uint32_t) override {
    keys.push_back(vk);
    return keyResult;
  }
  bool show = true;
  int keyResult = POPUP_NOT_HANDLED;
  std::vector<bool> ends;
  std::vector<uint32_t> keys;
};

// The form owns the widgets through Qt parentage, so the raw pointers hold while it lives. The
// popup is made on the heap and deletes itself; tests watch it through tracked, which turns null
// when it is gone.
class ErrorPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    control = new CXMLFormEdit;
    control->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 140, 44), form.get(), 17001, WS_EX_CLIENTEDGE);
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 80, 140, 104), form.get(), 17002, WS_EX_CLIENTEDGE);
    holder = new QWidget(form.get());
    holder->setGeometry(200, 200, 100, 50);
    content = new QLabel(QStringLiteral("Too long"), holder);
    content->resize(90, 30);
    // Hidden at the start, so its visibility later is the popup's doing, and the popup has to put
    // it back hidden.
    content->hide();
    ASSERT_TRUE(ShowActive(form.get()));
    // The focus starts on the other control; finding it on control later proves that the popup
    // moved it there.
    other->setFocus();
    QApplication::processEvents();
  }
  CXMLFormErrorPopup* Open(CXMLFormPopupNotify* notify = nullptr) {
    auto* popup = new CXMLFormErrorPopup;
    tracked = popup;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(popup->Create(content, control, control->GetWindowRect(), notify));
    QApplication::processEvents();
    return popup;
  }
  // processEvents alone does not carry out deleteLater outside a running event loop, so the
  // deferred deletions are sent by hand. The pass before lets pending events ask for the deletion,
  // the one after handles what it causes.
  void Settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* control = nullptr;
  CXMLFormEdit* other = nullptr;
  QWidget* holder = nullptr;
  QLabel* content = nullptr;
  QPointer<CXMLFormErrorPopup> tracked;
};

TEST_F(ErrorPopup, StandsBelowTheControlWithTheContentInside) {
  CXMLFormErrorPopup* popup = Open();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(content->parentWidget(), popup);
  EXPECT_TRUE(content->isVisible());
  EXPECT_EQ(content->pos(), QPoint(0, 0));
  const CRect owner = control->GetWindowRect();
  EXPECT_EQ(popup->geometry().topLeft(), QPoint(owner.left, owner.bottom));
  EXPECT_EQ(popup->size(), QSize(90, 30));
  popup->EndPopup(false, false);
  Settle();
  EXPECT_TRUE(tracked.isNull());
}

TEST_F(ErrorPopup, EscapeEndsItAndGivesTheFocusBack) {
  CXMLFormErrorPopup* popup = Open();
  QTest::keyClick(popup, Qt::Key_Escape);
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(content->parentWidget(), holder);
  // isVisibleTo looks at the label's own hidden state, whether or not its ancestors are shown.
  EXPECT_FALSE(content->isVisibleTo(holder));
  EXPECT_EQ(form->focusWidget(), control);
}

TEST_F(ErrorPopup, DeactivationByTheSameFrameGivesTheFocusBackAnotherFrameDoesNot) {
  CXMLFormErrorPopup* popup = Open();
  // The form is the owner's own frame, so the focus goes back to the control; with an unrelated
  // window it stays where it was.
  popup->OnDeactivated(form.get());
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(form->focusWidget(), control);
  // The first half left the focus on control; it is moved away so the second half can tell whether
  // it is touched.
  other->setFocus();
  QApplication::processEvents();
  QWidget elsewhere;
  popup = Open();
  popup->OnDeactivated(&elsewhere);
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(form->focusWidget(), other);
  EXPECT_EQ(content->parentWidget(), holder);
}

TEST_F(ErrorPopup, NotifyResultsAndRefusal) {
  Notify notify;
  CXMLFormErrorPopup* popup = Open(&notify);
  QTest::keyClick(popup, Qt::Key_A);
  EXPECT_EQ(notify.keys, (std::vector<uint32_t>{'A'}));
  EXPECT_FALSE(tracked.isNull());
  notify.keyResult = POPUP_CANCEL;
  QTest::keyClick(popup, Qt::Key_B);
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(notify.ends, (std::vector<bool>{true}));
  EXPECT_EQ(content->parentWidget(), holder);
  // A refusing notify stops the popup before anything moves.
  notify.show = false;
  // Not deleted by the test: a popup whose Create fails must delete itself too, which tracked
  // confirms.
  auto* refused = new CXMLFormErrorPopup;
  tracked = refused;
  EXPECT_FALSE(refused->Create(content, control, control->GetWindowRect(), &notify));
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(content->parentWidget(), holder);
}

TEST_F(ErrorPopup, AModalWindowOverItEndsItCancelledLeavingTheFocus) {
  Notify notify;
  // The returned pointer is dropped because the test does not end the popup; showing the modal
  // dialog has to.
  Open(&notify);
  ASSERT_FALSE(tracked.isNull());
  QDialog modal(form.get());
  modal.setModal(true);
  modal.show();
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(notify.ends, (std::vector<bool>{true}));
  EXPECT_EQ(content->parentWidget(), holder);
  EXPECT_FALSE(content->isVisibleTo(holder));
  EXPECT_NE(form->focusWidget(), control);
  modal.hide();
}

TEST_F(ErrorPopup, ContentOfAGoneParentStaysTheCallers) {
  CXMLFormErrorPopup* popup = Open();
  // The label is the popup's child at this moment, so deleting the holder does not take it along,
  // but the popup then has no parent to return it to.
  delete holder;
  holder = nullptr;
  popup->EndPopup(true, false);
  Settle();
  ASSERT_FALSE(content->parentWidget());
  EXPECT_FALSE(content->isVisible());
  delete content;
}

TEST_F(ErrorPopup, CreateFromClassMakesTheContentAndFailsCleanly) {
  auto* popup = new CXMLFormErrorPopup;
  tracked = popup;
  QPointer<QLabel> made;
  // The label gets the form as its parent, so the form is where it has to be again when the popup
  // ends. The null factory further down makes the call fail, and that popup removes itself.
  EXPECT_TRUE(popup->CreateFromClass(
      [&] {
        made = new QLabel(QStringLiteral("made"), form.get());
        made->resize(40, 20);
        return made.data();
      },
      control, control->GetWindowRect()));
  EXPECT_EQ(made->parentWidget(), popup);
  popup->EndPopup(false, false);
  Settle();
  EXPECT_EQ(made->parentWidget(), form.get());
  auto* failing = new CXMLFormErrorPopup;
  tracked = failing;
  EXPECT_FALSE(failing->CreateFromClass(nullptr, control, control->GetWindowRect()));
  Settle();
  EXPECT_TRUE(tracked.isNull());
}

}  // namespace

namespace {

// Records the left-button hooks and answers them with a result set by the test. Of the key
// state only the left button, Shift and Control count: QTest keeps other buttons' state
// between tests.
class MouseNotify : public CXMLFormPopupNotify {
 public:
  static constexpr uint32_t kSeen = 0x0001 | 0x0004 | 0x0008;
  void OnPopupEnd(bool cancelled) override { ends.push_back(cancelled); }
  int OnPopupLButtonDown(uint32_t keys, int32_t x, int32_t y) override {
    calls.push_back(name + " down " + std::to_string(keys & kSeen) + " " + std::to_string(x) + "," + std::to_string(y));
    return downResult;
  }
  int OnPopupLButtonUp(uint32_t keys, int32_t x, int32_t y) override {
    calls.push_back(name + " up " + std::to_string(keys & kSeen) + " " + std::to_string(x) + "," + std::to_string(y));
    return upResult;
  }
  // Hands out forRouted for the one window set in routed and null for others.
  CXMLFormPopupNotify* GetNotifyForWindow(QWidget* window) override { return window == routed ? forRouted : nullptr; }
  std::string name = "main";
  int downResult = POPUP_NOT_HANDLED;
  int upResult = POPUP_NOT_HANDLED;
  QWidget* routed = nullptr;
  CXMLFormPopupNotify* forRouted = nullptr;
  std::vector<std::string> calls;
  std::vector<bool> ends;
};

TEST_F(ErrorPopup, LeftButtonHooksSeeKeyStateAndPointAndEndIt) {
  MouseNotify notify;
  CXMLFormErrorPopup* popup = Open(&notify);
  // Handled: swallowed, the popup stays.
  notify.downResult = POPUP_HANDLED;
  QTest::mousePress(content, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  // The press has the left button and Shift, 1 + 4 = 5; at the release the button is already up
  // and Shift is gone, so 0.
  EXPECT_EQ(notify.calls, (std::vector<std::string>{"main down 5 5,6", "main up 0 7,8"}));
  EXPECT_FALSE(tracked.isNull());
  // The right button is not the notify's.
  QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(notify.calls.size(), 2u);
  // Ending on the release: not cancelled, the focus back on the owner.
  notify.upResult = POPUP_END;
  // mouseClick sends a press and a release. The press is still answered with POPUP_HANDLED, so the
  // popup lives to get the release, whose POPUP_END closes it.
  QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(notify.ends, (std::vector<bool>{false}));
  EXPECT_EQ(form->focusWidget(), control);
  EXPECT_EQ(content->parentWidget(), holder);
  (void)popup;
}

TEST_F(ErrorPopup, PressesOnAnotherWindowGoToTheInterfaceForIt) {
  MouseNotify notify, forOther;
  forOther.name = "other";
  forOther.downResult = POPUP_CANCEL;
  notify.routed = other;
  notify.forRouted = &forOther;
  Open(&notify);
  // The popup asks its own notify for the interface of the pressed window, and that one's
  // POPUP_CANCEL ends the popup. The end itself is still told to the popup's notify. The point is
  // in the pressed window's coordinates.
  QTest::mousePress(other, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  Settle();
  EXPECT_TRUE(notify.calls.empty());
  EXPECT_EQ(forOther.calls, (std::vector<std::string>{"other down 1 4,4"}));
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(notify.ends, (std::vector<bool>{true}));
}

TEST_F(ErrorPopup, GrabShowsTheContentBelowTheOwner) {
  // A label does not fill its own background unless told to; with fixed colours the pixel checks
  // do not hang on the platform's palette.
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 225));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  content->setPalette(palette);
  CXMLFormErrorPopup* popup = Open();
  const QImage shot = popup->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(90, 30));
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(255, 255, 225));
  bool text = false;
  // The background has lightness (255 + 225) / 2 = 240 and the text colour 0, so a pixel under 100
  // must belong to a glyph.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) text |= shot.pixelColor(x, y).lightness() < 100;
  EXPECT_TRUE(text);  // the message's glyphs
  const CRect owner = control->GetWindowRect();
  EXPECT_EQ(popup->frameGeometry().topLeft(), QPoint(owner.left, owner.bottom));
  popup->EndPopup(false, false);
  Settle();
}

}  // namespace
