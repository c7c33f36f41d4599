// The facade's control operations by name, before, during and after a run: lists and
// combo boxes, report records, tabs, groups, clearing, a script's failed field, Apply.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>

#include "formctl/FormChild.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormMultiColumnSortList.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "forms/window/FormFacade.h"
#include "forms/window/FormWidgets.h"
#include "FormWindowTestSupport.h"

namespace {

// Builds the markup of one control. Name and seeds go between single quotes unchanged, so they
// must not contain one. Without seeds the SEED_VALUES block is left out altogether.
std::string Control(const char* type, const char* name, int left, int top, int right, int bottom,
                    std::initializer_list<const char*> seeds = {}) {
  std::string text = std::string("<CONTROL>\n<CTRL_TYPE value = '") + type + "' />\n<CTRL_NAME value = '" + name +
                     "' />\n<CTRL_LOCATION left = '" + std::to_string(left) + "' top = '" + std::to_string(top) +
                     "' right = '" + std::to_string(right) + "' bottom = '" + std::to_string(bottom) + "' />\n";
  if (seeds.size()) {
    text += "<SEED_VALUES>\n";
    for (const char* seed : seeds) text += std::string("<SEED value = '") + seed + "' />\n";
    text += "</SEED_VALUES>\n";
  }
  return text + "</CONTROL>\n";
}

// A page with the controls that the operations act on. Nothing but its place ties Inner to Box: it
// lies inside the box's rectangle, and the group tests depend on that. Note starts as "Bob", which
// breaks its own integer rule, so OK is refused unless a test changes or hides Note. Gift and Note
// alone have a data type.
std::string OperationsForm() {
  return "<SHEET>\n<PAGE name = 'Main' window.width = '400' window.height = '320' />\n<CONTROLS>\n" +
         Control("list.box", "Pick", 10, 10, 120, 80, {"a", "b"}) + Control("combobox", "Size", 130, 10, 230, 30, {"S"}) +
         Control("report.list", "Rows", 10, 90, 230, 160) + Control("tab.control", "Tabs", 240, 10, 390, 30, {"One", "Two"}) +
         Control("label.box", "Box", 240, 40, 390, 120) + Control("edit.text", "Inner", 250, 60, 380, 80) +
         Control("edit.text", "Note", 10, 170, 150, 190, {"Bob"}) + Control("check.box", "Gift", 10, 200, 150, 220) +
         Control("button", "IDOK", 10, 280, 90, 305, {"OK"}) + Control("button", "IDAPPLY", 100, 280, 180, 305, {"Apply"}) +
         "</CONTROLS>\n<DATA_TYPES>\n<DATA_TYPE control = 'Note' as = 'as.string' />\n"
         "<DATA_TYPE control = 'Gift' as = 'as.boolean' />\n</DATA_TYPES>\n"
         "<VALIDATIONS>\n<VALIDATE control = 'Note' using = 'simple.integer' tool.tip.text = 'digits only' />\n"
         "</VALIDATIONS>\n</PAGE>\n</SHEET>\n";
}

// The list is at namespace scope so that the address given to the engines stays valid however long
// a facade holds them.
std::vector<std::string> engines;
FormEngineFactory Recording() {
  return [] { return std::make_shared<CRecordingEngine>(&engines); };
}

// Gives null when the name is unknown, when the control has no widget, and when the widget is of
// another class. Call it during a run and check the result before use.
template <class T>
T* Find(CXMLFormFacade& facade, const char* name) {
  XmlFormControlDesc* desc = facade.FindControlByName(name);
  return desc ? dynamic_cast<T*>(static_cast<QWidget*>(desc->m_pWnd)) : nullptr;
}

std::vector<std::string> ListItems(CXMLFormListBox* list) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < list->GetCount(); ++i) items.push_back(list->GetText(i));
  return items;
}

// Runs the form modally; during runs inside it, then OK (and Cancel when validation keeps
// the form open).
int RunWith(CXMLFormFacade& facade, const std::function<void()>& during) {
  // RunForm blocks until the form closes, so the work is queued first and runs inside the form's
  // event loop. The references it captures stay valid because RunForm has not returned by then.
  // Command 1 is OK and 2 is Cancel; without the Cancel a failed validation would keep RunForm
  // waiting for ever. A failed ASSERT in during leaves only during, so the form is still closed.
  QTimer::singleShot(0, [&] {
    during();
    facade.OnCommand(1);
    if (!facade.GetValidationText().empty()) facade.OnCommand(2);
  });
  // The second argument asks for a modal run. The result is the closing command: 1 for OK, 2 for
  // Cancel.
  return facade.RunForm(false, true, true);
}

