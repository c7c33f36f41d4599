// The form button (push, radio, check) and the group box on an active fake form window.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormGroupBox.h"
#include "formctl/XMLFormListBox.h"
#include "gdi/RecordingDC.h"
#include "ui/QtDC.h"

namespace {

// Drives form buttons and group boxes on a fake form window and judges them by grabbed pixels, by
// draws captured on a recording context and by the form's text log. Both fixtures create their
// controls, activate the form, place the focus, let Qt process events and clear the form log last,
// so a test can compare the log with an exact list of what its own input caused. Control ids tie
// log lines to controls: a click on button 15001 gives "command 15001 0". The colour arithmetic is
// tested apart, through static functions that need no window.
constexpr COLORREF kFill = RGB(0, 120, 200);

// The button measures 60 by 24 pixels and has the focus when a test begins, so a test of the
// unfocused look must move the focus away first.
class FormButton : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    button = new CXMLFormButton;
    button->Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 20, 80, 44), form.get(), 15001);
    // Create has to come first: SubclassButton looks for a control with this id on the form and
    // returns false when there is none.
    EXPECT_TRUE(
        button->SubclassButton(15001, form.get(), kFill, RGB(255, 255, 255), RGB(128, 128, 128), 2));
    button->SetColors(kFill, RGB(255, 255, 255), RGB(128, 128, 128));
    ASSERT_TRUE(ShowActive(form.get()));
    button->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormButton* button = nullptr;
};

