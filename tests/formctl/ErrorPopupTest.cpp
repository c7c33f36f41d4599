// The error popup: placement, the borrowed content, Escape, activation and notify results.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormErrorPopup.h"

namespace {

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
    content->hide();
    ASSERT_TRUE(ShowActive(form.get()));
    other->setFocus();
    QApplication::processEvents();
  }
  CXMLFormErrorPopup* Open(CXMLFormPopupNotify* notify = nullptr) {
    auto* popup = new CXMLFormErrorPopup;
    tracked = popup;
    EXPECT_TRUE(popup->Create(content, control, control->GetWindowRect(), notify));
    QApplication::processEvents();
    return popup;
  }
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
  EXPECT_FALSE(content->isVisibleTo(holder));
  EXPECT_EQ(form->focusWidget(), control);
}

TEST_F(ErrorPopup, DeactivationByTheSameFrameGivesTheFocusBackAnotherFrameDoesNot) {
  CXMLFormErrorPopup* popup = Open();
  popup->OnDeactivated(form.get());
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(form->focusWidget(), control);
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
  auto* refused = new CXMLFormErrorPopup;
  tracked = refused;
  EXPECT_FALSE(refused->Create(content, control, control->GetWindowRect(), &notify));
  Settle();
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(content->parentWidget(), holder);
}

TEST_F(ErrorPopup, ContentOfAGoneParentStaysTheCallers) {
  CXMLFormErrorPopup* popup = Open();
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
