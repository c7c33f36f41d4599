/*
 * Checks that a control description becomes a widget of the right class, with the right rectangle,
 * font, styles and starting content. Some tests load a whole fixture form, build its window and
 * reach each widget through the description's m_pWnd; others use OneControl, which hands a single
 * description to the factory of an empty window. The factory also writes back into the
 * description, for example the widget pointer, added scroll bar styles and column headings
 * stripped of their widths, so several tests read the description again after creation.
 */
#include <gtest/gtest.h>

#include <QTabBar>

#include <cstring>
#include <set>

#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormDateTimeEdit.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormFileChooser.h"
#include "formctl/XMLFormGroupBox.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormMultiColumnSortList.h"
#include "formctl/XMLFormSlider.h"
#include "formctl/XMLFormSpinButton.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "formctl/XMLFormTypedEdits.h"
#include "forms/window/ControlFactory.h"
#include "forms/window/FormWidgets.h"
#include "forms/window/ImageSources.h"
#include "FormWindowTestSupport.h"

namespace {

// Which class each kind is made as; placeholders are CXMLFormPlaceholder.
bool IsKindsClass(int32_t kind, QWidget* w) {
  // Each cast gives null for a widget of another class, and the null turns into false.
  switch (kind) {
    case 1: case 2: case 3: return dynamic_cast<CXMLFormButton*>(w);
    // A plain edit must not be a CXMLFormTypedEdit, so a typed edit made in its place fails.
    case 4: return dynamic_cast<CXMLFormEdit*>(w) && !dynamic_cast<CXMLFormTypedEdit*>(w);
    case 5: return dynamic_cast<CXMLFormSwipeEdit*>(w);
    case 6: return dynamic_cast<CXMLFormLabel*>(w);
    case 7: case 31: return dynamic_cast<CXMLFormGroupBox*>(w);
    case 8: return dynamic_cast<CXMLFormListBox*>(w);
    case 9: case 10: return dynamic_cast<CXMLFormScrollBar*>(w);
    case 11: return dynamic_cast<CXMLFormSuperComboBox*>(w);
    case 12: return dynamic_cast<CXMLFormSpinButton*>(w);
    case 13: return dynamic_cast<CXMLFormSliderButton*>(w);
    case 14: return dynamic_cast<CXMLFormMultiColumnSortList*>(w);
    case 15: return dynamic_cast<CXMLFormColorizedTree*>(w);
    case 16: return dynamic_cast<CXMLFormDateTimeEdit*>(w);
    case 17: return dynamic_cast<CXMLFormCalendarControl*>(w);
    case 29: case 30: return dynamic_cast<CXMLFormFileDirBrowseCtrl*>(w);
    case 18: return dynamic_cast<CXMLFormIPAddressControl*>(w);
    case 20: return dynamic_cast<CXMLFormBMPImage*>(w);
    case 22: return dynamic_cast<CXMLFormTabControl*>(w);
    case 23: return dynamic_cast<CXMLFormMoneyEdit*>(w);
    case 24: return dynamic_cast<CXMLFormAlphaEdit*>(w);
    case 25: return dynamic_cast<CXMLFormNumericEdit*>(w);
    case 26: return dynamic_cast<CXMLFormAlphaNumericEdit*>(w);
    case 27: return dynamic_cast<CXMLFormIntegerEdit*>(w);
    case 28: return dynamic_cast<CXMLFormFloatEdit*>(w);
    // A kind without a case passes only as a placeholder; the caller collects those kinds and
    // compares them with the factory's own list.
    default: return dynamic_cast<CXMLFormPlaceholder*>(w);
  }
}

TEST(ControlFactory, EveryKindOfTheFixtureIsItsClassAtItsRectangle) {
  CLoadedForm form(ReadFixture("kinds.form"));
  auto window = form.MakeWindow(false, false, nullptr);
  XmlFormPage* page = form.Page();
  ASSERT_NE(page, nullptr);
  std::set<int32_t> placeholders;
  size_t made = 0;
  for (auto& d : page->m_vecControls) {
    SCOPED_TRACE(d->m_strName);
    // These two kinds must leave m_pWnd null. Skipping them before the count keeps made equal to
    // the number of widgets, which the page list is measured against below.
    if (d->m_iKind == 19 || d->m_iKind == 21) {
      EXPECT_EQ(d->m_pWnd, nullptr);
      continue;
    }
    auto* w = static_cast<QWidget*>(d->m_pWnd);
    ASSERT_NE(w, nullptr);
    ++made;
    EXPECT_TRUE(IsKindsClass(d->m_iKind, w)) << "kind " << d->m_iKind;
    if (dynamic_cast<CXMLFormPlaceholder*>(w)) placeholders.insert(d->m_iKind);
    CFormChild* child = CFormChild::FromWidget(w);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetDlgCtrlID(), d->m_iId);
    EXPECT_EQ(w->parentWidget(), window->GetClient());
    if (d->m_iKind != 11) EXPECT_EQ(ToCRect(w->geometry()), d->m_rcLocation) << "kind " << d->m_iKind;
    // isHidden asks about the widget's own state, so the check holds whether or not the window is
    // on screen.
    EXPECT_FALSE(w->isHidden()) << "kind " << d->m_iKind;
  }
  // Colour picker and HTML make no window: the page list is two shorter.
  ASSERT_NE(window->GetFactory()->GetPage(0), nullptr);
  EXPECT_EQ(window->GetFactory()->GetPage(0)->size(), made);
  EXPECT_EQ(made, page->m_vecControls.size() - 2);
  // The kinds still on placeholders: this list only shrinks as the controls land.
  const std::vector<int32_t> expected = CXMLFormControlFactory::PlaceholderKinds();
  // The set yields each kind once and in ascending order, so PlaceholderKinds has to list them the
  // same way to compare equal.
  EXPECT_EQ(std::vector<int32_t>(placeholders.begin(), placeholders.end()), expected);
  EXPECT_TRUE(expected.empty());
}