// With the last column at 59 and the last row at 23, the samples show a bevel two pixels deep:
// light shades at 0 and 1 on the upper left, dark ones at 59 and 58 on the lower right, and the
// plain fill from (2, 2) on.
TEST_F(FormButton, BevelPixelsAndThePressedLook) {
  EXPECT_TRUE(button->IsOwnerDraw());
  EXPECT_FALSE(CXMLFormButton().SubclassButton(4711, form.get(), 0, 0, 0, 2));
  // Takes the focus off the button so that the grab shows its normal look.
  form->setFocus();
  QApplication::processEvents();
  QImage image = button->grab().toImage();
  ASSERT_EQ(image.size(), QSize(60, 24));
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../formctl"));
  EXPECT_TRUE(image.save(QStringLiteral(HX_BIN_DIR "/../formctl/button.png")));
  EXPECT_EQ(PixelAt(image, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(image, 0, 23), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(image, 1, 1), RGB(223, 223, 223));
  EXPECT_EQ(PixelAt(image, 59, 1), RGB(127, 127, 127));
  EXPECT_EQ(PixelAt(image, 59, 23), RGB(127, 127, 127));
  EXPECT_EQ(PixelAt(image, 58, 22), RGB(85, 85, 85));
  EXPECT_EQ(PixelAt(image, 2, 2), kFill);

  QImage pressed(60, 24, QImage::Format_RGB32);
  {
    CQtDC dc(&pressed);
    // Passing the state flags straight to DrawItem gives the pressed look without holding a mouse
    // button. The outer corners change sides: dark at the top left, white at the bottom right.
    button->DrawItem(dc, CRect(0, 0, 60, 24), CXMLFormButton::ODS_FOCUS | CXMLFormButton::ODS_SELECTED);
    dc.EndDoc();
  }
  EXPECT_EQ(PixelAt(pressed, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(PixelAt(pressed, 59, 23), RGB(255, 255, 255));
}

// The recording context keeps each text with its colour and font, so captions are checked without
// reading glyph pixels. Clear must precede each new draw, or Texts would still hold the earlier
// ones.
TEST_F(FormButton, CaptionsOnTheRecordingContext) {
  button->setText("Go");
  CRecordingDC dc;
  button->DrawItem(dc, CRect(0, 0, 60, 24), CXMLFormButton::ODS_DISABLED);
  auto texts = dc.Texts();
  // A disabled caption is drawn twice, white first and then in the disabled grey, so the grey copy
  // ends up on top.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->crColor, RGB(255, 255, 255));
  EXPECT_EQ(texts[1]->crColor, RGB(128, 128, 128));
  EXPECT_EQ(texts[1]->text, "Go");

  button->SetFont("DejaVu Sans", 10, true, false);
  dc.Clear();
  button->DrawItem(dc, CRect(0, 0, 60, 24), 0);
  ASSERT_EQ(dc.Texts().size(), 1u);
  // Ten points at 96 dots per inch are 10 * 96 / 72 = 13.3 pixels, cut to 13; the minus sign asks
  // for character height rather than cell height.
  EXPECT_EQ(dc.Texts()[0]->font.lfHeight, -13);
  EXPECT_EQ(dc.Texts()[0]->font.lfWeight, 700);
  button->SetFont("DejaVu Sans", 10, false, true);
  dc.Clear();
  button->DrawItem(dc, CRect(0, 0, 60, 24), 0);
  EXPECT_EQ(dc.Texts()[0]->font.lfWeight, 200);
  EXPECT_EQ(dc.Texts()[0]->font.lfItalic, 1);
}

TEST_F(FormButton, StyleToDrawTextFormat) {
  struct Case {
    uint32_t style;
    uint32_t format;
  };
  // BS_CENTER is BS_LEFT and BS_RIGHT combined, and BS_VCENTER is BS_TOP and BS_BOTTOM combined,
  // so a test of single bits would take centred for left or top. With no alignment bits both
  // directions are centred, and BS_MULTILINE swaps DT_SINGLELINE for DT_WORDBREAK.
  const Case cases[] = {
      {0, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
      {BS_LEFT, DT_LEFT | DT_VCENTER | DT_SINGLELINE},
      {BS_RIGHT | BS_TOP, DT_RIGHT | DT_TOP | DT_SINGLELINE},
      {BS_CENTER | BS_BOTTOM | BS_MULTILINE, DT_CENTER | DT_BOTTOM | DT_WORDBREAK},
      {BS_VCENTER, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
  };
  for (const Case& c : cases) {
    // Removing all bits first keeps the alignment of one case from leaking into the next.
    button->ModifyStyle(~0u, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | c.style);
    EXPECT_EQ(button->StyleToDrawTextFormat(), c.format) << std::hex << c.style;
  }
}

// Return and a letter click the button, while space, percent, the parenthesis and Tab reach the
// form as characters.
TEST_F(FormButton, CharactersClickOrGoToTheForm) {
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15001 0"}));
  form->log.clear();
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Percent, Qt::ShiftModifier);
  QTest::keyClick(button, Qt::Key_ParenLeft, Qt::ShiftModifier);
  QTest::keyClick(button, Qt::Key_Tab);
  QTest::keyClick(button, Qt::Key_Left);
  // Five keys were sent but four entries are expected, because the Left arrow logs nothing.
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 32", "char 37 shift", "char 40 shift", "char 9"}));
  form->log.clear();
  QTest::keyClick(button, Qt::Key_A);
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15001 0"}));
  form->log.clear();
  // A hook that returns true consumes the key before the button can turn it into a click.
  form->m_preTranslateHook = [](QWidget*, QKeyEvent* e) { return e->key() == Qt::Key_Return; };
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_TRUE(form->log.empty());
  form->m_preTranslateHook = nullptr;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(form->log, (std::vector<std::string>{"command 15001 0"}));
}

// A run begins at a WS_GROUP button and lasts until the next one, so creation order matters:
// buttons 0 to 2 form one run, 3 and 4 the other. Clicking 1, then 4, leaves both checked (01001);
// clicking 0 then clears only 1 (10001).
TEST_F(FormButton, RadiosClearWithinTheirRun) {
  std::vector<CXMLFormButton*> radios;
  for (int i = 0; i < 5; ++i) {
    auto* radio = new CXMLFormButton;
    const uint32_t group = (i == 0 || i == 3) ? WS_GROUP : 0;
    std::string caption(1, 'r');
    caption += std::to_string(i);
    radio->CreatePlain(caption, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | group,
                       CRect(100, 20 + 24 * i, 200, 40 + 24 * i), form.get(), 15010 + i);
    radios.push_back(radio);
  }
  auto checked = [&] {
    std::string s;
    for (auto* r : radios) s += r->isChecked() ? '1' : '0';
    return s;
  };
  QTest::mouseClick(radios[1], Qt::LeftButton);
  EXPECT_EQ(checked(), "01000");
  QTest::mouseClick(radios[4], Qt::LeftButton);
  EXPECT_EQ(checked(), "01001");
  QTest::mouseClick(radios[0], Qt::LeftButton);
  EXPECT_EQ(checked(), "10001");
  QTest::mouseClick(radios[3], Qt::LeftButton);
  EXPECT_EQ(checked(), "10010");
  // Earlier clicks are still in the log, so only its last entry is compared; 15013 is 15010 + 3.
  EXPECT_EQ(form->log.back(), "command 15013 0");

  auto* check = new CXMLFormButton;
  check->CreatePlain("c", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(220, 20, 300, 40), form.get(), 15020);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_TRUE(check->isChecked());
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_FALSE(check->isChecked());
}

// Integer HLS values lose a little precision, hence the tolerance of 1 for each channel on the way
// back.
TEST(ButtonColours, HlsRoundTripsAndClamping) {
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 128, 255), RGB(200, 100, 50), RGB(90, 90, 90), RGB(0, 0, 0),
                     RGB(255, 255, 255)}) {
    int h, l, s;
    CXMLFormButton::RgbToHls(c, &h, &l, &s);
    const COLORREF back = CXMLFormButton::HlsToRgb(h, l, s);
    EXPECT_NEAR(GetRValue(back), GetRValue(c), 1) << std::hex << c;
    EXPECT_NEAR(GetGValue(back), GetGValue(c), 1) << std::hex << c;
    EXPECT_NEAR(GetBValue(back), GetBValue(c), 1) << std::hex << c;
  }
  int h, l, s;
  CXMLFormButton::RgbToHls(RGB(128, 128, 128), &h, &l, &s);
  // A grey has no hue of its own; the conversion reports 160 for it, with saturation 0.
  EXPECT_EQ(h, 160);
  EXPECT_EQ(s, 0);
  // Lightening a light colour stops at white instead of wrapping.
  EXPECT_EQ(CXMLFormButton::LightenColor(RGB(255, 255, 255)), RGB(255, 255, 255));
  EXPECT_EQ(CXMLFormButton::LightenColor(RGB(200, 200, 200)), RGB(255, 255, 255));
  // Darkening white halves each channel: 255 / 2 is 127 after truncation.
  EXPECT_EQ(CXMLFormButton::DarkenColor(RGB(255, 255, 255)), RGB(127, 127, 127));
  const COLORREF lighter = CXMLFormButton::LightenColor(RGB(200, 50, 50));
  EXPECT_GE(GetRValue(lighter), 200);
}

// The box spans (10, 10) to (210, 110). Two edits end exactly on its right edge (210) or bottom
// edge (110) to probe the boundary, one lies wholly outside, and an edit and a list box lie
// within.
class GroupBox : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    box = new CXMLFormGroupBox(RGB(240, 240, 240), RGB(0, 0, 0));
    box->Create("Address", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 110), form.get(), 15100);
    inside = Edit(15101, CRect(20, 20, 100, 44));
    touchRight = Edit(15102, CRect(150, 20, 210, 44));
    touchBottom = Edit(15103, CRect(20, 80, 100, 110));
    outside = Edit(15104, CRect(250, 20, 330, 44));
    list = new CXMLFormListBox;
    list->Create(WS_CHILD | WS_VISIBLE, CRect(120, 50, 200, 100), form.get(), 15105);
    ASSERT_TRUE(ShowActive(form.get()));
    outside->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  CXMLFormEdit* Edit(int id, const CRect& rect) {
    auto* e = new CXMLFormEdit;
    e->Create(WS_CHILD | WS_VISIBLE, rect, form.get(), id, WS_EX_CLIENTEDGE);
    return e;
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormGroupBox* box = nullptr;
  CXMLFormEdit *inside = nullptr, *touchRight = nullptr, *touchBottom = nullptr, *outside = nullptr;
  CXMLFormListBox* list = nullptr;
};

