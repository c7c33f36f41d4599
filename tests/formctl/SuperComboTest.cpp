// The super combo box widget: CB_ messages by number, the edit part, validation by text and
// by index, the focus orders and frames of both styles, and its painted field.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "ui/SystemMetrics.h"

namespace {

// Drives the combo box inside a fake form window by messages, keys, mouse events and direct calls,
// then checks return values, edit text, geometry, pixels and the form's log. The fixture gives the
// focus to a second edit, 15802, so focus moves start from a known place. Most tests get a filled
// combo from Make; those that need other items or flags build their own. Selection has two sides,
// the item list and the text of the edit part, and several tests check when one follows the other.
// Where the log is compared, its order counts too.
class SuperCombo : public ::testing::Test {
 protected:
  // The form has to be shown and active before the focus is set, because Qt delivers the focus
  // only inside an active window.
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 200, 140, 224), form.get(), 15802, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
    other->setFocus();
    QApplication::processEvents();
  }
  // The rectangle is 160 wide and 24 high at the given top, so two combos can stand on one form.
  // The items get the indices 0 apple, 1 banana and 2 cherry, which the tests rely on.
  CXMLFormSuperComboBox* Make(uint32_t kind, int id = 15801, int top = 20) {
    auto* combo = new CXMLFormSuperComboBox(0);
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_HASSTRINGS | kind, CRect(20, top, 180, top + 24), form.get(), id);
    combo->AttachToolTip();
    for (const char* t : {"apple", "banana", "cherry"}) SendFormMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<intptr_t>(t));
    // Cleared last, so that a test finds only the entries it causes itself.
    form->log.clear();
    return combo;
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* other = nullptr;
};

TEST_F(SuperCombo, MessagesByNumber) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN);
  ASSERT_NE(combo->GetEditPart(), nullptr);
  EXPECT_EQ(combo->GetEditPart()->GetDlgCtrlID(), 108);
  EXPECT_EQ(SendFormMessage(combo, CB_GETCOUNT), 3);
  // The message answers with the index it selected, not with a plain success flag.
  EXPECT_EQ(SendFormMessage(combo, CB_SETCURSEL, 1), 1);
  // SetCurSel leaves the edit part alone; GetCurSel follows its text.
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "");
  // The edit part is still empty and no item has an empty text, so the answer is -1 although item
  // 1 was just set.
  EXPECT_EQ(SendFormMessage(combo, CB_GETCURSEL), -1);
  combo->GetEditPart()->SetWindowText("cherry");
  EXPECT_EQ(SendFormMessage(combo, CB_GETCURSEL), 2);
  std::string text;
  // The message parameter is the address of a std::string here, not of a character buffer. The
  // returned length is one more than the characters: 5 + 1 = 6 for apple, and 6 + 1 = 7 for cherry
  // below.
  EXPECT_EQ(SendFormMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<intptr_t>(&text)), 6);
  EXPECT_EQ(text, "apple");
  EXPECT_EQ(SendFormMessage(combo, CB_GETLBTEXTLEN, 2), 7);
  // A beginning is not enough for a match: "ban" finds nothing, while the whole text "banana"
  // gives index 1.
  EXPECT_EQ(SendFormMessage(combo, CB_SELECTSTRING, uintptr_t(-1), reinterpret_cast<intptr_t>("ban")), -1);
  EXPECT_EQ(SendFormMessage(combo, CB_SELECTSTRING, uintptr_t(-1), reinterpret_cast<intptr_t>("banana")), 1);
  combo->ResetContent();
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "cherry");  // only CB_RESETCONTENT empties it
  // Puts one item back, so that the count of 0 below is the work of the message and not of the
  // earlier ResetContent call.
  combo->AddString("x");
  EXPECT_EQ(SendFormMessage(combo, CB_RESETCONTENT), 0);
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "");
  EXPECT_EQ(combo->GetCount(), 0);
  // Starts at 5 so that the -1 is seen to be written. With true the value goes from the control to
  // the variable, and with false, as below, from the variable to the control.
  int index = 5;
  DDX_XMLFormCBIndex(form.get(), 15801, true, index);
  EXPECT_EQ(index, -1);
  std::string s = "typed";
  DDX_XMLFormCBString(form.get(), 15801, false, s);
  EXPECT_EQ(combo->GetWindowText(), "typed");
}

// Checks that the first painting copies the current item's text into the edit part and that a
// later one does not. repaint() paints at once, so the text can be read without running the event
// loop.
TEST_F(SuperCombo, PaintingPushesTheCurrentItemOnce) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN);
  combo->SetCurSel(2);
  combo->repaint();
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "cherry");
  combo->SetCurSel(0);
  combo->repaint();
  // The two sides now differ: the edit part keeps cherry from the first painting while the item
  // list already stands on apple.
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "cherry");
  EXPECT_EQ(combo->Items().GetCurrentText(), "apple");
}

