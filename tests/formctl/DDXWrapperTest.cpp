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

namespace {

struct Expect {
  XmlFormFieldKind kind;
  std::string text;  // GetText() of the value
};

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
  std::unique_ptr<CXMLFormFieldData> Read(int32_t id, int32_t kind, int32_t type) {
    XmlFormDataTypeEntry entry{id, type};
    return CXMLFormDDXWrapper(*form).ReadControlValue(id, kind, &entry);
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* edit = nullptr;
  CXMLFormButton* check = nullptr;
  CXMLFormListBox* list = nullptr;
};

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
      ASSERT_TRUE(value);
      EXPECT_EQ(value->GetKind(), c.expect.kind);
      EXPECT_EQ(value->GetText(), c.expect.text);
    }
  }
}

TEST_F(DDXWrapper, ChecksAndListsAndKindsWithoutValue) {
  check->setChecked(true);
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_STRING)->GetText(), "1");
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_INDEX)->GetKind(), XMLFORM_FIELD_INTEGER);
  check->setChecked(false);
  EXPECT_EQ(Read(20, XMLFORM_KIND_CHECK_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "0");

  auto none = Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_STRING);
  EXPECT_EQ(none->GetKind(), XMLFORM_FIELD_INVALID);
  EXPECT_EQ(none->GetText(), "");
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_INDEX)->GetText(), "-1");
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  list->AddString("zero");
  list->AddString("one");
  list->SetCurSel(1);
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_STRING)->GetText(), "one");
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "1");
  list->SetCurSel(0);
  EXPECT_EQ(Read(30, XMLFORM_KIND_LIST_BOX, XMLFORM_DATA_BOOLEAN)->GetText(), "0");

  EXPECT_FALSE(Read(20, XMLFORM_KIND_BUTTON, XMLFORM_DATA_STRING));
  EXPECT_FALSE(Read(99, XMLFORM_KIND_EDIT_TEXT, XMLFORM_DATA_STRING));
}

}  // namespace

namespace {

TEST_F(DDXWrapper, CombosReadByStyleAndDataType) {
  auto* editable = new CXMLFormSuperComboBox;
  editable->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS, CRect(10, 100, 150, 124), form.get(), 40);
  auto* listed = new CXMLFormSuperComboBox;
  listed->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, CRect(10, 130, 150, 154), form.get(), 41);
  for (CXMLFormSuperComboBox* c : {editable, listed})
    for (const char* s : {"red", "green"}) c->AddString(s);

  // A long typed text is read whole.
  const std::string typed(200, 'x');
  editable->SetWindowText(typed);
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetText(), typed);
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_BOOLEAN)->GetKind(), XMLFORM_FIELD_INVALID);
  editable->SetWindowText("green");
  EXPECT_EQ(Read(40, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_INDEX)->GetText(), "1");

  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetKind(), XMLFORM_FIELD_INVALID);
  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_INDEX)->GetText(), "-1");
  listed->SetCurSel(1);
  EXPECT_EQ(Read(41, XMLFORM_KIND_COMBOBOX, XMLFORM_DATA_STRING)->GetText(), "green");
}

