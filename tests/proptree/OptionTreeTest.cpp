/*
 * Drives a real COptionTree inside a small host widget and checks it from three sides: the state
 * and geometry it reports, the text and colours it draws, and the messages it sends. Notifications
 * land in the sink's log and item callbacks in m_calls, so a test clears these before the step it
 * measures and compares them afterwards. Fill builds the same two-category tree for most tests,
 * with rows 21 pixels high and the divider at x 150, and the mouse coordinates below follow from
 * that. Painting and posted messages need a repaint or a run of the event loop before their
 * results can be read.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/StopWatch.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// A frozen clock, so timing lines read the same every run.
class CFrozenClock : public IStopWatchClock {
 public:
  bool QueryFrequency(int64_t* f) override {
    *f = 1'000'000;
    return true;
  }
  // Start and end of a measurement read the same count, so each difference is 0 whatever the
  // frequency. The zero fields in the expected timing texts come from this.
  int64_t QueryCounter() override { return 5; }
  int64_t TickCount() override { return 0; }
};

// Owns the host, the clock, the sink and the call log that the tree points to. They must outlive
// the tree, which is why TearDown deletes it by hand.
class OptionTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStopWatchClock(&m_clock);
    m_host.resize(300, 200);
    m_tree = new COptionTree(&m_host, OTO_GREYMARGIN | OTO_GREYCATEGORIES, 55);
    m_tree->setGeometry(0, 0, 300, 200);
    m_tree->SetNotify(true, &m_sink, 2141, 1);
    m_host.show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The tree is a child of m_host, but members are destroyed in reverse order, so by the time
    // m_host went, m_calls and m_sink would already be gone while the items still report their
    // destruction. Deleting the tree here also takes it off the host's child list, so it is not
    // deleted twice.
    delete m_tree;
    // The clock is a member of the fixture; without this the stop watch would keep a pointer to it
    // into the next test.
    SetStopWatchClock(nullptr);
  }
  // The label is set before the insertion because InsertItem already notifies and the sink logs
  // the item by name, as in "-1101 First". The mediator is handed over with true, so it is deleted
  // together with its item.
  COptionTreeItem* Add(const char* label, COptionTreeItem* parent = nullptr, const char* value = "") {
    auto* item = new CTestTextItem(value);
    item->SetLabelText(label);
    item->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    return m_tree->InsertItem(item, parent);
  }
  // General { Name, Color { Red } }, Layout { Left, Top }
  void Fill() {
    m_general = Add("General");
    m_name = Add("Name", m_general, "A&B");
    m_color = Add("Color", m_general);
    m_red = Add("Red", m_color, "255");
    m_layout = Add("Layout");
    m_left = Add("Left", m_layout, "10");
    m_top = Add("Top", m_layout, "20");
    // Color stays collapsed, so six rows are visible and Red is not among them. Tests that need
    // Red's row expand Color themselves.
    m_general->Expand(true);
    m_layout->Expand(true);
    m_tree->RefreshLayout();
    // Building the tree has filled both logs. Emptying them here lets a test compare whole logs
    // with only its own steps in them.
    m_sink.log.clear();
    m_calls.clear();
  }
  // Follows the visible chain, not the tree structure, so rows under a collapsed parent are left
  // out. Each name is followed by a comma, the last one too.
  std::string Names() const {
    std::string s;
    for (COptionTreeItem* i = m_tree->GetVisibleHead(); i; i = i->GetNextVisible()) s += NameOf(i) + ",";
    return s;
  }

  CFrozenClock m_clock;
  QWidget m_host;
  COptionTree* m_tree = nullptr;
  CRecordingSink m_sink;
  std::vector<std::string> m_calls;
  COptionTreeItem *m_general = nullptr, *m_name = nullptr, *m_color = nullptr, *m_red = nullptr,
                  *m_layout = nullptr, *m_left = nullptr, *m_top = nullptr;
};

TEST_F(OptionTreeTest, LayoutWithAndWithoutPanes) {
  m_tree->ShowInfoWindow(true);
  m_tree->LayoutChildren(300, 200);
  // The panes take their fixed heights off the bottom and the list gets the rest: 200 - 14 - 36 =
  // 150. With the info window hidden the list has all 200 again.
  EXPECT_EQ(m_tree->GetListWindow()->geometry(), QRect(0, 0, 300, 150));
  EXPECT_EQ(m_tree->GetTitlePane()->geometry(), QRect(0, 150, 300, 14));
  EXPECT_EQ(m_tree->GetInfoPane()->geometry(), QRect(0, 164, 300, 36));
  m_tree->LayoutChildren(0, 200);  // nothing moves
  EXPECT_EQ(m_tree->GetListWindow()->geometry(), QRect(0, 0, 300, 150));
  m_tree->ShowInfoWindow(false);
  EXPECT_EQ(m_tree->GetListWindow()->geometry(), QRect(0, 0, 300, 200));
}

// The column is held between 16 and the width less 16: at width 300, 5 becomes 16 and 290 becomes
// 284. At width 20 the upper limit is 4, below the lower one, and it wins: both 100 and 1 end at
// 4.
TEST_F(OptionTreeTest, ColumnClamps) {
  struct Case {
    int width, x, column;
  } cases[] = {{300, 5, 16}, {300, 290, 284}, {300, 150, 150}, {20, 100, 4}, {20, 1, 4}};
  for (const Case& c : cases) {
    m_tree->resize(c.width, 200);
    m_tree->SetColumn(c.x);
    EXPECT_EQ(m_tree->GetColumn(), c.column) << c.width << " " << c.x;
  }
}

TEST_F(OptionTreeTest, RunningNumbersAndDeletion) {
  EXPECT_EQ(Add("First")->GetCtrlID(), 1u);
  EXPECT_EQ(m_sink.log.back(), "-1101 First");
  m_tree->DeleteAllItems();
  EXPECT_EQ(m_tree->GetItemCount(), 0);
  // The running number goes on after the tree has been emptied, so an ID is not handed out a
  // second time and an old one cannot find a new item.
  EXPECT_EQ(Add("Again")->GetCtrlID(), 2u);
  m_tree->DeleteAllItems();
  Fill();
  // The focus is put deep inside the subtree about to go. Deleting General must clear it, or the
  // tree would keep a pointer to a deleted row. Layout, Left and Top remain, hence the count of 3.
  m_tree->SetFocusedItem(m_red);
  m_calls.clear();
  m_sink.log.clear();
  m_tree->DeleteItem(m_general);
  // Notified top-down, deleted bottom-up.
  const std::vector<std::string> notes = {"-1102 General", "-1102 Name", "-1102 Color", "-1102 Red"};
  EXPECT_EQ(m_sink.log, notes);
  const std::vector<std::string> destroyed = {"destroyed Name", "destroyed Red", "destroyed Color",
                                              "destroyed General"};
  EXPECT_EQ(m_calls, destroyed);
  EXPECT_EQ(m_tree->GetFocusedItem(), nullptr);
  EXPECT_EQ(m_tree->GetItemCount(), 3);
  EXPECT_EQ(m_tree->FindItemByID(m_left->GetCtrlID()), m_left);
  EXPECT_EQ(m_tree->FindItemByID(999), nullptr);
}

TEST_F(OptionTreeTest, NotifyFilters) {
  Fill();
  // These three codes return 0 and must not reach the sink. The log is checked once, after the
  // locked call, and covers all four.
  EXPECT_EQ(m_tree->Notify(-1104, m_name), 0);
  EXPECT_EQ(m_tree->Notify(-1100, m_name), 0);
  EXPECT_EQ(m_tree->Notify(-1112, m_name), 0);
  m_tree->LockNotification();
  EXPECT_EQ(m_tree->Notify(OTN_ITEMCHANGED, m_name), 0);
  m_tree->UnlockNotification();
  EXPECT_TRUE(m_sink.log.empty());
  // The sink answers this code with 1 from here on, and Notify hands that answer back to its
  // caller.
  m_sink.iCancelCode = OTN_ITEMEXPANDING;
  EXPECT_EQ(m_tree->Notify(OTN_ITEMEXPANDING, m_name), 1);
  // A sink that has gone is never called.
  auto* gone = new CRecordingSink;
  // Nothing tells the tree that the sink is deleted; it has to notice by itself and answer 0.
  m_tree->SetNotify(true, gone, 2141, 1);
  delete gone;
  EXPECT_EQ(m_tree->Notify(OTN_ITEMCHANGED, m_name), 0);
  // The sink would still cancel this code with 1, so the 0 shows that it was not asked while
  // notification is switched off.
  m_tree->SetNotify(false, &m_sink, 2141, 1);
  EXPECT_EQ(m_tree->Notify(OTN_ITEMEXPANDING, m_name), 0);
}

TEST_F(OptionTreeTest, UnbalancedUnlocksWarnOnce) {
  ClearDebugOutput();
  m_tree->LockUpdate();
  m_tree->UnlockUpdate();
  // One lock and two unlocks: the first is the matching one, the second finds nothing to release.
  // It writes a single warning and leaves the tree unlocked.
  m_tree->UnlockUpdate();
  EXPECT_EQ(ReadDebugOutput(), "\nWARNING: COptionTree::UnlockUpdate asymmetric call of LockUpdate/UnLockUpdate");
  EXPECT_FALSE(m_tree->IsUpdateLocked());
  ClearDebugOutput();
  m_tree->UnlockNotification();
  EXPECT_EQ(ReadDebugOutput(),
            "\nWARNING: COptionTree::UnlocNotification asymmetric call of LockNotification/UnlocNotification");
}

TEST_F(OptionTreeTest, AutomaticColumnWidth) {
  Fill();
  // The pane starts empty, so an empty text after the first call shows that the switched-off path
  // does not even write its timing line.
  m_tree->GetInfoPane()->clear();
  m_tree->UpdateColumnWidth(10, 1);  // off: nothing
  EXPECT_EQ(m_tree->GetColumn(), 150);
  EXPECT_EQ(m_tree->GetInfoPane()->Text(), "");
  m_tree->SetAutoColumnWidth(true);
  m_tree->UpdateColumnWidth(10, 1);
  // A width of 10 is too small and ends at 41, the value a divider dragged to x 10 gets as well.
  // This is a higher floor than the 16 of SetColumn.
  EXPECT_EQ(m_tree->GetColumn(), 41);
  EXPECT_EQ(m_tree->GetInfoPane()->Text(), "\nCOptionTree::UpdateColumnWidth:  0: 0: 0: 0:  0:  0");
}

// The third argument is the row after which the search starts, null for the top, and the search
// does not wrap round: after Left it finds nothing. The match is on part of the text and ignores
// case, so "col" finds "Colour" and "Left colour". Kind 1 looks at labels; kind 2 finds Red by its
// value "255", two collapsed levels down.
TEST_F(OptionTreeTest, FindByTextWalksCollapsedRows) {
  Fill();
  m_general->Expand(false);
  m_color->SetLabelText("Colour");
  m_left->SetLabelText("Left colour");
  EXPECT_EQ(m_tree->FindItemByText("col", 1, nullptr), m_color);
  EXPECT_EQ(m_tree->FindItemByText("col", 1, m_color), m_left);
  EXPECT_EQ(m_tree->FindItemByText("col", 1, m_left), nullptr);
  EXPECT_EQ(m_tree->FindItemByText("25", 2, nullptr), m_red);
}

TEST_F(OptionTreeTest, VisibleChainAndHits) {
  Fill();
  EXPECT_EQ(Names(), "General,Name,Color,Layout,Left,Top,");
  // Rows are 21 high: General 0, Name 21, Color 42, Layout 63.
  struct Case {
    int x, y, hit;
  } cases[] = {
      {150, 5, OTH_LABEL},     // a category row has no divider
      {160, 5, OTH_VALUE},     {150, 25, OTH_DIVIDER}, {145, 25, OTH_DIVIDER},
      {156, 25, OTH_VALUE},    {60, 25, OTH_LABEL},    {5, 45, OTH_EXPANDBOX},
      {5, 2, OTH_EXPANDBOX},   {50, 190, OTH_NOWHERE},
  };
  for (const Case& c : cases) EXPECT_EQ(m_tree->HitTest(CPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(m_tree->FindItemAtPoint(CPoint(50, 43)), m_color);
}

TEST_F(OptionTreeTest, ItemSlotsAndCounters) {
  Fill();
  // CountChange returns the value held before the call, 0 and then 1. After a commit it returns 1
  // once more, so a commit does not leave the count at 0.
  EXPECT_EQ(m_name->CountChange(1), 0);
  EXPECT_EQ(m_name->CountChange(1), 1);
  m_name->CommitChanges(true);
  EXPECT_EQ(m_name->CountChange(1), 1);
  EXPECT_EQ(m_sink.log.back(), "-1105 Name");
  m_calls.clear();
  m_left->Select(false);  // never selected: still deselect and commit
  const std::vector<std::string> calls = {"deselect Left", "commit Left"};
  EXPECT_EQ(m_calls, calls);
  m_calls.clear();
  // The whole subtree is told, parents first, including Red, whose own parent was collapsed
  // already.
  m_general->Expand(false);
  const std::vector<std::string> expand = {"collapse General", "collapse Name", "collapse Color", "collapse Red"};
  EXPECT_EQ(m_calls, expand);
  // The second argument chooses what happens to the bits: after 1 the bit 0x4 is set, after 2 it
  // is clear.
  m_name->SetOption(0x4, 1);
  EXPECT_TRUE(m_name->GetOption(0x6));
  m_name->SetOption(0x4, 2);
  EXPECT_FALSE(m_name->GetOption(0x4));
  COptionTreeItem loose;
  loose.Expand(true);  // no tree: nothing stored
  EXPECT_FALSE(loose.IsExpanded());
  EXPECT_FALSE(loose.IsRootLevel());
}

TEST_F(OptionTreeTest, FlagButtonGeometry) {
  Fill();
  m_name->SetFlagButtons(OT_FLAG_TEXT, "Edit");
  EXPECT_EQ(m_name->GetHeight(), 21);
  m_name->SetFlagButtons(OT_FLAG_PLUS, "Edit");
  // Two lines of buttons need 36: 3 above, 14 for the small ones, 2 between, 14 for the text
  // button and 3 below. Clearing the buttons later does not shrink the item height again.
  EXPECT_EQ(m_name->GetHeight(), 36);
  EXPECT_EQ(m_name->GetItemHeight(), 36);
  m_name->ClearFlagButtons(OT_FLAG_PLUS | OT_FLAG_TEXT);
  EXPECT_EQ(m_name->GetItemHeight(), 36);
  COptionTreeItem item;
  item.SetFlagButtons(OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_D | OT_FLAG_TEXT, "T");
  const CRect area(0, 0, 100, 36);
  // The small buttons are 14 square and run leftwards from 2 inside the right edge with gaps of 2:
  // 98 - 14 = 84, then 82 - 14 = 68, then 66 - 14 = 52. The text button has the second line to
  // itself.
  EXPECT_EQ(item.GetFlagButtonRect(area, 1), CRect(84, 3, 98, 17));
  EXPECT_EQ(item.GetFlagButtonRect(area, 2), CRect(68, 3, 82, 17));
  EXPECT_EQ(item.GetFlagButtonRect(area, 4), CRect(52, 3, 66, 17));
  EXPECT_EQ(item.GetFlagButtonRect(area, 8), CRect(51, 19, 98, 33));
  // A rectangle belongs to a single flag; the combination 1 | 2 gives an empty one.
  EXPECT_EQ(item.GetFlagButtonRect(area, 3), CRect());
  // With the text button the width is that button's, 98 - 51 = 47. Without it the three small ones
  // count 16 each, 14 and their gap, which makes 48.
  EXPECT_EQ(item.GetFlagButtonsWidth(), 47);
  item.ClearFlagButtons(OT_FLAG_TEXT);
  EXPECT_EQ(item.GetFlagButtonsWidth(), 48);
  item.ClearFlagButtons(0xF);
  EXPECT_EQ(item.GetFlagButtonsWidth(), 0);
}

// A text is kept only if it is narrower than the width: "abcdef" is 6 * 7 = 42 wide and fits 43
// but not 42. Dots count as characters, so "ab..." needs 35 and fits 36, while 35 leaves "a...".
// One character stays in front of the dots even at width 10, where 28 pixels do not fit.
TEST_F(OptionTreeTest, ShortenTextTable) {
  CRecordingDC dc;  // every character (13 + 1) / 2 = 7 wide at the default font height
  LOGFONT lf{};
  lf.lfHeight = -13;
  CFont font;
  font.CreateFontIndirect(lf);
  dc.SelectObject(font);
  struct Case {
    const char* text;
    int width;
    const char* shown;
  } cases[] = {
      {"", 5, ""},           {"abc", 22, "abc"},     {"abcdef", 43, "abcdef"}, {"abcdef", 42, "ab..."},
      {"abcdef", 36, "ab..."}, {"abcdef", 35, "a..."}, {"abcdef", 10, "a..."},
  };
  for (const Case& c : cases) EXPECT_EQ(COptionTreeItem::ShortenText(&dc, c.text, c.width, 1), c.shown) << c.text << c.width;
}

TEST_F(OptionTreeTest, DrawItemRecordsRows) {
  Fill();
  m_name->Select(true);
  CRecordingDC dc;
  const CRect client(0, 0, 300, 200);
  m_tree->ClearVisibleChain();
  int y = 0;
  // DrawItem draws the item with its expanded descendants and returns the height used, so the sum
  // places each category below the one before.
  for (COptionTreeItem* c = m_tree->GetRootItem()->GetChild(); c; c = c->GetSibling()) y += c->DrawItem(&dc, client, 0, y);
  EXPECT_EQ(y, 6 * 21 + 21 * 0);  // Red stays collapsed under Color
  // The category label in bold at x 16 + padding, the child at the same indent.
  const CRecordedOp* general = dc.FindText("General");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->font.lfWeight, 700);
  EXPECT_EQ(general->rect.left, 18);
  const CRecordedOp* name = dc.FindText("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rect.left, 18);
  EXPECT_EQ(name->crColor, HostSysColor(COLOR_BTNHIGHLIGHT));  // selected
  EXPECT_EQ(dc.FindText("Left")->crColor, HostSysColor(COLOR_BTNTEXT));
  // A value with "&" is drawn whole.
  EXPECT_NE(dc.FindText("A&B"), nullptr);
  // The expand boxes stand at x 3 and the value rectangles right of the divider.
  EXPECT_EQ(m_color->GetExpandRect(), CRect(3, 44, 13, 54));
  // The value starts 2 right of the column at 150. Name's row runs from 21 to 42 and its last
  // pixel line stays outside the value, so the bottom is 41.
  EXPECT_EQ(m_name->GetValueRect(), CRect(152, 21, 300, 41));
  // Grandchildren are indented 16 more.
  m_color->Expand(true);
  dc.Clear();
  y = 0;
  for (COptionTreeItem* c = m_tree->GetRootItem()->GetChild(); c; c = c->GetSibling()) y += c->DrawItem(&dc, client, 0, y);
  EXPECT_EQ(dc.FindText("Red")->rect.left, 34);
  // A disabled tree draws its labels grey.
  m_tree->setEnabled(false);
  dc.Clear();
  m_general->DrawItem(&dc, client, 0, 0);
  EXPECT_EQ(dc.FindText("Name")->crColor, HostSysColor(COLOR_GRAYTEXT));
}

TEST_F(OptionTreeTest, InputLockDisablesTheParentNotTheTreeLook) {
  Fill();
  // The lock disables the host, and Qt passes that on to the tree as its child. IsTreeEnabled must
  // therefore not simply repeat the widget state, or a locked tree would turn grey.
  m_tree->SetInputLock(true);
  EXPECT_FALSE(m_host.isEnabled());
  EXPECT_TRUE(m_tree->IsTreeEnabled());  // drawn as enabled
  CRecordingDC dc;
  m_general->DrawItem(&dc, CRect(0, 0, 300, 200), 0, 0);
  // Only General's subtree is drawn here, so Left is not recorded and the comparison falls back to
  // Name.
  EXPECT_EQ(dc.FindText("Left") ? dc.FindText("Left")->crColor : dc.FindText("Name")->crColor,
            HostSysColor(COLOR_BTNTEXT));
  m_sink.log.clear();
  QTest::keyClick(m_tree->GetListWindow(), Qt::Key_Down);  // input is locked
  EXPECT_TRUE(m_sink.log.empty());
  m_tree->SetInputLock(false);
  EXPECT_TRUE(m_host.isEnabled());
}

TEST_F(OptionTreeTest, LongLabelsEndInDots) {
  Fill();
  m_tree->SetColumn(60);
  m_name->SetLabelText("A very long label indeed");
  CRecordingDC dc;
  m_general->DrawItem(&dc, CRect(0, 0, 300, 200), 0, 0);
  bool dotted = false;
  // Texts of three characters or fewer are passed over, so a bare "..." does not count as a
  // shortened label.
  for (const CRecordedOp* t : dc.Texts()) dotted = dotted || (t->text.size() > 3 && t->text.substr(t->text.size() - 3) == "...");
  EXPECT_TRUE(dotted);
  // With the automatic width the column follows the labels, and the same label is drawn whole.
  m_tree->SetAutoColumnWidth(true);
  dc.Clear();
  m_general->DrawItem(&dc, CRect(0, 0, 300, 200), 0, 0);
  EXPECT_NE(dc.FindText("A very long label indeed"), nullptr);
}

TEST_F(OptionTreeTest, RowsBelowTheViewHideTheirSubtreeEditors) {
  Fill();
  m_color->Expand(true);
  // The cast holds because Add creates each row as a CTestTextItem.
  auto* red = static_cast<CTestTextItem*>(m_red);
  red->CreateEditor();
  red->Activate();
  // isVisibleTo asks about the editor relative to the list, so the answer does not depend on the
  // host being on screen.
  ASSERT_TRUE(red->GetEditor()->isVisibleTo(m_tree->GetListWindow()));
  // The view shrinks above Red's row (its top is 63): its editor goes.
  const int before = red->iShowEditorCalls;
  m_tree->resize(300, 60);
  EXPECT_GT(red->iShowEditorCalls, before);
  EXPECT_FALSE(red->GetEditor()->isVisibleTo(m_tree->GetListWindow()));
  // General drawn far below the view hides every editor of its subtree, too.
  m_tree->resize(300, 200);
  // The editor was hidden, not closed: once its row is inside the view again it comes back without
  // a new Activate.
  EXPECT_TRUE(red->GetEditor()->isVisibleTo(m_tree->GetListWindow()));
  CRecordingDC dc;
  m_general->DrawItem(&dc, CRect(0, 0, 300, 200), 0, 500);
  EXPECT_FALSE(m_red->IsEditorShown());
}

struct KeyCase {
  Qt::Key key;
  const char* startFocus;  // row focused first ("" none)
  const char* focus;       // focused afterwards
  const char* notes;       // notifications, "|"-joined
};

TEST_F(OptionTreeTest, KeyTable) {
  Fill();
  m_tree->GetListWindow()->RunGeometry();
  // On a row with children, Left and Right send -1108 and the focus stays. On Name, which has
  // none, they still send -1108 and then move the focus, to General and to Color. Up on the first
  // row and Down on the last send nothing.
  const KeyCase cases[] = {
      {Qt::Key_Down, "", "General", "-1107 General"},
      {Qt::Key_Down, "Name", "Color", "-1107 Color"},
      {Qt::Key_Up, "Name", "General", "-1107 General"},
      {Qt::Key_Up, "General", "General", ""},
      {Qt::Key_Down, "Top", "Top", ""},
      {Qt::Key_Home, "Left", "General", "-1107 General"},
      {Qt::Key_End, "Name", "Top", "-1107 Top"},
      {Qt::Key_Left, "Name", "General", "-1108 Name|-1107 General"},
      {Qt::Key_Left, "Layout", "Layout", "-1108 Layout"},
      {Qt::Key_Right, "Color", "Color", "-1108 Color"},
      {Qt::Key_Right, "Name", "Color", "-1108 Name|-1107 Color"},
  };
  for (const KeyCase& c : cases) {
    // Start from the full layout each time.
    m_general->Expand(true);
    m_layout->Expand(true);
    m_color->Expand(false);
    // The search takes the first label that contains the text, so a starting row's name must not
    // occur inside the label of an earlier row.
    m_tree->SetFocusedItem(*c.startFocus ? m_tree->FindItemByText(c.startFocus, 1, nullptr) : nullptr);
    m_tree->GetListWindow()->RunGeometry();
    // The setup above expands rows and moves the focus, which notifies as well; only what the key
    // causes may be compared.
    m_sink.log.clear();
    QTest::keyClick(m_tree->GetListWindow(), c.key);
    std::string notes;
    for (const std::string& s : m_sink.log) notes += (notes.empty() ? "" : "|") + s;
    EXPECT_EQ(NameOf(m_tree->GetFocusedItem()), c.focus) << c.startFocus << " key " << c.key;
    EXPECT_EQ(notes, c.notes) << c.startFocus << " key " << c.key;
  }
  // Left collapsed Layout; Right expanded Color.
}

TEST_F(OptionTreeTest, CollapsingAFocusedDescendantClearsTheFocus) {
  Fill();
  m_tree->GetListWindow()->RunGeometry();
  m_tree->SetFocusedItem(m_name);
  m_sink.log.clear();
  // The box begins 2 below the row's top and is 10 square, so General's spans x 3 to 13 and y 2 to
  // 12. Name disappears with the collapse and cannot keep the focus; the tree reports the collapse
  // first and the lost focus second.
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));  // General's box
  EXPECT_FALSE(m_general->IsExpanded());
  EXPECT_EQ(m_tree->GetFocusedItem(), nullptr);
  const std::vector<std::string> notes = {"-1108 General", "-1107 null"};
  EXPECT_EQ(m_sink.log, notes);
}

TEST_F(OptionTreeTest, PressesSelectActivateAndDragTheDivider) {
  Fill();
  m_tree->GetListWindow()->RunGeometry();
  QWidget* vp = m_tree->GetListWindow()->viewport();
  m_left->SetReadOnly(true);
  // Left's row starts at 63 + 21 = 84. A press on a read-only value moves the focus but does not
  // activate the row.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 63 + 21 + 5));  // Left's value: read-only
  EXPECT_EQ(m_tree->GetFocusedItem(), m_left);
  EXPECT_FALSE(m_left->IsActivated());
  m_calls.clear();
  m_sink.log.clear();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 25));  // Name's value
  EXPECT_EQ(m_tree->GetFocusedItem(), m_name);
  EXPECT_TRUE(m_name->IsActivated());
  // Only the first and the last entry are fixed: the focus change must come before the
  // activation's notice. What lies between them is left open.
  EXPECT_EQ(m_sink.log.front(), "-1107 Name");
  EXPECT_EQ(m_sink.log.back(), "-1110 Name");
  EXPECT_EQ(m_calls.back(), "activate Name");
  // Below the last row: selection and focus cleared.
  m_sink.log.clear();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(100, 180));
  EXPECT_EQ(m_tree->GetFocusedItem(), nullptr);
  EXPECT_EQ(m_sink.log.back(), "-1107 null");
  // The divider: released at x 10 gives 41, far right gives client right - 25.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(150, 25));
  EXPECT_TRUE(m_tree->GetListWindow()->IsDividerDragging());
  QTest::mouseMove(vp, QPoint(10, 25));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, 25));
  EXPECT_EQ(m_tree->GetColumn(), 41);
  // The press has to aim at 41, where the last drag left the divider; at the old 150 it would hit
  // Name's value.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(41, 25));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(299, 25));
  EXPECT_EQ(m_tree->GetColumn(), m_tree->GetListWindow()->ClientWidth() - 25);
  // With the automatic width no drag starts.
  m_tree->SetAutoColumnWidth(true);
  // Switching on the automatic width may move the divider, so its place is read again before the
  // press.
  const int column = m_tree->GetColumn();
  m_tree->GetListWindow()->RunGeometry();
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(column, 25));
  EXPECT_FALSE(m_tree->GetListWindow()->IsDividerDragging());
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(column, 25));
}

TEST_F(OptionTreeTest, PaintAppendsATimingLine) {
  Fill();
  m_tree->ShowInfoWindow(true);
  ASSERT_TRUE(ShowActive(&m_host));
  m_tree->GetInfoPane()->clear();
  // repaint paints at once, so the timing line is in the pane without running the event loop. It
  // is searched for because other lines may stand beside it.
  m_tree->GetListWindow()->viewport()->repaint();
  EXPECT_NE(m_tree->GetInfoPane()->Text().find("TreeList::OnPaint:  0: 0: 0: 0:  0:  0"), std::string::npos);
  const QImage grab = m_tree->GetListWindow()->viewport()->grab().toImage();
  // The grey margin and a category row on the read-only colour.
  EXPECT_EQ(PixelAt(grab, 8, 100), HostSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelAt(grab, 250, 10), m_general->GetReadOnlyColor());
  m_host.hide();
}

TEST_F(OptionTreeTest, PostedClickReportsResolveOnArrival) {
  Fill();
  m_tree->SetNotify(true, &m_sink, 2141, 0);
  m_sink.log.clear();
  // A report is only queued here and names its row when it is delivered. Left is deleted in
  // between, so its report must arrive with null and not with a dangling pointer.
  m_tree->ReportClick(m_name, 1);
  m_tree->ReportClick(m_left, 2);
  m_tree->DeleteItem(m_left);
  // Drops the notice of the deletion, so that only the delivered clicks are compared.
  m_sink.log.clear();
  QApplication::processEvents();
  const std::vector<std::string> clicks = {"click 2141 1 Name", "click 2141 2 null"};
  EXPECT_EQ(m_sink.log, clicks);
  m_tree->ReportClick(m_name, 0);  // no button: nothing
  QApplication::processEvents();
  EXPECT_EQ(m_sink.log.size(), 2u);
}

TEST_F(OptionTreeTest, BoxAndDoubleClicksToggleRowsAndFitTheDivider) {
  Fill();
  COptionTreeList* list = m_tree->GetListWindow();
  list->RunGeometry();
  QWidget* vp = list->viewport();
  // The expand box toggles on a single press.
  const CRect box = m_general->GetExpandRect();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
  EXPECT_FALSE(m_general->IsExpanded());
  // The same box serves for both clicks: General is the first row and does not move when it
  // collapses.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
  EXPECT_TRUE(m_general->IsExpanded());
  // A double click on a category's label collapses it, another expands it again.
  list->RunGeometry();
  QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_FALSE(m_general->IsExpanded());
  EXPECT_EQ(m_tree->GetFocusedItem(), m_general);
  list->RunGeometry();
  QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_TRUE(m_general->IsExpanded());
  // A double click on the divider fits the column to the widest visible label.
  list->RunGeometry();
  ASSERT_EQ(m_tree->GetColumn(), 150);
  QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(150, 25));
  // The target is the right end of the widest visible label plus the padding. Checking that it is
  // below 150 makes sure the column really moved.
  const int fitted = m_tree->GetLargestVisibleLabel(true).right + m_tree->GetPadding();
  EXPECT_LT(fitted, 150);
  EXPECT_EQ(m_tree->GetColumn(), fitted);
  EXPECT_FALSE(list->IsDividerDragging());
}

// The sink and the mediators write to one log, so the order between them shows.
class COrderSink : public CRecordingSink {
 public:
  explicit COrderSink(std::vector<std::string>* shared) : m_pShared(shared) {}
  // Writes to the shared log first and then lets the base class record and answer, so m_sink-style
  // logs and cancelling keep working.
  intptr_t OnNotify(const NMOPTIONTREE& nm) override {
    m_pShared->push_back("notify " + std::to_string(nm.code) + " " + NameOf(nm.pItem));
    return CRecordingSink::OnNotify(nm);
  }

 private:
  std::vector<std::string>* m_pShared;
};

TEST_F(OptionTreeTest, CommitChangesNotifiesAndRefreshesTheSubtree) {
  Fill();
  COrderSink sink(&m_calls);
  m_tree->SetNotify(true, &sink, 2141, 1);
  // The item's own mediator hears of the commit before the sink does, and the refresh follows from
  // the item downwards. Red is refreshed although Color is collapsed.
  m_color->CommitChanges(true);
  const std::vector<std::string> calls = {"commit Color", "notify -1105 Color", "refresh Color", "refresh Red"};
  EXPECT_EQ(m_calls, calls);
  m_calls.clear();
  m_color->CommitChanges(false);  // no notification: nothing is told
  EXPECT_TRUE(m_calls.empty());
  // The local sink ends with this body while the tree lives on until TearDown, so the fixture's
  // sink is put back.
  m_tree->SetNotify(true, &m_sink, 2141, 1);
}

// Counts its own deletion after the item's last call.
class CTrackedMediator : public CLoggingMediator {
 public:
  CTrackedMediator(std::vector<std::string>* log, const char* name) : CLoggingMediator(log), m_pLog(log), m_name(name) {}
  ~CTrackedMediator() override { m_pLog->push_back(std::string("deleted ") + m_name); }

 private:
  std::vector<std::string>* m_pLog;
  // Not copied, and read in the destructor: the text must outlive the mediator, as the string
  // literals here do.
  const char* m_name;
};

TEST_F(OptionTreeTest, AnOwnedMediatorIsToldThenDeleted) {
  Fill();
  std::vector<std::string> log;
  // Declared after the log, so it is destroyed before it; its destructor still writes there.
  CTrackedMediator kept(&log, "kept");
  m_top->SetNotifyMediator(new CTrackedMediator(&log, "owned"), true);
  m_left->SetNotifyMediator(&kept, false);
  m_tree->DeleteItem(m_top);
  m_tree->DeleteItem(m_left);
  const std::vector<std::string> expected = {"destroyed Top", "deleted owned", "destroyed Left"};
  EXPECT_EQ(log, expected);  // the borrowed one lives on
}

TEST_F(OptionTreeTest, GrabShowsEdgeGridHighlightAndDragBar) {
  Fill();
  ASSERT_TRUE(ShowActive(&m_host));
  COptionTreeList* list = m_tree->GetListWindow();
  QWidget* vp = list->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(60, 30));  // Name's label selects it
  ASSERT_EQ(m_tree->GetFocusedItem(), m_name);
  vp->repaint();
  QImage grab = vp->grab().toImage();
  const int bottom = list->ClientHeight() - 1, right = list->ClientWidth() - 1;
  // The sunken edge: shadow at the top and left, highlight at the bottom and right.
  EXPECT_EQ(PixelAt(grab, 100, 0), HostSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(grab, 0, 100), HostSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(grab, 100, bottom), HostSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(PixelAt(grab, right, 100), HostSysColor(COLOR_BTNHIGHLIGHT));
  // The grid line at x = 16 runs below the rows too; the margin left of it.
  EXPECT_EQ(PixelAt(grab, 16, 170), HostSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(grab, 10, 170), HostSysColor(COLOR_BTNFACE));
  // The selected label's highlight bar starts right of the grid line.
  EXPECT_EQ(PixelAt(grab, 18, 30), HostSysColor(COLOR_HIGHLIGHT));
  // y 90 lies in Left's row, 84 to 105, at the same x as the selected row above.
  EXPECT_NE(PixelAt(grab, 18, 90), HostSysColor(COLOR_HIGHLIGHT));  // Left is not selected
  // A divider drag inverts a half-tone bar four pixels wide around the pointer.
  const int column = m_tree->GetColumn();
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(column, 25));
  ASSERT_TRUE(list->IsDividerDragging());
  QTest::mouseMove(vp, QPoint(column - 20, 25));
  vp->repaint();
  grab = vp->grab().toImage();
  const int x = list->GetDividerX();
  // The XOR flips all 24 colour bits, so an inverted pixel has one exact value to compare with.
  const COLORREF window = HostSysColor(COLOR_WINDOW), inverted = window ^ 0xFFFFFF;
  int flipped = 0, kept = 0;
  // Two lines of four pixels, x - 2 to x + 1, make 8. Counting both colours instead of testing
  // single pixels keeps the check independent of where the checkerboard starts.
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = -2; dx < 2; ++dx) {
      const COLORREF c = PixelAt(grab, x + dx, 170 + dy);
      flipped += c == inverted;
      kept += c == window;
    }
  EXPECT_EQ(flipped, 4);  // a checkerboard: half of the pixels inverted
  EXPECT_EQ(kept, 4);
  EXPECT_EQ(PixelAt(grab, x + 3, 170), window);  // nothing beyond the bar
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(column - 20, 25));
  m_host.hide();
}

}  // namespace