TEST(ControlFactory, SeedsValuesAndStylesGoWhereTheKindSays) {
  CLoadedForm form(ReadFixture("kinds.form"));
  auto window = form.MakeWindow(false, false, nullptr);
  auto widget = [&](const char* name) { return static_cast<QWidget*>(form.Control(name)->m_pWnd); };
  EXPECT_EQ(static_cast<CXMLFormEdit*>(widget("name"))->text(), "Bob");
  EXPECT_EQ(static_cast<CXMLFormEdit*>(widget("alpha"))->text(), "");  // no seed: empty
  EXPECT_EQ(static_cast<CXMLFormButton*>(widget("ok"))->text(), "OK");
  EXPECT_EQ(static_cast<CXMLFormLabel*>(widget("caption"))->text(), "Customer");
  auto* tabs = static_cast<CXMLFormTabControl*>(widget("tabs"));
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Two");
  auto* list = static_cast<CXMLFormListBox*>(widget("colours"));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetText(0), "blue");  // sorted
  // The radio named like its group starts a group.
  EXPECT_TRUE(CFormChild::FromWidget(widget("small"))->GetStyle() & WS_GROUP);
  // Button types are numbers in the low bits and not separate flags, so the mask must cut them out
  // before the comparison; testing a single bit could match several types.
  EXPECT_EQ(CFormChild::FromWidget(widget("small"))->GetStyle() & BS_TYPEMASK, BS_AUTORADIOBUTTON);
  EXPECT_EQ(CFormChild::FromWidget(widget("gift"))->GetStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(CFormChild::FromWidget(widget("ok"))->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  // Group boxes are hidden by the factory, then shown with page 0.
  EXPECT_TRUE(form.Control("box")->m_bHidden);
  EXPECT_EQ(CFormChild::FromWidget(widget("vbar"))->GetStyle() & SBS_VERT, SBS_VERT);
}

// One description through the factory of a bare window.
struct OneControl {
  // Unless a test changes it, the control has id 500 and is 100 wide and 30 high at (10, 10). Make
  // reads desc as it stands at the call, so a test fills in seeds, ranges and styles first.
  explicit OneControl(int32_t kind) : window(false, false) {
    window.Create("", {}, CRect(0, 0, 400, 300));
    desc.m_iKind = kind;
    desc.m_iId = 500;
    desc.m_rcLocation = CRect(10, 10, 110, 40);
  }
  QWidget* Make() { return window.GetFactory()->CreateControl(desc); }
  CXMLFormWindow window;
  XmlFormControlDesc desc;
};

TEST(ControlFactory, ListAndComboValueSelection) {
  struct Case {
    int32_t kind;
    std::vector<std::string> seeds;
    std::string value;
    std::string selected;  // "" for none
  };
  // The list box sorts its seeds, so "1" means b in a, b. The combo box keeps the given order, so
  // "0" means S; sorted, it would be M. "x1" is not all digits and equals no item, so nothing is
  // selected.
  const Case cases[] = {
      {8, {"b", "a"}, "1", "b"},   // digits: an index (after sorting)
      {8, {"b", "a"}, "a", "a"},   // exact text
      {8, {"b", "a"}, "x1", ""},   // neither
      {11, {"S", "M"}, "M", "M"},
      {11, {"S", "M"}, "Z", ""},
      {11, {"S", "M"}, "0", "S"},
  };
  for (const Case& c : cases) {
    OneControl one(c.kind);
    one.desc.m_vecSeedItems = c.seeds;
    one.desc.m_strSeedText = c.value;
    QWidget* w = one.Make();
    std::string selected;
    // A negative index means no selection. The text is fetched only for a valid index, which
    // leaves "" as the result for none.
    if (auto* list = dynamic_cast<CXMLFormListBox*>(w))
      selected = list->GetCurSel() >= 0 ? list->GetText(list->GetCurSel()) : "";
    else if (auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(w)) {
      if (combo->GetCurSel() >= 0) combo->Items().GetLBText(combo->GetCurSel(), selected);
    }
    EXPECT_EQ(selected, c.selected) << "kind " << c.kind << " value " << c.value;
  }
}

TEST(ControlFactory, MultiLineEditGainsScrollBarsInItsDescription) {
  OneControl one(4);
  one.desc.m_dwStyle = ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  QWidget* w = one.Make();
  // The factory adds both scroll bar styles to the description as well as to the widget, so code
  // that reads m_dwStyle later agrees with what was made.
  EXPECT_EQ(one.desc.m_dwStyle & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  EXPECT_EQ(CFormChild::FromWidget(w)->GetStyle() & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  // An edit with a value text starts with it, not with its seed.
  OneControl valued(4);
  valued.desc.m_vecSeedItems = {"seed"};
  valued.desc.m_strSeedText = "value";
  EXPECT_EQ(static_cast<CXMLFormEdit*>(valued.Make())->text(), "value");
}

TEST(ControlFactory, ScrollPositionOnlyFromDigits) {
  // A text that is not a number, or an empty one, leaves the position at 0 and the control is
  // still made.
  for (auto [value, expected] : {std::pair<const char*, int>{"7", 7}, {"x", 0}, {"", 0}}) {
    OneControl one(9);
    one.desc.m_iMaxValue = 20;
    one.desc.m_strSeedText = value;
    EXPECT_EQ(static_cast<CXMLFormScrollBar*>(one.Make())->value(), expected) << value;
  }
}

TEST(ControlFactory, SubFormChildrenAreHiddenAndInNoPageList) {
  CLoadedForm form(ReadFixture("orders.form"));
  auto window = form.MakeWindow(false, false, nullptr);
  XmlFormPage* page = form.parser.GetPagesByIndex().at(0);
  ASSERT_EQ(page->m_vecSubForms.size(), 1u);
  XmlFormControlDesc* frame = page->m_vecSubForms[0];
  ASSERT_EQ(frame->m_vecChildren.size(), 2u);  // the empty first child and the street
  for (auto& child : frame->m_vecChildren) EXPECT_TRUE(child->m_bHidden);
  const auto* list = window->GetFactory()->GetPage(0);
  // A child may have no widget, so the pointer is checked first. A child on the page list would be
  // shown along with the page, against its hidden flag.
  for (auto& child : frame->m_vecChildren)
    if (child->m_pWnd) EXPECT_EQ(std::count(list->begin(), list->end(), static_cast<QWidget*>(child->m_pWnd)), 0);
  // The frame itself is listed once, so it comes and goes with the page like other controls.
  EXPECT_EQ(std::count(list->begin(), list->end(), static_cast<QWidget*>(frame->m_pWnd)), 1);
  // Deleting the window deletes them too (the sanitizer sees a leak otherwise).
  window.reset();
}

TEST(ControlFactory, ShowingAPageThatIsNotThereHidesTheCurrentOne) {
  CLoadedForm form(ReadFixture("kinds.form"));
  auto window = form.MakeWindow(false, false, nullptr);
  auto* name = static_cast<QWidget*>(form.Control("name")->m_pWnd);
  window->show();
  EXPECT_TRUE(name->isVisible());
  // The call returns false but has already hidden page 0. After a failed call no page is shown
  // until a valid index is given.
  EXPECT_FALSE(window->GetFactory()->ShowPageControls(7));
  EXPECT_FALSE(name->isVisible());
  EXPECT_TRUE(window->GetFactory()->ShowPageControls(0));
  EXPECT_TRUE(name->isVisible());
}

TEST(ControlFactory, IpAddressBytesFromTheFirstSeed) {
  OneControl one(18);
  one.desc.m_vecSeedItems = {"192.168.1.200"};
  auto* ip = static_cast<CXMLFormIPAddressControl*>(one.Make());
  EXPECT_EQ(ip->GetWindowText(), "192.168.1.200");
  OneControl two(18);
  // Three numbers are one short of an address: the control stays blank and does not take the part
  // it could read.
  two.desc.m_vecSeedItems = {"10.1.2"};
  EXPECT_EQ(static_cast<CXMLFormIPAddressControl*>(two.Make())->GetWindowText(), "");
}

TEST(ImageSources, ResourceSourceTakesItsIdAndAnUnknownIdLoadsNothing) {
  // Kind 0 gives the resource source, which keeps the last argument as its id. When Load fails,
  // the bitmap has to stay without a section.
  auto source = MakeFormImageSource(0, 2, 4711);
  auto* resource = dynamic_cast<CXMLFormResourceImageSource*>(source.get());
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetResourceId(), 4711);
  CBitmap bitmap;
  EXPECT_FALSE(source->Load(bitmap));
  EXPECT_FALSE(bitmap.m_pSection);
  // These kinds must give a source object as well, since it is used here without a null check;
  // only its Load fails.
  for (int32_t kind : {1, 2, 3}) {
    CBitmap none;
    EXPECT_FALSE(MakeFormImageSource(kind, 2, 0)->Load(none)) << kind;
  }
}

}  // namespace

namespace {

TEST(ControlFactory, TimeOfDayTextsReadAlikeInEveryForm) {
  struct Case {
    const char* text;
    bool ok;
    int hour, minute, second;
  };
  // Missing parts count as 0, so "9" is 9:00:00. The am or pm may be in either case, with or
  // without a blank before it: 12 am is hour 0, 12 pm stays 12 and 1 pm is 13. An hour of 13 with
  // PM is refused, and one stray character at the end refuses the whole text.
  const Case cases[] = {
      {"13:45:10", true, 13, 45, 10}, {"7:05", true, 7, 5, 0},     {"9", true, 9, 0, 0},
      {"1:30 PM", true, 13, 30, 0},   {"12:00 am", true, 0, 0, 0}, {"12:15pm", true, 12, 15, 0},
      {"24:00", false, 0, 0, 0},      {"10:60", false, 0, 0, 0},   {"13:00 PM", false, 0, 0, 0},
      {"noon", false, 0, 0, 0},       {"", false, 0, 0, 0},        {"10:30:15x", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The -1 shows that a refused text leaves the output alone: after "10:60" h must still be -1,
    // although the hour by itself could be read.
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(ParseFormTimeOfDay(c.text, &h, &m, &s), c.ok) << c.text;
    if (c.ok) EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{c.hour, c.minute, c.second})) << c.text;
    else EXPECT_EQ(h, -1) << c.text;
  }
}

TEST(ControlFactory, ReportListColumnsAndRowsFromTheDescription) {
  OneControl one(14);
  one.desc.m_rcLocation = CRect(0, 0, 400, 120);
  // The number after '^' is the column's share of the list's width: 0.25 of 400 is 100. "Total"
  // gives no share and still gets 100.
  one.desc.m_vecColumns = {"Name^0.25", "Total"};
  // '^' parts the cells and '|' ends a row. The first seed therefore makes two rows, the second
  // none and the third one, three in all. The 300 characters check that a cell is not cut to a
  // fixed length.
  one.desc.m_vecSeedItems = {"a^b|c^d|", "e^f", std::string(300, 'x') + "^y|"};
  one.desc.m_vecSeedItemData = {11, 22};
  one.desc.m_bGridLines = 0;
  auto* list = dynamic_cast<CXMLFormMultiColumnSortList*>(one.Make());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumnTitle(0), "Name");
  EXPECT_EQ(list->GetColumnTitle(1), "Total");
  EXPECT_EQ(list->columnWidth(0), 100);
  EXPECT_EQ(list->columnWidth(1), 100);
  EXPECT_EQ(one.desc.m_vecColumns[0], "Name");  // the description keeps the heading only
  EXPECT_FALSE(list->m_bGridLines);
  // "e^f" has no '|' and makes no row; the newest row is shown first.
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(0, 0), std::string(300, 'x'));  // a long cell is kept whole
  EXPECT_EQ(list->GetItemText(1, 0), "c");
  EXPECT_EQ(list->GetItemText(1, 1), "d");
  EXPECT_EQ(list->GetItemText(2, 0), "a");
  EXPECT_EQ(list->GetItemText(2, 1), "b");
  // Item data go to the rows in the order they were added.
  EXPECT_EQ(list->GetItemRow(2)->m_iRowValue, 11);
  EXPECT_EQ(list->GetItemRow(1)->m_iRowValue, 22);
  // There are two data values for three rows, so the row added last keeps -1.
  EXPECT_EQ(list->GetItemRow(0)->m_iRowValue, -1);
  EXPECT_TRUE(list->GetItemRow(0)->m_bTypedCells);
}