TEST(FacadeOperations, ListAndComboStringsBeforeAndDuringARun) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  // Before the first run the wishes become seed items: twice is twice.
  facade.AddStringToListBox("PICK", "c");
  facade.AddStringToListBox("pick", "c");
  facade.RemoveStringFromListBox("Pick", "a");
  // Despite its name this adds to the items already there: S stays and M and L follow, which gives
  // the three counted below.
  facade.SetComboBoxStrings("size", {"M", "L"});
  EXPECT_EQ(facade.FindControlByName("Pick")->m_vecSeedItems, (std::vector<std::string>{"b", "c", "c"}));
  RunWith(facade, [&] {
    auto* list = Find<CXMLFormListBox>(facade, "Pick");
    auto* combo = Find<CXMLFormSuperComboBox>(facade, "Size");
    ASSERT_TRUE(list && combo);
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"b", "c", "c"}));
    // While it runs an equal item is not added again.
    facade.AddStringToListBox("Pick", "d");
    facade.AddStringToListBox("Pick", "d");
    EXPECT_EQ(list->GetCount(), 4);
    // One call removes one item: of the two c entries, one is left.
    facade.RemoveStringFromListBox("Pick", "c");
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"b", "c", "d"}));
    // Setting adds only what is missing. b is there already and e is new, so the count goes from 3
    // to 4 and c and d stay.
    facade.SetListBoxStrings("Pick", {"b", "e"});
    EXPECT_EQ(list->GetCount(), 4);
    facade.SetListBoxCurSel("Pick", 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    // A list operation on the other kind changes nothing.
    facade.AddStringToComboBox("Pick", "x");
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(combo->GetCount(), 3);
    // S is present and only XL is new, so 3 items become 4.
    facade.SetComboBoxStrings("Size", {"S", "XL"});
    EXPECT_EQ(combo->GetCount(), 4);
    // HX_FORM_GRAB=FILE.png keeps a picture of the form as the operations left it.
    if (const char* grab = std::getenv("HX_FORM_GRAB")) facade.GetWindow()->grab().save(grab);
    facade.SetComboBoxCurSel("Size", 3);
    EXPECT_EQ(combo->GetWindowText(), "XL");
    // For a combo box, setting the value selects the item with that text.
    EXPECT_TRUE(facade.SetCtrlValue("Size", "M"));
    EXPECT_EQ(combo->GetWindowText(), "M");
    // Index -1 removes the selection and the shown text with it; the items stay until they are
    // removed below.
    facade.SetComboBoxCurSel("Size", -1);
    EXPECT_EQ(combo->GetWindowText(), "");
    facade.RemoveAllStringsFromComboBox("Size");
    facade.RemoveAllStringsFromListBox("Pick");
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(list->GetCount(), 0);
  });
}

TEST(FacadeOperations, RecordsTabsAndTheValueOfAReportList) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  facade.AddRecordToList("rows", "z^9|");  // kept whole as a seed item
  RunWith(facade, [&] {
    auto* rows = Find<CXMLFormMultiColumnSortList>(facade, "Rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetItemCount(), 1);
    struct Case {
      const char* record;
      int added;
    };
    // "a|b^c|" is two rows; two columns without a closing '|' add none.
    for (Case c : {Case{"a|b^c|", 2}, Case{"x^y", 0}, Case{"", 0}}) {
      const int before = rows->GetItemCount();
      facade.AddRecordToList("Rows", c.record);
      EXPECT_EQ(rows->GetItemCount() - before, c.added) << c.record;
    }
    // All rows are searched, so the check does not depend on where a new row is placed.
    bool sawC = false;
    for (int i = 0; i < rows->GetItemCount(); ++i) sawC = sawC || (rows->GetItemText(i, 0) == "b" && rows->GetItemText(i, 1) == "c");
    EXPECT_TRUE(sawC);
    // There are three rows by now, one from the seed and two from "a|b^c|", so removing one leaves
    // 2.
    facade.RemoveRecordFromListByIndex("ROWS", 0);
    EXPECT_EQ(rows->GetItemCount(), 2);
    // SetCtrlValue adds rows the same way.
    EXPECT_TRUE(facade.SetCtrlValue("Rows", "q^r|"));
    EXPECT_EQ(rows->GetItemCount(), 3);
    auto* tabs = Find<CXMLFormTabControl>(facade, "Tabs");
    ASSERT_NE(tabs, nullptr);
    facade.SetTabControlCurSel("tabs", 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    facade.SetTabControlCurSel("Pick", 0);  // not a tab control
    EXPECT_EQ(tabs->currentIndex(), 1);
    // For a report list, clearing means removing its rows.
    facade.ClearAllFields();
    EXPECT_EQ(rows->GetItemCount(), 0);
  });
}

TEST(FacadeOperations, GroupsActNowByAnyCaseAndAgainOnlyByTheirExactName) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  RunWith(facade, [&] {
    EXPECT_TRUE(facade.IsControlVisible("Inner"));
    // The two calls spell the name differently on purpose: each finds the group at once, yet
    // neither spelling is the one the next run looks up.
    facade.ShowHideGroup("BOX", false);
    EXPECT_FALSE(facade.IsControlVisible("Inner"));
    facade.EnableDisableGroup("box", false);
    EXPECT_FALSE(facade.IsControlEnabled("Inner"));
  });
  // The wanted state was kept under "BOX" and "box": the group "Box" shows again.
  RunWith(facade, [&] {
    EXPECT_TRUE(facade.IsControlVisible("Inner"));
    EXPECT_TRUE(facade.IsControlEnabled("Inner"));
  });
  // Under the exact name the wish is applied when the next run makes its window, so Inner is
  // hidden before the test code looks at it.
  facade.ShowHideGroup("Box", false);  // before the run: remembered only
  RunWith(facade, [&] { EXPECT_FALSE(facade.IsControlVisible("Inner")); });
  EXPECT_FALSE(facade.IsGroupVisible("Box"));  // no window after the run
}

