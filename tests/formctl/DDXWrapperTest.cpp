// Reading control values by kind and data type on a fake form window.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "../common/StderrCapture.h"
#include "FormTestSupport.h"
#include "formctl/FormStyles.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormDDXWrapper.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormMultiColumnSortList.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "formctl/XMLFormDateTimeEdit.h"
#include "formctl/XMLFormFileChooser.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormSlider.h"

#include <QTabBar>

namespace {

// A kind is compared next to the text because the text alone is ambiguous: "2" could come from an
// integer value or from a text value, and "0" from an integer or a boolean.
struct Expect {
  XmlFormFieldKind kind;
  std::string text;  // GetText() of the value
};

// Puts an edit, a check box and a list box with ids 10, 20 and 30 on one fake form. The control
// pointers are plain observers that the tests do not delete. Tests that need other controls create
// them on the same form under ids from 40 up.
class DDXWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    edit = new CXMLFormEdit;
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 34), form.get(), 10);
    check = new CXMLFormButton;
    check->CreatePlain("c", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 100, 60), form.get(), 20);
    list = new CXMLFormListBox;
    list->Create(WS_CHILD | WS_VISIBLE, CRect(200, 10, 300, 80), form.get(), 30);
  }
  // Reads one control through a type table holding a single entry for its id. The entry and the
  // wrapper end with this call, while the tests go on using the result. A null result means that
  // the control gives no value, which differs from a value of kind XMLFORM_FIELD_INVALID.
  std::unique_ptr<CXMLFormFieldData> Read(int32_t id, int32_t kind, int32_t type) {
    XmlFormDataTypeEntry entry{id, type};
    return CXMLFormDDXWrapper(*form).ReadControlValue(id, kind, &entry);
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* edit = nullptr;
  CXMLFormButton* check = nullptr;
  CXMLFormListBox* list = nullptr;
};

// Runs each text through the text edit kind and the money edit kind, which must agree. An empty
// edit counts as zero for the integer, decimal and boolean types instead of being invalid. In
// strings each "|" comes back as "~", so "a|b|" reads as "a~b~".
TEST_F(DDXWrapper, EditsConvertByDataType) {
  struct Case {
    const char* text;
    int32_t type;
    Expect expect;
  };
  const Case cases[] = {
      {"", XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_INTEGER, "0"}},
      {"", XMLFORM_DATA_DECIMAL, {XMLFORM_FIELD_DOUBLE, "0.000000"}},
      {"", XMLFORM_DATA_BOOLEAN, {XMLFORM_FIELD_BOOLEAN, "0"}},
      {"a|b|", XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "a~b~"}},
      {"12", XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_INTEGER, "12"}},
      {"12x", XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_INVALID, ""}},
      {"2.5", XMLFORM_DATA_DECIMAL, {XMLFORM_FIELD_DOUBLE, "2.500000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    edit->SetWindowText(c.text);
    for (int32_t kind : {XMLFORM_KIND_EDIT_TEXT, XMLFORM_KIND_MONEY_EDIT}) {
      auto value = Read(10, kind, c.type);
      // Stops here on a null value, because the next two checks dereference it.
      ASSERT_TRUE(value);
      EXPECT_EQ(value->GetKind(), c.expect.kind);
      EXPECT_EQ(value->GetText(), c.expect.text);
    }
  }
}