TEST(ControlFactory, TreeSeedsArePathsBelowRoot) {
  OneControl one(15);
  one.desc.m_rcLocation = CRect(0, 0, 200, 150);
  // Both paths begin with A, which is made only once below the fixed top item; B and C become its
  // children.
  one.desc.m_vecSeedItems = {"A/B", "A/C"};
  // With fewer values than paths, the 5 goes to the first path's last part, B.
  one.desc.m_vecSeedItemData = {5};
  // The value is a whole path and not just an item's text; the item it leads to becomes the
  // current one.
  one.desc.m_strSeedText = "A/C";
  auto* tree = dynamic_cast<CXMLFormColorizedTree*>(one.Make());
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(tree->GetItemText(root), "Root");
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* a = root->child(0);
  EXPECT_EQ(tree->GetItemText(a), "A");
  ASSERT_EQ(a->childCount(), 2);
  EXPECT_EQ(tree->GetItemText(a->child(0)), "B");
  EXPECT_EQ(tree->GetItemText(a->child(1)), "C");
  EXPECT_EQ(tree->GetItemData(a->child(0)), 5);
  EXPECT_EQ(tree->currentItem(), a->child(1));
  EXPECT_TRUE(CFormChild::FromWidget(tree)->GetStyle() & WS_CHILD);
}

