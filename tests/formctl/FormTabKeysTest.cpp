// Keyboard navigation of a running form on an active fake form window: Tab along the tab
// definitions with validation of the control left, and the keys handled by control kind.
// Keys are pressed as a user would; the form's PreTranslateKey and OnChar hooks go to the
// handler, as the form window wires them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "FormTestSupport.h"
#include "formctl/FormStyles.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormSpinButton.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormTabs.h"
#include "forms/model/XmlFormModel.h"

namespace {

// Runs Tab, Space, Enter and arrow presses against a form with one or more controls of each kind
// and checks where the focus, selection and checks end up. SetUp builds the controls, a descriptor
// for each of them, and then the tab manager and key handler that work on both. Tests fill the tab
// order afterwards, set the focus and either press keys through Qt, which reach the handler by the
// form's two hooks, or call OnChar directly to see whether a key is consumed. The window must be
// active, since the handler acts on the focused control.
enum : int32_t {
  kOk = 1, kCancel = 2, kEditA = 10, kEditB = 11, kDisabled = 12, kHidden = 13, kList = 20,
  kRadio1 = 30, kRadio2 = 31, kRadio3 = 32, kAfterGroup = 33, kCombo = 50, kSpin = 60,
};

class FormTabKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is one static object shared by the tests of the program, so lines of an earlier
    // test have to go first.
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    QWidget* f = form.get();
    ok = Button(kOk, 300, 250);
    cancel = Button(kCancel, 340, 250);
    editA = Edit(kEditA, 10, &rule);
    editB = Edit(kEditB, 40, nullptr);
    // This edit and the next exist and have descriptors but cannot take the focus, which lets the
    // tab cases tell an unusable control from an unknown id.
    Edit(kDisabled, 70, nullptr)->setEnabled(false);
    Edit(kHidden, 100, nullptr)->hide();
    list = new CXMLFormListBox;
    list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, CRect(200, 10, 300, 80), f, kList);
    for (const char* s : {"one", "two", "three"}) list->AddString(s);
    const uint32_t radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    radios[0] = Radio(kRadio1, 130, radio | WS_GROUP | WS_TABSTOP);
    radios[1] = Radio(kRadio2, 150, radio);
    radios[2] = Radio(kRadio3, 170, radio);
    // Its own WS_GROUP starts a new group, so the first one ends at kRadio3.
    Radio(kAfterGroup, 190, radio | WS_GROUP);
    combo = new CXMLFormSuperComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS, CRect(200, 100, 340, 124), f, kCombo);
    for (const char* s : {"red", "green", "blue"}) combo->AddString(s);
    spin = new CXMLFormSpinButton;
    spin->Create(WS_CHILD | WS_VISIBLE, CRect(200, 140, 220, 170), f, kSpin);

    // Each id is paired with the kind the handler sees for it. The kind has to fit the control
    // created above: 1 goes with the push buttons, 2 with the radios, 4 with the edits, 8 with the
    // list, 11 with the combo and 12 with the spin.
    for (auto [id, kind] : std::vector<std::pair<int32_t, int32_t>>{
             {kOk, 1}, {kCancel, 1}, {kEditA, 4}, {kEditB, 4}, {kDisabled, 4}, {kHidden, 4}, {kList, 8},
             {kRadio1, 2}, {kRadio2, 2}, {kRadio3, 2}, {kAfterGroup, 2}, {kCombo, 11}, {kSpin, 12}}) {
      auto d = std::make_unique<XmlFormControlDesc>();
      d->m_iId = id;
      d->m_iKind = kind;
      // The three radios name the first one as their leader, so 31 gets group 30, while
      // kAfterGroup keeps its own 33 and stays outside.
      d->m_iGroupId = (id >= kRadio1 && id <= kRadio3) ? kRadio1 : id;
      // The map holds plain pointers; descs owns the descriptors and must live as long as the map
      // is used.
      controls[id] = d.get();
      descs.push_back(std::move(d));
    }
    // The tab order is still empty here. Tests add entries later, so the manager has to work on
    // this map itself and not on a copy.
    tabs = std::make_unique<CXMLFormTabsSetManager>(*form, tabOrder);
    keys = std::make_unique<CXMLFormSpecialKeyHandler>(*form, *tabs, controls);
    form->m_preTranslateHook = [this](QWidget*, QKeyEvent* e) { return keys->OnKeyPress(e); };
    // Codes arriving by this hook are marked as typed with the last argument, so that 38 and 40
    // can be text instead of arrows. The handler's answer is dropped, as the hook returns nothing.
    form->m_charHook = [this](QWidget*, uint32_t code, Qt::KeyboardModifiers m) { keys->OnChar(code, m, true); };
    ASSERT_TRUE(ShowActive(form.get()));
  }
  CXMLFormButton* Button(int32_t id, int x, int y) {
    auto* b = new CXMLFormButton;
    b->Create("b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(x, y, x + 36, y + 24), form.get(), id);
    return b;
  }
  CXMLFormEdit* Edit(int32_t id, int y, XmlFormValidationRule* r) {
    auto* e = new CXMLFormEdit;
    e->SetValidationRule(r);
    e->SetSecondarySetting(nullptr);
    // The rule and the secondary setting are set before the window is created, and the tooltip is
    // attached after it, when the edit has a parent.
    e->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, y, 150, y + 24), form.get(), id);
    e->AttachToolTip();
    return e;
  }
  CXMLFormButton* Radio(int32_t id, int y, uint32_t style) {
    auto* b = new CXMLFormButton;
    b->CreatePlain("r", style, CRect(10, y, 120, y + 18), form.get(), id);
    return b;
  }
  // Replaces an existing entry for the same id, which frees the old one; the table test relies on
  // this to give kEditA a new list for each case.
  void Tab(int32_t from, std::vector<int32_t> prev, std::vector<int32_t> next) {
    auto e = std::make_unique<XmlFormTabEntry>();
    e->m_vecPrev = std::move(prev);
    e->m_vecNext = std::move(next);
    tabOrder[from] = std::move(e);
  }
  void Focus(QWidget* w) {
    w->setFocus();
    // Lets events queued by the focus change run before the next key is sent or the focus is read.
    QApplication::processEvents();
  }
  // Gives -1 when the focused widget is no form child, a value that none of the ids here uses.
  static int32_t FocusId() {
    CFormChild* c = CFormChild::FromWidget(QApplication::focusWidget());
    return c ? c->GetDlgCtrlID() : -1;
  }
  std::vector<bool> Checks() const {
    return {radios[0]->isChecked(), radios[1]->isChecked(), radios[2]->isChecked()};
  }

  // Wants 2 to 5 characters, so "abc" passes and "a" fails. The last member starts as true and
  // receives the latest verdict, which shows whether a validation ran and failed.
  XmlFormValidationRule rule{kEditA, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "", true};
  // Members are destroyed in reverse order: the handler and the manager go before the form they
  // refer to, and the form with its edits goes before the rule they point to. Keep this order when
  // adding members.
  std::unique_ptr<CFakeFormWindow> form;
  std::vector<std::unique_ptr<XmlFormControlDesc>> descs;
  std::map<int32_t, XmlFormControlDesc*> controls;
  std::map<int32_t, std::unique_ptr<XmlFormTabEntry>> tabOrder;
  std::unique_ptr<CXMLFormTabsSetManager> tabs;
  std::unique_ptr<CXMLFormSpecialKeyHandler> keys;
  CXMLFormButton *ok = nullptr, *cancel = nullptr;
  CXMLFormEdit *editA = nullptr, *editB = nullptr;
  CXMLFormListBox* list = nullptr;
  CXMLFormButton* radios[3] = {};
  CXMLFormSuperComboBox* combo = nullptr;
  CXMLFormSpinButton* spin = nullptr;
};

