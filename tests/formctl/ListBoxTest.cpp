// The list box and the scroll bar of the forms on an active fake form window.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormComboBox.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormListBox.h"

namespace {

// Checks how the list box orders, sizes, validates and paints itself, then the scroll bar's target
// arithmetic and the combo box. The fixture puts a list box and an edit on a fake form window that
// logs focus changes and typed characters as text lines. Tests move the Qt focus between the two
// controls, let processEvents deliver what is pending, and compare geometry, styles, tool tip and
// log. The log keeps growing, so it is cleared wherever a comparison should cover just the steps
// that follow.
TEST(ListOrder, LettersWithoutCaseThenBytes) {
  EXPECT_TRUE(ListTextLess("A", "b"));
  EXPECT_TRUE(ListTextLess("a", "B"));
  // Neither spelling is less than the other, so the two count as equal. Answering true in either
  // direction would make case decide the order.
  EXPECT_FALSE(ListTextLess("A", "a"));
  EXPECT_FALSE(ListTextLess("a", "A"));
  EXPECT_TRUE(ListTextLess("_", "z"));  // bytes: 95 before the folded 122
  EXPECT_TRUE(ListTextLess("ab", "abc"));
  EXPECT_TRUE(ListTextLess("1", "a"));
  // The first byte is 195, above 122 for z. Compared as signed chars it would be -61 and sort
  // first, so the bytes must be taken as unsigned.
  EXPECT_TRUE(ListTextLess("z", "\xC3\xA9"));
}

class ListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    list = new CXMLFormListBox;
    list->SetValidationRule(nullptr);
    list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_SORT, CRect(20, 20, 140, 120), form.get(),
                 15001);
    list->AttachToolTip();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(200, 20, 300, 44), form.get(), 15002, WS_EX_CLIENTEDGE);
    // A widget gets keyboard focus only in an active window. If this assertion fails in SetUp,
    // gtest skips the test body.
    ASSERT_TRUE(ShowActive(form.get()));
    // The form itself takes the focus, so a later setFocus on the list or the edit is a real
    // change and runs its focus handling.
    form->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->GetText(i));
    return items;
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormListBox* list = nullptr;
  CXMLFormEdit* other = nullptr;
};

TEST_F(ListBox, SortedItemsAndData) {
  for (const char* text : {"b", "A", "a", "B"}) list->AddString(text);
  // Equal texts keep the order in which they were added: A came before a, and b before B.
  EXPECT_EQ(Items(), (std::vector<std::string>{"A", "a", "b", "B"}));
  EXPECT_EQ(list->SetItemData(2, 77), 0);
  EXPECT_EQ(list->GetItemData(2), 77);
  EXPECT_EQ(list->SetItemData(9, 1), -1);
  // The search ignores case, so "B" finds "b" at index 2 before it reaches the exact spelling at
  // 3.
  EXPECT_EQ(list->FindStringExact(-1, "B"), 2);
  // InsertString puts the text where it is told, even in a sorted list: "zz" goes to the top.
  EXPECT_EQ(list->InsertString(0, "zz"), 0);
  EXPECT_EQ(list->InsertString(9, "x"), -1);
  // The result is the number of items left: five with "zz", four after it is gone.
  EXPECT_EQ(list->DeleteString(0), 4);
  EXPECT_EQ(list->SetCurSel(1), 1);
  EXPECT_EQ(list->GetCurSel(), 1);
  // An index past the end fails and also drops the selection made before, as the next check shows.
  EXPECT_EQ(list->SetCurSel(7), -1);
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(ListBox, FocusGrowsLeftTopBottomAndShrinksRight) {
  list->setFocus();
  QApplication::processEvents();
  // Focus moves left and top out by 4 and bottom down by 4, but pulls right in by 2: 140 becomes
  // 138.
  EXPECT_EQ(ToCRect(list->geometry()), CRect(16, 16, 138, 124));
  EXPECT_TRUE(list->GetExStyle() & WS_EX_DLGMODALFRAME);
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(list->geometry()), CRect(20, 20, 140, 120));
  EXPECT_EQ(list->GetExStyle(), WS_EX_CLIENTEDGE);
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15001 1", "focus 15001 0", "focus 15002 1"}));
}