TEST(ControlFactory, DateTimeEditShowsTheValueTimeOrNow) {
  OneControl valued(16);
  // The value text wins over the seed, so 13:45:10 is shown and not 08:00:00.
  valued.desc.m_strSeedText = "13:45:10";
  valued.desc.m_vecSeedItems = {"08:00:00"};
  auto* e = dynamic_cast<CXMLFormDateTimeEdit*>(valued.Make());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetMask(), "hh:mm:ss");
  EXPECT_EQ(e->GetWindowText(), "13:45:10");
  EXPECT_TRUE(CFormChild::FromWidget(e)->GetStyle() & ES_CENTER);

  // Without a value text the first seed is used.
  OneControl seeded(16);
  seeded.desc.m_vecSeedItems = {"08:05:00"};
  EXPECT_EQ(static_cast<CXMLFormDateTimeEdit*>(seeded.Make())->GetWindowText(), "08:05:00");

  // Nothing to read: the current time, which is a valid time of the mask.
  OneControl bare(16);
  const CFormDateTime shown = static_cast<CXMLFormDateTimeEdit*>(bare.Make())->GetDateTime();
  // The clock is read after the control was made, so the two times may lie a few seconds apart; up
  // to five are accepted.
  const CFormDateTime now = CFormDateTime::Now();
  EXPECT_TRUE(shown.valid);
  EXPECT_LE(std::abs((now.hour * 3600 + now.minute * 60 + now.second) -
                     (shown.hour * 3600 + shown.minute * 60 + shown.second)) % 86399,
            5);
}