TEST_F(SuperCombo, ValidationByTextAndByIndex) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST);
  // The rule asks for an integer, so the item text "banana" must fail it.
  XmlFormValidationRule rule{15801, XMLFORM_VALIDATE_SIMPLE_INTEGER, "", "Pick:", true};
  combo->SetValidationRule(&rule);
  combo->SetCurSel(1);
  // Starts at 1 so that the 0 below is seen to be written. The return value 1 is the same for a
  // failed and a passed check; only this variable carries the verdict.
  int result = 1;
  EXPECT_EQ(SendFormMessage(combo, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  // The tip text is the rule's "Pick:" and the message, with one blank added at both ends.
  EXPECT_EQ(combo->GetToolTip()->GetText(), " Pick: The input value must be a valid integer. ");
  EXPECT_EQ(combo->GetToolTip()->GetTipRect().left, combo->GetWindowRect().right + 2);
  // With this entry the index is judged in place of the text: banana becomes 1, a valid integer,
  // so the same rule now passes.
  XmlFormDataTypeEntry asIndex{15801, XMLFORM_DATA_INDEX};
  combo->SetSecondarySetting(&asIndex);
  EXPECT_EQ(combo->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
}

// Compares the order of notifications and the grown frame of both styles, since the editable combo
// and the plain list differ in each.
TEST_F(SuperCombo, FocusOrdersAndFrames) {
  CXMLFormSuperComboBox* editable = Make(CBS_DROPDOWN, 15801, 20);
  CXMLFormSuperComboBox* list = Make(CBS_DROPDOWNLIST, 15803, 80);
  form->log.clear();
  editable->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The old control reports its loss first. The editable combo then reports its focus twice, once
  // before and once after the command, whereas the list below reports it once, after the command.
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15802 0", "focus 15801 1", "command 15801 3", "focus 15801 1"}));
  // The focused frame grows by 4 pixels on all four sides: 20 - 4 = 16 and 180 + 4 = 184 across,
  // 44 + 4 = 48 at the bottom.
  EXPECT_EQ(ToCRect(editable->geometry()), CRect(16, 16, 184, 48));
  EXPECT_TRUE(editable->GetEditPart()->hasFocus());
  form->log.clear();
  list->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(editable->geometry()), CRect(20, 20, 180, 44));
  // The list style grows by 4 at the left, top and bottom, but its right edge goes in by 2, from
  // 180 to 178.
  EXPECT_EQ(ToCRect(list->geometry()), CRect(16, 76, 178, 108));
  // On leaving, the command comes before the focus entry, and the old combo is finished before the
  // new one reports anything.
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15801 4", "focus 15801 0", "command 15803 3", "focus 15803 1"}));
}

TEST_F(SuperCombo, PaintedField) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST);
  QImage image = combo->grab().toImage();
  const int w = image.width(), h = image.height();
  // The top left edge has two rings of different colours, at (0, 0) and (1, 1), and the bottom
  // right corner has a third colour.
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(16));
  EXPECT_EQ(PixelAt(image, 1, 1), SysColor(21));
  EXPECT_EQ(PixelAt(image, w - 1, h - 1), SysColor(20));
  const CRect button = combo->GetButtonRect();
  // The outermost pixel of the button has its edge colour; two pixels in, the face colour begins.
  EXPECT_EQ(PixelAt(image, button.left, button.top), SysColor(22));
  EXPECT_EQ(PixelAt(image, button.left + 2, button.top + 2), SysColor(15));
  // QImage::save creates no directories, so the path has to exist first. HX_BIN_DIR must be a
  // string literal, as it is joined to the next one at compile time.
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../formctl"));
  EXPECT_TRUE(image.save(QStringLiteral(HX_BIN_DIR "/../formctl/combo.png")));
}

}  // namespace

