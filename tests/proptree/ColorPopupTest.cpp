/*
 * Tests the colour grid popup in two layers. The first tests build layouts as plain values and
 * check their arithmetic without a window: cell rectangles, hit testing, key movement, placement
 * and the two colour tables. The later tests open a real popup through a fixture that writes its
 * preview, accepted and cancelled signals into one text log, drive it with keys, mouse events or a
 * fake colour dialog, and compare that log. A popup may delete itself when it finishes, so the
 * fixture holds it by a weak pointer, and one popup has to be closed before the next is opened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include <string>
#include <vector>

#include "../common/RefusingShellDialogs.h"
#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/SysColor.h"
#include "proptree/ColorGridPopup.h"
#include "ui/DrawShim.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

namespace {

// The colour dialog answers OK with a fixed colour, or cancels; it logs what it was given.
class CFakeColorDialog : public CRefusingShellDialogs {
 public:
  // Writes the chosen colour only on OK, so after a cancel the caller's variable keeps what it
  // held. The popup is closed from inside the call because this is the moment when a close could
  // add a second report to the one the dialog's result brings.
  bool ChooseColor(QWidget*, COLORREF initial, uint32_t flags, COLORREF* chosen) override {
    log.push_back("dialog " + std::to_string(initial) + " " + std::to_string(flags));
    if (popup) popupHiddenDuringDialog = !popup->isVisible();
    if (popup) popup->close();  // a close meanwhile is ignored
    if (bOk) *chosen = RGB(9, 8, 7);
    return bOk;
  }
  bool bOk = true;
  // Weak, since the popup may be deleted while the fake lives on. Null skips both the visibility
  // check and the close.
  QPointer<QWidget> popup;
  // Has to be sampled inside ChooseColor; after the call the popup has finished and its visibility
  // says nothing about the time of the dialog.
  bool popupHiddenDuringDialog = false;
  std::vector<std::string> log;
};

// A fixed text extent in place of measured text, so the expected rectangles do not depend on a
// font.
const CSize kText(60, 15);

// With both boxes present all kinds of cell number can occur: 0 to 39 for the grid, -1 for none,
// -2 for the custom box and -3 for the default box.
ColorPopupLayout BothBoxes(const ColorPopupStyle& style = ColorPopupStyle::Item()) {
  return ColorPopupLayout::Make(style, true, true, kText);
}

// Eight columns and five rows of 18-pixel cells inside a margin of 2 give 2 + 8 * 18 + 2 = 148 by
// 2 + 5 * 18 + 2 = 94. Cell 39 is row 4, column 7, so it starts at 2 + 7 * 18 = 128 and 2 + 4 * 18
// = 74. A box that the layout lacks and an index past 39 both give an empty rectangle.
TEST(ColorPopupLayout, GridSizeAndBoxes) {
  for (const ColorPopupStyle& style : {ColorPopupStyle::Item(), ColorPopupStyle::Picker(2)}) {
    const ColorPopupLayout bare = ColorPopupLayout::Make(style, false, false, kText);
    EXPECT_EQ(bare.size, CSize(148, 94));
    EXPECT_EQ(bare.nRows, 5);
    EXPECT_EQ(bare.CellRect(0), CRect(2, 2, 20, 20));
    EXPECT_EQ(bare.CellRect(39), CRect(128, 74, 146, 92));
    EXPECT_TRUE(bare.CellRect(CELL_DEFAULT).IsRectEmpty());
    EXPECT_TRUE(bare.CellRect(40).IsRectEmpty());

    // Text 60 x 15 grows to 64 x 25: the boxes take the window's width.
    const ColorPopupLayout l = ColorPopupLayout::Make(style, true, true, kText);
    // The box is 27 high, from 2 to 29, and the grid starts one margin lower at 31. Its five rows
    // end at 31 + 90 = 121. The custom box starts two margins below that at 125 and ends at 152,
    // and two more margins make the height 156.
    EXPECT_EQ(l.rcDefault, CRect(2, 2, 146, 29));
    EXPECT_EQ(l.rcCustom, CRect(2, 125, 146, 152));
    EXPECT_EQ(l.size, CSize(148, 156));
    EXPECT_EQ(l.CellRect(0), CRect(2, 31, 20, 49));   // below the default box and a margin
    EXPECT_EQ(l.CellRect(9), CRect(20, 49, 38, 67));
    EXPECT_EQ(l.CellRect(CELL_CUSTOM), l.rcCustom);
  }
  // A wide text widens the window.
  const ColorPopupLayout wide = ColorPopupLayout::Make(ColorPopupStyle::Item(), true, false, CSize(200, 15));
  // 200 + 4 = 204 is more than the grid's 148, so the text decides the width. The box still keeps
  // a margin of 2 on both sides and ends at 202.
  EXPECT_EQ(wide.size.cx, 204);
  EXPECT_EQ(wide.rcDefault, CRect(2, 2, 202, 29));
  // The picker's margin is the edge; a box too small for a swatch grows to 2m + 7.
  EXPECT_EQ(ColorPopupStyle::Picker(2).iBoxSize, 18);
  // A margin of 5 needs 2 * 5 + 7 = 17, which fits into 18. A margin of 6 needs 19, so there the
  // box grows.
  EXPECT_EQ(ColorPopupStyle::Picker(5).iBoxSize, 18);
  EXPECT_EQ(ColorPopupStyle::Picker(6).iBoxSize, 19);
  EXPECT_EQ(ColorPopupStyle::Picker(6).iMargin, 6);
}

// A row or a column may carry a box code instead of a position. The row is looked at first, so
// (-2, -3) is the custom box and not the default one. In a layout without boxes the same pairs
// give -1. Column 8 is rejected too and does not run on into the next row.
TEST(ColorPopupLayout, RowsColumnsAndIndexes) {
  const ColorPopupLayout both = BothBoxes();
  const ColorPopupLayout bare = ColorPopupLayout::Make(ColorPopupStyle::Item(), false, false, kText);
  struct Case {
    int row, column, both, bare;
  } cases[] = {
      {0, 0, 0, 0},       {4, 7, 39, 39}, {1, 2, 10, 10}, {5, 0, -1, -1}, {0, 8, -1, -1}, {-1, 0, -1, -1},
      {-2, 3, -2, -1},    {3, -2, -2, -1}, {-3, 0, -3, -1}, {-2, -3, -2, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(both.CellIndexAt(c.row, c.column), c.both) << c.row << "," << c.column;
    EXPECT_EQ(bare.CellIndexAt(c.row, c.column), c.bare) << c.row << "," << c.column;
  }
  // 17 = 2 * 8 + 1, hence row 2 and column 1. The row of a box is the box's own code, so handing
  // it back to CellIndexAt finds the box again.
  EXPECT_EQ(both.RowOf(17), 2);
  EXPECT_EQ(both.ColumnOf(17), 1);
  EXPECT_EQ(both.RowOf(CELL_CUSTOM), CELL_CUSTOM);
  EXPECT_EQ(bare.RowOf(CELL_CUSTOM), CELL_NONE);
  EXPECT_EQ(both.ColumnOf(40), CELL_NONE);
}

// The search order is default box, table, custom box, none, and a box that the layout lacks is
// passed over. Red is found in the table at 16. RGB(1, 2, 3) is in no cell, so it falls to the
// custom box, or to none where there is no such box.
TEST(ColorPopupLayout, ChosenCell) {
  const ColorPopupLayout both = BothBoxes();
  const ColorPopupLayout bare = ColorPopupLayout::Make(ColorPopupStyle::Item(), false, false, kText);
  // The automatic colour wins over the table (black is cell 0 too).
  EXPECT_EQ(both.ChosenCell(RGB(0, 0, 0), RGB(0, 0, 0)), CELL_DEFAULT);
  EXPECT_EQ(bare.ChosenCell(RGB(0, 0, 0), RGB(0, 0, 0)), 0);
  EXPECT_EQ(both.ChosenCell(RGB(255, 0, 0), RGB(0, 0, 0)), 16);
  EXPECT_EQ(both.ChosenCell(RGB(1, 2, 3), RGB(0, 0, 0)), CELL_CUSTOM);
  EXPECT_EQ(bare.ChosenCell(RGB(1, 2, 3), RGB(0, 0, 0)), CELL_NONE);
  EXPECT_EQ(BothBoxes(ColorPopupStyle::Picker(2)).ChosenCell(kAutomaticColor, kAutomaticColor), CELL_DEFAULT);
}

// With boxes the areas that answer the mouse differ from the drawn ones. The default box is drawn
// from 2 to 146, yet it answers at x 147 and not at (3, 3). The rows of the grid then start at 29
// instead of 31: y 46 is still row 0, while y 47 is 18 further down and gives row 1, cell 8.
TEST(ColorPopupLayout, MouseMapping) {
  const ColorPopupLayout both = BothBoxes();
  const ColorPopupLayout bare = ColorPopupLayout::Make(ColorPopupStyle::Item(), false, false, kText);
  // Where two areas overlap the box wins. (4, 29) lies in the shifted default box and in cell 0
  // and gives -3, while (2, 29) is left of the shifted box and gives 0. Between the last row,
  // which ends at 29 + 90 = 119, and the custom box, which answers from 127, there is a gap: y 126
  // gives none.
  struct Case {
    const ColorPopupLayout* layout;
    CPoint point;
    int cell;
  } cases[] = {
      // Without boxes the cells are hit one margin right of and below their drawing.
      {&bare, {2, 2}, 0},     {&bare, {19, 2}, 0},     {&bare, {20, 2}, 1},     {&bare, {21, 2}, 1},
      {&bare, {2, 20}, 8},    {&bare, {145, 91}, 39},  {&bare, {146, 91}, -1},  {&bare, {148, 2}, -1},
      // Boxes are hit one margin right of and below their drawing.
      {&both, {4, 4}, -3},    {&both, {147, 10}, -3},  {&both, {3, 3}, -1},    {&both, {10, 30}, -3},
      {&both, {10, 127}, -2}, {&both, {147, 153}, -2}, {&both, {10, 118}, 32},     {&both, {10, 126}, -1},
      // Under a default box the cells are hit one margin above their drawing.
      {&both, {2, 31}, 0},    {&both, {2, 29}, 0},     {&both, {4, 29}, -3},    {&both, {2, 46}, 0},
      {&both, {2, 47}, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.layout->CellAtPoint(c.point), c.cell) << c.point.x << "," << c.point.y;
}

// The keys walk a ring: custom box, default box, cells 0 to 39, then the custom box again, with
// absent boxes left out. A vertical step out of the grid goes to the next stop of the ring and not
// to the same column. Down from 33 would be 41, past the end, and gives the custom box; Up from 3
// would be -5 and gives the default box. From none, Down and Right enter at the front of the ring,
// Up and Left at the default box or, without boxes, at 39.
TEST(ColorPopupLayout, KeysMoveThroughTheGrid) {
  const ColorPopupLayout both = BothBoxes();
  const ColorPopupLayout bare = ColorPopupLayout::Make(ColorPopupStyle::Item(), false, false, kText);
  const ColorPopupLayout dflt = ColorPopupLayout::Make(ColorPopupStyle::Item(), true, false, kText);
  const ColorPopupLayout custom = ColorPopupLayout::Make(ColorPopupStyle::Item(), false, true, kText);
  // Inside the grid every layout moves the same way.
  for (const ColorPopupLayout* l : {&both, &bare, &dflt, &custom}) {
    // The conditions leave out the steps that would leave the grid, because their target depends
    // on the boxes; the table below covers those. Right and Left take no notice of row ends, so 7
    // goes on to 8.
    for (int cell = 0; cell < 40; ++cell) {
      if (cell < 32) EXPECT_EQ(l->NextCell(Qt::Key_Down, cell), cell + 8) << cell;
      if (cell >= 8) EXPECT_EQ(l->NextCell(Qt::Key_Up, cell), cell - 8) << cell;
      if (cell < 39) EXPECT_EQ(l->NextCell(Qt::Key_Right, cell), cell + 1) << cell;
      if (cell > 0) EXPECT_EQ(l->NextCell(Qt::Key_Left, cell), cell - 1) << cell;
    }
    // Home is not a movement key here, and the cell comes back unchanged.
    EXPECT_EQ(l->NextCell(Qt::Key_Home, 5), 5);
  }
  struct Case {
    const ColorPopupLayout* layout;
    int key, from, to;
  } cases[] = {
      // Only the grid: 0 and 39 wrap.
      {&bare, Qt::Key_Up, 0, 39},     {&bare, Qt::Key_Left, 0, 39},   {&bare, Qt::Key_Down, 39, 0},
      {&bare, Qt::Key_Right, 39, 0},  {&bare, Qt::Key_Down, 35, 0},   {&bare, Qt::Key_Up, 3, 39},
      {&bare, Qt::Key_Down, -1, 0},   {&bare, Qt::Key_Up, -1, 39},    {&bare, Qt::Key_Right, -1, 0},
      {&bare, Qt::Key_Left, -1, 39},
      // Both boxes.
      {&both, Qt::Key_Down, -1, -2},  {&both, Qt::Key_Right, -1, -2}, {&both, Qt::Key_Up, -1, -3},
      {&both, Qt::Key_Left, -1, -3},  {&both, Qt::Key_Down, -3, 0},   {&both, Qt::Key_Down, -2, -3},
      {&both, Qt::Key_Up, -3, -2},    {&both, Qt::Key_Up, -2, 39},    {&both, Qt::Key_Right, -3, 0},
      {&both, Qt::Key_Right, -2, -3}, {&both, Qt::Key_Left, -3, -2},  {&both, Qt::Key_Left, -2, 39},
      {&both, Qt::Key_Down, 33, -2},  {&both, Qt::Key_Up, 3, -3},     {&both, Qt::Key_Right, 39, -2},
      {&both, Qt::Key_Left, 0, -3},
      // One box.
      {&dflt, Qt::Key_Down, 39, -3},  {&dflt, Qt::Key_Up, -3, 39},    {&dflt, Qt::Key_Left, -3, 39},
      {&dflt, Qt::Key_Up, 0, -3},     {&custom, Qt::Key_Down, -2, 0}, {&custom, Qt::Key_Up, 0, -2},
      {&custom, Qt::Key_Right, -2, 0}, {&custom, Qt::Key_Left, 0, -2}, {&custom, Qt::Key_Down, 36, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.layout->NextCell(c.key, c.from), c.to) << "key " << c.key << " from " << c.from;
}

// At the right edge the popup is moved to 1000 - 148 = 852. Past the bottom it goes above the
// owner, to 750 - 94 - 20 = 636, where the owner's height keeps the owner uncovered. The limits
// are those of the given screen and need not start at 0: on the second one 2000 - 148 = 1852, and
// x 990 is pushed to its left edge at 1000. The size stays as it was.
TEST(ColorPopupLayout, PlacementAtTheScreenEdges) {
  const CSize size(148, 94);
  struct Case {
    CPoint point;
    int ownerHeight;
    CRect screen;
    CPoint topLeft;
  } cases[] = {
      {{10, 10}, 20, {0, 0, 1000, 800}, {10, 10}},
      {{900, 10}, 20, {0, 0, 1000, 800}, {852, 10}},      // right edge: moved left
      {{-30, 10}, 20, {0, 0, 1000, 800}, {0, 10}},        // left of the screen: to its left
      {{10, 750}, 20, {0, 0, 1000, 800}, {10, 636}},      // bottom: above the owner
      {{1990, 790}, 0, {1000, 0, 2000, 800}, {1852, 696}},  // a second screen
      {{990, 10}, 0, {1000, 0, 2000, 800}, {1000, 10}},
  };
  for (const Case& c : cases) {
    const CRect r = PlaceColorPopup(c.point, size, c.ownerHeight, c.screen);
    EXPECT_EQ(CPoint(r.left, r.top), c.topLeft) << c.point.x << "," << c.point.y;
    EXPECT_EQ(CSize(r.Width(), r.Height()), size);
  }
}

// Equal colours at equal positions let a cell number mean the same colour in both tables, so an
// entry must be changed or moved in both together. The names are free to differ, and the count of
// 16 notices an edit to one of them. The blank at the end of entry 35 is part of the name.
TEST(ColorPopupTables, SameValuesSixteenNamesDiffer) {
  int differ = 0;
  for (int i = 0; i < kColorTableCount; ++i) {
    EXPECT_EQ(OptionTreeColorTable[i].crColor, ColorPickerTable[i].crColor) << i;
    if (std::string(OptionTreeColorTable[i].szName) != ColorPickerTable[i].szName) ++differ;
  }
  EXPECT_EQ(differ, 16);
  EXPECT_STREQ(OptionTreeColorTable[15].szName, "Gray-50%");
  EXPECT_STREQ(ColorPickerTable[15].szName, "Grey - 40");
  EXPECT_EQ(OptionTreeColorTable[15].crColor, RGB(102, 102, 102));
  EXPECT_STREQ(OptionTreeColorTable[35].szName, "Pale Green ");
  EXPECT_STREQ(ColorPickerTable[35].szName, "Pale green ");
}

// ---- the window

class ColorPopupTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no popup is opened over an owner
  // that did not become active.
  void SetUp() override {
    m_owner.setGeometry(100, 100, 120, 20);
    ASSERT_TRUE(ShowActive(&m_owner));
  }
  // A popup that finished may already be deleted, which the weak pointer shows as null. A fake
  // dialog is a local of its test and is gone by now, so its address must not stay registered for
  // the next test.
  void TearDown() override {
    if (m_popup) delete m_popup.data();
    hx::ui::SetShellDialogs(nullptr);
  }
  // Opens at screen point (150, 150) and waits until the window is exposed, since key and mouse
  // input needs a window that is really there. The signals are connected after construction, so a
  // report made inside the constructor would not be logged. Storing the new pointer forgets the
  // previous popup, and TearDown could then no longer delete that one.
  CColorGridPopup* Open(const ColorPopupStyle& style, COLORREF color, COLORREF automatic,
                        const char* defaultText = "Automatic", const char* customText = "More Colors...") {
    m_popup = new CColorGridPopup(style, CPoint(150, 150), color, automatic, &m_owner, defaultText, customText);
    QObject::connect(m_popup, &CColorGridPopup::preview, &m_owner, [this](quint32 c) { Log("preview", c); });
    QObject::connect(m_popup, &CColorGridPopup::accepted, &m_owner, [this](quint32 c) { Log("accept", c); });
    QObject::connect(m_popup, &CColorGridPopup::cancelled, &m_owner, [this](quint32 c) { Log("cancel", c); });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_popup));
    return m_popup;
  }
  // RGB(255, 0, 0) has its red in the low byte, so its preview is logged as "preview 255". Str
  // builds the expected entries in the same form, and the two must stay alike.
  void Log(const char* what, quint32 color) { m_log.push_back(std::string(what) + " " + std::to_string(color)); }
  // Hands the event straight to the popup, past the platform's own popup handling, so a point
  // outside the window such as (-20, -20) reaches it too. A move carries no held button.
  void Send(QEvent::Type type, const CPoint& client, Qt::MouseButton button = Qt::NoButton) {
    const QPoint local(client.x, client.y);
    QMouseEvent e(type, local, m_popup->mapToGlobal(local), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(m_popup, &e);
  }
  // The centre of an 18-pixel cell is 9 pixels from its edges, well clear of the 2-pixel shift
  // between drawn and answering areas.
  static CPoint Centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // processEvents() by itself can leave objects marked with deleteLater() alive, so the deferred
  // deletions are sent explicitly. A popup that is hidden but not yet deleted counts as closed
  // too.
  bool Closed() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_popup.isNull() || !m_popup->isVisible();
  }
  static std::string Str(const char* what, COLORREF c) { return std::string(what) + " " + std::to_string(c); }

  QWidget m_owner;
  QPointer<CColorGridPopup> m_popup;
  std::vector<std::string> m_log;
};

// Chosen and hot are separate states. The opening colour marks cell 16 as chosen, but no cell is
// hot before the first key or mouse move, and opening reports nothing.
TEST_F(ColorPopupTest, OpensWhereAskedWithTheChosenCell) {
  CColorGridPopup* p = Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(p->geometry().topLeft(), QPoint(150, 150));
  EXPECT_EQ(p->width(), p->Layout().size.cx);
  EXPECT_EQ(p->GetChosenCell(), 16);
  EXPECT_EQ(p->GetHotCell(), CELL_NONE);
  EXPECT_TRUE(p->Layout().bDefault && p->Layout().bCustom);
  EXPECT_TRUE(m_log.empty());
}

// The automatic colour is RGB(1, 1, 1) and not black, because cell 0 is black and the previews of
// the default box and of cell 0 would otherwise read the same. Return accepts the colour of the
// hot cell, here cell 8.
TEST_F(ColorPopupTest, KeysPreviewAndReturnAccepts) {
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(1, 1, 1));
  QTest::keyClick(m_popup, Qt::Key_Right);  // none -> custom: the initial colour, unchanged
  QTest::keyClick(m_popup, Qt::Key_Right);  // custom -> default: the automatic colour
  QTest::keyClick(m_popup, Qt::Key_Right);  // default -> cell 0
  QTest::keyClick(m_popup, Qt::Key_Down);   // cell 8
  EXPECT_EQ(m_popup->GetHotCell(), 8);
  QTest::keyClick(m_popup, Qt::Key_Return);
  EXPECT_EQ(m_log, (std::vector<std::string>{Str("preview", RGB(255, 0, 0)), Str("preview", RGB(1, 1, 1)),
                                             Str("preview", 0), Str("preview", RGB(139, 0, 0)),
                                             Str("accept", RGB(139, 0, 0))}));
  EXPECT_TRUE(Closed());
}

// With no hot cell, Return and Space accept the colour the popup opened with. Escape reports that
// colour as well, so the receiver can undo a preview without having remembered the old value.
TEST_F(ColorPopupTest, ReturnAtOnceAndEscape) {
  struct Case {
    int key;
    const char* report;
  } cases[] = {{Qt::Key_Return, "accept"}, {Qt::Key_Space, "accept"}, {Qt::Key_Escape, "cancel"}};
  for (const Case& c : cases) {
    m_log.clear();
    Open(ColorPopupStyle::Item(), RGB(1, 2, 3), RGB(0, 0, 0));
    if (c.key == Qt::Key_Escape) QTest::keyClick(m_popup, Qt::Key_Down);  // a preview first
    QTest::keyClick(m_popup, Qt::Key(c.key));
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.back(), Str(c.report, RGB(1, 2, 3))) << c.key;  // the opening colour
    EXPECT_TRUE(Closed());
  }
}

// A preview follows a change of the hot cell and not every move: the five moves here give three
// previews. The release then accepts the cell under the mouse.
TEST_F(ColorPopupTest, HoverPreviewsAndReleases) {
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  const ColorPopupLayout& l = m_popup->Layout();
  Send(QEvent::MouseMove, Centre(l.CellRect(13)));
  Send(QEvent::MouseMove, CPoint(Centre(l.CellRect(13)).x + 1, Centre(l.CellRect(13)).y));  // the same cell: no second preview
  Send(QEvent::MouseMove, Centre(l.CellRect(CELL_DEFAULT)));
  Send(QEvent::MouseMove, CPoint(1, 1));  // the border: no cell, the hot one stays
  EXPECT_EQ(m_popup->GetHotCell(), CELL_DEFAULT);
  Send(QEvent::MouseMove, Centre(l.CellRect(26)));
  Send(QEvent::MouseButtonRelease, Centre(l.CellRect(26)), Qt::LeftButton);
  EXPECT_EQ(m_log, (std::vector<std::string>{Str("preview", RGB(0, 0, 255)), Str("preview", 0),
                                             Str("preview", RGB(255, 255, 0)), Str("accept", RGB(255, 255, 0))}));
  EXPECT_TRUE(Closed());

  // A release outside the window cancels with the opening colour.
  m_log.clear();
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  Send(QEvent::MouseMove, Centre(m_popup->Layout().CellRect(26)));
  // Yellow has been previewed by now, so the cancel must carry red for the receiver to go back to.
  Send(QEvent::MouseButtonRelease, CPoint(-20, -20), Qt::LeftButton);
  EXPECT_EQ(m_log, (std::vector<std::string>{Str("preview", RGB(255, 255, 0)), Str("cancel", RGB(255, 0, 0))}));
  EXPECT_TRUE(Closed());
}

// Counts the presses that reach it.
class CPressCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  // The base class is not called, as it would ignore the event and let it travel on to the parent.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The owner stands at (100, 100), so its point (5, 5) is (105, 105) on the screen: outside the
// popup and right over the counter. The popup has to use up that press, and press and release
// together may give no more than one cancel.
TEST_F(ColorPopupTest, PressOutsideCancelsOnceAndReachesNothing) {
  // A child on the stack is fine because it is destroyed before m_owner and takes itself out of
  // its parent, which then does not delete it again.
  CPressCounter below(&m_owner);
  below.setGeometry(0, 0, 120, 20);
  below.show();
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  // Through the window, as the platform delivers a press (Qt's popup handling sees it).
  QTest::mousePress(m_owner.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(m_owner.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(m_log, (std::vector<std::string>{Str("cancel", RGB(255, 0, 0))}));
  EXPECT_EQ(below.presses, 0);
  EXPECT_TRUE(Closed());
}

// The event goes to the application object and not to the popup, so the popup has to notice it
// there. The two log entries are the preview from the Down key and the cancel.
TEST_F(ColorPopupTest, DeactivationCancels) {
  Open(ColorPopupStyle::Picker(2), RGB(255, 0, 0), kAutomaticColor);
  QTest::keyClick(m_popup, Qt::Key_Down);
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QApplication::sendEvent(qApp, &deactivate);
  EXPECT_EQ(m_log.back(), Str("cancel", RGB(255, 0, 0)));
  EXPECT_EQ(m_log.size(), 2u);
  EXPECT_TRUE(Closed());
}

// Return on the custom box hides the popup, runs the dialog and reports once: accept with the
// dialog's colour, or cancel with the opening colour. The other log entry is the preview sent when
// the custom box became hot.
TEST_F(ColorPopupTest, CustomBoxRunsTheDialog) {
  CFakeColorDialog dialog;
  hx::ui::SetShellDialogs(&dialog);
  for (bool ok : {true, false}) {
    m_log.clear();
    dialog.log.clear();
    dialog.bOk = ok;
    Open(ColorPopupStyle::Item(), RGB(1, 2, 3), RGB(0, 0, 0));
    EXPECT_EQ(m_popup->GetChosenCell(), CELL_CUSTOM);  // a colour in no cell
    dialog.popup = m_popup;
    QTest::keyClick(m_popup, Qt::Key_Down);  // none -> custom
    QTest::keyClick(m_popup, Qt::Key_Return);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"dialog " + std::to_string(RGB(1, 2, 3)) + " " +
                                                    std::to_string(CC_FULLOPEN | CC_ANYCOLOR)}));
    EXPECT_TRUE(dialog.popupHiddenDuringDialog);
    EXPECT_EQ(m_log.back(), ok ? Str("accept", RGB(9, 8, 7)) : Str("cancel", RGB(1, 2, 3)));
    EXPECT_EQ(m_log.size(), 2u);  // the close during the dialog reported nothing
    EXPECT_TRUE(Closed());
  }
}

// Dismiss() closes the popup with neither accept nor cancel, unlike Escape or a press outside.
TEST_F(ColorPopupTest, DismissReportsNothing) {
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  m_popup->Dismiss();
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(m_log.empty());
}

TEST_F(ColorPopupTest, EveryCellHasItsTip) {
  for (const ColorPopupStyle& style : {ColorPopupStyle::Item(), ColorPopupStyle::Picker(2)}) {
    Open(style, RGB(255, 0, 0), RGB(0, 0, 0));
    for (int i = 0; i < kColorTableCount; ++i)
      EXPECT_EQ(m_popup->TipAt(Centre(m_popup->Layout().CellRect(i))), style.pTable[i].szName) << i;
    EXPECT_EQ(m_popup->TipAt(Centre(m_popup->Layout().rcDefault)), "");
    // The tip shows through Qt's tool-tip event.
    const QPoint at(Centre(m_popup->Layout().CellRect(15)).x, Centre(m_popup->Layout().CellRect(15)).y);
    QHelpEvent help(QEvent::ToolTip, at, m_popup->mapToGlobal(at));
    QApplication::sendEvent(m_popup, &help);
    // The names at index 15 differ between the two tables, so a tip taken from the wrong table
    // would not match.
    EXPECT_EQ(QToolTip::text().toStdString(), style.pTable[15].szName);
    QToolTip::hideText();
    m_popup->Dismiss();
    Closed();
  }
}

TEST_F(ColorPopupTest, GrabsShowTheChosenAndHotCells) {
  const COLORREF face = HostSysColor(COLOR_BTNFACE), light = HostSysColor(COLOR_BTNHIGHLIGHT);
  // The checks below tell the looks apart by these two colours of the host. If they were equal,
  // half-tone, solid and plain cells could not be distinguished.
  ASSERT_NE(face, light);
  // The tree's look: the chosen cell in the half-tone of BTNHIGHLIGHT on BTNFACE.
  Open(ColorPopupStyle::Item(), RGB(255, 0, 0), RGB(0, 0, 0));
  CRect c = m_popup->Layout().CellRect(16);
  QImage image = m_popup->grab().toImage();
  // A half-tone alternates its two colours from pixel to pixel. Which one falls on this spot is
  // left open, so the neighbours must differ and be these two in either order.
  const COLORREF a = PixelAt(image, c.left + 1, c.top + 2), b = PixelAt(image, c.left + 2, c.top + 2);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == face && b == light) || (a == light && b == face));
  EXPECT_EQ(PixelAt(image, c.left + 5, c.top + 5), RGB(255, 0, 0));  // the swatch
  EXPECT_EQ(PixelAt(image, c.left + 3, c.top + 3), HostSysColor(COLOR_BTNSHADOW));  // its frame
  // A cell neither chosen nor hot is plain.
  const CRect plain = m_popup->Layout().CellRect(17);
  EXPECT_EQ(PixelAt(image, plain.left + 1, plain.top + 1), face);
  // A hot cell shows a raised edge and no half-tone.
  m_popup->SetHotCell(16);
  image = m_popup->grab().toImage();
  EXPECT_EQ(PixelAt(image, c.left, c.top), light);
  // The right and bottom of a rectangle lie just outside it, hence the last pixel is one less.
  EXPECT_EQ(PixelAt(image, c.right - 1, c.bottom - 1), HostSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(image, c.left + 1, c.top + 2), face);
  EXPECT_EQ(PixelAt(image, c.left + 2, c.top + 2), face);
  // The result of save() is not used, so a directory that does not exist does not fail the test.
  image.save("/tmp/pt5/item-popup.png");
  m_popup->Dismiss();
  Closed();

  // The picker's look: solid BTNHIGHLIGHT.
  Open(ColorPopupStyle::Picker(2), RGB(255, 0, 0), kAutomaticColor);
  c = m_popup->Layout().CellRect(16);
  image = m_popup->grab().toImage();
  EXPECT_EQ(PixelAt(image, c.left + 1, c.top + 2), light);
  EXPECT_EQ(PixelAt(image, c.left + 2, c.top + 2), light);
  image.save("/tmp/pt5/picker-popup.png");
}

}  // namespace
