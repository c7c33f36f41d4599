// The slider of the forms: validation, typing, the popup's values, closes and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FormTestSupport.h"
#include "engine/host/HostServices.h"
#include "formctl/XMLFormSlider.h"

namespace {

// Checks the slider's pure rules first, then the live control: an edit with a button that opens a
// popup for dragging the value. The fixture records two streams, the messages sent to the form and
// the beeps sent to the test host, and clears both once the slider is shown and focused. Typing,
// dragging and closing are judged by the slider's text and position together with those records. A
// closed popup is deleted later through the event loop, so tests that close and look again must
// deliver that deletion themselves.
TEST(SliderRules, ValidateTable) {
  // The codes are 0 for a number in the range, 1 for one outside it, 2 for text that is no number,
  // and 3 for a lone sign. Spaces around the digits are accepted, and twenty digits count as out
  // of range although they overflow an int.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"+", 3}, {"-", 3}, {"", 2}, {"12a", 2}, {" 12 ", 0}, {"150", 1}, {"50", 0}, {"-1", 1}, {"0", 0},
               {"99999999999999999999", 1}};
  for (const Case& c : cases) EXPECT_EQ(CXMLFormSliderButton::Validate(c.text, 0, 100), c.expected) << c.text;
}

TEST(SliderRules, PercentagesAndPositionsWithEmptyAndShiftedRanges) {
  EXPECT_EQ(CXMLFormSliderButton::GetPosPercent(75, 50, 100), 50);  // position - minimum
  EXPECT_EQ(CXMLFormSliderButton::GetPosPercent(0, -50, 50), 50);
  // An empty range has a width of 0, so the division must be avoided; the answer is 0.
  EXPECT_EQ(CXMLFormSliderButton::GetPosPercent(5, 5, 5), 0);
  EXPECT_EQ(CXMLFormSliderPopup::PointerOf(5, 5, 5), 0);
  EXPECT_EQ(CXMLFormSliderPopup::PercentToPos(100, 5, 5), 5);
  EXPECT_EQ(CXMLFormSliderPopup::PercentToPos(100, 0, 100), 100);
  EXPECT_EQ(CXMLFormSliderPopup::PercentToPos(0, 50, 100), 50);
  // 33 percent of 10 is 3.3, and the fraction is dropped.
  EXPECT_EQ(CXMLFormSliderPopup::PercentToPos(33, 0, 10), 3);
}

class Slider : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    slider = new CXMLFormSliderButton;
    slider->Create(false, WS_EX_CLIENTEDGE, "10", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 44), form.get(), 18001);
    ASSERT_TRUE(ShowActive(form.get()));
    slider->setFocus();
    QApplication::processEvents();
    form->log.clear();
    TestHost().ClearLog();
  }
  int Count(const std::string& line) const { return int(std::count(form->log.begin(), form->log.end(), line)); }
  int Beeps() const {
    // Only the start of the line is compared, so any kind of beep counts.
    return int(std::count_if(TestHost().Log().begin(), TestHost().Log().end(),
                             [](const std::string& l) { return l.rfind("messagebeep", 0) == 0; }));
  }
  // The result can be null and is not owned by the caller. It must not be used once the popup has
  // closed and its deferred deletion has run.
  CXMLFormSliderPopup* Open() {
    slider->OpenPopup();
    QApplication::processEvents();
    return slider->GetPopup();
  }
  void Drag(CXMLFormSliderPopup* popup, int x) {
    // A move event carries no button of its own; the held left button goes in the button state,
    // which is what makes this a drag. It is sent straight to the popup, without a press before
    // it.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), QPointF(popup->mapToGlobal(QPoint(x, 10))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormSliderButton* slider = nullptr;
};

TEST_F(Slider, TypingKeepsANumberInTheRange) {
  slider->SetPos(10);
  slider->setCursorPosition(2);
  // With the cursor behind "10" and nothing selected, the typed digit is appended and does not
  // replace the number.
  slider->deselect();
  QTest::keyClicks(slider, "0");  // 100: in range
  EXPECT_EQ(slider->GetPos(), 100);
  EXPECT_EQ(Beeps(), 0);
  QTest::keyClicks(slider, "0");  // 1000: a beep, the old number back, all selected
  EXPECT_EQ(slider->text(), "100");
  EXPECT_EQ(slider->GetPos(), 100);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(slider->selectedText(), "100");
  QApplication::processEvents();  // the refused burst is over
  slider->setCursorPosition(3);
  QTest::keyClick(slider, Qt::Key_Space);
  EXPECT_EQ(slider->text(), "100");
  // With everything selected, an accepted letter would replace the number, so the unchanged text
  // shows that it was refused.
  slider->selectAll();
  QTest::keyClicks(slider, "a");
  EXPECT_EQ(slider->text(), "100");
  QApplication::processEvents();
  slider->clear();
  QTest::keyClicks(slider, "-");
  EXPECT_EQ(slider->text(), "-");  // a lone sign waits for its digits
}

