// The spin button on a fake form with an edit as its buddy.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormSpinButton.h"

namespace {

class Spin : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    edit = new CXMLFormEdit;
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 44), form.get(), 20001, WS_EX_CLIENTEDGE);
    edit->setText("5");
    spin = new CXMLFormSpinButton;
    spin->Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, CRect(0, 0, 16, 24), form.get(), 20002);
    spin->SetRange32(0, 10);
    spin->SetBuddy(edit);
    ASSERT_TRUE(ShowActive(form.get()));
    QApplication::processEvents();
    form->log.clear();
  }
  void Click(bool upper) {
    const QRect a = spin->ArrowArea();
    const QPoint at(a.center().x(), upper ? a.top() + 3 : a.bottom() - 3);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, at);
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* edit = nullptr;
  CXMLFormSpinButton* spin = nullptr;
};

TEST_F(Spin, SitsAtTheBuddysRightEdgeOverItsBorder) {
  EXPECT_EQ(ToCRect(spin->geometry()), CRect(118, 20, 134, 44));
  EXPECT_EQ(spin->GetBuddy(), edit);
  EXPECT_EQ(reinterpret_cast<QWidget*>(SendFormMessage(spin, UDM_GETBUDDY)), edit);
  EXPECT_EQ(spin->GetPos(), 5);
}

TEST_F(Spin, ClicksStepTheTextAndStopAtTheEnds) {
  Click(true);
  EXPECT_EQ(edit->text(), "6");
  Click(false);
  Click(false);
  EXPECT_EQ(edit->text(), "4");
  edit->setText("10");
  form->log.clear();
  Click(true);
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(spin->GetEndState(), CXMLFormSpinButton::kAtHigh);
  // The up arrow is embossed: highlight and shadow pixels in the upper half, no text colour.
  const QImage shot = spin->grab().toImage();
  const QRect a = spin->ArrowArea();
  bool highlight = false, shadow = false;
  for (int y = a.top() + 2; y < a.top() + a.height() / 2 - 1; ++y)
    for (int x = a.left() + 2; x < a.right() - 1; ++x) {
      const QColor c = shot.pixelColor(x, y);
      highlight |= c == QColor(255, 255, 255);
      shadow |= c == QColor(160, 160, 160) || c == QColor(128, 128, 128);
    }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(shadow);
}

TEST_F(Spin, TypingInTheBuddyReportsDeltaZeroWithTheValue) {
  edit->setText("7");
  EXPECT_EQ(form->log, (std::vector<std::string>{"notify 20002 " + std::to_string(UDN_DELTAPOS) + " 7"}));
  EXPECT_EQ(spin->GetPos(), 7);
}

TEST_F(Spin, TheWrapStyleIsAPlainSpin) {
  auto* plain = new CXMLFormSpinButton;
  plain->Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, CRect(200, 20, 216, 44), form.get(), 20003);
  EXPECT_FALSE(plain->IsCustomDraw());
}

TEST_F(Spin, AReversedRangeSwapsTheHalves) {
  spin->SetRange32(10, 0);
  edit->setText("5");
  Click(true);
  EXPECT_EQ(edit->text(), "4");
}

}  // namespace
