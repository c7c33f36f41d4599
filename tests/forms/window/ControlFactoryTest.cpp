#include <gtest/gtest.h>

#include <QTabBar>

#include <set>

#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormComboBox.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormGroupBox.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "formctl/XMLFormTypedEdits.h"
#include "forms/window/ControlFactory.h"
#include "forms/window/FormWidgets.h"
#include "forms/window/ImageSources.h"
#include "FormWindowTestSupport.h"

namespace {

// Which class each kind is made as; placeholders are CXMLFormPlaceholder.
bool IsKindsClass(int32_t kind, QWidget* w) {
  switch (kind) {
    case 1: case 2: case 3: return dynamic_cast<CXMLFormButton*>(w);
    case 4: return dynamic_cast<CXMLFormEdit*>(w) && !dynamic_cast<CXMLFormTypedEdit*>(w);
    case 5: return dynamic_cast<CXMLFormSwipeEdit*>(w);
    case 6: return dynamic_cast<CXMLFormLabel*>(w);
    case 7: case 31: return dynamic_cast<CXMLFormGroupBox*>(w);
    case 8: return dynamic_cast<CXMLFormListBox*>(w);
    case 9: case 10: return dynamic_cast<CXMLFormScrollBar*>(w);
    case 11: return dynamic_cast<CXMLFormComboBox*>(w);
    case 18: return dynamic_cast<CXMLFormIPAddressControl*>(w);
    case 20: return dynamic_cast<CXMLFormBMPImage*>(w);
    case 22: return dynamic_cast<CXMLFormTabControl*>(w);
    case 23: return dynamic_cast<CXMLFormMoneyEdit*>(w);
    case 24: return dynamic_cast<CXMLFormAlphaEdit*>(w);
    case 25: return dynamic_cast<CXMLFormNumericEdit*>(w);
    case 26: return dynamic_cast<CXMLFormAlphaNumericEdit*>(w);
    case 27: return dynamic_cast<CXMLFormIntegerEdit*>(w);
    case 28: return dynamic_cast<CXMLFormFloatEdit*>(w);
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
    EXPECT_FALSE(w->isHidden()) << "kind " << d->m_iKind;
  }
  // Colour picker and HTML make no window: the page list is two shorter.
  ASSERT_NE(window->GetFactory()->GetPage(0), nullptr);
  EXPECT_EQ(window->GetFactory()->GetPage(0)->size(), made);
  EXPECT_EQ(made, page->m_vecControls.size() - 2);
  // The kinds still on placeholders: this list only shrinks as the controls land.
  const std::vector<int32_t> expected = CXMLFormControlFactory::PlaceholderKinds();
  EXPECT_EQ(std::vector<int32_t>(placeholders.begin(), placeholders.end()), expected);
  EXPECT_EQ(expected, (std::vector<int32_t>{12, 13, 14, 15, 16, 17, 29, 30}));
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
  EXPECT_EQ(CFormChild::FromWidget(widget("small"))->GetStyle() & BS_TYPEMASK, BS_AUTORADIOBUTTON);
  EXPECT_EQ(CFormChild::FromWidget(widget("gift"))->GetStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(CFormChild::FromWidget(widget("ok"))->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  // Group boxes are hidden by the factory, then shown with page 0.
  EXPECT_TRUE(form.Control("box")->m_bHidden);
  EXPECT_EQ(CFormChild::FromWidget(widget("vbar"))->GetStyle() & SBS_VERT, SBS_VERT);
}

// One description through the factory of a bare window.
struct OneControl {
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
    if (auto* list = dynamic_cast<CXMLFormListBox*>(w))
      selected = list->GetCurSel() >= 0 ? list->GetText(list->GetCurSel()) : "";
    else if (auto* combo = dynamic_cast<CXMLFormComboBox*>(w))
      selected = combo->currentIndex() >= 0 ? combo->currentText().toStdString() : "";
    EXPECT_EQ(selected, c.selected) << "kind " << c.kind << " value " << c.value;
  }
}

TEST(ControlFactory, MultiLineEditGainsScrollBarsInItsDescription) {
  OneControl one(4);
  one.desc.m_dwStyle = ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  QWidget* w = one.Make();
  EXPECT_EQ(one.desc.m_dwStyle & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  EXPECT_EQ(CFormChild::FromWidget(w)->GetStyle() & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  // An edit with a value text starts with it, not with its seed.
  OneControl valued(4);
  valued.desc.m_vecSeedItems = {"seed"};
  valued.desc.m_strSeedText = "value";
  EXPECT_EQ(static_cast<CXMLFormEdit*>(valued.Make())->text(), "value");
}

TEST(ControlFactory, ScrollPositionOnlyFromDigits) {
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
  for (auto& child : frame->m_vecChildren)
    if (child->m_pWnd) EXPECT_EQ(std::count(list->begin(), list->end(), static_cast<QWidget*>(child->m_pWnd)), 0);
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
  two.desc.m_vecSeedItems = {"10.1.2"};
  EXPECT_EQ(static_cast<CXMLFormIPAddressControl*>(two.Make())->GetWindowText(), "");
}

TEST(ImageSources, ResourceSourceTakesItsIdAndAnUnknownIdLoadsNothing) {
  auto source = MakeFormImageSource(0, 2, 4711);
  auto* resource = dynamic_cast<CXMLFormResourceImageSource*>(source.get());
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetResourceId(), 4711);
  CBitmap bitmap;
  EXPECT_FALSE(source->Load(bitmap));
  EXPECT_FALSE(bitmap.m_pSection);
  for (int32_t kind : {1, 2, 3}) {
    CBitmap none;
    EXPECT_FALSE(MakeFormImageSource(kind, 2, 0)->Load(none)) << kind;
  }
}

}  // namespace
