// The spin button on a fake form with an edit as its buddy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FormTestSupport.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormSpinButton.h"

namespace {

// Drives a spin button and its buddy edit on a fake form, and checks position, text, notifications
// and painted pixels. SetUp links the two with SetBuddy. From then on a step runs from a mouse
// press on one half of the spin to its position and on to the edit's text, while text set in the
// edit flows back into the position. The form's log collects the notifications and starts empty
// for each test. Paint tests grab an image and compare single pixels or whole regions of it.
class Spin : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    edit = new CXMLFormEdit;
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 44), form.get(), 20001, WS_EX_CLIENTEDGE);
    edit->setText("5");
    spin = new CXMLFormSpinButton;
    spin->Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, CRect(0, 0, 16, 24), form.get(), 20002);
    // The text 5 lies in the middle of this range, so a test can step either way before it meets
    // an end.
    spin->SetRange32(0, 10);
    spin->SetBuddy(edit);
    ASSERT_TRUE(ShowActive(form.get()));
    QApplication::processEvents();
    // Lines logged while the widgets were set up and shown are dropped, so a test can compare the
    // whole log exactly.
    form->log.clear();
  }
  // Clicks 3 pixels inside the top or bottom of the arrow area, on its centre column, so the point
  // falls in the wanted half. Press and release both happen here, so the new text is already
  // written on return.
  void Click(bool upper) {
    const QRect a = spin->ArrowArea();
    const QPoint at(a.center().x(), upper ? a.top() + 3 : a.bottom() - 3);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, at);
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* edit = nullptr;
  CXMLFormSpinButton* spin = nullptr;
};

TEST_F(Spin, SitsAtTheBuddysRightEdgeOverItsBorder) {
  // Width 16 is kept, but place and height come from the buddy: the spin starts 2 pixels over the
  // edit's right edge, at 120 - 2 = 118, ends at 118 + 16 = 134 and takes rows 20 to 44.
  EXPECT_EQ(ToCRect(spin->geometry()), CRect(118, 20, 134, 44));
  EXPECT_EQ(spin->GetBuddy(), edit);
  EXPECT_EQ(reinterpret_cast<QWidget*>(SendFormMessage(spin, UDM_GETBUDDY)), edit);
  EXPECT_EQ(spin->GetPos(), 5);
}

TEST_F(Spin, ClicksStepTheTextAndStopAtTheEnds) {
  Click(true);
  EXPECT_EQ(edit->text(), "6");
  Click(false);
  Click(false);
  // One step up and two down: 5, 6, 5, 4.
  EXPECT_EQ(edit->text(), "4");
  edit->setText("10");
  form->log.clear();
  Click(true);
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(spin->GetEndState(), CXMLFormSpinButton::kAtHigh);
  // The up arrow is embossed: highlight and shadow pixels in the upper half, no text colour.
  const QImage shot = spin->grab().toImage();
  const QRect a = spin->ArrowArea();
  bool highlight = false, shadow = false;
  // The bounds leave out the outer rows and columns and the line between the halves, so that the
  // frame's own highlight and shadow are not taken for the arrow's.
  for (int y = a.top() + 2; y < a.top() + a.height() / 2 - 1; ++y)
    for (int x = a.left() + 2; x < a.right() - 1; ++x) {
      const QColor c = shot.pixelColor(x, y);
      highlight |= c == QColor(255, 255, 255);
      shadow |= c == QColor(160, 160, 160) || c == QColor(128, 128, 128);
    }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(shadow);
}

TEST_F(Spin, TypingInTheBuddyReportsDeltaZeroWithTheValue) {
  edit->setText("7");
  // Comparing the whole log also proves that one text change sends exactly one notification.
  EXPECT_EQ(form->log, (std::vector<std::string>{"notify 20002 " + std::to_string(UDN_DELTAPOS) + " 7"}));
  EXPECT_EQ(spin->GetPos(), 7);
}

TEST_F(Spin, TheWrapStyleIsAPlainSpin) {
  auto* plain = new CXMLFormSpinButton;
  plain->Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, CRect(200, 20, 216, 44), form.get(), 20003);
  EXPECT_FALSE(plain->IsCustomDraw());
}

TEST_F(Spin, AReversedRangeSwapsTheHalves) {
  spin->SetRange32(10, 0);
  edit->setText("5");
  Click(true);
  // The upper half heads for the second bound given, here 0, so a click on it takes 5 to 4.
  EXPECT_EQ(edit->text(), "4");
}

}  // namespace

