// The super combo box's arrow keys and wheel while closed and open, Right-key completion,
// the edit selection, the drop-down's rectangle and top row, the check-mark column, hover.
#include <gtest/gtest.h>

#include <QDir>
#include <QWheelEvent>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormSuperComboBox.h"

namespace {

// Feeds keys, wheel turns and mouse moves to super combo boxes on a fake form and checks
// selection, edit text, drop-down state and painted rows. Make builds a focused combo with its
// items and empties the form's log, so a test sees only what its own input causes. Closed, arrows
// and wheel change the current item; open, they only move the highlight or scroll the rows. A test
// that opens the drop-down closes it again before it ends or changes style.
class SuperComboInput : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    ASSERT_TRUE(ShowActive(form.get()));
  }
  // May be called more than once in a test: each call adds another combo with the same id and
  // place, and takes the focus from the one before. The log is cleared last, after adding items
  // and moving the focus.
  CXMLFormSuperComboBox* Make(uint32_t kind, std::initializer_list<const char*> items) {
    auto* combo = new CXMLFormSuperComboBox(0);
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_HASSTRINGS | kind, CRect(20, 20, 180, 44), form.get(), 15901);
    for (const char* t : items) combo->AddString(t);
    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    form->log.clear();
    return combo;
  }
  // Sends the turn straight to the widget, wherever the real pointer is. The delta goes into the
  // vertical angle, positive for a turn away from the user; the handler has run by the time this
  // returns.
  static void Wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
  std::unique_ptr<CFakeFormWindow> form;
};

TEST_F(SuperComboInput, ArrowKeysWhileClosedStepOverDisabledItems) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN, {"one", "two", "three", "four"});
  combo->Items().SetItemDisabled(1, true);
  QLineEdit* edit = combo->GetEditPart();
  QTest::keyClick(edit, Qt::Key_Down);  // no current item: Down starts at the first
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(edit->text(), "one");
  // The edit part's new text reports its update and change, then the choice and the change.
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"command 15901 6", "command 15901 5", "command 15901 9", "command 15901 1"}));
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(combo->GetCurSel(), 2);  // "two" is disabled
  EXPECT_EQ(edit->text(), "three");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);  // nothing below the last item
  // The first Down goes from 2 to 3 and the second changes nothing.
  EXPECT_EQ(combo->GetCurSel(), 3);
  form->log.clear();
  QTest::keyClick(edit, Qt::Key_Down);
  // A key that cannot move the selection must not notify the form either.
  EXPECT_TRUE(form->log.empty());
  QTest::keyClick(edit, Qt::Key_Up);
  QTest::keyClick(edit, Qt::Key_Up);
  // From 3 to 2, then over the disabled 1 to 0.
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_FALSE(combo->GetDroppedState());

  // No current item: Up starts at the last.
  CXMLFormSuperComboBox* list = Make(CBS_DROPDOWNLIST, {"a", "b", "c"});
  // The list style has no edit part, so the key goes to the combo itself.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(list->GetWindowText(), "c");
}

TEST_F(SuperComboInput, ArrowKeysWhileOpenMoveOnlyTheHighlight) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST, {"a", "b", "c"});
  combo->SetCurSel(0);
  combo->ShowDropDown(true);
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  EXPECT_EQ(combo->GetDropWindow()->GetHighlight(), 0);
  QTest::keyClick(combo, Qt::Key_Up);  // already at the top
  EXPECT_EQ(combo->GetDropWindow()->GetHighlight(), 0);
  for (int i = 0; i < 4; ++i) QTest::keyClick(combo, Qt::Key_Down);
  // Four Downs from row 0 of three rows stop at the last row, with no wrap to the top.
  EXPECT_EQ(combo->GetDropWindow()->GetHighlight(), 2);
  EXPECT_EQ(combo->GetCurSel(), 0);
  combo->ShowDropDown(false);
}