TEST(FacadeOperations, ClearingByNameAndAll) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  RunWith(facade, [&] {
    auto* note = Find<CXMLFormEdit>(facade, "Note");
    auto* list = Find<CXMLFormListBox>(facade, "Pick");
    ASSERT_TRUE(note && list);
    // The check mark and the selection are set first, so that clearing has something to undo.
    facade.CheckButton("Gift", true);
    list->SetCurSel(0);
    facade.ClearFieldByName("note");  // exact names only
    EXPECT_EQ(note->text(), "Bob");
    facade.ClearFieldByName("Note");
    EXPECT_EQ(note->text(), "");
    // Clearing one field leaves the others alone, so Gift is still checked.
    EXPECT_TRUE(facade.IsButtonChecked("gift"));
    facade.ClearAllFields();
    EXPECT_FALSE(facade.IsButtonChecked("gift"));
    EXPECT_EQ(list->GetCurSel(), -1);
  });
}

// A card swipe control cleared by an empty value, by name or with all fields: its text
// and all four card fields go, so no card survives a clear.
TEST(FacadeOperations, ClearingACardSwipeWipesItsCardFields) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm("<SHEET>\n<PAGE name = 'Main' window.width = '300' window.height = '120' />\n<CONTROLS>\n" +
                              Control("card.swipe.ctrl", "Card", 10, 10, 200, 30) +
                              Control("button", "IDOK", 10, 80, 90, 105, {"OK"}) + "</CONTROLS>\n</PAGE>\n</SHEET>\n"));
  // The value is a chain of NAME:value; parts, which SetCtrlValue spreads over the card fields.
  // The '^', '/', '=' and '?' inside the tracks belong to the values and must come through
  // unchanged.
  const char* kCard = "CARDNUMBER:4111111111111111;DATE:2512;TRACK1:B4111111111111111^DOE/J^2512?;TRACK2:4111111111111111=2512?;";
  const std::function<void(CXMLFormFacade&)> clears[] = {
      [](CXMLFormFacade& f) { f.SetCtrlValue("Card", ""); },
      [](CXMLFormFacade& f) { f.ClearFieldByName("Card"); },
      [](CXMLFormFacade& f) { f.ClearAllFields(); },
  };
  RunWith(facade, [&] {
    auto* card = Find<CXMLFormSwipeEdit>(facade, "Card");
    ASSERT_NE(card, nullptr);
    for (size_t i = 0; i < std::size(clears); ++i) {
      SCOPED_TRACE(i);
      facade.SetCtrlValue("Card", kCard);
      std::string number, expiry, track1, track2;
      // Reading the fields before the clear proves that they were filled; otherwise the empty
      // result at the end would show nothing.
      card->GetCardNumber(number);
      card->GetTrack2(track2);
      ASSERT_EQ(number, "4111111111111111");
      ASSERT_EQ(track2, "4111111111111111=2512?");
      clears[i](facade);
      // number and track2 still hold the card at this point, so a getter has to overwrite its
      // argument with an empty string even when there is nothing to give.
      card->GetCardNumber(number);
      card->GetExpiryDate(expiry);
      card->GetTrack1(track1);
      card->GetTrack2(track2);
      EXPECT_EQ(number + expiry + track1 + track2, "");
      EXPECT_EQ(card->text(), "");
    }
  });
}

