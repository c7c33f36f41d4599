/*
 * Tests an option tree row that is edited through a combo box, from its creation by the program to
 * the commit of a user's choice. The fixture puts the row into a shown tree beside a second row,
 * and two logs record the effects: m_calls takes the mediator's calls and m_sink.log the
 * notifications. Changes made by the program must leave both logs empty, while a pick of a new
 * entry or a loss of focus gives one commit and one notification. Activation writes to m_calls as
 * well, so tests clear the logs after their preparations.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>

#include <algorithm>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemComboBox.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

class ComboBoxItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(320, 240, "Appearance");
    m_combo = new COptionTreeItemComboBox;
    m_tree->InsertItem(m_combo, m_category);
    m_combo->SetLabelText("Border");
    m_combo->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    // The order counts here: the window can be created only once the item is in a tree, and
    // entries can be added only once the window exists. Without it AddString returns -1.
    ASSERT_TRUE(m_combo->CreateComboWindow(0));
    for (const char* e : {"None", "Single", "Double", "Sunken"}) m_combo->AddString(e);
    m_combo->SetValueText("Single", 0);
    // The stored value and the list's selection are set separately. The entries are numbered 0 to
    // 3 in the order added, so Single is 1, and the tests use these numbers.
    m_combo->SelectString(-1, "Single");
    m_other = new CTestTextItem("x");
    m_tree->InsertItem(m_other, m_category);
    m_other->SetLabelText("Other");
    ShowTree();
  }
  // A point on the row's label, clear of the value column, in the coordinates of the list's
  // viewport. A click there selects the row without touching its editor.
  QPoint LabelPoint(COptionTreeItem* item) const {
    const CRect& r = item->GetLabelRect();
    return QPoint(r.left + 20, (r.top + r.bottom) / 2);
  }
  // Activates the combo and picks an entry from its open list with the keyboard.
  void Pick(int index) {
    if (!m_combo->IsActivated()) m_combo->Activate();
    QComboBox* combo = m_combo->GetComboWidget();
    // A failed ASSERT leaves only Pick, not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(combo->hasFocus());
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Making the entry current in the view is not yet a pick; the Return key sent to the view
    // completes it as a user would.
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
  }
  // Counts entries equal to the whole text, so "activate Border" does not match a longer line.
  int Count(const std::vector<std::string>& log, const std::string& what) const {
    return int(std::count(log.begin(), log.end(), what));
  }
  // The mediator's commit and deselect calls, in order (refreshes and activations left out).
  std::vector<std::string> Commits() const {
    std::vector<std::string> out;
    for (const std::string& c : m_calls)
      if (c.rfind("commit", 0) == 0 || c.rfind("deselect", 0) == 0) out.push_back(c);
    return out;
  }
  COptionTreeItemComboBox* m_combo = nullptr;
  CTestTextItem* m_other = nullptr;
};

// The program's operations work on the list by number or text. FindStringExact needs the whole
// text in any case, while SelectString takes a prefix. A failed SelectString returns -1, and an
// index out of range, such as 9, clears the selection.
TEST_F(ComboBoxItemTest, CreationAndHostOperations) {
  EXPECT_EQ(m_combo->GetItemKind(), 4);
  EXPECT_EQ(m_combo->GetChangeCount(), 0);
  EXPECT_EQ(m_combo->GetDropDownHeight(), 100);
  EXPECT_FALSE(m_combo->CreateComboWindow(0));  // exists
  COptionTreeItemComboBox loose;
  EXPECT_FALSE(loose.CreateComboWindow(0));  // no tree
  EXPECT_EQ(loose.AddString("a"), -1);
  EXPECT_EQ(loose.GetCurSel(), -1);
  EXPECT_FALSE(m_combo->GetComboWidget()->isVisible());
  EXPECT_FALSE(m_combo->GetComboWidget()->isEditable());
  EXPECT_EQ(m_combo->GetCount(), 4);
  EXPECT_EQ(m_combo->GetCurSel(), 1);
  EXPECT_EQ(m_combo->FindStringExact(-1, "double"), 2);  // case-insensitive
  EXPECT_EQ(m_combo->FindStringExact(-1, "Doub"), -1);
  EXPECT_EQ(m_combo->SelectString(-1, "su"), 3);  // a prefix
  EXPECT_EQ(m_combo->GetWindowText(), "Sunken");
  EXPECT_EQ(m_combo->SelectString(-1, "zz"), -1);
  EXPECT_EQ(m_combo->SetCurSel(0), 0);
  EXPECT_EQ(m_combo->GetWindowText(), "None");
  EXPECT_EQ(m_combo->SetCurSel(9), -1);
  EXPECT_EQ(m_combo->GetCurSel(), -1);
  // The text matches no entry and the combo is not editable, so the item has to keep this text
  // itself and return it from GetWindowText.
  m_combo->SetWindowText("Custom");  // no entry: our own text
  EXPECT_EQ(m_combo->GetWindowText(), "Custom");
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_sink.log.empty());
}

TEST_F(ComboBoxItemTest, ActivationKeepsTheRowHeightAndSizesTheList) {
  m_combo->SetDropDownHeight(60);
  m_combo->Activate();
  QComboBox* combo = m_combo->GetComboWidget();
  EXPECT_TRUE(combo->isVisible());
  EXPECT_TRUE(m_combo->IsActivated());
  EXPECT_TRUE(combo->hasFocus());
  EXPECT_TRUE(m_combo->HasFocus());
  const CRect& v = m_combo->GetValueRect();
  EXPECT_EQ(combo->geometry(), QRect(v.left, v.top, v.Width(), v.Height()));
  EXPECT_GE(combo->maxVisibleItems(), 1);
  // A combo box shows up to 10 entries unless told otherwise, so a smaller number means that the
  // height of 60 was turned into a count of rows. It must stay at 1 or more for the list to be
  // usable.
  EXPECT_LT(combo->maxVisibleItems(), 10);
  EXPECT_EQ(Count(m_calls, "activate Border"), 1);
}

// The open list is a window of its own and takes the keyboard focus from the combo. That must not
// count as leaving the row, or opening the list would commit and hide the editor. Events are
// processed after closing so that late focus changes are seen as well.
TEST_F(ComboBoxItemTest, OpenListKeepsTheEdit) {
  m_combo->Activate();
  QComboBox* combo = m_combo->GetComboWidget();
  m_calls.clear();
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
  EXPECT_TRUE(m_combo->HasFocus());
  EXPECT_TRUE(combo->isVisible());
  EXPECT_TRUE(m_combo->IsActivated());
  combo->hidePopup();
  QApplication::processEvents();
  EXPECT_TRUE(combo->isVisible());
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_sink.log.empty());
}

TEST_F(ComboBoxItemTest, PickCommitsOnceAndTheSameTextCountsNothing) {
  Pick(2);
  EXPECT_EQ(m_combo->GetWindowText(), "Double");
  EXPECT_EQ(Commits(), std::vector<std::string>{"commit Border"});
  EXPECT_EQ(Count(m_sink.log, "-1105 Border"), 1);
  EXPECT_FALSE(m_combo->GetComboWidget()->isVisible());  // the commit hides it
  EXPECT_FALSE(m_combo->IsActivated());
  EXPECT_EQ(m_combo->GetChangeCount(), 0);
  m_calls.clear();
  m_sink.log.clear();
  // The row is activated again by Pick, but the text equals the last selection, so neither a
  // commit nor a notification follows.
  Pick(2);  // the entry that is already the last selection
  EXPECT_TRUE(Commits().empty());
  EXPECT_EQ(Count(m_sink.log, "-1105 Border"), 0);
}

// A selection made by the program counts as the last selection too. Picking the same entry by hand
// is then no change, and the editor stays open.
TEST_F(ComboBoxItemTest, ProgramSelectionThenTheSamePickSendsNothing) {
  m_combo->SelectString(-1, "Sunken");
  m_combo->Activate();
  m_calls.clear();
  Pick(3);
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_sink.log.empty());
  EXPECT_TRUE(m_combo->GetComboWidget()->isVisible());  // the edit goes on
}

TEST_F(ComboBoxItemTest, PickThenAnotherRowGivesOneCommitThenTheDeselection) {
  m_tree->SetFocusedItem(m_combo);
  m_combo->Activate();
  m_calls.clear();
  m_sink.log.clear();
  Pick(0);
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, LabelPoint(m_other));
  EXPECT_EQ(m_tree->GetFocusedItem(), m_other);
  // The pick gives the first commit. Leaving the row gives the deselection and a second mediator
  // commit, but no second notification, as the next check shows.
  EXPECT_EQ(Commits(), (std::vector<std::string>{"commit Border", "deselect Border", "commit Border"}));
  EXPECT_EQ(Count(m_sink.log, "-1105 Border"), 1);
}

// No entry is picked here: the loss of focus alone hides the editor and commits, even though the
// text is still Single.
TEST_F(ComboBoxItemTest, FocusMovingInsideTheTreeCommits) {
  m_combo->Activate();
  m_calls.clear();
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(m_combo->HasFocus());
  EXPECT_FALSE(m_combo->GetComboWidget()->isVisible());
  EXPECT_EQ(Commits(), std::vector<std::string>{"commit Border"});
  EXPECT_EQ(Count(m_sink.log, "-1105 Border"), 1);
}

TEST_F(ComboBoxItemTest, NewStyleDropsTheWindowAndItsEntries) {
  // The weak pointer turns null when the widget is deleted, which tells a kept window from a
  // replaced one.
  QPointer<QComboBox> old = m_combo->GetComboWidget();
  m_combo->SetValueText("Raised", 0);  // same style: the window stays
  EXPECT_FALSE(old.isNull());
  // Another style value deletes the window together with its entries. The value survives, and
  // Activate creates a new, empty combo that shows it as placeholder text, since no entry is there
  // to be selected.
  m_combo->SetValueText("Raised", 0x100);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(m_combo->GetValueText(), "Raised");
  m_combo->Activate();
  QComboBox* combo = m_combo->GetComboWidget();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isVisible());
  EXPECT_EQ(m_combo->GetCount(), 0);
  EXPECT_EQ(m_combo->GetWindowText(), "Raised");  // the value over an empty list
  EXPECT_EQ(combo->placeholderText(), "Raised");
  // After an entry is added the text still shows while none is current.
  m_combo->AddString("Flat");
  EXPECT_EQ(m_combo->GetCurSel(), -1);
  EXPECT_EQ(m_combo->GetWindowText(), "Raised");
}

TEST_F(ComboBoxItemTest, DrawsTheCombosOwnTextAndColours) {
  // Without a window: the stored text.
  COptionTreeItemComboBox* bare = new COptionTreeItemComboBox;
  m_tree->InsertItem(bare, m_category);
  bare->SetValueText("Plain", 0);
  {
    CRecordingDC dc;
    bare->DrawValue(&dc, CRect(150, 42, 320, 62));
    EXPECT_NE(dc.FindText("Plain"), nullptr);
  }
  // With a window the combo's text wins, even over a later SetValueText.
  m_combo->SetValueText("Other text", 0);
  struct Case {
    bool readOnly;
    // The normal colour is read while the table is built, before SetReadOnly changes the item.
    COLORREF color;
  } cases[] = {{false, m_combo->GetTextColor()}, {true, HostSysColor(COLOR_GRAYTEXT)}};
  for (const Case& c : cases) {
    m_combo->SetReadOnly(c.readOnly);
    CRecordingDC dc;
    m_combo->DrawValue(&dc, CRect(150, 21, 320, 41));
    const CRecordedOp* text = dc.FindText("Single");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->crColor, c.color);
    EXPECT_EQ(dc.FindText("Other text"), nullptr);
  }
  // Drawing has brought the value back to the combo's own text, so the "Other text" set above is
  // gone.
  EXPECT_EQ(m_combo->GetValueText(), "Single");
  // Nothing while the combo holds the focus.
  m_combo->Activate();
  CRecordingDC dc;
  m_combo->DrawValue(&dc, CRect(150, 21, 320, 41));
  EXPECT_EQ(dc.FindText("Single"), nullptr);
}

// Without a window the calls that move or show the editor must do nothing, and the tree must still
// paint its rows. Grabbing the tree forces that painting.
TEST_F(ComboBoxItemTest, DestroyEditorAndRedrawAfterTheTreePaints) {
  m_combo->Activate();
  m_combo->DestroyEditor();
  EXPECT_EQ(m_combo->GetComboWidget(), nullptr);
  EXPECT_FALSE(m_combo->HasFocus());
  m_combo->OnMove();  // no window: nothing to do
  m_combo->ShowEditor(true);
  const QImage shot = m_tree->grab().toImage();
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