// Collecting walks the focus through every framed control and hands it back to the control that
// had it, which the log shows as paired loss and gain entries.
TEST_F(GroupBox, CollectsWhatLiesInside) {
  box->CollectFramedControls(form.get(), 15100, false);
  ASSERT_EQ(box->GetFramedWindows().size(), 2u);
  EXPECT_EQ(box->GetFramedWindows()[0], inside);
  EXPECT_EQ(box->GetFramedWindows()[1], list);
  EXPECT_FALSE(box->IsGroupEnabled());
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15104 0", "focus 15101 1", "focus 15101 0", "focus 15105 1",
                                                 "focus 15105 0", "focus 15104 1"}));
  EXPECT_TRUE(outside->hasFocus());
  // Qt paints siblings in child order, so the first place keeps the box beneath the controls it
  // frames.
  EXPECT_EQ(form->children().indexOf(box), 0);

  box->ShowGroup(false);
  EXPECT_FALSE(inside->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(touchRight->isVisible());
  box->ShowGroup(true);
  EXPECT_TRUE(inside->isVisible() && box->isVisible());
  box->EnableGroup(false);
  EXPECT_FALSE(inside->isEnabled());
  EXPECT_FALSE(box->isEnabled());
  // This call alone also turns the group's own enabled state back on.
  box->EnableFramedControls(true);
  EXPECT_TRUE(inside->isEnabled());
  EXPECT_TRUE(box->IsGroupEnabled());
}

