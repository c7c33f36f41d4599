/*
 * Tests a combo box whose list rows carry check marks, from its pure text and height calculations
 * up to mouse and keyboard use of the dropped list. The fixture's m_items is the shared state: the
 * combo works on that vector through a pointer, so ticks and added items can be checked there
 * directly. An iCheck of 0 means no check box, 1 unticked and 2 ticked. Ticking is separate from
 * the combo's current index, and the field shows the joined texts of the ticked items.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "proptree/CheckComboBox.h"

namespace {

// Builds an item on the heap, since the list holds its items by unique_ptr and the combo hands out
// their raw addresses.
std::unique_ptr<CheckComboItem> Item(const char* text, int check) {
  auto item = std::make_unique<CheckComboItem>();
  item->sText = text;
  item->iCheck = check;
  return item;
}

// Only items with iCheck 2 and a non-empty text take part. The separator goes between two texts
// that are really written, so an empty text at the start or in the middle leaves no stray one
// behind.
TEST(CheckComboText, JoinsTheTickedTexts) {
  CheckComboItem a{"A", 2}, b{"B", 1}, c{"C", 2}, empty{"", 2}, none{"N", 0};
  struct Case {
    std::vector<const CheckComboItem*> items;
    std::string separator, joined;
  } cases[] = {
      {{&a, &b, &c}, ",", "A, C"},
      {{&a, &b, &c}, "", "A; C"},  // no separator set
      {{&a, &b, &c}, ";   ", "A; C"},  // trailing blanks dropped, one added
      {{&a, &empty, &c}, ",", "A, C"},  // an empty text adds nothing, no separator either
      {{&empty, &a}, ",", "A"},
      {{&b, &none}, ",", ""},
      {{}, ",", ""},
  };
  for (const Case& t : cases) EXPECT_EQ(CCheckComboBox::JoinTexts(t.items, t.separator), t.joined) << t.joined;
}

// With 50 rows of 16 the list fits on neither side. In the third case 480 pixels lie below and 100
// above, giving 30 rows or 480; in the fourth 80 lie below and 500 above, giving 31 whole rows or
// 496.
TEST(CheckComboText, DroppedHeightFitsTheScreen) {
  struct Case {
    int h, count, top, bottom, screen, height;
  } cases[] = {
      {16, 3, 300, 320, 1000, 16 * 10},  // n = 8, (n + 2) rows
      {16, 0, 300, 320, 1000, 16 * 7},   // no items: n = 5
      {16, 50, 100, 120, 600, 480},      // too long: the larger side in whole rows
      {16, 50, 500, 520, 600, 496},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCheckComboBox::DroppedHeight(c.h, c.count, c.top, c.bottom, c.screen), c.height) << c.count;
}

class CheckComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_items.push_back(Item("New...", 0));
    m_items.push_back(Item("Alpha", 1));
    m_items.push_back(Item("Beta", 1));
    m_items.push_back(Item("Gamma", 1));
    m_host.resize(300, 200);
    m_combo = new CCheckComboBox;
    m_combo->SetItems(&m_items);
    ASSERT_TRUE(m_combo->Create(0x0C | 0x10000, CRect(10, 10, 210, 34), &m_host, 4711));
    // The spy is attached after creation, so its count covers just what the test itself causes.
    m_spy = std::make_unique<QSignalSpy>(m_combo, &CCheckComboBox::SelChange);
    ASSERT_TRUE(ShowActive(&m_host));
  }
  QAbstractItemView* List() const { return m_combo->view(); }
  // The rectangle is in the coordinates of the list's viewport, which is also where the tests send
  // their mouse events.
  QRect RowRect(int row) const { return List()->visualRect(m_combo->model()->index(row, 0)); }
  // Waits for the popup window to be exposed, because row rectangles and mouse events are not
  // dependable before that.
  void Drop() {
    m_combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(List()->window()));
  }

  QWidget m_host;
  CheckComboItems m_items;
  CCheckComboBox* m_combo = nullptr;
  std::unique_ptr<QSignalSpy> m_spy;
};

TEST_F(CheckComboBoxTest, CreationStyleItemsAndChecks) {
  // The requested 0x0C bits are replaced by 0x223, while the 0x10000 bit passes through unchanged.
  EXPECT_EQ(m_combo->GetStyle(), 0x10000u | 0x223u);
  EXPECT_EQ(m_combo->count(), 4);
  EXPECT_EQ(m_combo->ItemAt(2), m_items[2].get());
  ASSERT_NE(m_combo->GetEditWindow(), nullptr);
  EXPECT_FALSE(m_combo->GetEditWindow()->isVisible());
  EXPECT_EQ(m_combo->GetWindowTextLength(), 0);  // nothing ticked: empty field
  // SetCheck answers with the index it changed, or -1 when the row has no check box to tick.
  EXPECT_EQ(m_combo->SetCheck(0, true), -1);  // no check box
  EXPECT_EQ(m_combo->SetCheck(1, true), 1);
  EXPECT_EQ(m_combo->SetCheck(3, true), 3);
  EXPECT_TRUE(m_combo->GetCheck(1));
  EXPECT_FALSE(m_combo->GetCheck(0));
  EXPECT_EQ(m_combo->BuildText(), "Alpha; Gamma");
  m_combo->SetListSeparator(",");
  EXPECT_EQ(m_combo->BuildText(), "Alpha, Gamma");
  m_combo->CheckAll(false);
  EXPECT_EQ(m_combo->GetWindowTextLength(), 0);
  // Clearing all ticks must not turn 0 into 1, or the first row would gain a check box.
  EXPECT_EQ(m_items[0]->iCheck, 0);
}

// The size counts the terminating zero, and Ä takes two bytes in UTF-8. Size 9 leaves room for 8
// bytes, which would end in the middle of Ä, so the copy stops after the 7 bytes of "Alpha, ";
// size 10 fits the whole letter. The return value is the full length of 11 however little was
// copied.
TEST_F(CheckComboBoxTest, WindowTextFillsASmallBufferWithoutCuttingACharacter) {
  m_items[1]->sText = "Alpha";
  m_items[2]->sText = "Äbc";
  m_combo->SetListSeparator(",");
  m_combo->SetCheck(1, true);
  m_combo->SetCheck(2, true);
  ASSERT_EQ(m_combo->BuildText(), "Alpha, Äbc");  // 11 bytes
  char buffer[16];
  struct Case {
    int size;
    const char* copied;
  } cases[] = {{5, "Alph"}, {9, "Alpha, "}, {10, "Alpha, \xC3\x84"}, {16, "Alpha, Äbc"}, {1, ""}};
  for (const Case& c : cases) {
    // Filling with x makes sure that the terminator found by the comparison was written by this
    // call and not left from an earlier one.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(m_combo->GetWindowText(buffer, c.size), 11);
    EXPECT_STREQ(buffer, c.copied) << c.size;
  }
}

TEST_F(CheckComboBoxTest, ClicksInTheListToggleWithoutChangingTheSelection) {
  m_combo->setCurrentIndex(2);
  Drop();
  // The release of the click that dropped the list leaves it open.
  QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, QPoint(60, RowRect(2).center().y()));
  EXPECT_TRUE(List()->isVisible());
  // The check column: toggled, the list stays open.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(6, RowRect(1).center().y()));
  EXPECT_TRUE(m_combo->GetCheck(1));
  EXPECT_TRUE(List()->isVisible());
  EXPECT_EQ(m_spy->count(), 1);
  // The signal carries the control id given to Create, not the row that was toggled.
  EXPECT_EQ(m_spy->at(0).at(0).toInt(), 4711);
  // Space toggles the row under the mouse (the view's current row).
  List()->setCurrentIndex(m_combo->model()->index(3, 0));
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_TRUE(m_combo->GetCheck(3));
  EXPECT_TRUE(List()->isVisible());
  // An item without a check box is not toggled and not announced.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(6, RowRect(0).center().y()));
  // The two signals are the click on row 1 and Space on row 3; the click on row 0 added none.
  EXPECT_EQ(m_spy->count(), 2);
  // The text part: toggled and the list closes.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(60, RowRect(1).center().y()));
  EXPECT_FALSE(m_combo->GetCheck(1));
  // Closing may take effect only after further events, so the test polls for up to a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !List()->isVisible(); }, 1000));
  EXPECT_EQ(m_combo->currentIndex(), 2);
  EXPECT_EQ(m_spy->count(), 3);
  // Return closes without taking a row.
  Drop();
  List()->setCurrentIndex(m_combo->model()->index(1, 0));
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !List()->isVisible(); }, 1000));
  EXPECT_EQ(m_combo->currentIndex(), 2);
  // Row 1 was ticked and unticked by the two clicks, and Return on it changed nothing, which
  // leaves row 3 alone.
  EXPECT_EQ(m_combo->BuildText(), "Gamma");
}

// The edit opens over the first row with that row's text. Leaving the text as it was, emptying it
// or pressing Escape adds nothing. The accepted case has to come last, because the cases share one
// combo and the expected count goes back to 4 for each refused one.
TEST_F(CheckComboBoxTest, RightClickOnTheFirstItemAddsAnItem) {
  struct Case {
    const char* typed;
    Qt::Key end;
    bool added;
  } cases[] = {
      {"New...", Qt::Key_Return, false},
      {"", Qt::Key_Return, false},
      {"Delta", Qt::Key_Escape, false},
      {"Delta", Qt::Key_Return, true},
  };
  for (const Case& c : cases) {
    Drop();
    List()->setCurrentIndex(m_combo->model()->index(0, 0));
    QTest::mousePress(List()->viewport(), Qt::RightButton, {}, RowRect(0).center());
    CInPlaceEdit* edit = m_combo->GetEditWindow();
    ASSERT_TRUE(edit->isVisible()) << c.typed;
    EXPECT_FALSE(List()->isVisible());
    const QRect r = RowRect(0);
    // The edit is set in from the row: 2 right, 3 down, 22 narrower and 2 higher.
    EXPECT_EQ(edit->geometry(), QRect(r.left() + 2, r.top() + 3, r.width() - 22, r.height() + 2));
    EXPECT_EQ(edit->text(), "New...");
    // The focus may arrive later than the edit becomes visible, and the keys that follow are meant
    // for a focused edit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
    edit->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(edit, c.end);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(m_combo->count(), c.added ? 5 : 4) << c.typed;
  }
  // The new item goes to the end of the caller's own vector, already ticked and marked as added by
  // the user, and becomes the current row.
  ASSERT_EQ(m_items.size(), 5u);
  EXPECT_EQ(m_items[4]->sText, "Delta");
  EXPECT_EQ(m_items[4]->iCheck, 2);
  EXPECT_TRUE(m_items[4]->bAddedByUser);
  EXPECT_EQ(m_combo->ItemAt(4), m_items[4].get());
  EXPECT_EQ(m_combo->currentIndex(), 4);
  EXPECT_EQ(m_combo->BuildText(), "Delta");
  // One signal for the one accepted text; the three refused attempts stay silent.
  EXPECT_EQ(m_spy->count(), 1);
  // Not allowed: the right click opens nothing.
  m_combo->SetAllowNewItems(false);
  Drop();
  List()->setCurrentIndex(m_combo->model()->index(0, 0));
  QTest::mousePress(List()->viewport(), Qt::RightButton, {}, RowRect(0).center());
  EXPECT_FALSE(m_combo->GetEditWindow()->isVisible());
  m_combo->hidePopup();
}

TEST_F(CheckComboBoxTest, FieldShowsTheJoinedText) {
  m_combo->SetCheck(1, true);
  m_combo->SetCheck(2, true);
  // Takes the focus off the combo, so that a focused look cannot affect the pixels counted.
  m_host.setFocus();
  const QImage grab = m_combo->grab().toImage();
  // Dark text pixels appear in the field; an empty field has none.
  auto darkPixels = [](const QImage& image) {
    int n = 0;
    // Skips a border of 4 pixels and the right half, so that the frame and the drop arrow are not
    // counted as text.
    for (int y = 4; y < image.height() - 4; ++y)
      for (int x = 4; x < image.width() / 2; ++x) n += qGray(image.pixel(x, y)) < 100;
    return n;
  };
  EXPECT_GT(darkPixels(grab), 20);
  m_combo->CheckAll(false);
  EXPECT_EQ(darkPixels(m_combo->grab().toImage()), 0);
}

}  // namespace
