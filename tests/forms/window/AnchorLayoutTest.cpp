/*
 * Checks how a control's rectangle follows its form when the form is resized. AnchorRect does the
 * arithmetic: flag 2 keeps the near edge, 4 keeps the distance to the far edge, 1 keeps the
 * extent, and an edge that nothing holds scales with the form. CXMLFormAnchorLayout applies it to
 * child widgets and needs Init with the starting rectangle, then AddChild by id, before Resize
 * moves anything.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "formctl/FormChild.h"
#include "forms/window/AnchorLayout.h"
#include "FormWindowTestSupport.h"

namespace {

struct AxisCase {
  int32_t flags;
  int32_t left, right;
};

// A form 400 wide grows to 600; a control spans 100 to 200.
TEST(AnchorRect, HorizontalFlagsOnAGrowingForm) {
  // The form gains 200, a factor of 1.5. Flags 0 scale both edges, 100 to 150 and 200 to 300. With
  // 4 the right edge moves by the whole 200 to 400; 5 also keeps the width, so the left follows to
  // 300. 7 equals 6: holding both edges wins over keeping the width.
  const AxisCase cases[] = {{0, 150, 300}, {2, 100, 300}, {4, 150, 400}, {5, 300, 400},
                            {6, 100, 400}, {3, 100, 200}, {1, 150, 250}, {7, 100, 400},
                            // bits the layout ignores
                            {8 | 16 | 32, 150, 300}};
  for (const AxisCase& c : cases) {
    const CRect n = AnchorRect(CRect(100, 10, 200, 30), c.flags, 3, 400, 300, 600, 300);
    EXPECT_EQ(n.left, c.left) << "flags " << c.flags;
    EXPECT_EQ(n.right, c.right) << "flags " << c.flags;
    EXPECT_EQ(n.top, 10);
    EXPECT_EQ(n.bottom, 30);
  }
}

TEST(AnchorRect, VerticalAxisFollowsTheSameRules) {
  // Height 300 to 450: top 60 bottom 90.
  EXPECT_EQ(AnchorRect(CRect(0, 60, 10, 90), 3, 0, 100, 300, 100, 450), CRect(0, 90, 10, 135));
  // Both edges move by the 150 gained, 60 to 210 and 90 to 240, so the height stays 30.
  EXPECT_EQ(AnchorRect(CRect(0, 60, 10, 90), 3, 5, 100, 300, 100, 450), CRect(0, 210, 10, 240));
  EXPECT_EQ(AnchorRect(CRect(0, 60, 10, 90), 3, 1, 100, 300, 100, 450), CRect(0, 90, 10, 120));
}

TEST(AnchorRect, ScaledCoordinatesTruncate) {
  EXPECT_EQ(AnchorRect(CRect(101, 0, 103, 0), 0, 0, 400, 1, 600, 1).left, 151);
  // 103 * 1.5 = 154.5
  EXPECT_EQ(AnchorRect(CRect(101, 0, 103, 0), 0, 0, 400, 1, 600, 1).right, 154);
}

TEST(AnchorRect, ShrinkingMovesKeptEdgesEvenPastTheNearEdge) {
  // The growth is minus 100, so the held left stays at 100 while the right goes from 150 to 50.
  const CRect n = AnchorRect(CRect(100, 0, 150, 10), 6, 3, 400, 100, 300, 100);
  EXPECT_EQ(n.left, 100);
  EXPECT_EQ(n.right, 50);  // width below zero: the move is still computed
}

TEST(AnchorRect, AZeroInitialExtentLeavesTheAxisUnscaled) {
  // An extent of 0 gives no ratio to scale by, so the edges stay put although the new extent is
  // 500.
  const CRect n = AnchorRect(CRect(10, 20, 30, 40), 0, 0, 0, 0, 500, 500);
  EXPECT_EQ(n.left, 10);
  EXPECT_EQ(n.right, 30);
  EXPECT_EQ(n.top, 20);
  EXPECT_EQ(n.bottom, 40);
}

class CIdWidget : public QWidget, public CFormChild {
 public:
  // AddChild finds a child by this id.
  CIdWidget(QWidget* parent, int32_t id) : QWidget(parent), CFormChild(this) { SetDlgCtrlID(id); }
};

TEST(AnchorLayout, RecordsChildrenByIdAndMovesThem) {
  QWidget parent;
  parent.resize(400, 300);
  auto* child = new CIdWidget(&parent, 7);
  child->setGeometry(100, 10, 100, 20);
  CXMLFormAnchorLayout layout;
  layout.Resize(600, 300);  // before Init: nothing
  EXPECT_EQ(child->geometry(), QRect(100, 10, 100, 20));
  layout.Init(&parent, CRect(0, 0, 400, 300));
  layout.AddChild(7, 4, 3);
  layout.AddChild(99, 4, 3);  // no such child: no entry
  ASSERT_EQ(layout.Entries().size(), 1u);
  EXPECT_EQ(layout.Entries()[0].rect, CRect(100, 10, 200, 30));
  layout.Resize(600, 300);
  // Flag 4 scales the left edge from 100 to 150 and moves the right from 200 to 400, hence a width
  // of 250.
  EXPECT_EQ(child->geometry(), QRect(150, 10, 250, 20));
}

TEST(AnchorLayout, AHorizontalScrollBarWithoutKeywordsKeepsItsHeight) {
  CLoadedForm form(
      "<SHEET>\n<PAGE name = 'P' window.width = '200' window.height = '100' />\n<CONTROLS>\n<CONTROL>\n"
      "<CTRL_TYPE value = 'h.scroll' />\n<CTRL_NAME value = 'bar' />\n"
      "<CTRL_LOCATION left = '20' top = '50' right = '120' bottom = '66' />\n</CONTROL>\n</CONTROLS>\n</PAGE>\n</SHEET>\n");
  auto window = form.MakeWindow(true, false, nullptr);
  auto* bar = static_cast<QWidget*>(form.Control("bar")->m_pWnd);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(window->GetAnchorLayout().Entries().size(), 1u);
  window->show();
  window->resize(window->width() * 2, window->height() * 2);
  // The described height is 66 - 50 = 16, and doubling the window must not change it.
  EXPECT_EQ(bar->height(), 16);
  EXPECT_GT(bar->y(), 50);
  EXPECT_GT(bar->width(), 100);
}

}  // namespace
