/*
 * Tests an owner-drawn push button in two ways. Most tests call DrawItem on a recording context
 * and examine the operations it noted, which gives exact positions without a window. The others
 * show the button in a dialog, grab it as an image and compare single pixels, which covers icons,
 * bitmaps and the disabled look. Positions follow from the image margin, the image width and the
 * text gap, in that order from the left.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "DibTestSupport.h"
#include "PropTreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/BitmapTextButton.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

namespace {

using B = CBitmapTextButton;

// The pointers refer to operations held by the context, so use them while it lives and before it
// records more.
std::vector<const CRecordedOp*> FillsOf(const CRecordingDC& dc, COLORREF color) {
  std::vector<const CRecordedOp*> out;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kFill && op.brush.lbColor == color) out.push_back(&op);
  return out;
}

// An inverting pattern is how the focus frame shows up in the recording, so its presence stands
// for the frame.
bool HasInversion(const CRecordingDC& dc) {
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kPattern && op.bInvert) return true;
  return false;
}

QImage Icon(QColor color) {
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(color);
  return icon;
}

TEST(BitmapTextButton, FocusInsetFollowsTheSmallerSide) {
  struct Case {
    int w, h, inset;
  } cases[] = {{80, 12, 3}, {80, 16, 3}, {80, 30, 3}, {80, 8, 2}, {10, 40, 2}, {4, 4, 1}};
  // The expected insets are a quarter of the smaller side, rounded down and at most 3: 80 by 12
  // gives 3, 10 by 40 gives 2, and 4 by 4 gives 1.
  for (const Case& c : cases) EXPECT_EQ(B::FocusInset(c.w, c.h), c.inset) << c.w << "x" << c.h;
}

TEST(BitmapTextButton, FocusFrameOnlyWhenEnabledAndFocused) {
  struct Case {
    uint32_t action, state;
    bool drawn;
  } cases[] = {
      {B::ODA_DRAWENTIRE, B::ODS_FOCUS, true},
      {B::ODA_DRAWENTIRE, 0, false},
      {B::ODA_DRAWENTIRE, B::ODS_FOCUS | B::ODS_DISABLED, false},
  };
  for (const Case& c : cases) {
    B button;
    CRecordingDC dc;
    button.DrawItem(dc, CRect(0, 0, 80, 24), c.action, c.state);
    EXPECT_EQ(HasInversion(dc), c.drawn) << c.state;
  }
}

TEST(BitmapTextButton, EmptyButtonDrawsOnlyItsFrameAndCorner) {
  B button;
  button.SetCornerTriangle(RGB(255, 0, 0));
  CRecordingDC dc;
  button.DrawItem(dc, CRect(0, 0, 40, 20), B::ODA_DRAWENTIRE, 0);
  EXPECT_TRUE(dc.Texts().empty());
  for (const CRecordedOp& op : dc.Ops()) EXPECT_NE(op.eKind, CRecordedOp::kImage);
  // The corner: rows one lower each time, 7, 6, ... pixels long, from (1, 1).
  const auto rows = FillsOf(dc, RGB(255, 0, 0));
  // Stops the test here if rows are missing, as the loop indexes the first seven.
  ASSERT_GE(rows.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(rows[i]->rect.left, 1);
    EXPECT_EQ(rows[i]->rect.top, 1 + i);
    EXPECT_EQ(rows[i]->rect.Width(), 7 - i);
  }
}

TEST(BitmapTextButton, PressedShiftsCaptionAndCorner) {
  B button;
  button.setText("OK");
  button.SetCornerTriangle(RGB(0, 0, 255));
  // The same button is drawn twice, so the selected state is the only difference between the
  // recordings.
  CRecordingDC up, down;
  button.DrawItem(up, CRect(0, 0, 80, 24), B::ODA_DRAWENTIRE, 0);
  button.DrawItem(down, CRect(0, 0, 80, 24), B::ODA_DRAWENTIRE, B::ODS_SELECTED);
  ASSERT_FALSE(up.Texts().empty());
  ASSERT_FALSE(down.Texts().empty());
  EXPECT_EQ(down.Texts()[0]->rect.left, up.Texts()[0]->rect.left + 1);
  EXPECT_EQ(down.Texts()[0]->rect.top, up.Texts()[0]->rect.top + 1);
  // The corner starts at 1 when the button is up, so pressing moves it to 2, by the same one pixel
  // as the caption.
  EXPECT_EQ(FillsOf(down, RGB(0, 0, 255))[0]->rect.left, 2);
}

TEST(BitmapTextButton, CaptionBesideTheIcon) {
  B button;
  ASSERT_TRUE(button.SetIconImage(Icon(Qt::red), 16, 16));
  button.setText("Go");
  CRecordingDC dc;
  const int width = 200;
  button.DrawItem(dc, CRect(0, 0, width, 24), B::ODA_DRAWENTIRE, 0);
  ASSERT_FALSE(dc.Texts().empty());
  const int textW = dc.GetTextExtent("Go").cx;
  // Margin 4, icon 16 and gap 8 make 28 pixels. The caption is centred in the remaining 172 of the
  // 200, not in the whole button.
  const int used = 4 + 16 + 8;
  EXPECT_EQ(dc.Texts()[0]->rect.left, used + (width - used - textW) / 2);

  // Too wide for the space left: the caption starts right after the gap.
  button.setText("A caption far wider than the little button is");
  CRecordingDC narrow;
  // Only 32 pixels remain after the 28 used. Centring a wider caption would give a negative shift
  // and push it over the icon.
  button.DrawItem(narrow, CRect(0, 0, 60, 24), B::ODA_DRAWENTIRE, 0);
  ASSERT_FALSE(narrow.Texts().empty());
  EXPECT_EQ(narrow.Texts()[0]->rect.left, used);
}

TEST(BitmapTextButton, FixedPositionsAndPreviousValues) {
  B button;
  button.setText("X");
  // The setters return the previous value; (-1, -1) is what a button holds before a position is
  // set, and then the caption is placed automatically.
  EXPECT_EQ(button.SetTextPos(CPoint(5, 6)), CPoint(-1, -1));
  CRecordingDC dc;
  button.DrawItem(dc, CRect(0, 0, 80, 24), B::ODA_DRAWENTIRE, 0);
  ASSERT_FALSE(dc.Texts().empty());
  EXPECT_EQ(dc.Texts()[0]->rect.left, 5);
  EXPECT_EQ(dc.Texts()[0]->rect.top, 6);
  // The old values 4 and 8 are the defaults that the caption test above adds up.
  EXPECT_EQ(button.SetImageMargin(10), 4);
  EXPECT_EQ(button.SetTextGap(2), 8);
  EXPECT_EQ(button.SetImageMargin(4), 10);
}

TEST(BitmapTextButton, SetDefaultFalseStillMakesItTheDefault) {
  QDialog dialog;
  B button(&dialog);
  EXPECT_FALSE(button.SetDefault(true));
  // The result is the earlier state, true from the call before. Passing false does not clear the
  // default, as the next check shows.
  EXPECT_TRUE(button.SetDefault(false));
  EXPECT_TRUE(button.isDefault());
  // With the frame on, the frame is black at the outer ring.
  button.SetDefault(true);
  CRecordingDC dc;
  button.DrawItem(dc, CRect(0, 0, 40, 20), B::ODA_DRAWENTIRE, 0);
  // One black fill for each side of the outer ring.
  EXPECT_EQ(FillsOf(dc, RGB(0, 0, 0)).size(), 4u);
}

TEST(BitmapTextButton, MissingIconIsRefused) {
  B button;
  // No resource has this id, and the empty image below is turned down in the same way.
  EXPECT_FALSE(button.SetIcon(987654, 16, 16));
  EXPECT_FALSE(button.SetIconImage(QImage(), 16, 16));
}

TEST(BitmapTextButton, BitmapOnTheFaceAndItsDisabledLook) {
  // Magenta around a green square; magenta is the colour mapped onto the face.
  const std::shared_ptr<CDibData> dib = EmptyDib(16, 16, 24);
  // The green square covers pixels 4 to 11 both ways, so (8, 8) is inside it and (1, 1) lies in
  // the magenta border.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      dib->SetPixelColor(x, y, x >= 4 && x < 12 && y >= 4 && y < 12 ? RGB(0, 200, 0) : RGB(255, 0, 255));
  QDialog dialog;
  B button(&dialog);
  button.setText("Go");
  ASSERT_TRUE(button.SetIconImage(Icon(QColor(0, 0, 200)), 16, 16));
  const COLORREF magenta = RGB(255, 0, 255);
  ASSERT_TRUE(button.SetBitmapData(*dib, 16, 16, &magenta));
  EXPECT_TRUE(button.HasBitmap());
  EXPECT_FALSE(button.HasIcon());  // one drops the other
  button.resize(100, 30);
  dialog.resize(120, 50);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QImage shot = button.grab().toImage();
  // The image starts 4 pixels in and, being 16 high in a button of 30, 7 pixels down; the second
  // number in each sum is the position inside the bitmap.
  EXPECT_EQ(PixelAt(shot, 4 + 8, 7 + 8), RGB(0, 200, 0));
  EXPECT_EQ(PixelAt(shot, 4 + 1, 7 + 1), hx::ui::HostSysColor(COLOR_BTNFACE));  // mapped onto the face
  button.setEnabled(false);
  shot = button.grab().toImage();
  // Disabled: the white-mapped copy's shape only, in the shadow colour.
  EXPECT_EQ(PixelAt(shot, 4 + 8, 7 + 8), hx::ui::HostSysColor(COLOR_BTNSHADOW));
  EXPECT_NE(PixelAt(shot, 4 + 1, 7 + 1), hx::ui::HostSysColor(COLOR_BTNSHADOW));
  shot.save("/tmp/pt5/bitmap-button-disabled.png");
  // Without a colour to map the bitmap is drawn as it stands.
  button.setEnabled(true);
  ASSERT_TRUE(button.SetBitmapData(*dib, 16, 16, nullptr));
  EXPECT_EQ(PixelAt(button.grab().toImage(), 4 + 1, 7 + 1), magenta);
  // An icon drops the bitmap again; a missing resource bitmap is refused.
  ASSERT_TRUE(button.SetIconImage(Icon(QColor(0, 0, 200)), 16, 16));
  EXPECT_FALSE(button.HasBitmap());
  EXPECT_FALSE(button.SetBitmap(987654, 16, 16));
  EXPECT_FALSE(button.SetBitmap(987654, 16, 16, magenta));
  // The two refused bitmaps must not have dropped the icon that was set before them.
  EXPECT_TRUE(button.HasIcon());
}

TEST(BitmapTextButton, GrabShowsIconFocusAndDisabledLook) {
  QDialog dialog;
  B button(&dialog);
  button.setText("&OK");
  ASSERT_TRUE(button.SetIconImage(Icon(QColor(0, 200, 0)), 16, 16));
  button.resize(100, 30);
  dialog.resize(120, 50);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QImage shot = button.grab().toImage();
  // The icon sits 4 pixels in, centred vertically.
  EXPECT_EQ(PixelAt(shot, 4 + 8, 15), RGB(0, 200, 0));
  button.setEnabled(false);
  shot = button.grab().toImage();
  // Disabled: the icon's shape in the shadow colour, never its own colour.
  EXPECT_EQ(PixelAt(shot, 4 + 8, 15), hx::ui::HostSysColor(COLOR_BTNSHADOW));

  // A click still reaches clicked() while enabled.
  button.setEnabled(true);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

TEST(BitmapTextButton, AmpersandUnderlinesTheNextCharacter) {
  // The captions differ only in the ampersand, so extra operations in the second recording come
  // from the underline.
  CBitmapTextButton plain, prefixed;
  plain.setText("OK");
  prefixed.setText("&OK");
  CRecordingDC a, b;
  plain.DrawItem(a, CRect(0, 0, 80, 24), CBitmapTextButton::ODA_DRAWENTIRE, 0);
  prefixed.DrawItem(b, CRect(0, 0, 80, 24), CBitmapTextButton::ODA_DRAWENTIRE, 0);
  ASSERT_NE(b.FindText("OK"), nullptr);
  // The marker itself must not reach the drawn text.
  EXPECT_EQ(b.FindText("&OK"), nullptr);
  // The underline is drawn on top of what the plain caption draws.
  EXPECT_GT(b.Ops().size(), a.Ops().size());
}

}  // namespace
