/*
 * Tests an item whose value is a list of radio choices, at three levels: the bare list of choices,
 * the drawing into a recording context, and the window that opens on activation and takes the
 * click. A click checks a choice, commits it through the tree and closes the window again. Lines
 * are 16 high, which fixes both the item heights and the click positions.
 */
#include <gtest/gtest.h>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemRadio.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

class RadioItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Exported Data Type");
    m_radio = new COptionTreeItemRadio;
    m_tree->InsertItem(m_radio, m_category);
    m_radio->SetLabelText("Data Types");
    ASSERT_TRUE(m_radio->CreateRadioItem());
    // The window is created once; a second call refuses and returns false.
    EXPECT_FALSE(m_radio->CreateRadioItem());
    m_radio->InsertNewRadio("as.string", true);
    m_radio->InsertNewRadio("as.index", false);
    m_radio->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ShowTree();
  }
  COptionTreeItemRadio* m_radio = nullptr;
};

TEST_F(RadioItemTest, ChoiceList) {
  COptionTreeItemRadio r;
  EXPECT_EQ(r.GetItemKind(), 8);
  EXPECT_EQ(r.GetItemHeight(), 21);
  // The starting height of 21 holds until the item is measured. From then on it is 16 for each
  // choice plus 2, so an empty list gives 2 and the four below give 66.
  r.OnMove();  // no choices: height 2
  EXPECT_EQ(r.GetItemHeight(), 2);
  r.InsertNewRadio("A", false);
  r.InsertNewRadio("B", true);
  r.InsertNewRadio("C", false);
  RadioChoice* b = r.GetRadioAt(1);
  EXPECT_EQ(r.GetCheckedRadioIndex(), 1);
  // At most one choice is checked: inserting D as checked takes the mark from B.
  r.InsertNewRadio("D", true);
  EXPECT_EQ(r.GetCheckedRadioIndex(), 3);
  EXPECT_EQ(r.GetRadioAt(1), b);  // nodes never move
  EXPECT_EQ(r.GetRadioAt(4), nullptr);
  EXPECT_EQ(r.FindRadio("C"), r.GetRadioAt(2));
  EXPECT_EQ(r.FindRadio("c"), nullptr);
  // The starting text tells an untouched output from an emptied one. With nothing checked, both
  // the text and the index below must keep what the caller put in.
  std::string text = "kept";
  r.GetCheckedRadio(text);
  EXPECT_EQ(text, "D");
  r.UncheckAllRadios();
  text = "kept";
  r.GetCheckedRadio(text);
  EXPECT_EQ(text, "kept");
  int index = 9;
  EXPECT_FALSE(r.QueryCheckedRadio(index));
  EXPECT_EQ(index, 9);
  EXPECT_EQ(r.GetItemHeight(), 16 * 4 + 2);
}

TEST_F(RadioItemTest, DrawsMarksOnSixteenPixelLines) {
  m_radio->InsertNewRadio("third", false);
  EXPECT_EQ(m_radio->GetItemHeight(), 50);
  CRecordingDC dc;
  m_radio->DrawValue(&dc, CRect(150, 100, 300, 150));
  const auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2]->text, "third");
  // The third mark's top is 34 below the rectangle's: its ellipse starts there.
  bool found = false;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kEllipse && op.rect.top == 134 && op.rect.left == 150) found = true;
  EXPECT_TRUE(found);
  m_radio->SetReadOnly(true);
  dc.Clear();
  m_radio->DrawValue(&dc, CRect(150, 100, 300, 150));
  EXPECT_EQ(dc.Texts()[0]->crColor, HostSysColor(COLOR_GRAYTEXT));
}

TEST_F(RadioItemTest, ClickPicksAndCommits) {
  m_radio->Activate();
  QWidget* window = m_radio->GetRadioWindow();
  ASSERT_TRUE(window->isVisible());
  window->repaint();  // the hit rectangles come from the paint
  m_calls.clear();
  m_sink.log.clear();
  // The first line covers about the first 16 pixels, so y 16 + 8 = 24 lies in the second. The left
  // end, x 5, is on the mark.
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 16 + 8));  // "as.index"
  std::string text;
  m_radio->GetCheckedRadio(text);
  EXPECT_EQ(text, "as.index");
  const std::vector<std::string> calls = {"commit Data Types", "refresh Data Types"};
  EXPECT_EQ(m_calls, calls);
  EXPECT_EQ(m_sink.log, std::vector<std::string>{"-1105 Data Types"});
  EXPECT_FALSE(window->isVisible());
  // Again on the checked one: commits again. Right of a short text: nothing.
  m_radio->Activate();
  // The pick closed the window. Now that it is open again, it has to be painted before its
  // rectangles can be hit.
  window->repaint();
  m_calls.clear();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 2, 16 + 8));
  EXPECT_TRUE(m_calls.empty());
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 16 + 8));
  EXPECT_EQ(m_calls.front(), "commit Data Types");
}

TEST_F(RadioItemTest, WindowFillFollowsTheTreeState) {
  m_radio->Activate();
  QWidget* window = m_radio->GetRadioWindow();
  // Near the right edge and one pixel down there is neither mark nor text, so this pixel shows the
  // bare fill. Each grab renders the window anew and picks up the tree's changed state.
  EXPECT_EQ(PixelAt(window->grab().toImage(), window->width() - 2, 1), HostSysColor(COLOR_WINDOW));
  m_tree->setEnabled(false);
  EXPECT_EQ(PixelAt(window->grab().toImage(), window->width() - 2, 1), HostSysColor(COLOR_BTNFACE));
  m_tree->setEnabled(true);
}

}  // namespace
