// The IP address control on an active fake form window: typing the dotted way, range and
// missing-value boxes, the text both ways, validation and the one focus pair.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <clocale>
#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormIPAddressControl.h"

namespace {

// Drives the four-octet address control through typed keys, window text, messages and data
// exchange, and compares the octets, the form log and the host log. SetUp places the control
// beside a plain edit, gives that edit the focus and then clears the form log, so the log begins
// with the test's own focus changes. FocusIp enters the control as Tab would, and Octets joins the
// four texts with bars so that empty octets stay visible. A further test puts the control into
// nested dialogs instead of a form.
class IPAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    ip = new CXMLFormIPAddressControl;
    ip->SetValidationRule(nullptr);
    ip->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 20, 180, 44), form.get(), 15401);
    ip->AttachToolTip();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 80, 140, 104), form.get(), 15402, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
    other->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  void FocusIp() {
    ip->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  std::string Octets() const {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (i ? "|" : "") + ip->Octet(i)->text().toStdString();
    return s;
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormIPAddressControl* ip = nullptr;
  CXMLFormEdit* other = nullptr;
};

TEST_F(IPAddress, TypingTheDottedWay) {
  FocusIp();
  EXPECT_TRUE(ip->Octet(0)->hasFocus());
  // The third digit fills the octet and moves the focus on. The period typed next belongs to
  // "192." and must not skip the still empty second octet.
  QTest::keyClicks(ip->Octet(0), "192");
  EXPECT_TRUE(ip->Octet(1)->hasFocus());
  QTest::keyClick(ip->Octet(1), Qt::Key_Period);  // swallowed right after the move
  EXPECT_TRUE(ip->Octet(1)->hasFocus());
  QTest::keyClicks(ip->Octet(1), "16.");
  EXPECT_TRUE(ip->Octet(2)->hasFocus());
  // A space ends an octet as a period does, so the following digit goes to the last one.
  QTest::keyClicks(ip->Octet(2), "1 ");
  QTest::keyClicks(ip->Octet(3), "7");
  EXPECT_EQ(Octets(), "192|16|1|7");
  EXPECT_EQ(ip->GetWindowText(), "192.16.1.7");
  // A letter beeps and changes nothing.
  QTest::keyClick(ip->Octet(3), Qt::Key_A);
  EXPECT_EQ(ip->Octet(3)->text(), "7");
  EXPECT_EQ(TestHost().Log().back(), "messagebeep 0");
  // Backspace in an empty octet stays; Left at the start moves back.
  ip->Octet(3)->clear();
  QTest::keyClick(ip->Octet(3), Qt::Key_Backspace);
  EXPECT_TRUE(ip->Octet(3)->hasFocus());
  // The octet is empty, so its cursor already stands at the start and Left leaves it.
  QTest::keyClick(ip->Octet(3), Qt::Key_Left);
  EXPECT_TRUE(ip->Octet(2)->hasFocus());
  // Right leaves an octet at its end: position 1 is behind the single digit "1".
  ip->Octet(2)->setCursorPosition(1);
  QTest::keyClick(ip->Octet(2), Qt::Key_Right);
  EXPECT_TRUE(ip->Octet(3)->hasFocus());
  // Tab does not move between octets; it reaches the form as character 9.
  QTest::keyClick(ip->Octet(3), Qt::Key_Tab);
  EXPECT_EQ(form->log.back(), "char 9");
}

TEST_F(IPAddress, RangeAndMissingValues) {
  FocusIp();
  // The third digit triggers the range check. The box appears, the focus stays and the text is
  // selected, so typing on replaces it.
  QTest::keyClicks(ip->Octet(0), "300");
  ASSERT_FALSE(TestHost().Log().empty());
  EXPECT_EQ(TestHost().Log().back(),
            "box Error|300 is not a valid entry.  Please specify a value between 0 and 255 for this field.|30");
  EXPECT_TRUE(ip->Octet(0)->hasFocus());
  EXPECT_EQ(ip->Octet(0)->selectedText(), "300");

  ip->SetWindowText("10.0.0.1");
  ip->Octet(2)->clear();
  IPAddressRecord record;
  EXPECT_EQ(SendFormMessage(ip, IPAddressGetMessage, 1, reinterpret_cast<intptr_t>(&record)), 0);
  // badField counts from 1: the cleared octet has index 2 and is reported as 3.
  EXPECT_EQ(record.badField, 3u);
  EXPECT_EQ(TestHost().Log().back(), "box Error|Missing value in IP address|30");
  EXPECT_TRUE(ip->Octet(2)->hasFocus());
  // The text of an incomplete address is empty, not 0.0.0.0.
  EXPECT_EQ(ip->GetWindowText(), "");
  // No record is passed this time, and an incomplete address still answers 0.
  EXPECT_EQ(SendFormMessage(ip, IPAddressGetMessage, 0, 0), 0);
}

TEST_F(IPAddress, TextBothWaysAndBytes) {
  struct Case {
    const char* text;
    const char* octets;
  };
  // The last number fills the places that are left: "1.2" puts 2 into the fourth octet with zeros
  // between, and "7" alone gives 0.0.0.7. A number too large keeps its low byte: 300 - 256 = 44.
  const Case cases[] = {{"1.2", "1|0|0|2"}, {"1.2.3.4", "1|2|3|4"}, {"300.1.2.3", "44|1|2|3"}, {"7", "0|0|0|7"}};
  // German numbers use the point for grouping and not for decimals, so this catches parsing or
  // formatting that follows the locale. setlocale gives null if the locale is not installed, which
  // ends the test here.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    for (const Case& c : cases) {
      ip->SetWindowText(c.text);
      EXPECT_EQ(Octets(), c.octets) << c.text;
    }
    ip->SetWindowText("1.2.3.4");
    EXPECT_EQ(ip->GetWindowText(), "1.2.3.4");
  }
  // The locale belongs to the whole process and has to be restored for later tests.
  std::setlocale(LC_ALL, "C");
  const uint8_t bytes[4] = {10, 0, 255, 7};
  EXPECT_EQ(SendFormMessage(ip, WM_XMLFORM_SETADDRESS, 0, reinterpret_cast<intptr_t>(bytes)), 1);
  EXPECT_EQ(Octets(), "10|0|255|7");
  uint8_t read[4] = {};
  // With true the exchange reads the control into the variable, with false it writes the variable
  // to the control.
  EXPECT_TRUE(DDX_IPAddress(form.get(), 15401, true, read));
  EXPECT_EQ(read[2], 255);
  std::string text = "4.3.2.1";
  EXPECT_TRUE(DDX_IPAddress(form.get(), 15401, false, text));
  // Emptied first, so the text compared below must come from the control.
  text.clear();
  EXPECT_TRUE(DDX_IPAddress(form.get(), 15401, true, text));
  EXPECT_EQ(text, "4.3.2.1");
  EXPECT_EQ(SendFormMessage(ip, IPAddressReadOnlyMessage, 1), 1);
  EXPECT_TRUE(ip->Octet(0)->isReadOnly());
}