TEST_F(SuperComboInput, WheelAccumulatesAndMovesByItemsOrRows) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST, {"a", "b", "c", "d"});
  combo->SetCurSel(2);
  // Half of the 120 that makes a move is only stored; the second 60 completes it and empties the
  // accumulator.
  Wheel(combo, 60);
  EXPECT_EQ(combo->GetWheelAccumulator(), 60);
  EXPECT_EQ(combo->GetCurSel(), 2);
  Wheel(combo, 60);  // two turns of +60 move once
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetWheelAccumulator(), 0);
  Wheel(combo, 240);  // one big turn moves once
  EXPECT_EQ(combo->GetCurSel(), 0);
  // The surplus of 120 is dropped, not carried over; otherwise it would cancel the -120 that
  // follows.
  EXPECT_EQ(combo->GetWheelAccumulator(), 0);
  Wheel(combo, -120);
  EXPECT_EQ(combo->GetCurSel(), 1);

  // Open: the wheel scrolls the drop-down by three rows.
  CXMLFormSuperComboBox* tall = Make(CBS_DROPDOWNLIST, {});
  for (int i = 0; i < 20; ++i) tall->AddString("row " + std::to_string(i));
  tall->SetMaxVisibleItems(5);
  tall->ShowDropDown(true);
  ASSERT_NE(tall->GetDropWindow(), nullptr);
  EXPECT_EQ(tall->GetTopIndex(), 0);
  Wheel(tall, -120);
  EXPECT_EQ(tall->GetTopIndex(), 3);
  // The scroll bar must move together with the top row, or the next drag would start from a stale
  // place.
  EXPECT_EQ(tall->GetDropWindow()->GetScrollBar()->value(), 3);
  Wheel(tall, 120);
  Wheel(tall, 120);
  // From 3 the first turn reaches 0 and the second has nowhere to go.
  EXPECT_EQ(tall->GetTopIndex(), 0);
  EXPECT_EQ(tall->GetCurSel(), -1);  // scrolling chooses nothing
  tall->ShowDropDown(false);
}

TEST_F(SuperComboInput, RightKeyCompletesAtTheEndOnly) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN, {"apple", "apricot"});
  QLineEdit* edit = combo->GetEditPart();
  // Without completion Right is an ordinary caret move.
  edit->setText("ap");
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(edit->text(), "ap");
  edit->setText("apr");  // set before completion is on: a text change completes too
  combo->ModifyFlags(0, SCF_AUTOCOMPLETE);
  edit->setCursorPosition(1);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(edit->text(), "apr");
  // The caret was inside the text, at 1, so Right moves it by one and completes nothing.
  EXPECT_EQ(edit->cursorPosition(), 2);
  edit->setCursorPosition(3);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(edit->text(), "apricot");
  // The caret stood at the end, so the text is completed from "apricot", the only item starting
  // with "apr". The added part is selected, so further typing replaces it.
  EXPECT_EQ(edit->selectedText(), "icot");
}

TEST_F(SuperComboInput, EditSelectionTopIndexAndDroppedRectangle) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN, {});
  for (int i = 0; i < 12; ++i) combo->AddString("item " + std::to_string(i));
  combo->GetEditPart()->setText("hello");
  EXPECT_EQ(combo->SetEditSel(1, 3), 1);
  // Start goes in the low word and end in the high word: 1 + 3 * 65536.
  EXPECT_EQ(combo->GetEditSel(), intptr_t(1 | (3 << 16)));
  EXPECT_EQ(combo->SetEditSel(2, -1), 1);  // -1 runs to the end
  // "hello" has 5 characters, so -1 becomes 5.
  EXPECT_EQ(combo->GetEditSel(), intptr_t(2 | (5 << 16)));
  EXPECT_EQ(combo->GetEditPart()->selectedText(), "llo");

  // Odd start values make any write to the rectangle visible.
  CRect rect(1, 2, 3, 4);
  combo->GetDroppedControlRect(&rect);
  EXPECT_EQ(rect, CRect(1, 2, 3, 4));  // closed: left alone
  EXPECT_EQ(combo->GetTopIndex(), -1);
  EXPECT_EQ(SendFormMessage(combo, CB_SETTOPINDEX, 2), -1);
  combo->SetMaxVisibleItems(4);
  combo->ShowDropDown(true);
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  combo->GetDroppedControlRect(&rect);
  const QRect g = combo->GetDropWindow()->geometry();
  // QRect's right() and bottom() name the last pixel inside, while CRect's edges lie one past it,
  // hence the + 1.
  EXPECT_EQ(rect, CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1));
  EXPECT_EQ(SendFormMessage(combo, CB_SETTOPINDEX, 5), 0);
  EXPECT_EQ(SendFormMessage(combo, CB_GETTOPINDEX), 5);
  // Twelve items have indexes 0 to 11, so 12 is refused.
  EXPECT_EQ(SendFormMessage(combo, CB_SETTOPINDEX, 12), -1);
  combo->ShowDropDown(false);

  CXMLFormSuperComboBox* list = Make(CBS_DROPDOWNLIST, {"a"});
  // Without an edit part there is no selection to read or set.
  EXPECT_EQ(list->GetEditSel(), -1);
  EXPECT_EQ(list->SetEditSel(0, 1), -1);
}

