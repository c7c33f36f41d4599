/*
 * Checks the static item, which shows a fixed text with an optional icon and bitmap before it.
 * Drawing goes to a CRecordingDC, and the tests compare the positions and colours of the recorded
 * operations. The fixture's heading has a child row and starts expanded, so that the last test can
 * collapse it and see the mediator called. Other tests cover the lifetime of the bitmap handed to
 * the item.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "DibTestSupport.h"
#include "formctl/XMLFormBMPImage.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemStatic.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

std::shared_ptr<CDibData> Picture(int32_t w, int32_t h, COLORREF fill) {
  auto dib = EmptyDib(w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) dib->SetPixelColor(x, y, fill);
  return dib;
}

// The pixels are held by a shared_ptr, so a weak_ptr to m_pSection tells a test when the bitmap
// has been destroyed. Once passed to SetValueBitmap, the bitmap belongs to the item.
CBitmap* NewBitmap(int32_t w, int32_t h) {
  auto* bitmap = new CBitmap;
  bitmap->m_pSection = Picture(w, h, RGB(0, 0, 255));
  return bitmap;
}

class StaticItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Properties");
    m_heading = new COptionTreeItemStatic;
    // Creation has to fail before the insertion and succeed after it, so the order of these lines
    // matters.
    EXPECT_FALSE(m_heading->CreateStaticItem(5));  // not in a tree yet
    EXPECT_FALSE(m_heading->GetOption(5));
    m_tree->InsertItem(m_heading, m_category);
    m_heading->SetLabelText("Location");
    m_heading->SetInfoText("Where the control lies on its form");
    m_heading->SetLabelBackgroundColor(HostSysColor(COLOR_BTNFACE));
    m_heading->SetBackgroundColor(HostSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(m_heading->CreateStaticItem(0));
    m_heading->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    m_child = new CTestTextItem("10");
    m_tree->InsertItem(m_child, m_heading);
    m_child->SetLabelText("Left");
    m_heading->Expand(true);
    ShowTree();
  }
  COptionTreeItemStatic* m_heading = nullptr;
  CTestTextItem* m_child = nullptr;
};

// The bitmap has 2 pixels on either side: from 150, a width of 16 puts the image at 152 and the
// text at 170. The icon moves the text by 80, and a bitmap after it by 20 more, to 250. A lower
// bitmap is centred in the row, 20 + (20 - 10) / 2 = 25, while one taller than the row starts at
// its top, 20.
TEST_F(StaticItemTest, TextStartsAfterIconAndBitmap) {
  EXPECT_EQ(m_heading->GetItemKind(), 1);
  EXPECT_EQ(m_heading->GetValueText(), "");  // the value, never the label
  m_heading->SetStaticValue("fixed");
  EXPECT_EQ(m_heading->GetValueText(), "fixed");
  const CRect value(150, 20, 300, 40);
  struct Case {
    const char* name;
    int32_t bitmapW, bitmapH, iconSide;
    int32_t textLeft, imageTop;  // image top -1: no image drawn
  } cases[] = {
      {"text only", 0, 0, 0, 150, -1},
      {"16 px bitmap", 16, 10, 0, 170, 25},
      {"bitmap taller than the row", 8, 30, 0, 162, 20},
      {"32 px icon", 0, 0, 32, 230, -1},
      {"icon then bitmap", 16, 10, 32, 250, 25},
  };
  for (const Case& c : cases) {
    auto* item = new COptionTreeItemStatic;
    m_tree->InsertItem(item, m_category);
    item->SetStaticValue("fixed");
    if (c.bitmapW) item->SetValueBitmap(NewBitmap(c.bitmapW, c.bitmapH));
    if (c.iconSide) {
      auto icon = std::make_shared<CIcon>();
      icon->pColor = Picture(c.iconSide, c.iconSide, RGB(255, 0, 0));
      icon->pMask = EmptyDib(c.iconSide, c.iconSide, 1);
      item->SetValueIcon(icon);
    }
    CRecordingDC dc;
    item->DrawValue(&dc, value);
    const CRecordedOp* text = dc.FindText("fixed");
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->rect.left, c.textLeft) << c.name;
    EXPECT_EQ(text->crColor, item->GetTextColor()) << c.name;
    if (c.imageTop >= 0) {
      // The icon is not recorded as kImage: the count is 0 for an icon alone and 1 for an icon
      // with a bitmap.
      ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1) << c.name;
      for (const CRecordedOp& op : dc.Ops())
        if (op.eKind == CRecordedOp::kImage) {
          EXPECT_EQ(op.rect.top, c.imageTop) << c.name;
          EXPECT_EQ(op.rect.Width(), c.bitmapW) << c.name;
          // Works back from the text over the gap of 2 and the bitmap's width.
          EXPECT_EQ(op.rect.left, text->rect.left - c.bitmapW - 2) << c.name;
        }
    } else {
      EXPECT_EQ(dc.Count(CRecordedOp::kImage), 0) << c.name;
    }
    m_tree->DeleteItem(item);
  }
}

TEST_F(StaticItemTest, GreyWhenReadOnlyAndNothingWithoutATree) {
  m_heading->SetStaticValue("fixed");
  m_heading->SetReadOnly(true);
  CRecordingDC dc;
  m_heading->DrawValue(&dc, CRect(150, 20, 300, 40));
  ASSERT_NE(dc.FindText("fixed"), nullptr);
  // Read-only replaces the item's own text colour with the system's grey.
  EXPECT_EQ(dc.FindText("fixed")->crColor, HostSysColor(COLOR_GRAYTEXT));

  // An item that was never inserted draws nothing, even with a value set.
  COptionTreeItemStatic loose;
  loose.SetStaticValue("fixed");
  CRecordingDC none;
  loose.DrawValue(&none, CRect(0, 0, 100, 20));
  EXPECT_TRUE(none.Texts().empty());
}

// The item frees its bitmap when another replaces it and when the item itself is deleted. Setting
// the same pointer again must not free it, since the item would then hold a dead bitmap.
TEST_F(StaticItemTest, ReplacedBitmapIsFreed) {
  CBitmap* first = NewBitmap(4, 4);
  std::weak_ptr<CDibData> firstSection = first->m_pSection;
  m_heading->SetValueBitmap(first);
  m_heading->SetValueBitmap(first);  // the same one again stays
  EXPECT_FALSE(firstSection.expired());
  CBitmap* second = NewBitmap(4, 4);
  std::weak_ptr<CDibData> secondSection = second->m_pSection;
  m_heading->SetValueBitmap(second);
  EXPECT_TRUE(firstSection.expired());
  EXPECT_EQ(m_heading->GetValueBitmap(), second);
  m_tree->DeleteItem(m_heading);
  // The heading was deleted with the tree's own call, so the fixture's pointer must not be used
  // again.
  m_heading = nullptr;
  EXPECT_TRUE(secondSection.expired());
}

TEST_F(StaticItemTest, ClicksNeverReachTheMediatorButExpandingDoes) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  const CRect v = m_heading->GetValueRect();
  const CRect l = m_heading->GetLabelRect();
  ASSERT_GT(v.Width(), 0);
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(v.left + 10, (v.top + v.bottom) / 2));
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(l.left + 30, (l.top + l.bottom) / 2));
  EXPECT_EQ(m_tree->GetFocusedItem(), m_heading);
  QTest::keyClick(vp, Qt::Key_Return);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(m_calls.empty()) << m_calls.front();
  // SetUp expanded the heading, so a double click on its label collapses it.
  QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(l.left + 30, (l.top + l.bottom) / 2));
  EXPECT_FALSE(m_heading->IsExpanded());
  ASSERT_FALSE(m_calls.empty());
  EXPECT_EQ(m_calls.front(), "collapse Location");
}

}  // namespace