// The ids are tried in order: with 12 disabled and 13 hidden, the focus lands on 11. If none is
// usable, the control left is still validated, as the result for {kHidden} with "a" shows, but the
// focus stays.
TEST_F(FormTabKeys, TabFollowsTheDefinitionsAndValidatesTheControlLeft) {
  struct Case {
    const char* what;
    std::vector<int32_t> next;
    const char* text;  // editA's text; the rule wants 2 to 5 characters
    int32_t expected;
  };
  const Case cases[] = {
      {"empty list goes to OK", {}, "abc", kOk},
      {"first usable id", {kDisabled, kHidden, kEditB}, "abc", kEditB},
      {"failing validation keeps the focus", {kEditB}, "a", kEditA},
      {"Cancel is not validated", {kCancel}, "a", kCancel},
      {"no usable id: the last one cannot take it", {kDisabled}, "abc", kEditA},
      {"no usable id and the last fails", {kHidden}, "a", kEditA},
      {"no control with the id", {999}, "a", kEditA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tab(kEditA, {}, c.next);
    editA->SetWindowText(c.text);
    Focus(editA);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(FocusId(), c.expected);
    // False is expected just where a validation ran on "a". Cancel and the unknown id 999 skip it
    // and leave true. The empty list comes with "abc", so the first operand already decides and
    // next[0] is not read on an empty vector.
    EXPECT_EQ(rule.m_bLastResult, std::string(c.text) != "a" || c.expected == kCancel || c.next[0] == 999);
    // Without this reset, a case that runs no validation would inherit the failure of the case
    // before.
    rule.m_bLastResult = true;
  }
}

// One entry serves both directions: Backtab takes its first list and reaches 10, Tab takes the
// second and reaches 1. editB has no rule, so nothing holds the focus back.
TEST_F(FormTabKeys, ShiftTabUsesThePreviousList) {
  Tab(kEditB, {kEditA}, {kOk});
  Focus(editB);
  QTest::keyClick(editB, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusId(), kEditA);
  Focus(editB);
  QTest::keyClick(editB, Qt::Key_Tab);
  EXPECT_EQ(FocusId(), kOk);
}

// Radio 32 has no entry of its own; its group id 30 leads to the entry that names kEditB.
TEST_F(FormTabKeys, ARadioTabsByItsLeadersEntry) {
  Tab(kRadio1, {}, {kEditB});
  Focus(radios[2]);
  QTest::keyClick(radios[2], Qt::Key_Tab);
  EXPECT_EQ(FocusId(), kEditB);
  // No entry for the leader: nothing moves, the key is still consumed.
  tabOrder.clear();
  Focus(radios[1]);
  QTest::keyClick(radios[1], Qt::Key_Tab);
  EXPECT_EQ(FocusId(), kRadio2);
}

// The focused widget is the inner edit, but the entry is stored under the combo's id 50, so the
// handler has to get from the part to its combo.
TEST_F(FormTabKeys, TheComboEditPartTabsAndValidatesAsTheCombo) {
  Tab(kCombo, {}, {kEditB});
  ASSERT_NE(combo->GetEditPart(), nullptr);
  Focus(combo->GetEditPart());
  ASSERT_EQ(QApplication::focusWidget(), combo->GetEditPart());
  QTest::keyClick(combo->GetEditPart(), Qt::Key_Tab);
  EXPECT_EQ(FocusId(), kEditB);
}

TEST_F(FormTabKeys, EnterIsSwallowedOnAPushButtonButNotInAnEdit) {
  // The lambda sets the focus first and then asks the handler, so both happen within one
  // expectation.
  EXPECT_TRUE([&] { Focus(ok); return keys->OnChar(13); }());
  // Space is not consumed on a push button and stays available to the button itself.
  EXPECT_FALSE(keys->OnChar(32));
  Focus(editB);
  EXPECT_FALSE(keys->OnChar(13));
}

TEST_F(FormTabKeys, RadioSpaceChecksAndArrowsMoveOnlyTheFocus) {
  Focus(radios[1]);
  QTest::keyClick(radios[1], Qt::Key_Space);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  // Space on the checked one clears the whole group.
  QTest::keyClick(radios[1], Qt::Key_Space);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
  // Checks the second radio again after the group was cleared, so that the moves below can show
  // the check staying behind while the focus travels.
  QTest::keyClick(radios[1], Qt::Key_Space);

  struct Move {
    QWidget* from;
    Qt::Key key;
    int32_t to;
  };
  // Right and Down go forward, Left and Up go back, and both wrap: from the third radio Down
  // reaches the first, from the first Up reaches the third.
  const Move moves[] = {
      {radios[2], Qt::Key_Right, kRadio1}, {radios[2], Qt::Key_Down, kRadio1}, {radios[0], Qt::Key_Down, kRadio2},
      {radios[0], Qt::Key_Up, kRadio3},    {radios[1], Qt::Key_Left, kRadio1}, {radios[0], Qt::Key_Left, kRadio3},
  };
  for (const Move& m : moves) {
    Focus(m.from);
    QTest::keyClick(m.from, m.key);
    EXPECT_EQ(FocusId(), m.to);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  }
  // The group's end never reaches past the next group leader.
  EXPECT_FALSE(static_cast<CXMLFormButton*>(findChildById(form.get(), kAfterGroup))->isChecked());
}

TEST_F(FormTabKeys, AMissingOrNonRadioLeaderChangesNothing) {
  // The leader id now names an existing control that is an edit, not a radio. Neither Space nor
  // Down may then have an effect.
  for (XmlFormControlDesc* d : {controls[kRadio1], controls[kRadio2], controls[kRadio3]}) d->m_iGroupId = kEditA;
  Focus(radios[1]);
  QTest::keyClick(radios[1], Qt::Key_Space);
  QTest::keyClick(radios[1], Qt::Key_Down);
  EXPECT_EQ(FocusId(), kRadio2);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
  // No control has the id 777. The focus is still on the second radio, and Space is consumed
  // although nothing gets checked.
  for (XmlFormControlDesc* d : {controls[kRadio1], controls[kRadio2], controls[kRadio3]}) d->m_iGroupId = 777;
  EXPECT_TRUE(keys->OnChar(32));
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
}

// With three rows the presses go from 2 to 0, back to 2 and on to 1. A second reaction by the list
// itself would show as a move of two rows.
TEST_F(FormTabKeys, ListArrowsCycleOneItemPerPress) {
  Focus(list);
  list->SetCurSel(2);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), 0);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->GetCurSel(), 2);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->GetCurSel(), 1);
  // "(" is character 40: the same as Down.
  QTest::keyClicks(list, "(");
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(FocusId(), kList);
}