TEST_F(GroupBox, UnknownFrameAndEmptyGroup) {
  box->CollectFramedControls(form.get(), 15100, true);
  // No control has this id, so the two windows found by the first call stay collected, yet the
  // group reads as disabled, matching the false passed here.
  box->CollectFramedControls(form.get(), 4711, false);
  EXPECT_EQ(box->GetFramedWindows().size(), 2u);
  EXPECT_TRUE(box->IsGroupEnabled() == false);
  ASSERT_FALSE(TestHost().Log().empty());
  EXPECT_NE(TestHost().Log().back().find("|Unable to find bounding frame control|0"), std::string::npos);

  auto* empty = new CXMLFormGroupBox(RGB(240, 240, 240), RGB(0, 0, 0));
  empty->Create("", WS_CHILD | WS_VISIBLE, CRect(250, 150, 300, 200), form.get(), 15110);
  empty->CollectFramedControls(form.get(), 15110, true);
  EXPECT_TRUE(empty->GetFramedWindows().empty());
  empty->ShowGroup(false);
  // With nothing framed, ShowGroup leaves even the box itself as it was.
  EXPECT_TRUE(empty->isVisible());
  // Left and top edges may coincide, but right and bottom must be strictly smaller: 9 fits within
  // 10, 10 does not.
  EXPECT_TRUE(CXMLFormGroupBox::IsRectInside(CRect(0, 0, 10, 10), CRect(0, 0, 9, 9)));
  EXPECT_FALSE(CXMLFormGroupBox::IsRectInside(CRect(0, 0, 10, 10), CRect(0, 0, 10, 9)));
}

TEST_F(GroupBox, PaintsItsFrameBelowTheCaption) {
  QImage image = box->grab().toImage();
  // The top line of the frame runs at row 7, not row 0, leaving room for the caption; column 190
  // is well to the right of the text, and row 3 there shows plain background.
  EXPECT_EQ(PixelAt(image, 190, 7), SysColor(16));
  EXPECT_EQ(PixelAt(image, 0, 50), SysColor(16));
  EXPECT_EQ(PixelAt(image, 190, 3), RGB(240, 240, 240));
  EXPECT_EQ(PixelAt(image, 100, 50), RGB(240, 240, 240));
  CXMLFormGroupBox fill(RGB(10, 20, 30), RGB(0, 0, 0), true);
  fill.resize(40, 40);
  fill.show();
  QImage filled = fill.grab().toImage();
  // With the third constructor argument true, the background colour also covers the place where
  // the frame line would be.
  EXPECT_EQ(PixelAt(filled, 0, 7), RGB(10, 20, 30));
}

}  // namespace