namespace {

TEST_F(SuperCombo, DropDownByKeysAndMouse) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWN);
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  bool formSawEscape = false;
  // Returning false lets the key go on to the control. The flag is captured by reference, so the
  // hook must not run after this test body has ended.
  form->m_preTranslateHook = [&](QWidget*, QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) formSawEscape = true;
    return false;
  };
  form->log.clear();
  QTest::keyClick(combo->GetEditPart(), Qt::Key_Escape);
  // The form pre-translates it first and passes it on; a closed combo then keeps it: the
  // form hears nothing of it.
  EXPECT_TRUE(formSawEscape);
  EXPECT_TRUE(form->log.empty());
  EXPECT_FALSE(combo->GetDroppedState());
  form->log.clear();
  QTest::keyClick(combo->GetEditPart(), Qt::Key_F4);
  // An assertion that ends the test, because the drop window is used through its pointer from here
  // on.
  ASSERT_TRUE(combo->GetDroppedState());
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  EXPECT_TRUE(combo->GetDropWindow()->isVisible());
  EXPECT_TRUE(combo->GetEditPart()->hasFocus());  // the drop-down takes no focus
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15801 7"}));
  QTest::keyClick(combo->GetEditPart(), Qt::Key_Down);
  QTest::keyClick(combo->GetEditPart(), Qt::Key_Down);
  // Nothing was chosen yet, so the first Down goes to row 0 and the second to row 1.
  EXPECT_EQ(combo->GetDropWindow()->GetHighlight(), 1);
  form->log.clear();
  QTest::keyClick(combo->GetEditPart(), Qt::Key_Return);
  // Events are run before the log is compared, so that posted notifications are counted as well.
  QApplication::processEvents();
  EXPECT_FALSE(combo->GetDroppedState());
  EXPECT_EQ(combo->GetEditPart()->GetWindowText(), "banana");
  EXPECT_EQ(combo->GetCurSel(), 1);
  // The order matters to a form that reacts to these codes: 9 first, then 8, and 1 last.
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15801 9", "command 15801 8", "command 15801 1"}));
  // F4 twice: open and closed without a choice.
  QTest::keyClick(combo->GetEditPart(), Qt::Key_F4);
  QTest::keyClick(combo->GetEditPart(), Qt::Key_F4);
  EXPECT_FALSE(combo->GetDroppedState());
  EXPECT_EQ(form->log.back(), "command 15801 10");
  // A disabled row is skipped by the keys and a release there neither chooses nor closes.
  combo->Items().SetItemDisabled(2, true);
  // The window pointer is fetched again after this opening, as an earlier one is not to be kept
  // over a close.
  combo->ShowDropDown(true);
  CXMLFormComboBoxDropWindow* drop = combo->GetDropWindow();
  ASSERT_NE(drop, nullptr);
  const int h = combo->RowHeight();
  // Two pixels below 2 * h lies past the border and inside the third row, the disabled one. No
  // press is sent, since the release alone would make the choice.
  QTest::mouseMove(drop, QPoint(5, 2 * h + 2));
  QTest::mouseRelease(drop, Qt::LeftButton, {}, QPoint(5, 2 * h + 2));
  QApplication::processEvents();
  EXPECT_TRUE(combo->GetDroppedState());
  // A press outside closes it and goes no further (pressed through the window, as the
  // window system delivers it).
  form->log.clear();
  QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, other->geometry().center());
  QApplication::processEvents();
  EXPECT_FALSE(combo->GetDroppedState());
  // Had the press reached the other edit, that edit would have the focus now.
  EXPECT_TRUE(combo->GetEditPart()->hasFocus());
}

TEST_F(SuperCombo, OpensUpwardsNearTheScreenBottom) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect s = screen->geometry();
  // The combo sits at 100 to 124 inside the form, so only about 26 pixels remain beneath it on the
  // screen, too few for three rows of text.
  form->move(0, s.height() - 150);
  QApplication::processEvents();
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST, 15801, 100);
  combo->ShowDropDown(true);
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  const CRect rect = combo->GetWindowRect();
  const QRect drop = combo->GetDropWindow()->geometry();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to compare it with the
  // outer edge that CRect uses.
  EXPECT_LE(drop.bottom() + 1, rect.top);
  // Three rows, and one pixel of border at the top and one at the bottom.
  EXPECT_EQ(drop.height(), 3 * combo->RowHeight() + 2);
  combo->ShowDropDown(false);
}

}  // namespace

namespace {

TEST_F(SuperCombo, InlineCompletion) {
  auto* combo = new CXMLFormSuperComboBox(0);
  combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(20, 20, 180, 44), form.get(), 15801);
  combo->ModifyFlags(0, SCF_AUTOCOMPLETE);
  // The literal is split before "cho" because c is a hexadecimal digit and would otherwise be read
  // as part of the escape \xA9.
  for (const char* t : {"apple", "apricot", "\xC3\xA9t\xC3\xA9", "\xC3\xA9" "cho"}) combo->AddString(t);
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  QLineEdit* edit = combo->GetEditPart();
  QTest::keyClicks(edit, "ap");
  // Both apple and apricot begin with "ap"; the one added first wins. The completed part is
  // selected, so the next key typed replaces it.
  EXPECT_EQ(edit->text(), "apple");
  EXPECT_EQ(edit->selectedText(), "ple");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "ap");  // the selection goes, nothing completes again
  edit->clear();
  // The accented letter is sent with its own text, because the simple key click takes one plain
  // character.
  QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
  QTest::keyClick(edit, 'c');
  EXPECT_EQ(edit->text(), QString::fromUtf8("\xC3\xA9" "cho"));
  EXPECT_EQ(edit->selectedText(), "ho");
}

}  // namespace