// Separates three ways of having nothing to report: an invalid value, the number -1 and no value
// object.
TEST_F(DDXWrapper, ChecksAndListsAndKindsWithoutValue) {
  check->setChecked(true);
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_STRING)->GetText(), "1");
  // The index type also turns the check state into an integer, where the string type above gives
  // the text "1".
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_INDEX)->GetKind(), XMLFORM_FIELD_INTEGER);
  check->setChecked(false);
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "0");

  // With no row selected there is no text to return, so the string read is invalid, while the
  // index and item data reads still succeed with -1.
  auto none = Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_STRING);
  EXPECT_EQ(none->GetKind(), XMLFORM_FIELD_INVALID);
  EXPECT_EQ(none->GetText(), "");
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_INDEX)->GetText(), "-1");
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  list->AddString("zero");
  list->AddString("one");
  list->SetCurSel(1);
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_STRING)->GetText(), "one");
  // The boolean follows the index of the selected row, not whether a row is selected: row 1 gives
  // "1", while row 0 below gives "0" although it is selected.
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "1");
  list->SetCurSel(0);
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "0");

  // A push button holds no value and id 99 belongs to no control. Both reads return null, so
  // callers must test the pointer before using it.
  EXPECT_FALSE(Read(20, XMLFORM_KIND_BUTTON, XMLFORM_DATA_STRING));
  EXPECT_FALSE(Read(99, XMLFORM_KIND_EDIT_TEXT, XMLFORM_DATA_STRING));
}

}  // namespace

namespace {

// Compares an editable combo box with a pick-only one holding the same two strings. The first can
// carry text that matches no item; the second has text once an item is selected.
TEST_F(DDXWrapper, CombosReadByStyleAndDataType) {
  auto* editable = new CXMLFormSuperComboBox;
  editable->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS, CRect(10, 100, 150, 124), form.get(), 40);
  auto* listed = new CXMLFormSuperComboBox;
  listed->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, CRect(10, 130, 150, 154), form.get(), 41);
  for (CXMLFormSuperComboBox* c : {editable, listed})
    for (const char* s : {"red", "green"}) c->AddString(s);

  // A long typed text is read whole.
  const std::string typed(200, 'x');
  // The 200 characters match neither "red" nor "green". The string read still returns them, but
  // there is no item behind them, so item data is -1 and the boolean is invalid.
  editable->SetWindowText(typed);
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetText(), typed);
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_BOOLEAN)->GetKind(), XMLFORM_FIELD_INVALID);
  // Setting text equal to an item is enough for the index read to find it: "green" is the second
  // string, hence 1, without a SetCurSel call.
  editable->SetWindowText("green");
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_INDEX)->GetText(), "1");

  // With no selection this combo box behaves like the list box: an invalid string but a usable
  // index of -1.
  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetKind(), XMLFORM_FIELD_INVALID);
  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_INDEX)->GetText(), "-1");
  listed->SetCurSel(1);
  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetText(), "green");
}