TEST_F(IPAddress, OneFocusPairAndTheFrame) {
  FocusIp();
  // On focus the control grows by 4 pixels on each side, from (20, 20, 180, 44) to (16, 16, 184,
  // 48), and it shrinks back when the focus leaves.
  EXPECT_EQ(ToCRect(ip->geometry()), CRect(16, 16, 184, 48));
  QTest::keyClicks(ip->Octet(0), "1.");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(ip->geometry()), CRect(20, 20, 180, 44));
  // The period moved the focus from octet 0 to octet 1, yet no focus line appears for it: moves
  // between octets stay inside the control.
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15402 0", "focus 15401 1", "command 15401 768", "focus 15401 0",
                                                 "focus 15402 1"}));
  // Focus straight into an octet from outside counts as entering the control.
  form->log.clear();
  ip->Octet(2)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15402 0", "focus 15401 1"}));
}

TEST_F(IPAddress, ValidationAndTheDots) {
  XmlFormValidationRule rule{15401, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "7,15", "Address:", true};
  ip->SetValidationRule(&rule);
  // Starts as 1, so the 0 expected below proves that the handler wrote it. The return value 1 is
  // separate from this verdict.
  int result = 1;
  EXPECT_EQ(SendFormMessage(ip, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ip->GetToolTip()->GetText(), " Address: No Characters Found. ");
  EXPECT_TRUE(ip->Octet(0)->hasFocus());
  ip->SetWindowText("10.1.2.3");
  EXPECT_EQ(ip->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(ip->GetToolTip()->isVisible());

  other->setFocus();
  QApplication::processEvents();
  ip->SetTextColor(RGB(255, 0, 0));
  QFont big = ip->font();
  // A large bold font makes the dots big enough to hold pixels of nearly full red despite smoothed
  // edges.
  big.setPixelSize(20);
  big.setBold(true);
  ip->setFont(big);
  QImage image = ip->grab().toImage();
  int red = 0;
  const CRect point = ip->PointRect(0);
  // Scans all rows but just the columns around the first dot, to keep the digits of the octets out
  // of the count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = point.left + 2; x < point.right + 2; ++x) {
      const COLORREF c = PixelAt(image, x, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80) ++red;
    }
  EXPECT_GT(red, 0);
}

}  // namespace


namespace {

// In a dialog inside a dialog, Enter clicks the parent's default button and Escape cancels
// the grandparent.
TEST(IPAddressInDialogs, EnterAndEscape) {
  // Lives on the stack and owns the inner dialog, which in turn owns the button and the address
  // control, so nothing is deleted by hand.
  QDialog grand;
  auto* parent = new QDialog(&grand);
  auto* ok = new QPushButton("OK", parent);
  ok->setDefault(true);
  auto* ip = new CXMLFormIPAddressControl;
  ip->Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 170, 64), parent, 15410);
  QSignalSpy clicked(ok, &QPushButton::clicked);
  QSignalSpy rejected(&grand, &QDialog::rejected);
  grand.show();
  parent->show();
  QTest::keyClick(ip->Octet(1), Qt::Key_Return);
  EXPECT_EQ(clicked.count(), 1);
  // The rejection is counted on the outer dialog, although the key was pressed in a control of the
  // inner one.
  QTest::keyClick(ip->Octet(1), Qt::Key_Escape);
  EXPECT_EQ(rejected.count(), 1);
}

}  // namespace