namespace {

// Expected colours come from the host's table, so the checks hold for whatever palette the host
// supplies.
QColor SysQ(int index) {
  const COLORREF c = hx::Host().GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The bounding box of the pixels of one colour inside a rectangle.
QRect ColorBox(const QImage& image, const CRect& area, const QColor& color) {
  // Uniting with a null QRect gives the other rectangle, so the first match starts the box. With
  // no match it stays null and isEmpty() tells the caller.
  QRect box;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (image.pixelColor(x, y) == color) box |= QRect(x, y, 1, 1);
  return box;
}

// An aligned spin draws the buddy's client edge over itself: shadow above, dark shadow inside it,
// highlight on the outer side and below; a left-aligned one mirrors the sides.
TEST_F(Spin, AlignedBorderPensContinueTheBuddysEdge) {
  auto* leftEdit = new CXMLFormEdit;
  leftEdit->Create(WS_CHILD | WS_VISIBLE, CRect(200, 20, 300, 44), form.get(), 20003, WS_EX_CLIENTEDGE);
  leftEdit->setText("5");
  auto* leftSpin = new CXMLFormSpinButton;
  leftSpin->Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNLEFT, CRect(0, 0, 16, 24), form.get(), 20004);
  leftSpin->SetRange32(0, 10);
  leftSpin->SetBuddy(leftEdit);
  QApplication::processEvents();
  // The mirror of the right-hand case: the spin ends 2 pixels inside the edit, at 200 + 2 = 202,
  // and starts at 202 - 16 = 186.
  EXPECT_EQ(ToCRect(leftSpin->geometry()), CRect(186, 20, 202, 44));
  struct Probe {
    CXMLFormSpinButton* spin;
    bool right;
  };
  for (const Probe& p : {Probe{spin, true}, Probe{leftSpin, false}}) {
    SCOPED_TRACE(p.right ? "right" : "left");
    const QImage shot = p.spin->grab().toImage();
    // A quarter of the height is the middle of the upper half, which keeps the side probes off the
    // line between the halves: with h = 24, midY is 6.
    const int w = shot.width(), h = shot.height(), midX = w / 2, midY = h / 4;
    EXPECT_EQ(shot.pixelColor(midX, 0), SysQ(COLOR_BTNSHADOW));
    EXPECT_EQ(shot.pixelColor(midX, 1), SysQ(COLOR_3DDKSHADOW));
    EXPECT_EQ(shot.pixelColor(midX, h - 1), SysQ(COLOR_BTNHIGHLIGHT));
    if (p.right) {
      EXPECT_EQ(shot.pixelColor(w - 1, midY), SysQ(COLOR_BTNHIGHLIGHT));
    } else {
      EXPECT_EQ(shot.pixelColor(0, midY), SysQ(COLOR_BTNSHADOW));
      EXPECT_EQ(shot.pixelColor(1, midY), SysQ(COLOR_3DDKSHADOW));
    }
  }
}

// Each repeat first writes the position already reached into the text and then steps the position,
// so while the button is held the text stays one step behind: 5/6 after the press, 6/7 and 7/8
// after two repeats (text/position). The release writes the last position without another step.
// OnRepeat is called directly, so the test need not wait for a timer.
TEST_F(Spin, HeldHalfRepeatsStepAfterStep) {
  const QRect a = spin->ArrowArea();
  const QPoint upper(a.center().x(), a.top() + 3);
  QTest::mousePress(spin, Qt::LeftButton, Qt::NoModifier, upper);
  EXPECT_TRUE(spin->IsRepeating());
  EXPECT_EQ(spin->GetPos(), 6);
  EXPECT_EQ(edit->text(), "5");  // the text follows on the next repeat or the release
  spin->OnRepeat();
  EXPECT_EQ(edit->text(), "6");
  EXPECT_EQ(spin->GetPos(), 7);
  spin->OnRepeat();
  EXPECT_EQ(edit->text(), "7");
  // Off the held half nothing repeats.
  QTest::mouseMove(spin, QPoint(a.center().x(), a.bottom() - 3));
  spin->OnRepeat();
  EXPECT_EQ(edit->text(), "7");
  EXPECT_EQ(spin->GetPos(), 8);
  QTest::mouseRelease(spin, Qt::LeftButton, Qt::NoModifier, upper);
  EXPECT_FALSE(spin->IsRepeating());
  EXPECT_EQ(edit->text(), "8");
  EXPECT_EQ(spin->GetPos(), 8);
  const std::string up = "notify 20002 " + std::to_string(UDN_DELTAPOS) + " 1";
  int proposals = 0;
  // Only lines with a step of 1 are counted, since text changes may log lines of their own. The
  // three are the press and the two repeats on the held half.
  for (const std::string& line : form->log) proposals += line == up;
  EXPECT_EQ(proposals, 3);
  // After the release a stray timeout does nothing.
  spin->OnRepeat();
  EXPECT_EQ(edit->text(), "8");
}

TEST_F(Spin, HeldRepeatStopsAtTheEnd) {
  edit->setText("9");
  const QRect a = spin->ArrowArea();
  const QPoint upper(a.center().x(), a.top() + 3);
  QTest::mousePress(spin, Qt::LeftButton, Qt::NoModifier, upper);
  // The press already takes the position from 9 to 10, so these repeats can only write the text;
  // none may pass the end.
  for (int i = 0; i < 4; ++i) spin->OnRepeat();
  QTest::mouseRelease(spin, Qt::LeftButton, Qt::NoModifier, upper);
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(spin->GetPos(), 10);
  EXPECT_EQ(spin->GetEndState(), CXMLFormSpinButton::kAtHigh);
}

TEST_F(Spin, PressedHalfIsSunkenWithItsContentMovedRightAndDown) {
  const QRect a = spin->ArrowArea();
  const QPoint lower(a.center().x(), a.bottom() - 3);
  const CRect down = spin->DownHalf();
  // Taken before the press, as the reference for both the moved arrow and the untouched upper
  // half.
  const QImage before = spin->grab().toImage();
  QTest::mousePress(spin, Qt::LeftButton, Qt::NoModifier, lower);
  // The grab below uses up the pending pressed look, so this must be asked first.
  ASSERT_TRUE(spin->IsPressedLookPending());
  const QImage pressed = spin->grab().toImage();
  EXPECT_FALSE(spin->IsPressedLookPending());  // one paint shows it
  QTest::mouseRelease(spin, Qt::LeftButton, Qt::NoModifier, lower);

  // The arrow is the part drawn in the button text colour, so its bounding box stands for the
  // content's place.
  const QRect glyph = ColorBox(before, down, SysQ(COLOR_BTNTEXT));
  const QRect moved = ColorBox(pressed, down, SysQ(COLOR_BTNTEXT));
  ASSERT_FALSE(glyph.isEmpty());
  EXPECT_EQ(moved, glyph.translated(1, 1));
  // The sunken frame: shadow, then dark shadow on the left and top; highlight, then light
  // on the right and bottom.
  const int midY = (down.top + down.bottom) / 2, midX = (down.left + down.right) / 2;
  EXPECT_EQ(pressed.pixelColor(down.left, midY), SysQ(COLOR_BTNSHADOW));
  EXPECT_EQ(pressed.pixelColor(midX, down.top), SysQ(COLOR_BTNSHADOW));
  EXPECT_EQ(pressed.pixelColor(down.left + 1, midY), SysQ(COLOR_3DDKSHADOW));
  EXPECT_EQ(pressed.pixelColor(down.right - 1, midY), SysQ(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(pressed.pixelColor(midX, down.bottom - 1), SysQ(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(pressed.pixelColor(down.right - 2, midY), SysQ(COLOR_3DLIGHT));
  EXPECT_EQ(pressed.pixelColor(down.left + 2, midY), SysQ(COLOR_BTNFACE));
  // The other half is untouched.
  const CRect up = spin->UpHalf();
  EXPECT_EQ(pressed.copy(ToQRect(up)), before.copy(ToQRect(up)));
}

TEST_F(Spin, PlainLookPushesTheHeldHalf) {
  auto* plain = new CXMLFormSpinButton;
  plain->Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, CRect(200, 20, 216, 44), form.get(), 20003);
  plain->show();
  const QImage before = plain->grab().toImage();
  QTest::mousePress(plain, Qt::LeftButton, Qt::NoModifier, QPoint(8, 3));
  const QImage held = plain->grab().toImage();
  QTest::mouseRelease(plain, Qt::LeftButton, Qt::NoModifier, QPoint(8, 3));
  // The 16 x 24 spin splits into two halves 12 high, and the press at (8, 3) falls in the upper
  // one.
  const CRect up(0, 0, 16, 12), down(0, 12, 16, 24);
  EXPECT_NE(held.copy(ToQRect(up)), before.copy(ToQRect(up)));
  EXPECT_EQ(held.copy(ToQRect(down)), before.copy(ToQRect(down)));
  // The pushed look must leave no trace after the release.
  EXPECT_EQ(plain->grab().toImage(), before);
}

}  // namespace

namespace {

TEST_F(Spin, TabTypedOnTheSpinGoesToTheBuddy) {
  spin->setFocusPolicy(Qt::StrongFocus);
  spin->setFocus();
  QApplication::processEvents();
  form->log.clear();
  QTest::keyClick(spin, Qt::Key_Tab);
  // The buddy edit passes its Tab on to the form as a character.
  EXPECT_NE(std::find(form->log.begin(), form->log.end(), "char 9"), form->log.end());
  // Any other character is refused and must not reach the edit's text.
  EXPECT_FALSE(spin->ForwardTabToBuddy('a'));
  EXPECT_EQ(edit->text(), "5");
}

}  // namespace