TEST_F(DDXWrapper, CalendarReadsMonthDayYearWithoutZeros) {
  auto* calendar = new CXMLFormCalendarControl;
  calendar->Create(WS_CHILD | WS_VISIBLE, CRect(10, 160, 150, 184), form.get(), 50);
  calendar->setDate(QDate(2026, 3, 5));
  EXPECT_EQ(Read(50, XMLFORM_KIND_CALENDAR, XMLFORM_DATA_STRING)->GetText(), "3/5/2026");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, ReportListTableAndRows) {
  auto* report = new CXMLFormMultiColumnSortList;
  report->Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 390, 290), form.get(), 60);
  report->SetColumns({"A", "B", "C"});
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_STRING)->GetText(), "#ROWS=0#COLS=3##");
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_INDEX)->GetText(), "0");
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  EXPECT_FALSE(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_BOOLEAN));

  auto row = std::make_unique<CXMLFormRowDataInfo>();
  row->m_mapCells = {{0, "\xE2\x82\xAC"}, {1, "Stra\xC3\x9F" "e"}};  // no third column
  row->m_iRowValue = 7;
  report->AddRow(std::move(row));
  row = std::make_unique<CXMLFormRowDataInfo>();
  row->m_mapCells = {{0, "\xD0\x9F"}, {1, "a\x1F" "b"}, {2, "c"}};
  report->AddRow(std::move(row));
  // The newest row shows first.
  const std::string expected =
      "#ROWS=2#COLS=3#"
      "\xD0\x9F\x1F" "a b\x1F" "c\x1F\x1E"
      "\xE2\x82\xAC\x1F" "Stra\xC3\x9F" "e\x1F\x1F\x1E#";
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_STRING)->GetText(), expected);
  report->selectRow(1);
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_INDEX)->GetText(), "1");
  EXPECT_EQ(Read(60, XMLFORM_KIND_REPORT_LIST, XMLFORM_DATA_ITEM_DATA)->GetText(), "7");
}

}  // namespace

namespace {

TEST_F(DDXWrapper, TreeReadsTheSelectedPathTopDown) {
  auto* tree = new CXMLFormColorizedTree;
  tree->Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 390, 290), form.get(), 70);
  EXPECT_EQ(Read(70, XMLFORM_KIND_TREE, XMLFORM_DATA_STRING)->GetText(), "/");
  EXPECT_EQ(Read(70, XMLFORM_KIND_TREE, XMLFORM_DATA_ITEM_DATA)->GetText(), "-1");
  QTreeWidgetItem* root = tree->InsertItem(nullptr, "root", 0, 1, 0);
  QTreeWidgetItem* branch = tree->InsertItem(root, "branch", 0, 1, 0);
  QTreeWidgetItem* leaf = tree->InsertItem(branch, "leaf", 0, 1, 0);
  tree->setCurrentItem(leaf);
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
  ASSERT_TRUE(ShowActive(form.get()));
  swipe->setFocus();
  QApplication::processEvents();
  StderrCapture capture;
  QTest::keyClicks(swipe, "%B4111111111111111^DOE/J^2803101?;4111111111111111=2803101?");
  QTest::keyClick(swipe, Qt::Key_Return);
  EXPECT_EQ(Read(80, XMLFORM_KIND_CARD_SWIPE, XMLFORM_DATA_INTEGER)->GetText(),
            "CARDNUMBER:4111111111111111;DATE:0328;TRACK1:B4111111111111111^DOE/J^2803101?;"
            "TRACK2:4111111111111111=2803101?;");
  EXPECT_EQ(capture.Take().find("1111"), std::string::npos);
}

TEST_F(DDXWrapper, EditNumbersReadTheSameUnderADecimalCommaLocale) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale missing: run scripts/install-deps.sh";
    edit->SetWindowText("2.5");
    EXPECT_EQ(Read(10, XMLFORM_KIND_FLOAT_EDIT, XMLFORM_DATA_DECIMAL)->GetText(), "2.500000");
    edit->SetWindowText("2,5");
    EXPECT_EQ(Read(10, XMLFORM_KIND_FLOAT_EDIT, XMLFORM_DATA_DECIMAL)->GetKind(), XMLFORM_FIELD_INVALID);
  }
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
  auto text = Read(90, XMLFORM_KIND_H_SCROLL, XMLFORM_DATA_STRING);
  EXPECT_EQ(text->GetKind(), XMLFORM_FIELD_TEXT);
  EXPECT_EQ(text->GetText(), "42");
  bar->setValue(0);
  EXPECT_EQ(Read(90, XMLFORM_KIND_V_SCROLL, XMLFORM_DATA_BOOLEAN)->GetText(), "0");
}

}  // namespace