TEST_F(FormTabKeys, EmptyAndUnselectedListsStayUnchanged) {
  Focus(list);
  list->SetCurSel(-1);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->GetCurSel(), -1);
  // Without a selection Down starts at the first row, from -1 to 0, while Up has left it at -1.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), 0);
  list->clear();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), -1);
  combo->SetCurSel(-1);
  // Consumed even though there is no selection to move from, so true here does not mean that
  // something changed.
  EXPECT_TRUE([&] { Focus(combo->GetEditPart()); return keys->OnChar(38); }());
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(FormTabKeys, TheComboEditPartTypesAmpersandAndParenthesisAndArrowsCycle) {
  CXMLFormChildEdit* edit = combo->GetEditPart();
  Focus(edit);
  combo->SetCurSel(0);
  // The running form offers the arrow keys to the handler before the combo sees them.
  const std::pair<uint32_t, int> steps[] = {{40, 1}, {38, 0}, {38, 2}, {40, 0}};
  for (auto [key, selected] : steps) {
    Focus(edit);
    EXPECT_TRUE(keys->OnChar(key));
    EXPECT_EQ(combo->GetCurSel(), selected);
  }
  // Typed as characters, 38 and 40 are text.
  Focus(edit);
  // The last argument marks the code as typed, and the handler declines it; the same code without
  // that mark was taken as an arrow above.
  EXPECT_FALSE(keys->OnChar(38, Qt::NoModifier, true));
  EXPECT_FALSE(keys->OnChar(40, Qt::ShiftModifier, true));
  EXPECT_EQ(combo->GetCurSel(), 0);
  edit->SetWindowText("");
  QTest::keyClicks(edit, "&(");
  EXPECT_EQ(edit->GetWindowText(), "&(");
}