TEST_F(DDXWrapper, CalendarReadsMonthDayYearWithoutZeros) {
  auto* calendar = new CXMLFormCalendarControl;
  calendar->Create(WS_CHILD | WS_VISIBLE, CRect(10, 160, 150, 184), form.get(), 50);
  // A single-digit month and day show both the order and the missing padding: 5 March gives
  // "3/5/2026", not "03/05/2026" or "5/3/2026".
  calendar->setDate(QDate(2026, 3, 5));
  EXPECT_EQ(Read(50, XMLFORM_KIND_CALENDAR, XMLFORM_DATA_STRING)->GetText(), "3/5/2026");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, ReportListTableAndRows) {
  auto* report = new CXMLFormMultiColumnSortList;
  report->Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 390, 290), form.get(), 60);
  report->SetColumns({"A", "B", "C"});
  // The table text is a header with the row and column counts, then the rows, then a closing "#".
  // With no rows the header's last "#" and the closing one meet, giving "##".
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_STRING)->GetText(), "#ROWS=0#COLS=3##");
  // Unlike the list box, an empty report list answers 0 for the index, so this number alone does
  // not prove that a row is selected. Item data does answer -1.
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_INDEX)->GetText(), "0");
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  EXPECT_FALSE(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_BOOLEAN));

  auto row = std::make_unique<CXMLFormRowDataInfo>();
  // Cells are keyed by column number and hold UTF-8. The literals are split before letters such as
  // "e" because a hex escape would otherwise take them in as further digits.
  row->m_mapCells = {{0, "\xE2\x82\xAC"}, {1, "Stra\xC3\x9F" "e"}};  // no third column
  row->m_iRowValue = 7;
  report->AddRow(std::move(row));
  row = std::make_unique<CXMLFormRowDataInfo>();
  // The 0x1F inside this cell is the same byte that ends a cell in the table text, so it must not
  // come through unchanged.
  row->m_mapCells = {{0, "\xD0\x9F"}, {1, "a\x1F" "b"}, {2, "c"}};
  report->AddRow(std::move(row));
  // The newest row shows first.
  const std::string expected =
      "#ROWS=2#COLS=3#"
      "\xD0\x9F\x1F" "a b\x1F" "c\x1F\x1E"
      "\xE2\x82\xAC\x1F" "Stra\xC3\x9F" "e\x1F\x1F\x1E#";
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_STRING)->GetText(), expected);
  // Display row 1 is the row added first, since the newer one sits above it. That is why its item
  // data is the 7 set on the first row.
  report->selectRow(1);
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_INDEX)->GetText(), "1");
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_ITEM_DATA)->GetText(), "7");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, TreeReadsTheSelectedPathTopDown) {
  auto* tree = new CXMLFormColorizedTree;
  tree->Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 390, 290), form.get(), 70);
  // Without a current item the path is a lone "/" and not an empty string, while item data is -1.
  EXPECT_EQ(Read(70, XMLFORM_KIND_TREE, XMLFORM_DATA_STRING)->GetText(), "/");
  EXPECT_EQ(Read(70, XMLFORM_KIND_TREE, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  QTreeWidgetItem* root = tree->InsertItem(nullptr, "root", 0, 1, 0);
  QTreeWidgetItem* branch = tree->InsertItem(root, "branch", 0, 1, 0);
  QTreeWidgetItem* leaf = tree->InsertItem(branch, "leaf", 0, 1, 0);
  tree->setCurrentItem(leaf);
  // Each label is followed by a slash, the last one too, so three levels give three slashes and
  // none in front.
  EXPECT_EQ(Read(70, XMLFORM_KIND_TREE, XMLFORM_DATA_STRING)->GetText(), "root/branch/leaf/");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, CardSwipeJoinsTheFieldsAndLogsNothing) {
  auto* swipe = new CXMLFormSwipeEdit;
  swipe->SetValidationRule(nullptr);
  swipe->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL, CRect(20, 200, 220, 224),
                form.get(), 80, WS_EX_CLIENTEDGE);
  swipe->LimitText(255);
  EXPECT_EQ(Read(80, XMLFORM_KIND_CARD_SWIPE, XMLFORM_DATA_STRING)->GetText(), "");
  // The typed keys need an active window and a focused control, so both are set up before the
  // swipe.
  ASSERT_TRUE(ShowActive(form.get()));
  swipe->setFocus();
  QApplication::processEvents();
  // Capturing starts just before the keys are sent, so it covers the typing, the Return key and
  // the read that follows.
  StderrCapture capture;
  QTest::keyClicks(swipe, "%B4111111111111111^DOE/J^2803101?;4111111111111111=2803101?");
  QTest::keyClick(swipe, Qt::Key_Return);
  // The value stays text although an integer is asked for. The date is the 2803 after the card
  // number, with its halves swapped to 0328. The leading "%" and ";" of the tracks are dropped,
  // while each closing "?" is kept.
  EXPECT_EQ(Read(80, XMLFORM_KIND_CARD_SWIPE, XMLFORM_DATA_INTEGER)->GetText(),
            "CARDNUMBER:4111111111111111;DATE:0328;TRACK1:B4111111111111111^DOE/J^2803101?;"
            "TRACK2:4111111111111111=2803101?;");
  // Looks for a run of digits from the card number, so even a partly printed number would fail the
  // test.
  EXPECT_EQ(capture.Take().find("1111"), std::string::npos);
}