TEST(FacadeOperations, AScriptsFailedFieldKeepsTheFormOpenOnceAndApplyNeverCloses) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  int result = RunWith(facade, [&] {
    // 42 meets the integer rule, so only the script's own failure can hold back the OK below.
    facade.SetCtrlValue("Note", "42");
    // Only typed fields, by their exact names.
    EXPECT_FALSE(facade.ValidateFail("note", "no"));
    EXPECT_FALSE(facade.ValidateFail("Pick", "no"));
    EXPECT_TRUE(facade.ValidateFail("Note", "Please check"));
    facade.SetValidationFailed("Please check");
    // This OK is refused and leaves the result string empty, while the Apply further down fills it
    // although its validation fails.
    facade.OnCommand(1);
    EXPECT_NE(facade.GetWindow(), nullptr);
    EXPECT_EQ(facade.GetResultString(), "");
    // Apply collects and validates, and stays open.
    const XmlFormControlDesc* apply = facade.FindControlByName("idapply");
    ASSERT_NE(apply, nullptr);
    facade.SetCtrlValue("Note", "4x");
    facade.OnCommand(apply->m_iId);
    EXPECT_NE(facade.GetWindow(), nullptr);
    // Only the rule's tip is left: the script's "Please check" does not carry over into the next
    // validation.
    EXPECT_EQ(facade.GetValidationText(), "digits only\r\n");
    // Only the fields with a data type are listed, and Gift comes before Note although it is
    // declared after it. The unchecked box gives 0, and the value that failed is included.
    EXPECT_EQ(facade.GetResultString(), "FORM=Main|Gift=0|Note=4x|");
    // A hidden field is not validated: OK closes.
    facade.ShowHideControl(false, "Note");
  });
  EXPECT_EQ(result, 1);
  std::string note;
  // The window is closed, but the value collected at OK can still be read, even though it would
  // have failed its rule.
  EXPECT_TRUE(facade.GetCtrlValue("Note", note));
  EXPECT_EQ(note, "4x");
}

TEST(FacadeOperations, NameLookupsAndValuesFromText) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  // Pairs are split at '|'. The empty piece, Gift without '=' and the unknown Nobody must not keep
  // the one good pair from being taken.
  facade.SetValuesFromText("Note=Ann||Gift|Nobody=x|");
  EXPECT_EQ(facade.FindControlByName("note")->m_strSeedText, "Ann");
  EXPECT_EQ(facade.GetControlWindowByName("Note"), nullptr);  // no window yet
  RunWith(facade, [&] {
    auto* note = Find<CXMLFormEdit>(facade, "Note");
    ASSERT_NE(note, nullptr);
    // The text set before the run wins over the seed "Bob" when the window is made.
    EXPECT_EQ(note->text(), "Ann");
    EXPECT_EQ(facade.GetControlWindowByName("NOTE"), static_cast<QWidget*>(note));
    EXPECT_EQ(facade.GetControlWindowByName("ghost"), nullptr);
  });
}

}  // namespace

namespace {

// The run's window: the page size plus the minimum left edge across and 50 down, centred
// with the extra 5 and 50 in the formula; a failed OK shows the rules' tips after
// "Validation Failed".
TEST(FacadeRun, WindowSizeCentringAndTheValidationPopupText) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  QRect geometry;
  std::string popup;
  int32_t minLeft = -1;
  // The window exists only while RunForm is running, so everything checked afterwards is copied
  // out here.
  QTimer::singleShot(0, [&] {
    geometry = facade.GetWindow()->geometry();
    minLeft = facade.CurrentPage()->m_iMinLeft;
    facade.SetCtrlValue("Note", "abc");
    facade.OnCommand(1);
    popup = facade.GetWindow()->GetMessageEdit()->toPlainText().toStdString();
    facade.OnCommand(2);
  });
  EXPECT_EQ(facade.RunForm(false, true, true), 2);
  // Cancel does not wipe the failed OK: its validation result and the values it collected, kept by
  // page name, can still be read.
  EXPECT_FALSE(facade.GetValidationResult());
  EXPECT_EQ(facade.GetCollectedValues().at("Main").count("Note"), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // This is the left edge of the leftmost controls on the page, such as Pick and Note.
  EXPECT_EQ(minLeft, 10);
  // The window is 410 by 370. On a screen of 1920 by 1080 its left edge is (1920 - 400 + 5) / 2 =
  // 762, with the half dropped, and its top is (1080 - 320 + 50) / 2 = 405.
  EXPECT_EQ(geometry, QRect((screen.width() - 400 + 5) / 2, (screen.height() - 320 + 50) / 2, 400 + 10, 320 + 50));
  // The edit's plain text ends its lines with \n, where GetValidationText uses \r\n.
  EXPECT_EQ(popup, "Validation Failed\ndigits only\n");
}

}  // namespace

