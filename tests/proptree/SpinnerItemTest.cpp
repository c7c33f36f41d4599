/*
 * Exercises the spinner item in a shown tree, partly through the item and partly through its
 * editor widget, reached by S(). Keys and clicks go to the widget or its text field; results are
 * read from the text, the arrow states and the lines that the mediator and the sink log. Each test
 * starts with the value 5 and empty logs. The last test repeats value setting and stepping under a
 * locale with a decimal comma, to show that the number format does not follow the locale.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLocale>

#include <clocale>

#include <algorithm>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/DrawShim.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"
#include "proptree/OptionTreeItemSpinner.h"

namespace {

class SpinnerItemTest : public CTreeTest {
 protected:
  // The item is inserted before CreateSpinnerItem, which fails without a tree. The logs are
  // cleared last, after the posted events have run, so that they hold only what the test itself
  // causes.
  void SetUp() override {
    MakeTree(320, 200, "Numbers");
    m_spin = new COptionTreeItemSpinner;
    m_tree->InsertItem(m_spin, m_category);
    m_spin->SetLabelText("Tab Index");
    m_spin->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ASSERT_TRUE(m_spin->CreateSpinnerItem(0, 5, 0, 10));
    ShowTree();
    QApplication::processEvents();  // the setter's posted count change
    m_calls.clear();
    m_sink.log.clear();
  }
  // Can be null once the editor is destroyed; the drawing test checks for that.
  COptionTreeSpinnerButton* S() const { return m_spin->GetSpinner(); }
  std::string Text() const { return S()->GetSpinnerText(); }
  // Matches whole log lines, so the label set in SetUp is part of the key.
  int Commits() const { return int(std::count(m_calls.begin(), m_calls.end(), "commit Tab Index")); }
  COptionTreeItemSpinner* m_spin = nullptr;
};

TEST_F(SpinnerItemTest, CreationCountsAsUnchanged) {
  EXPECT_EQ(m_spin->GetItemKind(), 9);
  EXPECT_EQ(m_spin->GetChangeCount(), 0);  // -1, then the posted first change
  // Creating twice is refused, and so is creating an item that is in no tree. The text "5" below
  // shows that the refused call changed nothing.
  EXPECT_FALSE(m_spin->CreateSpinnerItem(0, 1, 0, 1));
  COptionTreeItemSpinner loose;
  EXPECT_FALSE(loose.CreateSpinnerItem(0, 1, 0, 1));
  EXPECT_EQ(Text(), "5");
  EXPECT_FALSE(S()->isVisible());
  EXPECT_EQ(S()->GetInitialDelay(), 500);
  EXPECT_EQ(S()->GetRepeatInterval(), 200);
}

// All rows share one spinner, so range, wrapping and value are set anew for each. Without
// wrapping, reaching a limit turns that arrow inactive: 9 up gives 10 and 'u'. With wrapping, 10
// up gives 0 and 0 down gives 10, and neither arrow goes inactive, even at a limit.
TEST_F(SpinnerItemTest, StepTable) {
  const struct {
    double min, max, value;
    bool wrap, up;
    const char* text;
    char inactive;  // the arrow drawn inactive after the step: 'u', 'd' or '-'
  } cases[] = {
      {0, 10, 10, false, true, "10", 'u'},
      {0, 10, 10, true, true, "0", '-'},
      {0, 10, 0, true, false, "10", '-'},
      {0, 10, 0, false, false, "0", 'd'},
      {0, 10, 9, false, true, "10", 'u'},
      {0, 100, 7.6, false, true, "9", '-'},  // 7.6 shows 8, then up
      {-5, 5, -4, false, false, "-5", 'd'},
  };
  for (const auto& c : cases) {
    S()->SetRange(c.min, c.max);
    S()->SetSpinnerOption(SPIN_WRAP_AROUND, c.wrap);
    S()->SetDoubleValue(c.value);
    // The exact comparison holds because both sides come from the same literal.
    if (c.value == 7.6) EXPECT_EQ(Text(), "8");
    if (c.up) S()->StepUp();
    else S()->StepDown();
    EXPECT_EQ(Text(), c.text) << c.value;
    EXPECT_EQ((S()->UpArrowState() & DFCS_INACTIVE) != 0, c.inactive == 'u') << c.value;
    EXPECT_EQ((S()->DownArrowState() & DFCS_INACTIVE) != 0, c.inactive == 'd') << c.value;
  }
  // An empty text reads as 0.
  S()->SetRange(0, 100);
  S()->GetEdit()->clear();
  // Starts at -1 so that the 0 below must have been written by the call.
  double v = -1;
  EXPECT_TRUE(S()->GetDoubleValue(v));
  EXPECT_EQ(v, 0);
  S()->StepUp();
  EXPECT_EQ(Text(), "1");
  EXPECT_TRUE(COptionTreeSpinnerButton::IsNumericText("1.5"));
  // The check knows no sign, although the spinner itself can hold negative values.
  EXPECT_FALSE(COptionTreeSpinnerButton::IsNumericText("-5"));
  EXPECT_FALSE(COptionTreeSpinnerButton::IsNumericText(""));
}

TEST_F(SpinnerItemTest, TypingRules) {
  m_spin->Activate();
  QLineEdit* edit = S()->GetEdit();
  edit->setFocus();
  // Behind the "5", so that Backspace would have a character to remove if it were let through.
  edit->setCursorPosition(1);
  QApplication::clipboard()->setText("77");
  // Without typing allowed: characters, Backspace and paste change nothing.
  QTest::keyClicks(edit, "3x");
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "5");
  QTest::keyClick(edit, Qt::Key_Up);  // the arrows act
  EXPECT_EQ(Text(), "6");
  EXPECT_TRUE(edit->hasFocus());  // Up stays in the field
  // Delete removes the character to the right, so the cursor has to stand before the "6".
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Delete);  // and Delete
  EXPECT_EQ(Text(), "");
  // With typing: digits only.
  S()->SetSpinnerOption(SPIN_ALLOW_TYPING, true);
  QTest::keyClicks(edit, "4a2");
  // The letter is dropped and the digits around it are kept.
  EXPECT_EQ(Text(), "42");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(Text(), "4");
}

// The edit runs twice: first Return alone, which ends it without a commit, then Down and Return,
// which takes 5 to 4 and commits once.
TEST_F(SpinnerItemTest, ReturnEndsTheEditCommittingOnlyAfterAChange) {
  m_spin->Activate();
  EXPECT_TRUE(S()->hasFocus());  // the spinner window, not its field
  EXPECT_TRUE(m_spin->HasFocus());
  QLineEdit* edit = S()->GetEdit();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  // Delivers whatever was posted when the edit ended, before the commits are counted.
  QApplication::processEvents();
  EXPECT_EQ(Commits(), 0);
  EXPECT_FALSE(m_spin->HasFocus());
  EXPECT_FALSE(S()->isVisible());  // ended at once: no open field keeps the keys
  EXPECT_FALSE(edit->hasFocus());
  m_spin->Activate();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Text(), "4");
  EXPECT_EQ(Commits(), 1);
  // One changed edit gives one such line in the sink, beside the mediator's single commit.
  EXPECT_EQ(std::count(m_sink.log.begin(), m_sink.log.end(), "-1105 Tab Index"), 1);
}

TEST_F(SpinnerItemTest, HeldArrowRepeatsUntilTheRelease) {
  // The wide range and wrapping keep the limits from interfering with the steps counted below.
  S()->SetRange(0, 100);
  S()->SetSpinnerOption(SPIN_WRAP_AROUND, true);
  m_spin->Activate();
  // repaint() paints at once instead of queueing, so the arrow rectangle is read after a paint.
  S()->repaint();
  const CRect up = S()->GetUpRect();
  const QPoint at((up.left + up.right) / 2, (up.top + up.bottom) / 2);
  QTest::mousePress(S(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Text(), "6");  // at once
  EXPECT_TRUE(S()->IsUpPressed());
  EXPECT_TRUE(S()->IsRepeating());
  // The ticks are called by hand, so the test need not wait for the timer: the press gave 6 and
  // two ticks give 8.
  S()->RepeatTick();
  S()->RepeatTick();
  EXPECT_EQ(Text(), "8");
  // Released outside the spinner: the repeat still ends.
  QTest::mouseRelease(S(), Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_FALSE(S()->IsRepeating());
  EXPECT_FALSE(S()->IsUpPressed());
  // Hiding the spinner ends a repeat too.
  QTest::mousePress(S(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(S()->IsRepeating());
  S()->hide();
  EXPECT_FALSE(S()->IsRepeating());
}

TEST_F(SpinnerItemTest, ActiveSpinnerShowsTheFieldAndTheArrowColumn) {
  m_spin->Activate();
  QApplication::processEvents();
  const QImage shot = S()->grab().toImage();
  // The arrow column takes the right 17 pixels and the field the rest at full height: a spinner
  // 150 wide has a field of 133.
  ASSERT_EQ(S()->GetEdit()->geometry(), QRect(0, 0, S()->width() - 17, S()->height()));
  EXPECT_TRUE(S()->GetEdit()->isVisible());
  EXPECT_EQ(S()->GetEdit()->text(), "5");
  // The column's left edge and the 2-pixel strip at the right are the button face.
  EXPECT_EQ(PixelAt(shot, S()->width() - 1, 1), hx::ui::HostSysColor(COLOR_BTNFACE));
}

TEST_F(SpinnerItemTest, ContextMenuStatesAndCommands) {
  m_spin->Activate();
  COptionTreeSpinnerEdit* edit = S()->GetEdit();
  edit->setFocus();
  QApplication::clipboard()->setText("12");
  std::vector<SpinMenuEntry> shown;
  uint32_t answer = 0;
  // Stands in for the real menu: it keeps the entries it was given and returns the chosen command
  // at once, so openMenu is finished when sendEvent returns. It captures locals by reference and
  // must be removed before they go out of scope.
  SetSpinMenuRunner([&](const std::vector<SpinMenuEntry>& entries, const QPoint&) {
    shown = entries;
    return answer;
  });
  auto states = [&] {
    std::string out;
    // Entries without text are skipped, which leaves six digits for the eight entries, in menu
    // order.
    for (const SpinMenuEntry& e : shown)
      if (!e.text.empty()) out += e.enabled ? '1' : '0';
    return out;
  };
  auto openMenu = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
  };
  // The selection made here serves the first two menus, as the first one changes nothing.
  edit->selectAll();
  answer = 771;  // Delete: ignored without typing
  openMenu();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].text, "&Undo");
  EXPECT_EQ(shown[7].text, "Select &All");
  EXPECT_EQ(states(), "001000");  // only Copy
  EXPECT_EQ(Text(), "5");
  S()->SetSpinnerOption(SPIN_ALLOW_TYPING, true);
  openMenu();  // Undo, Cut, Copy, Paste, Delete, Select All
  // The states were taken before the command ran, while "5" was still selected. This time the same
  // answer deletes it, leaving the text empty.
  EXPECT_EQ(states(), "011111");
  EXPECT_EQ(Text(), "");
  // This command inserts the clipboard's "12" into the field just emptied.
  answer = 770;
  openMenu();
  EXPECT_EQ(Text(), "12");
  SetSpinMenuRunner(nullptr);
}

// The item paints its text only while it is not being edited; with the editor active the text is
// absent from the drawing.
TEST_F(SpinnerItemTest, DrawsTheTextWhileNotFocused) {
  CRecordingDC dc;
  m_spin->DrawValue(&dc, CRect(150, 21, 320, 41));
  EXPECT_NE(dc.FindText("5"), nullptr);
  EXPECT_EQ(m_spin->GetValueText(), "");
  m_spin->Activate();
  CRecordingDC focused;
  m_spin->DrawValue(&focused, CRect(150, 21, 320, 41));
  EXPECT_EQ(focused.FindText("5"), nullptr);
  m_spin->DestroyEditor();
  double v = 3;
  // After DestroyEditor either the widget is gone or reading a value from it fails; both count.
  EXPECT_FALSE(S() && S()->GetDoubleValue(v));
}

}  // namespace

namespace {

// The process locale set to one with a decimal comma for the test's lifetime (Qt's default
// locale too); numbers in the spinner stay C-formatted and C-parsed.
class CDecimalCommaLocale {
 public:
  // setlocale with a null name only queries. The result is copied into a string because a later
  // setlocale call may overwrite the buffer it points to.
  CDecimalCommaLocale() : m_saved(setlocale(LC_ALL, nullptr)), m_qsaved(QLocale()) {
    // Returns null and changes nothing when the locale is not installed; Switched() passes that on
    // to the test.
    m_bSwitched = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  ~CDecimalCommaLocale() {
    setlocale(LC_ALL, m_saved.c_str());
    QLocale::setDefault(m_qsaved);
  }
  bool Switched() const { return m_bSwitched; }

 private:
  std::string m_saved;
  QLocale m_qsaved;
  bool m_bSwitched = false;
};

TEST_F(SpinnerItemTest, NumbersStayCFormattedUnderADecimalCommaLocale) {
  CDecimalCommaLocale locale;
  ASSERT_TRUE(locale.Switched()) << "run scripts/install-deps.sh (de_DE.UTF-8)";
  // Makes sure the C library really uses a comma now, or the rest would prove nothing.
  ASSERT_EQ(*localeconv()->decimal_point, ',');
  const struct {
    double value;
    bool up;
    const char* shown;
    const char* stepped;
  } cases[] = {
      {7.6, true, "8", "9"},
      {1234.4, false, "1234", "1233"},  // no thousands separator
      {-2.6, true, "-3", "-2"},
  };
  // Wide enough for all cases, so that neither a value nor its step is stopped by a limit.
  S()->SetRange(-10, 5000);
  for (const auto& c : cases) {
    S()->SetDoubleValue(c.value);
    EXPECT_EQ(Text(), c.shown) << c.value;
    if (c.up) S()->StepUp();
    else S()->StepDown();
    EXPECT_EQ(Text(), c.stepped) << c.value;
  }
  // A typed "3.5" reads as three and a half, not as 3 (a comma locale's strtod stops at '.').
  S()->GetEdit()->setText(QStringLiteral("3.5"));
  double v = 0;
  ASSERT_TRUE(S()->GetDoubleValue(v));
  EXPECT_EQ(v, 3.5);
}

}  // namespace
