/*
 * Checks two owner-painted buttons by reading pixels, paint counts and state. The first becomes
 * hot by polling the cursor position on a timer, so its tests replace the cursor source with a
 * fixed point and call the tick themselves. The second shows bitmap faces recoloured from the
 * host's system colours, so its tests register a host whose colours they can change. Both
 * replacements are global and are undone after each test.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/SysColor.h"
#include "proptree/CoolButton.h"
#include "proptree/CursorSource.h"
#include "proptree/MappedBitmapButton.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// Red and green drop by 2 where they are at least 2. Blue gains 2 in the rows whose lowered red is
// below 3, except at 253: {2, 4, 100} gives {0, 2, 102}, but {200, 200, 200} keeps its blue
// because red is 198.
TEST(CoolButtonColor, BackgroundFromTheButtonFace) {
  struct Case {
    COLORREF face, background;
  } cases[] = {
      {RGB(0, 0, 0), RGB(0, 0, 2)},
      {RGB(1, 1, 1), RGB(1, 1, 3)},
      {RGB(200, 200, 200), RGB(198, 198, 200)},
      {RGB(2, 4, 100), RGB(0, 2, 102)},
      {RGB(0, 0, 253), RGB(0, 0, 253)},  // blue at its limit
      {RGB(4, 0, 10), RGB(2, 0, 12)},    // red 2 after lowering: still below 3
  };
  for (const Case& c : cases) EXPECT_EQ(CCoolButton::BackgroundColor(c.face), c.background) << std::hex << c.face;
}

class CoolButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.resize(200, 80);
    // Owned by m_host through the Qt parent, so the fixture does not delete it.
    m_button = new CCoolButton(&m_host);
    m_button->setText(QStringLiteral("Details"));
    m_button->setGeometry(20, 20, 100, 30);
    ASSERT_TRUE(ShowActive(&m_host));
    QApplication::processEvents();
  }
  // Moves the cursor outside and ticks once, which ends a hover left by the test while the fixed
  // source is still installed. The source is reset after that.
  void TearDown() override {
    CursorAt(QPoint(-50, -50));
    m_button->TimerTick();
    hx::proptree::SetCursorSource({});
  }
  void CursorAt(const QPoint& local) {
    const QPoint global = m_button->mapToGlobal(local);
    // The point is captured by value because the source is called long after this function has
    // returned.
    hx::proptree::SetCursorSource([global] { return global; });
  }
  QWidget m_host;
  CCoolButton* m_button = nullptr;
};

// A repaint is due when the hot state changes, not on each tick. Three ticks inside add one hot
// paint, and two ticks outside add one plain paint, two in all.
TEST_F(CoolButtonTest, AcrossAndOutPaintsHotOnceAndPlainOnce) {
  QTest::mouseMove(m_button, QPoint(10, 10));
  EXPECT_TRUE(m_button->IsTimerActive());
  const int paints = m_button->PaintCount(), hot = m_button->HotPaintCount();
  CursorAt(QPoint(10, 10));
  for (int i = 0; i < 3; ++i) {
    m_button->TimerTick();
    // Runs the pending paint on each round. Without it Qt could merge several update requests into
    // one and hide a surplus repaint.
    QApplication::processEvents();
  }
  EXPECT_TRUE(m_button->IsHot());
  EXPECT_EQ(m_button->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(m_button->HotPaintCount() - hot, 1);
  EXPECT_EQ(m_button->PaintCount() - paints, 1);
  // The button is 100 wide, so x = 150 lies outside it.
  CursorAt(QPoint(150, 10));
  m_button->TimerTick();
  m_button->TimerTick();
  QApplication::processEvents();
  EXPECT_FALSE(m_button->IsHot());
  EXPECT_FALSE(m_button->IsTimerActive());
  EXPECT_EQ(m_button->HotPaintCount() - hot, 1);
  EXPECT_EQ(m_button->PaintCount() - paints, 2);
}

TEST_F(CoolButtonTest, PressedStaysHotUntilReleased) {
  QTest::mouseMove(m_button, QPoint(10, 10));
  CursorAt(QPoint(10, 10));
  m_button->TimerTick();
  QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(m_button->IsPressed());
  // Leaving while the button is held must not end the hot state. The release at x = 130, also
  // outside, ends the press and the hot state together.
  CursorAt(QPoint(150, 10));
  m_button->TimerTick();
  EXPECT_TRUE(m_button->IsHot());
  QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(130, 10));
  EXPECT_FALSE(m_button->IsPressed());
  EXPECT_FALSE(m_button->IsHot());
}

TEST_F(CoolButtonTest, HotFrameRaisedAndSunkenWhilePressed) {
  CursorAt(QPoint(10, 10));
  // A tick alone is enough to make the button hot, since it reads the cursor source and needs no
  // mouse event.
  m_button->TimerTick();
  ASSERT_TRUE(m_button->IsHot());
  const COLORREF light = HostSysColor(COLOR_BTNHIGHLIGHT), dark = HostSysColor(COLOR_BTNSHADOW);
  QImage grab = m_button->grab().toImage();
  EXPECT_EQ(PixelAt(grab, 0, 10), light);
  EXPECT_EQ(PixelAt(grab, 10, 0), light);
  EXPECT_EQ(PixelAt(grab, 99, 10), dark);
  EXPECT_EQ(PixelAt(grab, 10, 29), dark);
  EXPECT_EQ(PixelAt(grab, 5, 5), CCoolButton::BackgroundColor(HostSysColor(COLOR_BTNFACE)));
  // Sets the pressed look without a mouse press, so just the frame sides change places.
  m_button->setDown(true);
  grab = m_button->grab().toImage();
  EXPECT_EQ(PixelAt(grab, 0, 10), dark);
  EXPECT_EQ(PixelAt(grab, 99, 10), light);
  m_button->setDown(false);
  // Not hot: no frame at all.
  CursorAt(QPoint(150, 10));
  m_button->TimerTick();
  grab = m_button->grab().toImage();
  EXPECT_EQ(PixelAt(grab, 0, 10), CCoolButton::BackgroundColor(HostSysColor(COLOR_BTNFACE)));
}

// Host colours a test can change.
class CSchemeHost : public CRecordingHost {
 public:
  // Listed colours win over those of the base host, and the first match counts. Indexes that are
  // not listed fall through to the base.
  uint32_t GetSysColor(int index) override {
    for (const auto& [i, c] : colors)
      if (i == index) return c;
    return CRecordingHost::GetSysColor(index);
  }
  std::vector<std::pair<int, COLORREF>> colors;
};

constexpr int kArrowBitmap = 30001;  // four 16 x 16 faces in the standard colours

// More than one state can be set, so the order of the tests decides: pressed before focused before
// disabled.
TEST(MappedBitmapButton, FaceForEachState) {
  using B = CMappedBitmapButton;
  struct Case {
    uint32_t state;
    int face;
  } cases[] = {
      {0, 0},
      {B::ODS_SELECTED, 1},
      {B::ODS_SELECTED | B::ODS_FOCUS, 1},  // pressed and focused: pressed
      {B::ODS_FOCUS, 2},
      {B::ODS_DISABLED | B::ODS_FOCUS, 2},  // disabled and focused: focused
      {B::ODS_DISABLED, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(B::FaceIndex(c.state), c.face) << c.state;
}

class MappedBitmapButtonTest : public ::testing::Test {
 protected:
  // Puts the shared host back, because m_scheme is destroyed with the fixture and must not stay
  // registered.
  void TearDown() override { TestHost().Register(); }
  CSchemeHost m_scheme;
};

TEST_F(MappedBitmapButtonTest, LoadsFourFacesAndSizesToOne) {
  QWidget host;
  CMappedBitmapButton button(&host);
  EXPECT_EQ(button.GetBitmapId(), -1);
  ASSERT_TRUE(button.LoadBitmaps(kArrowBitmap));
  EXPECT_EQ(button.GetImageCount(), 4);
  EXPECT_EQ(button.GetFace(3).iWidth, 16);
  EXPECT_EQ(button.GetFace(3).iHeight, 16);
  button.move(7, 9);
  // Takes the size of one face, 16 x 16, and leaves the position alone.
  button.SizeToContent();
  EXPECT_EQ(button.geometry(), QRect(7, 9, 16, 16));
}

TEST_F(MappedBitmapButtonTest, ShowsMappedColoursAndFollowsTheScheme) {
  m_scheme.colors = {{COLOR_BTNFACE, RGB(10, 20, 30)},
                     {COLOR_BTNTEXT, RGB(200, 0, 0)},
                     {COLOR_BTNHIGHLIGHT, RGB(0, 200, 0)},
                     {COLOR_BTNSHADOW, RGB(0, 0, 200)}};
  // Has to come before LoadBitmaps, since the colours are mapped at load and not at paint.
  m_scheme.Register();
  QWidget host;
  host.resize(60, 40);
  CMappedBitmapButton button(&host);
  ASSERT_TRUE(button.LoadBitmaps(kArrowBitmap));
  button.SizeToContent();
  QImage grab = button.grab().toImage();
  EXPECT_EQ(PixelAt(grab, 2, 2), RGB(10, 20, 30));    // grey 192: the face
  EXPECT_EQ(PixelAt(grab, 0, 5), RGB(0, 200, 0));     // white: the highlight
  EXPECT_EQ(PixelAt(grab, 14, 5), RGB(0, 0, 200));    // grey 128: the shadow
  EXPECT_EQ(PixelAt(grab, 5, 6), RGB(200, 0, 0));     // black: the text colour
  m_scheme.colors[0].second = RGB(90, 90, 0);
  grab = button.grab().toImage();
  EXPECT_EQ(PixelAt(grab, 2, 2), RGB(10, 20, 30));  // nothing reloads by itself
  // The palette change makes the button map its bitmaps again, which is how it picks up the new
  // face colour.
  QEvent change(QEvent::PaletteChange);
  QApplication::sendEvent(&button, &change);
  grab = button.grab().toImage();
  EXPECT_EQ(PixelAt(grab, 2, 2), RGB(90, 90, 0));
  // The pressed face has its light and dark sides swapped.
  button.setDown(true);
  grab = button.grab().toImage();
  // Same pixel as the highlight check above; on the pressed face it holds the shadow colour.
  EXPECT_EQ(PixelAt(grab, 0, 5), RGB(0, 0, 200));
}

// The new button takes over parent, id, text, position and place in the focus chain, but its size
// comes from the bitmap: 75 x 23 becomes 16 x 16. The old widget is deleted, which the QPointer
// shows by turning null, so item must not be used after the call.
TEST_F(MappedBitmapButtonTest, AttachToItemTakesTheItemsPlace) {
  QWidget dialog;
  auto* first = new QPushButton(&dialog);
  auto* item = new CMappedBitmapButton(&dialog);
  item->SetDlgCtrlID(1201);
  item->setText(QStringLiteral("Next"));
  item->setGeometry(30, 40, 75, 23);
  QPointer<QWidget> old = item;
  auto* button = new CMappedBitmapButton;
  EXPECT_FALSE(button->AttachToItem(999, &dialog, kArrowBitmap));  // no such item
  ASSERT_TRUE(button->AttachToItem(1201, &dialog, kArrowBitmap));
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(button->parentWidget(), &dialog);
  EXPECT_EQ(button->GetDlgCtrlID(), 1201);
  EXPECT_EQ(button->text(), "Next");
  EXPECT_EQ(button->geometry(), QRect(30, 40, 16, 16));
  EXPECT_EQ(findChildById(&dialog, 1201), button);
  EXPECT_EQ(first->nextInFocusChain(), button);
}

}  // namespace