namespace {

// The window operations nothing in the system calls yet, on a modeless run.
TEST(FacadeRun, WindowOperationsOfAModelessRun) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OperationsForm()));
  int32_t width = -1, height = -1;
  // With no window the size is written as 0, so the -1 does not survive.
  facade.GetFormWindowSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(facade.InvokeApplication("Anything", nullptr), false);  // no OnApplicationInvoke action
  // A modeless run returns 0 at once and leaves the window open; the calls below work on it
  // without an event loop.
  EXPECT_EQ(facade.RunForm(false, false, true), 0);
  EXPECT_TRUE(facade.IsFormWindowVisible());
  facade.GetFormWindowSize(&width, &height);
  EXPECT_EQ(width, 410);
  EXPECT_EQ(height, 370);
  // The size only grows: 300 is less than the present 410 and changes nothing, while the height
  // rises from 370 to 500.
  facade.EnsureFormWindowSize(300, 500);
  facade.GetFormWindowSize(&width, &height);
  EXPECT_EQ(width, 410);
  EXPECT_EQ(height, 500);
  facade.ShowFormWindow(false);
  EXPECT_FALSE(facade.IsFormWindowVisible());
  // Cancel of a modeless run closes the form.
  facade.OnCommand(2);
  EXPECT_EQ(facade.GetWindow(), nullptr);
}

// A facade that goes while its modeless form is open closes the form first: no window
// outlives its facade.
TEST(FacadeRun, DestroyingTheFacadeClosesItsOpenModelessForm) {
  auto facade = std::make_unique<CXMLFormFacade>(Recording());
  ASSERT_TRUE(facade->LoadForm(OperationsForm()));
  EXPECT_EQ(facade->RunForm(false, false, true), 0);
  // A QPointer turns null when its widget is deleted, so it can be asked after the facade has
  // gone.
  QPointer<QWidget> window = facade->GetWindow();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  facade.reset();
  // A deletion put off with deleteLater waits for an event loop, and none is running here, so the
  // pending ones are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// A run's keys follow the page's tab order, not the child order.
TEST(FacadeRun, TabFollowsThePagesTabOrder) {
  // The tab order names C on both sides of A, so Tab from A must go to C. In child order it would
  // reach B.
  const std::string doc = "<SHEET>\n<PAGE name = 'Main' window.width = '200' window.height = '140' />\n<CONTROLS>\n" +
                          Control("edit.text", "A", 10, 10, 150, 30) + Control("edit.text", "B", 10, 40, 150, 60) +
                          Control("edit.text", "C", 10, 70, 150, 90) + "</CONTROLS>\n<TAB_ORDER>\n"
                          "<TAB_DEFN prev = 'C' ref = 'A' next = 'C' />\n</TAB_ORDER>\n</PAGE>\n</SHEET>\n";
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(doc));
  QWidget* focused = nullptr;
  QWidget* c = nullptr;
  bool hadHandler = false;
  QTimer::singleShot(0, [&] {
    // The key handler exists only while the form runs: it is set here and null again once RunForm
    // has returned.
    hadHandler = facade.m_poKeyHandler != nullptr;
    auto* a = Find<QWidget>(facade, "A");
    ASSERT_NE(a, nullptr);
    c = Find<QWidget>(facade, "C");
    // Focus belongs to the active window, and nothing ensures that a window opened by a test
    // becomes active by itself.
    QApplication::setActiveWindow(facade.GetWindow());
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Tab);
    // The focus is read before Cancel, because the window is gone after the run.
    focused = facade.GetWindow()->focusWidget();
    facade.OnCommand(2);
  });
  EXPECT_EQ(facade.RunForm(false, true, true), 2);
  EXPECT_TRUE(hadHandler);
  EXPECT_EQ(facade.m_poKeyHandler, nullptr);
  ASSERT_NE(c, nullptr);
  // Only the addresses are compared; the widgets themselves must not be used any more.
  EXPECT_EQ(focused, c);
}

}  // namespace