TEST(ControlFactory, CalendarShowsTodayInItsFormat) {
  OneControl one(17);
  auto* cal = dynamic_cast<CXMLFormCalendarControl*>(one.Make());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->displayFormat(), "MM/dd/yyyy");
  const CFormDateTime now = CFormDateTime::Now();
  SYSTEMTIME t{};
  // Only year and month are compared, so midnight passing between creation and the clock reading
  // matters only at the end of a month.
  ASSERT_TRUE(cal->GetTime(t));
  EXPECT_EQ(t.wYear, now.year);
  EXPECT_EQ(t.wMonth, now.month);
}

TEST(ControlFactory, SpinButtonTakesAnEditBuddyOnly) {
  OneControl one(12);
  one.desc.m_iMinValue = 1;
  one.desc.m_iMaxValue = 9;
  XmlFormControlDesc edit;
  edit.m_iKind = 27;
  edit.m_iId = 600;
  edit.m_rcLocation = CRect(10, 50, 90, 70);
  // The spin button names its buddy by id, so the edit with id 600 is made first, by the same
  // factory.
  auto* buddy = static_cast<CXMLFormEdit*>(one.window.GetFactory()->CreateControl(edit));
  one.desc.m_iBuddyId = 600;
  auto* spin = dynamic_cast<CXMLFormSpinButton*>(one.Make());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetBuddy(), buddy);
  // The link goes both ways: the edit also knows that it has a companion.
  EXPECT_TRUE(buddy->HasCompanion());

  // A scroll bar is no edit: the spin button gets no buddy.
  OneControl other(12);
  XmlFormControlDesc bar;
  bar.m_iKind = 9;
  bar.m_iId = 601;
  bar.m_rcLocation = CRect(10, 50, 90, 70);
  other.window.GetFactory()->CreateControl(bar);
  other.desc.m_iBuddyId = 601;
  EXPECT_EQ(static_cast<CXMLFormSpinButton*>(other.Make())->GetBuddy(), nullptr);
  // A QWidget deleted by hand takes itself out of its parent, so the window does not delete it a
  // second time.
  delete static_cast<QWidget*>(edit.m_pWnd);
  delete static_cast<QWidget*>(bar.m_pWnd);
}