TEST_F(Slider, PopupValuesClosesAndPlace) {
  slider->SetPos(50);
  CXMLFormSliderPopup* popup = Open();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->size(), QSize(124, 20));
  const QRect button = slider->GetButtonRect();
  // QRect::bottom() is the last row inside the button, so the popup starts one row further down,
  // directly below it.
  const QPoint expected = slider->mapToGlobal(QPoint(button.left() - button.width() / 2 - 50 + 8, button.bottom() + 1));
  EXPECT_EQ(popup->geometry().topLeft(), expected);
  EXPECT_EQ(popup->GetPointer(), 50);
  form->log.clear();
  // The track begins at x = 12 with one pixel for each step, so 112 gives 100. Points beyond
  // either end, 130 and 5, are clamped to 100 and 0.
  Drag(popup, 130);
  EXPECT_EQ(popup->GetValue(), 100);
  Drag(popup, 5);
  EXPECT_EQ(popup->GetValue(), 0);
  Drag(popup, 112);
  EXPECT_EQ(popup->GetValue(), 100);
  EXPECT_EQ(slider->GetPos(), 100);
  form->log.clear();
  QTest::keyClick(popup, Qt::Key_Right);  // at the maximum: reported all the same
  EXPECT_EQ(popup->GetValue(), 100);
  EXPECT_GE(Count("message 18001 2225"), 1);
  QPointer<CXMLFormSliderPopup> tracked = popup;
  QTest::keyClick(popup, Qt::Key_Return);
  QApplication::processEvents();
  // processEvents does not carry out deferred deletions, so they are sent explicitly; without this
  // the tracked pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tracked.isNull());
  EXPECT_EQ(Count("message 18001 2226"), 1);
  EXPECT_EQ(slider->GetButtonState(), CXMLFormSliderButton::kNormal);
}

TEST_F(Slider, EveryCloseReportsOnce) {
  CXMLFormSliderPopup* popup = Open();
  popup->OnApplicationStateChanged(Qt::ApplicationInactive);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Count("message 18001 2226"), 1);
  popup = Open();
  ASSERT_TRUE(popup);
  popup->close();  // Qt's own close, as on a press outside
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The log was not cleared in between, so 2 means one report for each close. A close that
  // reported twice would show here.
  EXPECT_EQ(Count("message 18001 2226"), 2);
}

TEST_F(Slider, AnEmptyRangeOpensAndDrags) {
  slider->SetRange(5, 5);
  slider->setText("5");
  CXMLFormSliderPopup* popup = Open();
  ASSERT_TRUE(popup);
  // Minimum and maximum are both 5, so every pointer position must give 5, without a division by
  // the zero width.
  Drag(popup, 80);
  EXPECT_EQ(popup->GetValue(), 5);
  popup->Close();
}

TEST_F(Slider, TrackAndPointerPixels) {
  slider->SetPos(0);
  CXMLFormSliderPopup* popup = Open();
  ASSERT_TRUE(popup);
  const QImage shot = popup->grab().toImage();
  // The track is two lines, grey above black, covering x = 12 to 111, which is 100 pixels.
  EXPECT_EQ(shot.pixelColor(12, 6), QColor(102, 102, 102));
  EXPECT_EQ(shot.pixelColor(111, 6), QColor(102, 102, 102));
  EXPECT_EQ(shot.pixelColor(12, 7), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(111, 7), QColor(0, 0, 0));
  EXPECT_NE(shot.pixelColor(112, 7), QColor(0, 0, 0));  // GDI lines stop before the end
  EXPECT_NE(shot.pixelColor(112, 6), QColor(102, 102, 102));
  popup->Close();
}

TEST_F(Slider, BindingPutsASliderInTheEditsPlace) {
  auto* edit = new CXMLFormEdit;
  edit->Create(WS_CHILD | WS_VISIBLE, CRect(20, 60, 120, 84), form.get(), 18002, WS_EX_CLIENTEDGE);
  edit->setText("7");
  // The slider takes over the edit's id, text and rectangle, so the form can go on addressing it
  // by 18002.
  CXMLFormSliderButton* bound = DDX_XMLFormSliderButton(form.get(), 18002, true);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->GetDlgCtrlID(), 18002);
  EXPECT_EQ(bound->text(), "7");
  EXPECT_EQ(ToCRect(bound->geometry()), CRect(20, 60, 120, 84));
  EXPECT_EQ(bound->GetButtonRect().left(), 0);
  // Binding again finds the slider already in place and returns it, so repeated calls do not stack
  // up controls.
  EXPECT_EQ(DDX_XMLFormSliderButton(form.get(), 18002, true), bound);
  EXPECT_EQ(DDX_XMLFormSliderButton(form.get(), 999, true), nullptr);
}

}  // namespace

namespace {

TEST_F(Slider, ButtonIsTheScrollDownArrowInItsState) {
  const QRect b = slider->GetButtonRect();
  // Each call paints the slider afresh and cuts out the button, so the images can be compared
  // state by state.
  auto shot = [&] { return slider->grab().toImage().copy(b); };
  auto has = [](const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == color) return true;
    return false;
  };
  const QImage normal = shot();
  const COLORREF text = hx::Host().GetSysColor(18), grey = hx::Host().GetSysColor(17);
  EXPECT_TRUE(has(normal, QColor(GetRValue(text), GetGValue(text), GetBValue(text))));
  // Held down it is pushed; released away from it, it is normal again and opens nothing.
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, b.center());
  EXPECT_EQ(slider->GetButtonState(), CXMLFormSliderButton::kPushed);
  const QImage pushed = shot();
  EXPECT_NE(pushed, normal);
  // The point (5, 5) lies outside the button, so this release ends the press without a click on
  // it.
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(slider->GetButtonState(), CXMLFormSliderButton::kNormal);
  slider->setEnabled(false);
  EXPECT_EQ(slider->GetButtonState(), CXMLFormSliderButton::kDisabled);
  const QImage disabled = shot();
  EXPECT_TRUE(has(disabled, QColor(GetRValue(grey), GetGValue(grey), GetBValue(grey))));
  // The usual arrow colour must be gone entirely, not just joined by the grey one.
  EXPECT_FALSE(has(disabled, QColor(GetRValue(text), GetGValue(text), GetBValue(text))));
  slider->setEnabled(true);
  EXPECT_EQ(shot(), normal);
}

}  // namespace
