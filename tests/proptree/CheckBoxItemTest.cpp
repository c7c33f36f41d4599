/*
 * Drives two check box rows of a real option tree with simulated mouse clicks and focus changes,
 * and checks what they draw, toggle and report. The fixture puts both rows under one category; the
 * tree's notices land in m_sink and the mediator calls of both rows in m_calls, so a test can tell
 * the two paths apart. Clicking a row's value first opens the row's own check window, and a second
 * click on that window does the toggling. Tests clear both logs after the opening click so that
 * they count just the step under test.
 */
#include <gtest/gtest.h>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

class CheckBoxItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.resize(300, 200);
    m_tree = new COptionTree(&m_host, OTO_GREYMARGIN | OTO_GREYCATEGORIES);
    m_tree->setGeometry(0, 0, 300, 200);
    m_tree->SetNotify(true, &m_sink, 2141, 1);
    m_category = new COptionTreeItem;
    m_category->SetLabelText("Data Validation");
    m_tree->InsertItem(m_category);
    m_check = Make("Field Is Validated", OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT);
    m_other = Make("Other", OT_CHECKBOX_SHOWTEXT);
    m_category->Expand(true);
    ASSERT_TRUE(ShowActive(&m_host));
    m_tree->RefreshLayout();
    // Building and showing the tree may already have logged something, so both logs start empty
    // for the test body.
    m_sink.log.clear();
    m_calls.clear();
  }
  // The tree goes before the fixture's members do: m_host is declared first and so destroyed last,
  // by which time m_calls and m_sink, which the tree and its mediators point to, would be gone.
  void TearDown() override { delete m_tree; }
  // Inserts the item before creating its check box, and sets the initial state with notification
  // off. The mediator comes last, so none of these steps can reach m_calls through it.
  COptionTreeItemCheckBox* Make(const char* label, uint32_t options) {
    auto* item = new COptionTreeItemCheckBox;
    m_tree->InsertItem(item, m_category);
    item->SetLabelText(label);
    EXPECT_TRUE(item->CreateCheckBoxItem(false, options));
    EXPECT_FALSE(item->CreateCheckBoxItem(false, options));  // once only
    item->SetCheckText("Validated", "Not Validated");
    item->SetCheck(false, false);
    item->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    return item;
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> all = m_calls;
    return all;
  }
  QWidget m_host;
  COptionTree* m_tree = nullptr;
  CRecordingSink m_sink;
  std::vector<std::string> m_calls;
  COptionTreeItem* m_category = nullptr;
  COptionTreeItemCheckBox* m_check = nullptr;
  COptionTreeItemCheckBox* m_other = nullptr;
};

// Draws into a recording device instead of the screen, so text, colour and position can be read
// back exactly. The last case is ticked and read-only: grey must win over the green of the first
// case.
TEST_F(CheckBoxItemTest, DrawsStateTextsInTheirColours) {
  EXPECT_EQ(m_check->GetItemKind(), 2);
  struct Case {
    bool check, readOnly;
    const char* text;
    COLORREF color;
  } cases[] = {
      {true, false, "Validated", RGB(0, 160, 0)},
      {false, false, "Not Validated", RGB(160, 0, 0)},
      {true, true, "Validated", HostSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    m_check->SetCheck(c.check, false);
    m_check->SetReadOnly(c.readOnly);
    CRecordingDC dc;
    m_check->DrawValue(&dc, CRect(152, 21, 300, 41));
    const CRecordedOp* text = dc.FindText(c.text);
    ASSERT_NE(text, nullptr) << c.text;
    EXPECT_EQ(text->crColor, c.color) << c.text;
    // The text starts at 168 or further right, clear of the check box drawn at the left of the
    // value.
    EXPECT_GE(text->rect.left, 152 + 14 + 2);
  }
  EXPECT_TRUE(m_calls.empty());  // setting without notify calls nobody
  EXPECT_TRUE(m_sink.log.empty());
  // Neither option: nothing in the value column.
  m_check->SetOption(OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT, 0);
  CRecordingDC dc;
  m_check->DrawValue(&dc, CRect(152, 21, 300, 41));
  EXPECT_EQ(dc.Texts().size(), 0u);
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 0);
}

// Follows one click through the whole commit: the value toggles, the mediator hears commit and
// then refresh, the sink gets one notice, and the check window hides and gives up the focus.
TEST_F(CheckBoxItemTest, ClickOnTheCheckCommitsOnce) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 25));  // the first row's value
  ASSERT_TRUE(m_check->IsActivated());
  QWidget* window = m_check->GetCheckWindow();
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->hasFocus());
  EXPECT_EQ(window->geometry().left(), m_check->GetValueRect().left);
  window->repaint();  // the hit rectangle comes from the paint
  m_calls.clear();
  m_sink.log.clear();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(m_check->GetCheck());
  const std::vector<std::string> calls = {"commit Field Is Validated", "refresh Field Is Validated"};
  EXPECT_EQ(m_calls, calls);
  const std::vector<std::string> notes = {"-1105 Field Is Validated"};
  EXPECT_EQ(m_sink.log, notes);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(m_check->HasFocus());
}

// The row without a check box takes clicks on its text band instead. Both clicks use the same x,
// three pixels from the right edge, so only the height decides: y 18 misses and y 5 toggles.
TEST_F(CheckBoxItemTest, TextOnlyBandToggles) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 46));  // "Other"
  QWidget* window = m_other->GetCheckWindow();
  ASSERT_TRUE(window->isVisible());
  // The paint has to run before the click, as it sets the area that clicks are tested against.
  window->repaint();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 3, 18));  // below the band
  EXPECT_FALSE(m_other->GetCheck());
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 3, 5));
  EXPECT_TRUE(m_other->GetCheck());
}

// Samples a pixel near the bottom right corner, away from the check and the text, so that the
// plain fill is read. Each grab paints the window afresh and so picks up the changed tree state.
TEST_F(CheckBoxItemTest, WindowFillFollowsTheTreeState) {
  m_check->Activate();
  QWidget* window = m_check->GetCheckWindow();
  EXPECT_EQ(PixelAt(window->grab().toImage(), window->width() - 2, window->height() - 2), HostSysColor(COLOR_WINDOW));
  m_tree->setEnabled(false);
  EXPECT_EQ(PixelAt(window->grab().toImage(), window->width() - 2, window->height() - 2), HostSysColor(COLOR_BTNFACE));
  m_tree->setEnabled(true);
}

TEST_F(CheckBoxItemTest, FocusInsideTheTreeCommitsOutsideDoesNot) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 25));
  ASSERT_TRUE(m_check->HasFocus());
  m_calls.clear();
  m_sink.log.clear();
  QWidget other;
  ASSERT_TRUE(ShowActive(&other));  // another window: no commit, the check stays
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_check->HasFocus());
  other.hide();
  ASSERT_TRUE(ShowActive(&m_host));
  // The focus is put back on the check window first, so that the next line is a real move from it
  // to the list.
  m_check->GetCheckWindow()->setFocus();
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);  // inside the tree: commit once
  // One notice arrives although the value was never toggled: leaving the check for the list
  // commits whether or not anything changed.
  const std::vector<std::string> notes = {"-1105 Field Is Validated"};
  EXPECT_EQ(m_sink.log, notes);
  EXPECT_FALSE(m_check->HasFocus());
}

}  // namespace