TEST_F(ListBox, FailingValidationSelectsTheFirstItemAndTipsToTheRight) {
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "Pick:", true};
  list->SetValidationRule(&rule);
  list->AddString("one");
  list->AddString("two");
  // With no current row the value is empty, which fails the rule. The selection is cleared too, so
  // that the selected first item can be put down to the validation.
  list->setCurrentRow(-1);
  list->clearSelection();
  other->setFocus();
  QApplication::processEvents();
  int result = 1;
  // The return value 1 says that the message was handled; the verdict comes back through the
  // pointer. As result starts at 1, the 0 must have been written by the handler.
  EXPECT_EQ(SendFormMessage(list, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(list->hasFocus());
  EXPECT_TRUE(list->item(0)->isSelected());
  CXMLFormCtrlToolTip* tip = list->GetToolTip();
  ASSERT_TRUE(tip && tip->isVisible());
  EXPECT_EQ(tip->GetText(), " Pick: No Characters Found. ");
  // Read after the validation, because the focus it sets moves the right edge that the tip is
  // placed against.
  const CRect window = list->GetWindowRect();
  EXPECT_EQ(tip->GetTipRect().left, window.right + 2);
  EXPECT_EQ(tip->GetTipRect().top, window.top);
  // The current item's text is the value.
  list->SetCurSel(0);
  EXPECT_EQ(list->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(tip->isVisible());
}

TEST_F(ListBox, TabAndColours) {
  list->AddString("row");
  list->setFocus();
  QApplication::processEvents();
  form->log.clear();
  QTest::keyClick(list, Qt::Key_Tab);
  // Tab reaches the form as character 9, and no focus line follows, so the key does not move the
  // focus by itself.
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9"}));
  other->setFocus();
  QApplication::processEvents();
  list->SetBackColor(RGB(200, 0, 0));
  list->SetTextColor(RGB(0, 0, 200));
  COLORREF c = 0;
  EXPECT_TRUE(list->GetBackColor(&c));
  EXPECT_EQ(c, RGB(200, 0, 0));
  QImage image = list->grab().toImage();
  // The list is 120 by 100 with a single row at the top, so this point shows bare background and
  // no text.
  EXPECT_EQ(PixelAt(image, 100, 90), RGB(200, 0, 0));
  // The client edge around it.
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(16));
}

TEST(ScrollBar, ScrollTargets) {
  struct Case {
    int32_t code, position, given, minimum, maximum, target;
  };
  // A page is a tenth of the range in whole numbers: 95 gives 9, 60 gives 6, and 5 gives 0, so
  // that bar does not move. Results are clamped, as 56 + 6 stops at 60. The given value counts
  // only for the two thumb codes, and code 7 leaves the position alone.
  const Case cases[] = {
      {SB_PAGEDOWN, 0, 0, 0, 95, 9},     {SB_PAGEUP, 20, 0, 0, 95, 11},  {SB_PAGEDOWN, 2, 0, 0, 5, 2},
      {SB_LINEDOWN, 95, 0, 0, 95, 95},   {SB_LINEUP, 0, 0, 0, 95, 0},    {SB_LINEDOWN, 3, 0, 0, 95, 4},
      {SB_THUMBTRACK, 3, 40, 0, 95, 40}, {SB_THUMBPOSITION, 3, 41, 0, 95, 41},
      {SB_PAGEDOWN, 50, 0, 0, 60, 56},   {SB_PAGEDOWN, 56, 0, 0, 60, 60}, {7, 12, 0, 0, 60, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CXMLFormScrollBar::ScrollTarget(c.code, c.position, c.given, c.minimum, c.maximum), c.target)
        << c.code << " at " << c.position;
}

TEST(ScrollBar, ActionsUseOurSteps) {
  CFakeFormWindow form;
  auto* bar = new CXMLFormScrollBar;
  bar->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 27, 200), &form, 15003);
  bar->SetScrollRange(0, 60);
  bar->setValue(50);
  EXPECT_EQ(bar->orientation(), Qt::Vertical);
  // Qt's own page step stays 0, so the moves below must come from the bar's own arithmetic: 50,
  // 56, 60 after clamping, 54, then 53 by a line step.
  EXPECT_EQ(bar->pageStep(), 0);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar->value(), 56);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar->value(), 60);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 60);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar->value(), 54);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(bar->value(), 53);
  ASSERT_TRUE(ShowActive(&form));
  bar->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(form.log.back(), "focus 15003 1");
  QTest::keyClick(bar, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), 59);
  QTest::keyClick(bar, Qt::Key_Tab);
  EXPECT_EQ(form.log.back(), "char 9");
  EXPECT_EQ(bar->GetToolTip(), nullptr);
}

}  // namespace


namespace {

TEST(ComboBox, FocusValidationAndTab) {
  CFakeFormWindow form;
  auto* combo = new CXMLFormComboBox;
  XmlFormValidationRule rule{15201, XMLFORM_VALIDATE_SIMPLE_INTEGER, "", "Number:", true};
  combo->SetValidationRule(&rule);
  combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(20, 20, 140, 44), &form, 15201);
  combo->AttachToolTip();
  combo->addItems({"12", "abc"});
  auto* other = new CXMLFormEdit;
  other->Create(WS_CHILD | WS_VISIBLE, CRect(200, 20, 300, 44), &form, 15202, WS_EX_CLIENTEDGE);
  ASSERT_TRUE(ShowActive(&form));
  other->setFocus();
  QApplication::processEvents();
  combo->setFocus();
  QApplication::processEvents();
  // The same growth as for the list box: 4 out at left, top and bottom, 2 in at right.
  EXPECT_EQ(ToCRect(combo->geometry()), CRect(16, 16, 138, 48));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(combo->geometry()), CRect(20, 20, 140, 44));

  combo->setCurrentIndex(1);
  int result = 1;
  EXPECT_EQ(SendFormMessage(combo, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(combo->GetToolTip()->isVisible());
  EXPECT_EQ(combo->GetToolTip()->GetText(), " Number: The input value must be a valid integer. ");
  EXPECT_EQ(combo->GetToolTip()->GetTipRect().left, combo->GetWindowRect().right + 2);
  // The refused text is selected, so that typing replaces it.
  EXPECT_EQ(combo->lineEdit()->selectedText(), "abc");
  combo->setCurrentIndex(0);
  EXPECT_EQ(combo->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
  form.log.clear();
  // The key goes to the inner line edit, where typing in an editable combo box lands; the form
  // must still hear of the Tab.
  QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(form.log, (std::vector<std::string>{"char 9"}));
  combo->SetBackColor(RGB(1, 2, 3));
  COLORREF c = 0;
  EXPECT_TRUE(combo->GetBackColor(&c));
  EXPECT_EQ(c, RGB(1, 2, 3));
}

}  // namespace
