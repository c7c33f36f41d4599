#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemIPAddress.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

class IPAddressItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Network");
    m_ip = new COptionTreeItemIPAddress;
    m_tree->InsertItem(m_ip, m_category);
    m_ip->SetLabelText("Server Address");
    EXPECT_TRUE(m_ip->CreateIPAddressItem(0));
    EXPECT_FALSE(m_ip->CreateIPAddressItem(0));  // once only
    const uint8_t bytes[4] = {10, 0, 0, 1};
    m_ip->GetControl()->SetAddress(bytes);
    m_ip->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    m_other = new CTestTextItem("other");
    m_tree->InsertItem(m_other, m_category);
    m_other->SetLabelText("Other");
    ShowTree();
    m_tree->SetColumn(150);
    m_tree->RefreshLayout();
  }
  QLineEdit* Field(int i) { return m_ip->GetControl()->Octet(i); }
  // Clicks 40 pixels into the value, yet the first octet is expected to take the focus. The logs
  // are emptied last, so what the activation itself recorded does not count in the caller's
  // checks.
  void Activate() {
    QWidget* vp = m_tree->GetListWindow()->viewport();
    const CRect& v = m_ip->GetValueRect();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(v.left + 40, v.top + 5));
    ASSERT_TRUE(m_ip->GetControl()->isVisible());
    ASSERT_TRUE(Field(0)->hasFocus());
    m_calls.clear();
    m_sink.log.clear();
    TestHost().ClearLog();
  }
  COptionTreeItemIPAddress* m_ip = nullptr;
  CTestTextItem* m_other = nullptr;
};

// The 125 pixels split into a margin of 5, four octets of 25 with gaps of 5 between them, and a
// margin of 5: 5 + 4 x 25 + 3 x 5 + 5 = 125. A point starts where the octet before it ends, so the
// first is at 5 + 25 = 30.
TEST_F(IPAddressItemTest, FieldsAndPointsOfA125PixelValue) {
  EXPECT_EQ(m_ip->GetItemKind(), 12);
  CRect octets[4], points[3];
  m_ip->LayoutFields(125, 20, octets, points);
  const int lefts[4] = {5, 35, 65, 95};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(octets[i], CRect(lefts[i], 0, lefts[i] + 25, 20)) << i;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(points[k].left, 30 * (k + 1)) << k;
  // The control takes the layout.
  m_ip->GetControl()->resize(125, 20);
  // Qt holds back a hidden widget's resize event until it is shown, so the layout is asked for
  // directly.
  m_ip->GetControl()->Relayout();
  EXPECT_EQ(Field(1)->geometry(), QRect(35, 0, 25, 20));
}

TEST_F(IPAddressItemTest, DrawsTheAddressInWindowTextOrGrey) {
  m_ip->SetTextColor(RGB(200, 0, 0));  // not used for the value
  struct Case {
    bool readOnly, enabled;
    int color;
  } cases[] = {{false, true, COLOR_WINDOWTEXT}, {true, true, COLOR_GRAYTEXT}, {false, false, COLOR_GRAYTEXT}};
  // Read-only and a disabled tree must each grey the text on their own, and the red set above must
  // not show in any case.
  for (const Case& c : cases) {
    m_ip->SetReadOnly(c.readOnly);
    m_tree->setEnabled(c.enabled);
    CRecordingDC dc;
    m_ip->DrawValue(&dc, CRect(152, 21, 300, 41));
    const CRecordedOp* text = dc.FindText("10.0.0.1");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->crColor, HostSysColor(c.color));
  }
  m_tree->setEnabled(true);
  EXPECT_EQ(m_ip->GetValueText(), "10.0.0.1");
}

TEST_F(IPAddressItemTest, ThreeDigitsMoveOnAndTheEditStaysOpen) {
  Activate();
  QTest::keyClicks(Field(0), "192");
  EXPECT_TRUE(Field(1)->hasFocus());
  QTest::keyClick(Field(1), Qt::Key_Delete);  // Delete moves on as well
  EXPECT_TRUE(Field(2)->hasFocus());
  EXPECT_TRUE(m_ip->GetControl()->isVisible());
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_ip->HasFocus());
  // Up and Down stay in the field: the tree's selection does not move.
  QTest::keyClick(Field(2), Qt::Key_Down);
  EXPECT_EQ(m_tree->GetFocusedItem(), m_ip);
  EXPECT_TRUE(Field(2)->hasFocus());
}

