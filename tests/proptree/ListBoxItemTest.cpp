/*
 * Tests the list box rows of the property tree, one with check marks and one without. The list
 * widget holds the ticks while the user works; they reach the item, and through it the mediator
 * and the tree's notifications, on a selection change, on a move to another row and when the item
 * is deleted. The tests therefore empty the logs right before the step they examine, so that an
 * earlier commit cannot pass for the expected one.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "proptree/OptionTreeItemListBox.h"

namespace {

// Logs each commit with the ticks the check list holds then.
class CTickMediator : public CLoggingMediator {
 public:
  explicit CTickMediator(std::vector<std::string>* log) : CLoggingMediator(log), m_pLog(log) {}
  // Writes one digit for each entry, so "commit Anchoring 110" means the first two of three are
  // ticked. The cast holds only for list box items, so this mediator must not be set on other
  // kinds of row.
  void OnCommit(COptionTreeItem* item) override {
    auto* list = static_cast<COptionTreeItemListBoxBase*>(item);
    std::string ticks;
    for (int i = 0; i < list->GetCount(); ++i) ticks += list->GetCheck(i) ? '1' : '0';
    m_pLog->push_back("commit " + item->GetLabelText() + " " + ticks);
  }

 private:
  std::vector<std::string>* m_pLog;
};

class ListBoxItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 300, "Location");
    m_anchor = new COptionTreeItemCheckListBox;
    m_tree->InsertItem(m_anchor, m_category);
    m_anchor->SetLabelText("Anchoring");
    ASSERT_TRUE(m_anchor->CreateCheckListBoxItem(0, 105));
    for (const char* e : {" fix.all.sides ", " fix.left ", " fix.top "}) m_anchor->AddString(e);
    // Entry 0 is ticked before the mediator is set, so this reaches no log; it is the leading 1 in
    // the tick strings below.
    m_anchor->SetCheck(0, true);
    m_anchor->SetNotifyMediator(new CTickMediator(&m_calls), true);
    m_plain = new COptionTreeItemListBox;
    m_tree->InsertItem(m_plain, m_category);
    m_plain->SetLabelText("Plain");
    ASSERT_TRUE(m_plain->CreateListBoxItem(0, 0));
    m_plain->AddString("one");
    m_plain->AddString("two");
    m_plain->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ShowTree();
  }
  COptionTreeItemCheckListBox* m_anchor = nullptr;
  COptionTreeItemListBox* m_plain = nullptr;
};

TEST_F(ListBoxItemTest, HeightsAndEntries) {
  EXPECT_EQ(m_anchor->GetItemKind(), 13);
  EXPECT_EQ(m_anchor->GetItemHeight(), 105);
  EXPECT_EQ(m_plain->GetItemHeight(), 105);  // 0 gives 105
  EXPECT_FALSE(m_plain->CreateListBoxItem(0, 22));  // once only
  COptionTreeItemListBox other;
  EXPECT_FALSE(other.CreateListBoxItem(0, 22));  // no tree
  EXPECT_EQ(m_anchor->GetCount(), 3);
  EXPECT_TRUE(m_anchor->GetCheck(0));
  EXPECT_FALSE(m_anchor->GetCheck(1));
  // A list without check marks answers false instead of failing.
  EXPECT_FALSE(m_plain->GetCheck(0));
  EXPECT_TRUE(m_anchor->GetListWidget()->isVisible());
}

TEST_F(ListBoxItemTest, ShownOnlyWithItsOwnExpandedFlag) {
  QWidget* list = m_anchor->GetListWidget();
  // Collapsing the category hides the list at once, but expanding it is not enough to bring it
  // back.
  m_category->Expand(false);
  EXPECT_FALSE(list->isVisible());
  m_category->Expand(true);  // the item's own flag was never set
  EXPECT_FALSE(list->isVisible());
  m_tree->RefreshLayout();  // the next paint's ShowEditor shows it again
  EXPECT_TRUE(list->isVisible());
}

TEST_F(ListBoxItemTest, SelectionChangesCommitAndDestroyAppliesTicks) {
  QListWidget* list = m_anchor->GetListWidget();
  list->setFocus();
  m_calls.clear();
  m_sink.log.clear();
  QTest::keyClick(list, Qt::Key_Down);  // a key selection commits like a click
  ASSERT_FALSE(m_calls.empty());
  EXPECT_EQ(m_calls.front(), "commit Anchoring 100");
  EXPECT_EQ(m_sink.log.front(), "-1105 Anchoring");
  // This changes the widget directly. The log is emptied afterwards, so the commit found below
  // comes from the deletion.
  list->item(1)->setCheckState(Qt::Checked);
  m_calls.clear();
  // The item and its list are gone after this call; neither pointer may be used again.
  m_tree->DeleteItem(m_anchor);  // the ticks applied once more before the list goes
  EXPECT_EQ(m_calls.front(), "commit Anchoring 110");
}

TEST_F(ListBoxItemTest, SpaceTicksAndAnotherRowCommitsTheTicks) {
  QListWidget* list = m_anchor->GetListWidget();
  list->setFocus();
  // Space acts on the current entry, so entry 1 is made current first.
  list->setCurrentRow(1);
  m_calls.clear();
  m_sink.log.clear();
  QTest::keyClick(list, Qt::Key_Space);  // ticks " fix.left "
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
  m_calls.clear();
  m_sink.log.clear();
  const CRect label = m_plain->GetLabelRect();
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {},
                    QPoint(label.left + 20, (label.top + label.bottom) / 2));
  EXPECT_EQ(m_tree->GetFocusedItem(), m_plain);
  EXPECT_TRUE(m_anchor->GetCheck(1));
  // The commit is searched for rather than expected in front, as changing rows may log other calls
  // as well.
  EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "commit Anchoring 110"), m_calls.end());
  EXPECT_NE(std::find(m_sink.log.begin(), m_sink.log.end(), "-1105 Anchoring"), m_sink.log.end());
}

}  // namespace