namespace {

TEST_F(SuperCombo, FilteredDropDown) {
  auto* combo = new CXMLFormSuperComboBox(0);
  combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(20, 20, 180, 44), form.get(), 15801);
  combo->ModifyFlags(0, SCF_FILTERLIST);
  for (const char* t : {"apple", "banana", "apricot"}) combo->AddString(t);
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  QLineEdit* edit = combo->GetEditPart();
  QTest::keyClicks(edit, "ap");
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  // A list opened by filtering has a window but does not count as dropped, so code that asks for
  // the state gets a different answer than code that asks for the window.
  EXPECT_FALSE(combo->GetDroppedState());
  ASSERT_EQ(combo->GetDropWindow()->Rows().size(), 2u);
  // Row 1 of the filtered list is item 2 of the combo, as banana is left out. Row numbers must
  // therefore not be used as item indices here.
  EXPECT_EQ(combo->GetDropWindow()->Rows()[1].strText, "apricot");
  EXPECT_EQ(edit->text(), "ap");
  // Choosing the second row of the filtered list picks "apricot".
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(edit->text(), "apricot");
  EXPECT_EQ(combo->GetDropWindow(), nullptr);
  // Emptying the text closes a filtered drop-down.
  edit->selectAll();
  // Typing over the selected text leaves just "b", which opens a new filtered list with banana in
  // it.
  QTest::keyClick(edit, Qt::Key_B);
  ASSERT_NE(combo->GetDropWindow(), nullptr);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(combo->GetDropWindow(), nullptr);
}

}  // namespace

namespace {

// The same two button pixels are read closed, dropped and closed again: the outer one goes from
// colour 22 to 16 and back, the inner one from 20 to 15.
TEST_F(SuperCombo, ButtonPushedWhileDropped) {
  CXMLFormSuperComboBox* combo = Make(CBS_DROPDOWNLIST);
  const CRect button = combo->GetButtonRect();
  QImage closed = combo->grab().toImage();
  EXPECT_EQ(PixelAt(closed, button.left, button.top), SysColor(22));
  EXPECT_EQ(PixelAt(closed, button.left + 1, button.top + 1), SysColor(20));
  combo->ShowDropDown(true);
  QImage dropped = combo->grab().toImage();
  EXPECT_EQ(PixelAt(dropped, button.left, button.top), SysColor(16));
  EXPECT_EQ(PixelAt(dropped, button.left + 1, button.top + 1), SysColor(15));
  combo->ShowDropDown(false);
  EXPECT_EQ(PixelAt(combo->grab().toImage(), button.left, button.top), SysColor(22));
}

}  // namespace

namespace {

TEST_F(SuperCombo, DropDownScrollBarAndGrip) {
  auto* combo = new CXMLFormSuperComboBox(0);
  combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(20, 20, 180, 44), form.get(), 15801);
  // Thirty rows, "row 100" to "row 129", all of the same length.
  for (int i = 0; i < 30; ++i) combo->AddString("row " + std::to_string(100 + i));
  // Five rows shown out of thirty make the scroll bar necessary.
  combo->SetMaxVisibleItems(5);
  combo->ShowDropDown(true);
  CXMLFormComboBoxDropWindow* drop = combo->GetDropWindow();
  ASSERT_NE(drop, nullptr);
  ASSERT_NE(drop->GetScrollBar(), nullptr);
  drop->GetScrollBar()->setValue(7);
  EXPECT_EQ(drop->GetTopRow(), 7);
  drop->SelectRow(20);
  // With five rows visible, row 20 is in view only if the top row is at least 20 - 4 = 16.
  EXPECT_GE(drop->GetTopRow(), 16);
  // The grip never sizes below the scroll-bar metrics plus one.
  const CRect grip = drop->GripRect();
  QTest::mousePress(drop, Qt::LeftButton, {}, QPoint(grip.left + 2, grip.top + 2));
  // A point far up and left of the window asks for a negative size, which brings out the lower
  // limit.
  QTest::mouseMove(drop, QPoint(-200, -200));
  EXPECT_EQ(drop->size(), QSize(GetFormSystemMetrics(SM_CXVSCROLL) + 1, GetFormSystemMetrics(SM_CYVSCROLL) + 1));
  // Built by hand so that the event says the left button is held during the move.
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), drop->mapToGlobal(QPointF(300, 200)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(drop, &move);
  // The pointer was pressed a little inside the grip and keeps that distance from the edge, so the
  // window ends up wider than the pointer's 300.
  EXPECT_GT(drop->width(), 300);
  QTest::mouseRelease(drop, Qt::LeftButton, {}, QPoint(300, 200));
  // Letting go after sizing must not count as a choice or as a click that closes the list.
  EXPECT_TRUE(combo->GetDroppedState());
  combo->ShowDropDown(false);
}

}  // namespace