TEST_F(DDXWrapper, EditNumbersReadTheSameUnderADecimalCommaLocale) {
  // The C locale gives the baseline. The German one, with its decimal comma, must then give
  // identical results: "2.5" is a number and "2,5" is invalid in both.
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale missing: run scripts/install-deps.sh";
    edit->SetWindowText("2.5");
    EXPECT_EQ(Read(10, XMLFORM_KIND_FLOAT_EDIT, XMLFORM_DATA_DECIMAL)->GetText(), "2.500000");
    edit->SetWindowText("2,5");
    EXPECT_EQ(Read(10, XMLFORM_KIND_FLOAT_EDIT, XMLFORM_DATA_DECIMAL)->GetKind(), XMLFORM_FIELD_INVALID);
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_ALL, "C");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, ScrollBarPositionByDataType) {
  auto* bar = new CXMLFormScrollBar;
  bar->Create(WS_CHILD | WS_VISIBLE, CRect(10, 250, 200, 266), form.get(), 90);
  bar->setRange(0, 100);
  bar->setValue(42);
  EXPECT_EQ(Read(90, XMLFORM_KIND_H_SCROLL, XMLFORM_DATA_INTEGER)->GetKind(), XMLFORM_FIELD_INTEGER);
  // The same position can be an integer or a text, so the kind is checked as well as the digits.
  auto text = Read(90, XMLFORM_KIND_H_SCROLL, XMLFORM_DATA_STRING);
  EXPECT_EQ(text->GetKind(), XMLFORM_FIELD_TEXT);
  EXPECT_EQ(text->GetText(), "42");
  bar->setValue(0);
  // The bar was made for the horizontal kind but is read here as a vertical one; both kinds accept
  // the same control.
  EXPECT_EQ(Read(90, XMLFORM_KIND_V_SCROLL, XMLFORM_DATA_BOOLEAN)->GetText(), "0");
}

}  // namespace

