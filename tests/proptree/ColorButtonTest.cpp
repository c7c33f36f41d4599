/*
 * Tests a button that shows a colour and opens a grid popup to choose another. The fixture records
 * each colorMessage as one string of message, colour and control id, so whole message sequences
 * can be compared in order. The popup is driven by keys or mouse moves, and its outcome is read
 * back from the button's colour, the pixels of its swatch and the log. Closing finishes through
 * posted events, so tests call Settle before they expect the popup to be gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/SysColor.h"
#include "proptree/ColorButton.h"
#include "ui/DrawShim.h"
#include "ui/SystemMetrics.h"

using hx::ui::HostSysColor;

namespace {

// The side s is the largest of 5 * cxEdge, 5 * cyEdge and both thumbs; the height becomes s + 2 *
// cyEdge and the width at least 2 * s + 2 * cxEdge. In the third case s = 17, so the width is 34 +
// 4 = 38 and the height 17 + 6 = 23. In the second s = 20 asks for a width of 48, so the current
// 100 stays.
TEST(ColorButtonSize, FitSizeFromEdgesAndThumbs) {
  struct Case {
    CSize current;
    int cxEdge, cyEdge, cxThumb, cyThumb;
    CSize fitted;
  } cases[] = {
      {{20, 10}, 2, 2, 16, 16, {36, 20}},     // the thumb is larger than 5 edges
      {{100, 10}, 4, 4, 10, 10, {100, 28}},   // 5 edges; the wider current width stays
      {{0, 0}, 2, 3, 12, 17, {38, 23}},       // the larger of the two sides
      {{0, 0}, 1, 1, 0, 0, {12, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CColorButton::FitSize(c.current, c.cxEdge, c.cyEdge, c.cxThumb, c.cyThumb), c.fitted)
        << c.cxEdge << " " << c.cxThumb;
}

class ColorButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.setGeometry(50, 50, 300, 120);
    m_button = new CColorButton(&m_host, 1201);
    // A height of 10 is deliberately too small, so that the fitting on show has something to
    // change.
    m_button->setGeometry(10, 10, 80, 10);
    QObject::connect(m_button, &CColorButton::colorMessage, &m_host, [this](quint32 msg, quint32 color, int id) {
      m_log.push_back(std::to_string(msg) + " " + std::to_string(color) + " " + std::to_string(id));
    });
    ASSERT_TRUE(ShowActive(&m_host));
  }
  static std::string Msg(uint32_t msg, COLORREF color) {
    return std::to_string(msg) + " " + std::to_string(color) + " 1201";
  }
  // Grabbing renders the button anew, so the pixel shows its present state without waiting for a
  // paint event.
  COLORREF Swatch() {
    const QImage image = m_button->grab().toImage();
    return PixelAt(image, 10, m_button->height() / 2);
  }
  // Handling events alone need not carry out deleteLater, so the deferred deletions are sent
  // explicitly.
  void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QWidget m_host;
  CColorButton* m_button = nullptr;
  std::vector<std::string> m_log;
};

TEST_F(ColorButtonTest, SetUpSizesTheButton) {
  const int e = GetFormSystemMetrics(SM_CXEDGE);
  // The expected size is worked out from the host's own metrics, so the test does not depend on
  // one machine's values.
  const CSize fitted = CColorButton::FitSize(CSize(80, 10), e, GetFormSystemMetrics(SM_CYEDGE),
                                             GetFormSystemMetrics(SM_CXHTHUMB), GetFormSystemMetrics(SM_CYVTHUMB));
  EXPECT_EQ(m_button->size(), QSize(fitted.cx, fitted.cy));
  EXPECT_EQ(m_button->pos(), QPoint(10, 10));
}

// Until an automatic colour is set, the swatch falls back to the system's workspace colour.
// SetColor(kAutomaticColor) afterwards shows the colour given to SetAutoColor.
TEST_F(ColorButtonTest, SwatchShowsTheColourOrTheAutomaticOne) {
  EXPECT_EQ(m_button->GetColor(), kAutomaticColor);
  EXPECT_EQ(Swatch(), HostSysColor(COLOR_APPWORKSPACE));
  m_button->SetColor(RGB(255, 0, 0));
  EXPECT_EQ(Swatch(), RGB(255, 0, 0));
  m_button->SetAutoColor(RGB(0, 0, 255));
  m_button->SetColor(kAutomaticColor);
  EXPECT_EQ(Swatch(), RGB(0, 0, 255));
  m_button->setEnabled(false);  // no swatch when disabled
  EXPECT_NE(Swatch(), RGB(0, 0, 255));
  m_button->grab().save("/tmp/pt5/colorbutton-disabled.png");
}

TEST_F(ColorButtonTest, ClickOpensThePopupBelow) {
  m_button->SetColor(kAutomaticColor);
  QTest::mouseClick(m_button, Qt::LeftButton);
  CColorGridPopup* popup = m_button->GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(m_button->IsPopupActive());
  EXPECT_EQ(popup->geometry().topLeft(), m_button->mapToGlobal(QPoint(0, m_button->height())));
  EXPECT_EQ(popup->GetChosenCell(), CELL_DEFAULT);  // automatic opens with the automatic box chosen
  EXPECT_STREQ(popup->Layout().style.pTable[15].szName, "Grey - 40");
  // The message carries the automatic marker itself and not the colour shown for it.
  EXPECT_EQ(m_log, (std::vector<std::string>{Msg(WM_COLORPOPUP_OPEN, kAutomaticColor)}));
  QTest::keyClick(popup, Qt::Key_Escape);
  Settle();
}

// The cases run on one button and build on each other: the first leaves red, the second ends on
// black, and the third opens with that black. CLOSE comes before ACCEPT or CANCEL, and an accept
// that changed the colour is followed by one more PREVIEW.
TEST_F(ColorButtonTest, AcceptCancelAndPreviewMessages) {
  m_button->SetColor(RGB(255, 0, 0));
  struct Case {
    std::vector<int> keys;
    COLORREF after;
    std::vector<std::string> tail;  // after OPEN
  } cases[] = {
      // Return at once: the same colour, so no preview after the accept.
      {{Qt::Key_Return}, RGB(255, 0, 0),
       {Msg(WM_COLORPOPUP_CLOSE, RGB(255, 0, 0)), Msg(WM_COLORPOPUP_ACCEPT, RGB(255, 0, 0))}},
      // Right x3: custom (the initial colour), automatic, black; then accept black.
      {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, RGB(0, 0, 0),
       {Msg(WM_COLORPOPUP_PREVIEW, RGB(255, 0, 0)), Msg(WM_COLORPOPUP_PREVIEW, kAutomaticColor),
        Msg(WM_COLORPOPUP_PREVIEW, 0), Msg(WM_COLORPOPUP_CLOSE, 0), Msg(WM_COLORPOPUP_ACCEPT, 0),
        Msg(WM_COLORPOPUP_PREVIEW, 0)}},
      // Escape gives the opening colour back.
      {{Qt::Key_Right, Qt::Key_Escape}, RGB(0, 0, 0),
       {Msg(WM_COLORPOPUP_PREVIEW, 0), Msg(WM_COLORPOPUP_CLOSE, 0), Msg(WM_COLORPOPUP_CANCEL, 0)}},
  };
  for (const Case& c : cases) {
    m_log.clear();
    // Read before opening, since OPEN must report the colour the button had at that moment.
    const COLORREF before = m_button->GetColor();
    m_button->OpenPopup();
    CColorGridPopup* popup = m_button->GetPopup();
    ASSERT_NE(popup, nullptr);
    for (int key : c.keys) QTest::keyClick(popup, Qt::Key(key));
    Settle();
    std::vector<std::string> expected{Msg(WM_COLORPOPUP_OPEN, before)};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_button->GetColor(), c.after);
    EXPECT_FALSE(m_button->IsPopupActive());
    EXPECT_EQ(m_button->GetPopup(), nullptr);
  }
}

TEST_F(ColorButtonTest, LiveTrackingRepaintsWithEachHover) {
  m_button->SetColor(RGB(255, 0, 0));
  m_button->SetLiveTrack(true);
  m_button->OpenPopup();
  CColorGridPopup* popup = m_button->GetPopup();
  ASSERT_NE(popup, nullptr);
  for (int cell : {13, 26}) {
    const CRect r = popup->Layout().CellRect(cell);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The move is built by hand with no button pressed and sent straight to the popup. sendEvent
    // returns after it is handled, so the colour can be checked at once.
    QMouseEvent move(QEvent::MouseMove, at, popup->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
    EXPECT_EQ(m_button->GetColor(), ColorPickerTable[cell].crColor);
    EXPECT_EQ(Swatch(), ColorPickerTable[cell].crColor);
  }
  m_button->grab().save("/tmp/pt5/colorbutton-live.png");
  QTest::keyClick(popup, Qt::Key_Escape);  // the cancel gives the first colour back
  Settle();
  EXPECT_EQ(Swatch(), RGB(255, 0, 0));
}

// Deleting the button must take the open popup with it and send no closing messages. The QPointer
// turns null when the popup is destroyed, which makes that visible without touching freed memory.
TEST_F(ColorButtonTest, DestroyedWithItsPopupOpenReportsNothing) {
  m_button->OpenPopup();
  QPointer<CColorGridPopup> popup = m_button->GetPopup();
  ASSERT_FALSE(popup.isNull());
  m_log.clear();
  // Qt takes a deleted child off its parent's list, so m_host does not delete the button a second
  // time.
  delete m_button;
  Settle();
  EXPECT_TRUE(popup.isNull());
  EXPECT_TRUE(m_log.empty());
}

// The last argument gives the direction: false writes the variable into the button, true reads the
// button back into the variable. An id with no control gives false.
TEST_F(ColorButtonTest, DataExchangeByControlId) {
  COLORREF value = RGB(1, 2, 3);
  EXPECT_TRUE(DDX_ColorButton(&m_host, 1201, value, false));
  EXPECT_EQ(m_button->GetColor(), RGB(1, 2, 3));
  m_button->SetColor(RGB(4, 5, 6));
  EXPECT_TRUE(DDX_ColorButton(&m_host, 1201, value, true));
  EXPECT_EQ(value, RGB(4, 5, 6));
  EXPECT_FALSE(DDX_ColorButton(&m_host, 999, value, true));
}

}  // namespace