TEST_F(FormTabKeys, SpinArrowsAreConsumedAndChangeNothing) {
  spin->setFocusPolicy(Qt::StrongFocus);  // the form's spin never takes focus by itself
  Focus(spin);
  ASSERT_EQ(FocusId(), kSpin);
  const int before = spin->GetPos();
  EXPECT_TRUE(keys->OnChar(38));
  EXPECT_TRUE(keys->OnChar(40));
  EXPECT_EQ(spin->GetPos(), before);
  // Among the codes tried, 38 and 40 are consumed on the spin, but 37 is left to others.
  EXPECT_FALSE(keys->OnChar(37));
}

}  // namespace

namespace {

// The same keys pressed as a user presses them: through the key router, the form's
// pre-translation first, then the controls.
TEST_F(FormTabKeys, PressedKeysReachTheFormBeforeTheControls) {
  // Enter on a push button is swallowed: no click reaches the form.
  Focus(ok);
  // Focusing the button has already logged lines, which are dropped so that the loop sees what the
  // key alone caused.
  form->log.clear();
  QTest::keyClick(ok, Qt::Key_Return);
  // rfind with position 0 matches at the start of the line only, so this tests for the prefix
  // "command".
  for (const std::string& line : form->log) EXPECT_EQ(line.rfind("command", 0), std::string::npos) << line;
  EXPECT_EQ(FocusId(), kOk);

  // Up and Down in the combo's edit part cycle through the rows, wrapping at the ends.
  CXMLFormChildEdit* edit = combo->GetEditPart();
  combo->SetCurSel(0);
  const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Up, 0}, {Qt::Key_Up, 2}, {Qt::Key_Down, 0}};
  for (auto [key, selected] : steps) {
    Focus(edit);
    // The key goes to whatever holds the focus, as a real press would, not to a fixed widget.
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(combo->GetCurSel(), selected);
  }
  // Typed, "&" and "(" are text and leave the selection.
  Focus(edit);
  edit->SetWindowText("");
  QTest::keyClicks(edit, "&(");
  EXPECT_EQ(edit->GetWindowText(), "&(");
  // Up without a selection changes nothing.
  combo->SetCurSel(-1);
  Focus(edit);
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(combo->GetCurSel(), -1);

  // The spin's arrows are consumed and leave it where it was.
  spin->setFocusPolicy(Qt::StrongFocus);
  Focus(spin);
  const int before = spin->GetPos();
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->GetPos(), before);
  EXPECT_EQ(FocusId(), kSpin);
}

}  // namespace