TEST(ControlFactory, SliderPositionOnlyFromDigits) {
  // "4x" gives 0 and not 4: the text counts only when it is digits throughout.
  for (auto [value, expected] : {std::pair<const char*, int>{"40", 40}, {"4x", 0}, {"", 0}}) {
    OneControl one(13);
    one.desc.m_iMinValue = 0;
    one.desc.m_iMaxValue = 100;
    one.desc.m_strSeedText = value;
    auto* slider = dynamic_cast<CXMLFormSliderButton*>(one.Make());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMin(), 0);
    EXPECT_EQ(slider->GetMax(), 100);
    EXPECT_EQ(slider->GetPos(), expected) << value;
  }
}

TEST(ControlFactory, ChoosersStartEmptyWithTheirDialogSettings) {
  OneControl file(29);
  auto* f = dynamic_cast<CXMLFormFileDirBrowseCtrl*>(file.Make());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetPath(), "");  // not the file-system root
  EXPECT_EQ(f->GetFileDialogFlags(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  EXPECT_FALSE(f->GetStyleFlags() & FDB_FOLDER);
  // The rectangle from (10, 10) to (110, 40) becomes 100 by 30, because right and bottom lie one
  // past the last pixel.
  EXPECT_EQ(f->geometry(), QRect(10, 10, 100, 30));

  OneControl folder(30);
  auto* d = dynamic_cast<CXMLFormFileDirBrowseCtrl*>(folder.Make());
  ASSERT_NE(d, nullptr);
  // Masking first lets the folder chooser carry other flags too; the bits of 0xD2 must all be set.
  EXPECT_EQ(d->GetStyleFlags() & 0xD2u, 0xD2u);
  EXPECT_EQ(d->GetFolderPrompt(), "Please select a folder");
  EXPECT_EQ(d->GetPath(), "");
}

}  // namespace

