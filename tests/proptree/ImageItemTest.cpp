/*
 * Checks an image row of the property tree: its cell grid, the greying of pictures, the painting
 * of the chosen picture with its text, and the popup in which a picture is picked. Grid and
 * greying are tested as plain functions; the other tests share a fixture with seven 16 x 16
 * pictures. Control runs from the activated row to its editor window, where a click opens the
 * popup, and the popup's selection goes back to the item when it closes. Events are processed
 * between such steps, because the checks depend on windows having been shown, closed or deleted.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "DibTestSupport.h"
#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "formctl/XMLFormBMPImage.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemImage.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

CDibPixels Solid(int w, int h, uint32_t argb) {
  CDibPixels p;
  p.iWidth = w;
  p.iHeight = h;
  p.vPixels.assign(size_t(w) * size_t(h), argb);
  return p;
}

// Each column or row takes the picture's 16 pixels plus 10, and 10 more close the side: 3 columns
// give 3 x 26 + 10 = 88, 4 give 114. Rows are the count divided by the columns, rounded up, so 7
// pictures in 3 columns need 3 rows and the grid has 9 cells, two of them spare. Cell 6 is the
// first of row 2, with its top at 10 + 2 x 26 = 62.
TEST(ImageGrid, SizesAndCells) {
  struct Case {
    int count, columns, rows, usedColumns;
    CSize size;
  } cases[] = {
      {7, 3, 3, 3, {88, 88}},
      {0, 3, 3, 3, {88, 88}},  // no pictures: as many rows as columns
      {7, 0, 3, 3, {88, 88}},  // columns 0 is 3
      {4, 4, 1, 4, {114, 36}},
      {5, -2, 2, 3, {88, 62}},
  };
  for (const Case& c : cases) {
    const CImageGrid g = ComputeImageGrid(c.count, CSize(16, 16), c.columns);
    EXPECT_EQ(g.iRows, c.rows) << c.count << " " << c.columns;
    EXPECT_EQ(g.iColumns, c.usedColumns);
    EXPECT_EQ(g.size, c.size) << c.count << " " << c.columns;
    EXPECT_EQ(g.cells.size(), size_t(c.rows * c.usedColumns));
  }
  EXPECT_EQ(ComputeImageGrid(7, CSize(16, 16), 3).cells[6], CRect(10, 62, 26, 78));
}

// The grey is the weighted sum of the channels, cut to a whole number: (200, 100, 50) gives 59.8 +
// 58.7 + 5.7 = 124.2, so 124 or 0x7C. The 2 x 2 input has even sides, so no row or column is lost
// and four pixels come back.
TEST(MakeGrayIcon, GreysAllButBlackAndKeepsTheMask) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {0xFFC86432, 0xFF7C7C7C},  // (200, 100, 50) -> 124
      {0xFF000000, 0xFF000000},  // black stays black
      {0xFFFFFFFF, 0xFFFFFFFF},
      {0x00000000, 0x00000000},  // masked stays masked
      {0xFF0000FF, 0xFF1D1D1D},  // 0.114 x 255 = 29.07: truncated
  };
  for (const Case& c : cases) {
    const CDibPixels grey = MakeGrayIcon(Solid(2, 2, c.in));
    ASSERT_EQ(grey.vPixels.size(), 4u);
    EXPECT_EQ(grey.vPixels[0], c.out) << std::hex << c.in;
  }
  // Twice the centre: an odd-sized picture loses its last row and column.
  const CDibPixels odd = MakeGrayIcon(Solid(5, 3, 0xFF102030));
  EXPECT_EQ(odd.iWidth, 4);
  EXPECT_EQ(odd.iHeight, 2);
  EXPECT_TRUE(MakeGrayIcon(CDibPixels{}).vPixels.empty());
}

class ImageItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(400, 300, "Pictures");
    m_image = new COptionTreeItemImage;
    EXPECT_FALSE(m_image->CreateImageItem(0, 16, 16, 3));  // no tree yet
    m_tree->InsertItem(m_image, m_category);
    m_image->SetLabelText("Icon");
    EXPECT_TRUE(m_image->CreateImageItem(IMAGE_SHOW_TEXT, 16, 16, 3));
    EXPECT_FALSE(m_image->CreateImageItem(0, 16, 16, 3));
    EXPECT_EQ(m_image->GetItemHeight(), 36);
    EXPECT_EQ(m_image->GetItemKind(), 7);
    // The pictures differ in their red channel only, 20 for picture 0, 80 for picture 2 and 200
    // for picture 6, so a single painted pixel tells which one was drawn.
    for (int i = 0; i < 7; ++i) m_image->AddPixels(Solid(16, 16, 0xFF000000u | uint32_t(i * 30 + 20) << 16), Name(i));
    m_image->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ShowTree();
  }
  void TearDown() override {
    // A popup that a test left open is closed before the base class takes the tree down. m_image
    // is null once a test has deleted the tree's items, and then there is nothing to ask.
    if (COptionTreeImagePopUp* p = m_image ? m_image->GetPopUp() : nullptr) p->close();
    CTreeTest::TearDown();
  }
  static std::string Name(int i) { return "picture " + std::to_string(i); }
  // Activates the row and clicks its window: the popup opens.
  COptionTreeImagePopUp* Open() {
    m_tree->SetFocusedItem(m_image);
    m_image->Activate();
    QApplication::processEvents();
    EXPECT_TRUE(m_image->GetEditor()->isVisible());
    QTest::mouseClick(m_image->GetEditor(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    // The result can be null when no popup opened, so callers assert on it before use.
    return m_image->GetPopUp();
  }
  COptionTreeItemImage* m_image = nullptr;
};

// Valid selections run from 0 to 6; both -1 and 7 must paint the fallback text at left + 1 and no
// picture. With a picture the text moves right by its 16 pixels and 2 more, to 169. Picture 2 has
// red 80, which read-only turns into 0.299 x 80 = 23.92, cut to 23.
TEST_F(ImageItemTest, DrawValuePlacesThePictureAndText) {
  const CRect value(150, 20, 400, 56);
  struct Case {
    int selection;
    bool readOnly, showText;
    const char* text;
    int textLeft;
    COLORREF picture;  // the first pixel's colour, CLR_INVALID for none
  } cases[] = {
      {2, false, true, "picture 2", 150 + 1 + 16 + 2, RGB(80, 0, 0)},
      {2, false, false, nullptr, 0, RGB(80, 0, 0)},
      {2, true, true, "picture 2", 150 + 1 + 16 + 2, RGB(23, 23, 23)},  // 0.299 x 80
      {-1, false, true, "No selection made.", 151, CLR_INVALID},
      {7, false, true, "No selection made.", 151, CLR_INVALID},  // beyond the pictures
  };
  for (const Case& c : cases) {
    m_image->SetSelection(c.selection);
    m_image->SetReadOnly(c.readOnly);
    m_image->SetOption(IMAGE_SHOW_TEXT, c.showText ? 1 : 0);
    CRecordingDC dc;
    m_image->DrawValue(&dc, value);
    const auto texts = dc.Texts();
    if (c.text) {
      const CRecordedOp* t = dc.FindText(c.text);
      ASSERT_NE(t, nullptr) << c.text;
      EXPECT_EQ(t->rect.left, c.textLeft);
      EXPECT_EQ(t->crColor, c.readOnly ? HostSysColor(COLOR_GRAYTEXT) : m_image->GetTextColor());
    } else {
      EXPECT_TRUE(texts.empty());
    }
    // Neighbouring pixels of one colour are painted as one fill, so a solid 16 x 16 picture makes
    // 16 fills, one for each row, and the first of them is the top row.
    const CRecordedOp* first = nullptr;
    for (const CRecordedOp& op : dc.Ops())
      if (op.eKind == CRecordedOp::kFill && !first) first = &op;
    if (c.picture == CLR_INVALID) {
      EXPECT_EQ(first, nullptr);
    } else {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->rect, CRect(151, 30, 167, 31));  // (left + 1, top + 10), a row of 16
      EXPECT_EQ(first->brush.lbColor, c.picture);
      EXPECT_EQ(dc.Count(CRecordedOp::kFill), 16);
    }
  }
}

TEST_F(ImageItemTest, GreyKeepsBlackAndMaskedPixelsLeaveTheDevice) {
  CDibPixels icon = Solid(16, 16, 0xFFC86432);
  icon.vPixels[0] = 0xFF000000;
  icon.vPixels[1] = 0;  // masked
  m_image->AddPixels(icon, "mixed");
  // The fixture's pictures take indexes 0 to 6, so the one just added is 7.
  m_image->SetSelection(7);
  m_image->SetReadOnly(true);
  CRecordingDC dc;
  m_image->DrawValue(&dc, CRect(0, 0, 200, 36));
  const auto& ops = dc.Ops();
  ASSERT_GE(ops.size(), 2u);
  // Picture pixel x lands at x + 1. Black pixel 0 is a run of its own because it is not greyed,
  // masked pixel 1 leaves a gap at 2, and pixels 2 to 15 make one run from 3 to 17, the right edge
  // being exclusive.
  EXPECT_EQ(ops[0].rect, CRect(1, 10, 2, 11));
  EXPECT_EQ(ops[0].brush.lbColor, RGB(0, 0, 0));
  EXPECT_EQ(ops[1].rect, CRect(3, 10, 17, 11));  // pixel 1 skipped
  EXPECT_EQ(ops[1].brush.lbColor, RGB(124, 124, 124));
}

TEST_F(ImageItemTest, AddsIconsAndBitmapsWithTheirMasks) {
  CBitmap bitmap;
  bitmap.m_pSection = EmptyDib(20, 16, 24);
  // The left 8 columns carry the mask colour and must come back as 0, fully transparent. Column 8
  // is the first one to keep its colour, with alpha 0xFF.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) bitmap.m_pSection->SetPixelColor(x, y, x < 8 ? RGB(255, 0, 255) : RGB(0, 128, 0));
  m_image->AddBitmap(&bitmap, RGB(255, 0, 255), "bitmap");
  const CDibPixels& b = m_image->GetImages().back();
  EXPECT_EQ(b.iWidth, 16);  // cut to the image size
  EXPECT_EQ(b.vPixels[0], 0u);
  EXPECT_EQ(b.vPixels[8], 0xFF008000u);
  CIcon icon;
  icon.pMask = EmptyDib(16, 16, 1);
  icon.pColor = EmptyDib(16, 16, 24);
  // The whole top row gets a colour, so a 0 in pixel 0 can come from the mask bit alone.
  for (int x = 0; x < 16; ++x) icon.pColor->SetPixelColor(x, 0, RGB(1, 2, 3));
  icon.pMask->SetPixelValue(0, 0, 1);  // AND bit set: transparent
  m_image->AddIcon(icon, "icon");
  const CDibPixels& i = m_image->GetImages().back();
  EXPECT_EQ(i.vPixels[0], 0u);
  EXPECT_EQ(i.vPixels[1], 0xFF010203u);
  EXPECT_EQ(m_image->GetImageCount(), 9);
  EXPECT_FALSE(m_image->AddBitmapResource(1, 0, "missing"));
  // The failed resource load must not leave an empty entry: the count stays at 7 + 2.
  EXPECT_EQ(m_image->GetImageCount(), 9);
}

TEST_F(ImageItemTest, PopupPicksAPictureAndCommitsOnce) {
  m_image->SetSelection(1);
  COptionTreeImagePopUp* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->size(), QSize(88, 88));
  EXPECT_FALSE(m_image->GetEditor()->isVisible());
  // Opening the popup hides the editor window, and that loss of the window must not count as the
  // end of the edit.
  EXPECT_TRUE(m_calls == std::vector<std::string>{"activate Icon"}) << m_calls.size();  // nothing committed
  // Cell 6 spans (10, 62) to (26, 78), so the point (15, 67) is inside it.
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(15, 67));  // cell 6
  QApplication::processEvents();
  EXPECT_EQ(m_image->GetSelection(), 6);
  EXPECT_EQ(m_image->GetPopUp(), nullptr);
  int commits = 0;
  // The comparison yields 0 or 1, so the sum counts the commits among the other calls.
  for (const std::string& call : m_calls) commits += call == "commit Icon";
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(m_image->HasFocus());
}

// With 3 columns Up and Down step by 3, Left and Right by 1. A step that would leave 0 to 6 is
// dropped rather than clamped: Down from 5 would reach 8 and stays at 5, Up from 2 would reach -1
// and stays at 2.
TEST_F(ImageItemTest, PopupKeysMoveTheSelection) {
  struct Case {
    int start;
    Qt::Key key;
    int end;
  } cases[] = {
      {5, Qt::Key_Down, 5},  // 5 + 3 is not below 7
      {2, Qt::Key_Up, 2},
      {4, Qt::Key_Up, 1},
      {3, Qt::Key_Down, 6},
      {0, Qt::Key_Left, 0},
      {6, Qt::Key_Right, 6},
      {3, Qt::Key_Right, 4},
  };
  for (const Case& c : cases) {
    COptionTreeImagePopUp popup(QPoint(0, 0), CSize(16, 16), 3, m_image->GetImages(), m_tree, {}, c.start, nullptr);
    QTest::keyClick(&popup, c.key);
    EXPECT_EQ(popup.GetSelection(), c.end) << c.start << " " << c.key;
    popup.Detach();
  }
  // Without a selection the keys do nothing.
  COptionTreeImagePopUp none(QPoint(0, 0), CSize(16, 16), 3, m_image->GetImages(), m_tree, {}, -1, nullptr);
  QTest::keyClick(&none, Qt::Key_Right);
  EXPECT_EQ(none.GetSelection(), -1);
  // No show call is made here, so the constructor itself has put the popup on the screen.
  EXPECT_TRUE(none.isVisible());
}

TEST_F(ImageItemTest, EscapeStillDeliversAMovedSelection) {
  m_image->SetSelection(0);
  COptionTreeImagePopUp* popup = Open();
  ASSERT_NE(popup, nullptr);
  QTest::keyClick(popup, Qt::Key_Right);
  // Escape closes the popup without undoing the move: Right went from 0 to 1, and 1 is what the
  // item must hold afterwards.
  QTest::keyClick(popup, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(m_image->GetSelection(), 1);
}

TEST_F(ImageItemTest, SamePictureChangesNothingUntilFocusLeaves) {
  m_image->SetSelection(4);
  COptionTreeImagePopUp* popup = Open();
  ASSERT_NE(popup, nullptr);
  // The cell is copied before the click, since picking closes the popup. Cell 4 starts at (36,
  // 36), so the click at (34, 34) misses the picture itself but hits the cell's enlarged area.
  const CRect cell = popup->GetGrid().cells[4];
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(cell.left - 2, cell.top - 2));  // the enlarged cell
  QTest::qWait(20);
  EXPECT_EQ(m_image->GetSelection(), 4);
  for (const std::string& call : m_calls) EXPECT_NE(call, "commit Icon");
  // The row is active again with its window; a focus move inside the tree commits.
  EXPECT_TRUE(m_image->GetEditor()->isVisible());
  // The focus comes back to the editor window with a delay, so the test waits for it. Without that
  // wait there would be no focus to lose in the next step, and the commit hangs on that loss.
  EXPECT_TRUE(QTest::qWaitFor([&] { return m_image->GetEditor()->hasFocus(); }, 500));
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);
  EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "commit Icon"), m_calls.end());
}

TEST_F(ImageItemTest, PopupGrabShowsHoverAndSelectionMarks) {
  m_image->SetSelection(0);
  COptionTreeImagePopUp* popup = Open();
  ASSERT_NE(popup, nullptr);
  QTest::mouseMove(popup, QPoint(45, 15));  // over cell 1
  const QImage grab = popup->grab().toImage();
  const CRect hovered = popup->GetGrid().cells[1], selected = popup->GetGrid().cells[0];
  // Raised inner edge around cell 1 enlarged by 3: highlight top left, shadow bottom right.
  EXPECT_EQ(PixelAt(grab, hovered.left - 3, hovered.top - 1), HostSysColor(COLOR_BTNHIGHLIGHT));
  // Cell 1 spans 36 to 52 across, so enlarged by 3 it covers 33 to 55. As the right edge is
  // exclusive, right + 2 = 54 is its last column.
  EXPECT_EQ(PixelAt(grab, hovered.right + 2, hovered.top + 4), HostSysColor(COLOR_BTNSHADOW));
  // The selected cell: the half-tone of highlight and face between edge and picture.
  const COLORREF a = PixelAt(grab, selected.left - 2, selected.top + 4);
  const COLORREF b = PixelAt(grab, selected.left - 2, selected.top + 5);
  // Pixels one above the other in a half-tone must differ. Which of the two is the highlight
  // depends on the pattern's start, so both orders are accepted.
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == HostSysColor(COLOR_BTNHIGHLIGHT) && b == HostSysColor(COLOR_BTNFACE)) ||
              (b == HostSysColor(COLOR_BTNHIGHLIGHT) && a == HostSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(PixelAt(grab, selected.left - 3, selected.top + 4), HostSysColor(COLOR_BTNSHADOW));  // sunken
  EXPECT_EQ(PixelAt(grab, selected.left + 3, selected.top + 3), RGB(20, 0, 0));  // the picture
  // Elsewhere the button face.
  EXPECT_EQ(PixelAt(grab, 86 - 5, 86 - 5), HostSysColor(COLOR_BTNFACE));
}

TEST_F(ImageItemTest, EmptyListShowsNoImages) {
  COptionTreeImagePopUp popup(QPoint(0, 0), CSize(16, 16), 0, {}, m_tree, {}, -1, nullptr);
  EXPECT_EQ(popup.size(), QSize(88, 88));
  CRecordingDC dc;
  popup.Paint(dc, CRect(0, 0, 88, 88));
  EXPECT_NE(dc.FindText("No Images."), nullptr);
  popup.Detach();
}

TEST_F(ImageItemTest, ClearingTheTreeWithThePopupOpenIsSafe) {
  m_image->SetSelection(0);
  QPointer<COptionTreeImagePopUp> popup = Open();
  ASSERT_FALSE(popup.isNull());
  m_tree->DeleteAllItems();
  // The item went with the tree, so the pointer is cleared to keep TearDown from using it.
  m_image = nullptr;
  QApplication::processEvents();
  // Plain event processing can leave deleteLater requests waiting, so they are sent explicitly
  // here. The QPointer turns null only when the popup has really been destroyed.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

}  // namespace

namespace {

TEST_F(ImageItemTest, UserClicksOpenThePopup) {
  m_image->SetSelection(2);
  const CRect v = m_image->GetValueRect();
  // Unlike Open, this goes through the tree's own mouse handling: the first click activates the
  // row and shows the editor window, and the second, on that window, opens the popup.
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(v.left + 40, v.top + 10));
  QApplication::processEvents();
  ASSERT_TRUE(m_image->IsActivated());
  ASSERT_TRUE(m_image->GetEditor()->isVisible());
  QTest::mouseClick(m_image->GetEditor(), Qt::LeftButton, {}, QPoint(40, 10));
  QApplication::processEvents();
  ASSERT_NE(m_image->GetPopUp(), nullptr);
  EXPECT_TRUE(m_image->GetPopUp()->isVisible());
}

}  // namespace