namespace {

// A tab control as the form makes one: a tab bar with a control id.
class TabControl : public QTabBar, public CFormChild {
 public:
  // QTabBar is the first base, so it is fully built before CFormChild receives the pointer. The
  // constructor also attaches the control to the form, so no separate Create call follows.
  TabControl(QWidget* parent, int32_t id) : QTabBar(parent), CFormChild(this) {
    CreateFormChild(this, parent, CRect(10, 200, 200, 224), id, WS_CHILD | WS_VISIBLE, 0);
  }
  const char* GetWindowClassName() const override { return "SysTabControl32"; }
};

// Sets up one control for each remaining kind, then reads them through a table that shows where
// the requested type matters and where it is ignored.
TEST_F(DDXWrapper, SliderDateTimeAddressChoosersAndTabs) {
  auto* slider = new CXMLFormSliderButton;
  slider->Create(false, WS_EX_CLIENTEDGE, "42", WS_CHILD | WS_VISIBLE, CRect(10, 70, 110, 94), form.get(), 80);
  auto* when = new CXMLFormDateTimeEdit(1);
  when->Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 110, 124), form.get(), 81, WS_EX_CLIENTEDGE);
  when->SetWindowText("09:30:15");
  auto* address = new CXMLFormIPAddressControl;
  address->Create(WS_CHILD | WS_VISIBLE, CRect(10, 130, 160, 154), form.get(), 82, WS_EX_CLIENTEDGE);
  address->SetWindowText("10.0.0.255");
  auto* file = new CXMLFormFileDirBrowseCtrl;
  file->Create(CRect(10, 160, 200, 184), form.get(), 83);
  file->SetStyleFlags(FDB_PICTURE | FDB_PICTURE_3);
  file->SetPathText("/data/report.txt");
  auto* folder = new CXMLFormFileDirBrowseCtrl;
  folder->Create(CRect(210, 160, 390, 184), form.get(), 84);
  folder->SetStyleFlags(FDB_PICTURE | FDB_PICTURE_1 | FDB_FOLDER);
  // The path is given without a final slash and the folder read adds one, giving "/data/out/". The
  // file path above comes back as it was set.
  folder->SetPathText("/data/out");
  auto* tabs = new TabControl(form.get(), 85);
  tabs->addTab(QStringLiteral("One"));
  tabs->addTab(QStringLiteral("Two"));
  tabs->addTab(QStringLiteral("Three"));
  tabs->setCurrentIndex(2);

  // The slider converts for integer and boolean, so 42 becomes "1" as a boolean. The tab control
  // gives its index as an integer whatever type is asked for: the third tab stays 2 even for a
  // boolean.
  struct Case {
    int32_t id, kind, type;
    Expect expect;
  } cases[] = {
      {80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "42"}},
      {80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_INTEGER, "42"}},
      {80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_BOOLEAN, {XMLFORM_FIELD_BOOLEAN, "1"}},
      {80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_DECIMAL, {XMLFORM_FIELD_TEXT, "42"}},  // decimals stay text
      {81, XMLFORM_KIND_DATE_TIME, XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "09:30:15"}},
      {81, XMLFORM_KIND_DATE_TIME, XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_TEXT, "09:30:15"}},  // type ignored
      {82, XMLFORM_KIND_IP_ADDRESS, XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "10.0.0.255"}},
      {82, XMLFORM_KIND_IP_ADDRESS, XMLFORM_DATA_INTEGER, {XMLFORM_FIELD_TEXT, "10.0.0.255"}},
      {83, XMLFORM_KIND_FILE_CHOOSER, XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "/data/report.txt"}},
      {84, XMLFORM_KIND_DIR_CHOOSER, XMLFORM_DATA_STRING, {XMLFORM_FIELD_TEXT, "/data/out/"}},
      {85, XMLFORM_KIND_TAB_CONTROL, XMLFORM_DATA_STRING, {XMLFORM_FIELD_INTEGER, "2"}},
      {85, XMLFORM_KIND_TAB_CONTROL, XMLFORM_DATA_BOOLEAN, {XMLFORM_FIELD_INTEGER, "2"}},
  };
  for (const Case& c : cases) {
    auto value = Read(c.id, c.kind, c.type);
    ASSERT_TRUE(value) << c.id << " " << c.type;
    EXPECT_EQ(value->GetKind(), c.expect.kind) << c.id << " " << c.type;
    EXPECT_EQ(value->GetText(), c.expect.text) << c.id << " " << c.type;
  }

  // A slider text no number reads as: invalid for as.integer.
  slider->setText("abc");
  EXPECT_EQ(Read(80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_INTEGER)->GetKind(), XMLFORM_FIELD_INVALID);
  // An address with an empty octet reads as the empty text; an empty folder as the empty path.
  address->Octet(2)->setText("");
  EXPECT_EQ(Read(82, XMLFORM_KIND_IP_ADDRESS, XMLFORM_DATA_STRING)->GetText(), "");
  folder->SetPathText("");
  // The final slash is not added to an empty path, which would otherwise turn it into the root
  // folder.
  EXPECT_EQ(Read(84, XMLFORM_KIND_DIR_CHOOSER, XMLFORM_DATA_STRING)->GetText(), "");
  // A control of another class under the id gives no value.
  EXPECT_FALSE(Read(80, XMLFORM_KIND_TAB_CONTROL, XMLFORM_DATA_STRING));
  // The address kind is tried on the tab control, the reverse of the mismatch above. The id exists
  // in both cases, so the null comes from the kind not fitting the control.
  EXPECT_FALSE(Read(85, XMLFORM_KIND_IP_ADDRESS, XMLFORM_DATA_STRING));
}

TEST_F(DDXWrapper, SliderAndTabValuesUnderTheDecimalCommaLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale missing: run scripts/install-deps.sh";
  auto* slider = new CXMLFormSliderButton;
  slider->Create(false, WS_EX_CLIENTEDGE, "17", WS_CHILD | WS_VISIBLE, CRect(10, 70, 110, 94), form.get(), 80);
  auto value = Read(80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_INTEGER);
  slider->setText("2.5");
  // A decimal read of the slider returns its text unconverted, so the point in "2.5" must survive
  // the comma locale.
  auto decimal = Read(80, XMLFORM_KIND_SLIDER, XMLFORM_DATA_DECIMAL);
  // The locale is restored before the checks because a failed ASSERT leaves the test at once and
  // would skip a later reset.
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->GetKind(), XMLFORM_FIELD_INTEGER);
  EXPECT_EQ(value->GetText(), "17");
  ASSERT_TRUE(decimal);
  EXPECT_EQ(decimal->GetText(), "2.5");
}

}  // namespace