TEST_F(SuperComboInput, CheckMarkColumnShiftsEveryRow) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST, {"a", "b"});
  combo->Items().SetItemChecked(0, true);
  const int h = combo->RowHeight();
  // Sets or clears the check-mark flag while the list is closed, opens it with row 1 highlighted
  // and returns the colour at column x, halfway down the given row. It closes the list again so
  // that the next call starts afresh.
  auto rowFill = [&](bool checks, int x, int row) {
    combo->ModifyFlags(checks ? 0u : uint32_t(SCF_CHECKMARKS), checks ? uint32_t(SCF_CHECKMARKS) : 0u);
    combo->ShowDropDown(true);
    CXMLFormComboBoxDropWindow* drop = combo->GetDropWindow();
    drop->SelectRow(1);
    const COLORREF c = PixelAt(drop->grab().toImage(), x, row * h + h / 2);
    combo->ShowDropDown(false);
    return c;
  };
  // The highlight fill of row 1 starts (row height - 4) further right with the column on.
  EXPECT_EQ(rowFill(false, 1, 1), SysColor(13));
  // Column 1 now lies in the check-mark column, which the highlight leaves free, while h - 3 is
  // just past it.
  EXPECT_NE(rowFill(true, 1, 1), SysColor(13));
  EXPECT_EQ(rowFill(true, h - 3, 1), SysColor(13));
  // The checked row draws its mark inside the square.
  combo->ModifyFlags(0, SCF_CHECKMARKS);
  combo->ShowDropDown(true);
  const QImage image = combo->GetDropWindow()->grab().toImage();
  // QImage::save does not create directories, so the folder must exist first.
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../formctl"));
  EXPECT_TRUE(image.save(QStringLiteral(HX_BIN_DIR "/../formctl/combo-checks.png")));
  COLORREF back = 0;
  combo->GetBackColor(&back);
  bool marked = false;
  // Looks only at row 0 and the h - 4 columns of the square, so the item's text cannot pass for a
  // mark.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < h - 4; ++x) marked = marked || PixelAt(image, x, y) != back;
  EXPECT_TRUE(marked);
  combo->ShowDropDown(false);
}

TEST_F(SuperComboInput, HoverFlagFollowsTheButtonOfTheEditableStyle) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN, {"a"});
  const CRect button = combo->GetButtonRect();
  QTest::mouseMove(combo, QPoint(5, 5));
  EXPECT_FALSE(combo->IsMouseOverButton());
  // Two pixels inside the corner, so the point lies within the button.
  QTest::mouseMove(combo, QPoint(button.left + 2, button.top + 2));
  EXPECT_TRUE(combo->IsMouseOverButton());
  EXPECT_TRUE(combo->IsHoverTimerRunning());
  // The move is sent directly to the combo, so the flag is checked as soon as its handler has run.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(combo, &move);
  EXPECT_FALSE(combo->IsMouseOverButton());

  CXMLFormSuperComboBox* list = Make(CBS_DROPDOWNLIST, {"a"});
  // The same point (5, 5) was outside the button for the editable style above.
  QMouseEvent inside(QEvent::MouseMove, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(list, &inside);
  EXPECT_TRUE(list->IsMouseOverButton());  // the whole field counts for the list style
}

}  // namespace