namespace {

TEST(ControlFactory, KindsThatTakeAFontGetTheDescriptionsFont) {
  LOGFONT font{};
  // A negative lfHeight asks for a character height in pixels, here 19, and a weight of 700 is
  // bold.
  font.lfHeight = -19;
  font.lfWeight = 700;
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  // The expected font comes from FormFontToQFont itself, so the test checks that the controls
  // receive this font, not how the conversion works.
  const QFont expected = FormFontToQFont(font);
  ASSERT_TRUE(expected.bold());
  for (int32_t kind : {4, 11, 14, 15, 16, 17, 29, 30}) {
    OneControl one(kind);
    one.desc.m_bHasFont = 1;
    one.desc.m_oFont = font;
    QWidget* w = one.Make();
    ASSERT_NE(w, nullptr) << kind;
    // Qt keeps a font size in pixels or in points and reports -1 for the other. Comparing both
    // also finds a size that was set in the wrong unit.
    EXPECT_EQ(w->font().pixelSize(), expected.pixelSize()) << "kind " << kind;
    EXPECT_EQ(w->font().pointSizeF(), expected.pointSizeF()) << "kind " << kind;
    EXPECT_EQ(w->font().bold(), expected.bold()) << "kind " << kind;
  }
  // Kinds without a font column keep the default.
  for (int32_t kind : {12, 13}) {
    // The description asks for the bold font here too, so a bold result would mean that this kind
    // had taken it.
    OneControl one(kind);
    one.desc.m_bHasFont = 1;
    one.desc.m_oFont = font;
    EXPECT_FALSE(one.Make()->font().bold()) << "kind " << kind;
  }
}

}  // namespace