TEST_F(IPAddressItemTest, ReturnEndsTheEdit) {
  // Nothing typed: the edit ends without the mediator.
  Activate();
  QTest::keyClick(Field(0), Qt::Key_Return);
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_sink.log.empty());
  EXPECT_FALSE(m_ip->HasFocus());
  // One digit then Return commits and notifies.
  Activate();
  // The octet holds "10", so two Backspaces empty it before the 7 goes in.
  QTest::keyClick(Field(0), Qt::Key_Backspace);
  QTest::keyClick(Field(0), Qt::Key_Backspace);
  QTest::keyClicks(Field(0), "7");
  QTest::keyClick(Field(0), Qt::Key_Return);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"commit Server Address", "refresh Server Address"}));
  EXPECT_EQ(m_sink.log, (std::vector<std::string>{std::to_string(OTN_ITEMCHANGED) + " Server Address"}));
  EXPECT_FALSE(m_ip->GetControl()->isVisible());
  EXPECT_EQ(m_ip->GetValueText(), "7.0.0.1");
}

TEST_F(IPAddressItemTest, AHostsSetWhileOpenIsNoUserChange) {
  // Only the user's octet edits count: a program's set then Return commits nothing.
  Activate();
  const uint8_t bytes[4] = {192, 168, 1, 2};
  m_ip->GetControl()->SetAddress(bytes);
  QTest::keyClick(Field(0), Qt::Key_Return);
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_sink.log.empty());
  EXPECT_FALSE(m_ip->GetControl()->isVisible());  // the ended edit leaves no open field
  EXPECT_FALSE(Field(0)->hasFocus());
  EXPECT_EQ(m_ip->GetValueText(), "192.168.1.2");
}

TEST_F(IPAddressItemTest, AnotherRowEndsTheEditWithTheChange) {
  Activate();
  QTest::keyClicks(Field(3), "9");
  const CRect& other = m_other->GetValueRect();
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(other.left + 5, other.top + 5));
  // front() needs a filled log. The commit must come first, while other entries may follow because
  // the click also acts on the second row.
  ASSERT_FALSE(m_calls.empty());
  EXPECT_EQ(m_calls.front(), "commit Server Address");
  EXPECT_NE(std::find(m_sink.log.begin(), m_sink.log.end(), std::to_string(OTN_ITEMCHANGED) + " Server Address"),
            m_sink.log.end());
}

TEST_F(IPAddressItemTest, AnOctetAbove255ShowsTheErrorBox) {
  Activate();
  QTest::keyClicks(Field(0), "300");
  ASSERT_FALSE(TestHost().Log().empty());
  // rfind with start 0 can match at the beginning only, so this compares the prefix.
  EXPECT_EQ(TestHost().Log().front().rfind("box Error|300 is not a valid entry.", 0), 0u) << TestHost().Log().front();
  EXPECT_TRUE(Field(0)->hasFocus());  // it stays on the bad octet
  // A narrower range is what the check uses.
  m_ip->GetControl()->SetFieldRange(1, 1, 100);
  // Emptying the log makes front() the box for octet 1, where 150 is below 255 but above the new
  // limit of 100.
  TestHost().ClearLog();
  QTest::keyClick(Field(0), Qt::Key_Tab);
  m_ip->GetControl()->SetFieldFocus(1);
  QTest::keyClicks(Field(1), "150");
  ASSERT_FALSE(TestHost().Log().empty());
  EXPECT_NE(TestHost().Log().front().find("between 1 and 100"), std::string::npos);
}

TEST_F(IPAddressItemTest, ControlOperations) {
  CXMLFormIPAddressControl* c = m_ip->GetControl();
  uint8_t b[4];
  // GetAddress returns how many octets are filled: 4 here, 0 after ClearAddress and 1 once a
  // single field is set. The value text still writes blank octets as 0.
  EXPECT_EQ(c->GetAddress(b[0], b[1], b[2], b[3]), 4);
  EXPECT_EQ(b[0], 10);
  EXPECT_FALSE(c->IsBlank());
  c->ClearAddress();
  EXPECT_TRUE(c->IsBlank());
  EXPECT_EQ(c->GetAddress(b[0], b[1], b[2], b[3]), 0);
  Field(2)->setText("5");
  EXPECT_EQ(c->GetAddress(b[0], b[1], b[2], b[3]), 1);
  EXPECT_EQ(b[2], 5);
  EXPECT_EQ(m_ip->GetValueText(), "0.0.5.0");
}

TEST_F(IPAddressItemTest, TheFocusedFieldKeepsItsRectangle) {
  Activate();
  const QRect placed = m_ip->GetControl()->geometry();
  CRecordingDC dc;
  // This rectangle is not the control's own, so a paint that moved the control would show up in
  // its geometry.
  m_ip->DrawValue(&dc, CRect(0, 100, 50, 120));  // a paint while focused draws and moves nothing
  EXPECT_TRUE(dc.Ops().empty());
  EXPECT_EQ(m_ip->GetControl()->geometry(), placed);
  EXPECT_TRUE(m_ip->GetControl()->isVisible());
}

TEST_F(IPAddressItemTest, GrabShowsTheFieldsAndPoints) {
  Activate();
  const QImage image = m_ip->GetControl()->grab().toImage();
  EXPECT_EQ(PixelAt(image, 1, 1), HostSysColor(COLOR_WINDOW));
  image.save("/tmp/pt5/ip-editor.png");
}

}  // namespace
