/*
 * Tests a colour row of the option tree, from its drawing to choosing a colour in the popup. A
 * click on the row's value shows the item's editor window, and a click on that window hides it and
 * opens the popup. The item then either takes the chosen colour and reports once, or keeps the
 * opening colour and reports nothing. Mediator calls go to m_calls and tree notices to m_sink, and
 * Settle lets a closing popup finish before results are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemColor.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

class ColorItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Colors");
    m_color = new COptionTreeItemColor;
    m_tree->InsertItem(m_color, m_category);
    m_color->SetLabelText("Background Color");
    // The last argument is the automatic colour, black here, which the popup's default box gives
    // later.
    EXPECT_TRUE(m_color->CreateColorItem(0, RGB(255, 0, 0), 0));
    EXPECT_FALSE(m_color->CreateColorItem(0, RGB(255, 0, 0), 0));  // once only
    m_color->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    // The second row gets no mediator, so everything in m_calls comes from m_color.
    auto* other = new COptionTreeItemColor;
    m_tree->InsertItem(other, m_category);
    other->SetLabelText("Text Color");
    other->CreateColorItem(0, RGB(0, 0, 0), 0);
    ShowTree();
  }
  // Activates the row and opens its popup by a click on its window.
  CColorGridPopup* OpenPopup() {
    QApplication::setActiveWindow(&m_host);  // a closed popup leaves no window active offscreen
    QWidget* vp = m_tree->GetListWindow()->viewport();
    // The click point is taken from the item's own value rectangle, so it still hits if the layout
    // changes.
    const CRect& v = m_color->GetValueRect();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(v.left + 40, v.top + 5));
    EXPECT_TRUE(m_color->GetEditor()->isVisible());
    EXPECT_TRUE(m_color->HasFocus());
    // Activating the row may log something; clearing here means the check below covers just the
    // opening of the popup.
    m_calls.clear();
    m_sink.log.clear();
    QTest::mouseClick(m_color->GetEditor(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(m_color->GetEditor()->isVisible());  // hidden while the popup is up
    EXPECT_TRUE(m_calls.empty());                     // the tree's own move commits nothing
    return m_color->GetPopup();
  }
  // A closed popup may still be waiting for its deferred deletion, so those events are delivered
  // explicitly.
  void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  COptionTreeItemColor* m_color = nullptr;
};

TEST_F(ColorItemTest, KindTextsAndSwatch) {
  EXPECT_EQ(m_color->GetItemKind(), 3);
  EXPECT_EQ(COptionTreeItemColor().GetChangeCount(), 0);
  struct Case {
    uint32_t options;
    COLORREF color;
    const char* text;
  } cases[] = {
      {0, RGB(255, 0, 0), "RGB (255, 0, 0)"},
      {OT_COLOR_SHOWHEX, RGB(255, 0, 0), "#0000FF"},  // the stored value: blue, green, red
      {OT_COLOR_SHOWHEX, RGB(0x12, 0x34, 0x56), "#563412"},
      {0, RGB(1, 2, 3), "RGB (1, 2, 3)"},
  };
  const CRect value(152, 21, 300, 41);
  for (const Case& c : cases) {
    // One option is switched on or off per case, because all cases share the same item.
    m_color->SetOption(OT_COLOR_SHOWHEX, c.options ? 1 : 0);
    m_color->SetColor(c.color);
    CRecordingDC dc;
    m_color->DrawValue(&dc, value);
    const CRecordedOp* text = dc.FindText(c.text);
    ASSERT_NE(text, nullptr) << c.text;
    EXPECT_EQ(text->crColor, m_color->GetTextColor());
    EXPECT_GE(text->rect.left, 152 + 15 + 2);
    // The frame in BTNSHADOW, then the swatch itself.
    std::vector<const CRecordedOp*> fills;
    for (const CRecordedOp& op : dc.Ops())
      if (op.eKind == CRecordedOp::kFill) fills.push_back(&op);
    // The order matters: the first fill covers the full 16 by 16 square and the second the 14 by
    // 14 inside it, which leaves a frame one pixel wide.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->rect, CRect(152, 20, 168, 36));
    EXPECT_EQ(fills[0]->brush.lbColor, HostSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(fills[1]->rect, CRect(153, 21, 167, 35));
    EXPECT_EQ(fills[1]->brush.lbColor, c.color);
  }
  m_color->SetReadOnly(true);
  CRecordingDC dc;
  m_color->DrawValue(&dc, value);
  ASSERT_NE(dc.FindText("RGB (1, 2, 3)"), nullptr);
  // Read-only greys the text alone; it still names the colour set by the last case.
  EXPECT_EQ(dc.FindText("RGB (1, 2, 3)")->crColor, HostSysColor(COLOR_GRAYTEXT));
}

// The keys pass over the custom box before they reach white, so the test also shows that wandering
// through cells leaves the item alone until Return.
TEST_F(ColorItemTest, PickingAnotherColourCommitsOnce) {
  CColorGridPopup* popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetChosenCell(), 16);
  EXPECT_EQ(m_color->GetColorBeforePopup(), RGB(255, 0, 0));
  QTest::keyClick(popup, Qt::Key_Down);  // the custom box
  QTest::keyClick(popup, Qt::Key_Up);    // cell 39, white
  EXPECT_EQ(m_color->GetColor(), RGB(255, 0, 0));  // previews change nothing without live update
  QTest::keyClick(popup, Qt::Key_Return);
  Settle();
  EXPECT_EQ(m_color->GetColor(), RGB(255, 255, 255));
  // After an accept the remembered colour moves on to the new one, so it matches the current
  // colour again.
  EXPECT_EQ(m_color->GetColorBeforePopup(), RGB(255, 255, 255));
  EXPECT_EQ(m_calls, (std::vector<std::string>{"commit Background Color", "refresh Background Color"}));
  EXPECT_EQ(m_sink.log, (std::vector<std::string>{std::to_string(OTN_ITEMCHANGED) + " Background Color"}));
  // The count is back at zero once the change has been committed.
  EXPECT_EQ(m_color->GetChangeCount(), 0);
  EXPECT_FALSE(m_color->IsActivated());
}

// Each case leaves the item red, so the next one starts from the same state. OpenPopup empties
// both logs, so an entry found afterwards could come only from the closing.
TEST_F(ColorItemTest, SameColourReturnAndCancelNotifyNothing) {
  struct Case {
    std::vector<int> keys;
  } cases[] = {
      {{Qt::Key_Return}},                               // Return at once: the opening colour
      {{Qt::Key_Right, Qt::Key_Escape}},                // cancel
      {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape}},
  };
  for (const Case& c : cases) {
    CColorGridPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    for (int key : c.keys) QTest::keyClick(popup, Qt::Key(key));
    Settle();
    EXPECT_EQ(m_color->GetColor(), RGB(255, 0, 0));
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_sink.log.empty());
    EXPECT_EQ(m_color->GetPopup(), nullptr);
  }
}

// With live update on, the item's colour follows the cell reached by the keys. The first run
// cancels and must return to red without a notice; the second accepts after several previews and
// must still send just one.
TEST_F(ColorItemTest, LiveUpdateFollowsPreviewsAndCancelRestores) {
  m_color->SetOption(OT_COLOR_LIVEUPDATE, 1);
  CColorGridPopup* popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  QTest::keyClick(popup, Qt::Key_Right);  // custom: the opening colour
  QTest::keyClick(popup, Qt::Key_Right);  // default: the automatic colour (black)
  EXPECT_EQ(m_color->GetColor(), RGB(0, 0, 0));
  EXPECT_EQ(m_color->GetChangeCount(), 0);  // previews do not count
  QTest::keyClick(popup, Qt::Key_Escape);
  Settle();
  // Escape has to undo the previewed black, which the item had already taken as its colour.
  EXPECT_EQ(m_color->GetColor(), RGB(255, 0, 0));
  EXPECT_TRUE(m_sink.log.empty());

  popup = OpenPopup();
  QTest::keyClick(popup, Qt::Key_Right);
  QTest::keyClick(popup, Qt::Key_Right);
  QTest::keyClick(popup, Qt::Key_Right);  // cell 0
  QTest::keyClick(popup, Qt::Key_Down);   // cell 8, dark red
  // The item has this colour before Return is pressed, so the accept finds nothing left to change
  // in the value and must still notify.
  EXPECT_EQ(m_color->GetColor(), RGB(139, 0, 0));
  QTest::keyClick(popup, Qt::Key_Return);
  Settle();
  EXPECT_EQ(m_color->GetColor(), RGB(139, 0, 0));
  EXPECT_EQ(m_sink.log, (std::vector<std::string>{std::to_string(OTN_ITEMCHANGED) + " Background Color"}));
}

// Emptying the tree removes the item while its popup is open, so nothing after that call uses
// m_color. Other notices may still be logged; only an item change is ruled out.
TEST_F(ColorItemTest, EmptyingTheTreeClosesAnOpenPopupSilently) {
  QPointer<CColorGridPopup> popup = OpenPopup();
  ASSERT_FALSE(popup.isNull());
  m_tree->DeleteAllItems();
  Settle();
  EXPECT_TRUE(popup.isNull());
  for (const std::string& s : m_sink.log) EXPECT_EQ(s.find(std::to_string(OTN_ITEMCHANGED)), std::string::npos);
}

// The row is activated but its popup is never opened. Moving the focus to the list then ends the
// activation without a notice, because the colour is the same.
TEST_F(ColorItemTest, FocusMovingOnCommitsOnlyAChange) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  const CRect& v = m_color->GetValueRect();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(v.left + 40, v.top + 5));
  ASSERT_TRUE(m_color->HasFocus());
  m_sink.log.clear();
  m_tree->GetListWindow()->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(m_color->HasFocus());
  EXPECT_FALSE(m_color->IsActivated());
  EXPECT_TRUE(m_sink.log.empty());
}

TEST_F(ColorItemTest, GrabShowsTheSwatchInTheTree) {
  const QImage image = m_tree->grab().toImage();
  const CRect& v = m_color->GetValueRect();
  // The value rectangle is relative to the list's viewport but the image shows the whole tree, so
  // this offset has to be added to each sampled point.
  const QPoint origin = m_tree->GetListWindow()->viewport()->mapTo(m_tree, QPoint(0, 0));
  // Seven pixels in from the left lies inside the swatch, while the leftmost column, sampled next,
  // belongs to its frame.
  EXPECT_EQ(PixelAt(image, origin.x() + v.left + 7, origin.y() + v.top + 6), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, origin.x() + v.left, origin.y() + v.top + 6), HostSysColor(COLOR_BTNSHADOW));
  image.save("/tmp/pt5/color-item-tree.png");
}

}  // namespace
