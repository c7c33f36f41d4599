/*
 * Tests the edit field and button that the property tree places over a row, here on a dialog that
 * acts as their host. Each control reports keys, clicks and focus losses to the host, and a
 * non-zero answer makes it hide. The host writes the reports to a log as sender, reason and
 * detail, which the tests compare as text. The dialog must be shown and active before the controls
 * are, as they could not get the keyboard focus otherwise.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "TreeTestSupport.h"
#include "proptree/InPlaceControls.h"

namespace {

// A parent that logs every report and gives a set answer.
class CHostWindow : public QDialog, public CInPlaceControlHost {
 public:
  // For a focus report the detail is the address of the window gaining the focus, which changes
  // from run to run, so it is replaced by a name. For other reasons it stays a number: "edit 1 13"
  // is the Return key in the edit, and "null 2 1043" a click on the button made with id 1043.
  intptr_t OnInPlaceControlNotify(const InPlaceControlNotify& n) override {
    std::string detail = std::to_string(n.iDetail);
    if (n.iReason == IPC_REASON_FOCUS)
      detail = n.iDetail == reinterpret_cast<intptr_t>(button) ? "button"
               : n.iDetail == reinterpret_cast<intptr_t>(edit) ? "edit"
               : n.iDetail == 0                                  ? "0"
                                                                 : "other";
    log.push_back(std::string(n.pSender == edit ? "edit " : n.pSender ? "button " : "null ") +
                  std::to_string(n.iReason) + " " + detail);
    // Moves the focus while the button is still inside its click report.
    if (n.iReason == IPC_REASON_CLICK && focusEditOnClick) edit->setFocus();
    return answer;
  }
  bool focusEditOnClick = false;
  std::vector<std::string> log;
  intptr_t answer = 0;
  CInPlaceEdit* edit = nullptr;
  CInPlaceButton* button = nullptr;
};

class InPlaceControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.resize(300, 100);
    m_default = new QPushButton("OK", &m_host);
    m_default->setGeometry(200, 60, 80, 30);
    // A dialog with a default button would react to Return by clicking it, so a key that slipped
    // past the controls would become visible to the tests.
    m_default->setDefault(true);
    m_host.edit = new CInPlaceEdit(&m_host);
    m_host.button = new CInPlaceButton(&m_host, 1043);
    ASSERT_TRUE(ShowActive(&m_host));
    m_host.edit->setText("Customer");
    m_host.edit->Show(QRect(10, 10, 150, 20));
    m_host.button->Show(QRect(160, 10, 20, 20));
    m_host.log.clear();
  }
  CHostWindow m_host;
  QPushButton* m_default = nullptr;
};

TEST_F(InPlaceControlsTest, ShowTakesFocusOnceAndIgnoresEmptyRects) {
  CInPlaceEdit* edit = m_host.edit;
  EXPECT_TRUE(edit->isVisible());
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), QString("Customer"));
  // A second Show neither moves nor resizes a visible edit; it has to be hidden first to be placed
  // anew.
  edit->Show(QRect(0, 50, 90, 20));  // already visible: stays where it is
  EXPECT_EQ(edit->geometry(), QRect(10, 10, 150, 20));
  EXPECT_EQ(edit->textMargins().left(), 2);
  edit->Hide();
  EXPECT_FALSE(edit->isVisible());
  EXPECT_TRUE(m_host.hasFocus());  // the parent has the focus, nothing reported meanwhile
  EXPECT_TRUE(m_host.log.empty());
  edit->Show(QRect());
  EXPECT_FALSE(edit->isVisible());
  EXPECT_FALSE(m_host.button->hasFocus());  // showing the button leaves the focus alone
}

TEST_F(InPlaceControlsTest, KeysAreReportedAndConsumed) {
  QSignalSpy accepted(&m_host, &QDialog::accepted);
  QSignalSpy rejected(&m_host, &QDialog::rejected);
  QSignalSpy pressed(m_default, &QPushButton::clicked);
  struct Case {
    Qt::Key key;
    intptr_t answer;
    const char* report;
    bool visibleAfter;
  } cases[] = {
      {Qt::Key_Return, 0, "edit 1 13", true},
      {Qt::Key_Enter, 0, "edit 1 13", true},
      {Qt::Key_Escape, 0, "edit 1 27", true},
      {Qt::Key_Return, 1, "edit 1 13", false},
  };
  for (const Case& c : cases) {
    // This brings the edit back if a case has hidden it and does nothing while it is visible.
    m_host.edit->Show(QRect(10, 10, 150, 20));
    m_host.edit->setFocus();
    m_host.log.clear();
    m_host.answer = c.answer;
    QTest::keyClick(m_host.edit, c.key);
    ASSERT_FALSE(m_host.log.empty());
    EXPECT_EQ(m_host.log.front(), c.report);
    EXPECT_EQ(m_host.edit->isVisible(), c.visibleAfter) << c.report;
    EXPECT_EQ(m_host.edit->text(), QString("Customer"));  // no new line
  }
  m_host.answer = 0;
  m_host.log.clear();
  m_host.button->setFocus();
  QTest::keyClick(m_host.button, Qt::Key_Escape);
  EXPECT_EQ(m_host.log, std::vector<std::string>{"button 1 27"});
  // Counts cannot be negative, so a sum of 0 proves that the dialog was neither accepted nor
  // rejected and its default button not clicked.
  EXPECT_EQ(accepted.count() + rejected.count() + pressed.count(), 0);
  EXPECT_TRUE(m_host.isVisible());
}

TEST_F(InPlaceControlsTest, ClickOnTheButtonReportsTheEditsLossFirst) {
  m_host.answer = 0;
  QTest::mouseClick(m_host.button, Qt::LeftButton);
  // The mouse press takes the focus from the edit before the release makes the click, hence the
  // order. The button's own report comes with a null sender, so the host knows it by the id.
  const std::vector<std::string> expected = {"edit 3 button", "null 2 1043"};
  EXPECT_EQ(m_host.log, expected);
  EXPECT_TRUE(m_host.edit->isVisible());
  EXPECT_TRUE(m_host.button->isVisible());
  // The button losing the focus to the edit reports with a null sender; an answer hides it.
  m_host.log.clear();
  m_host.answer = 1;
  m_host.edit->setFocus();
  EXPECT_EQ(m_host.log, std::vector<std::string>{"null 3 edit"});
  EXPECT_FALSE(m_host.button->isVisible());
}

TEST_F(InPlaceControlsTest, FocusMovedByTheHostDuringAClickIsNotReported) {
  m_host.focusEditOnClick = true;
  QTest::mouseClick(m_host.button, Qt::LeftButton);
  // The edit regains the focus within the click report, yet no "null 3 edit" may follow as it does
  // in the test above.
  const std::vector<std::string> expected = {"edit 3 button", "null 2 1043"};
  EXPECT_EQ(m_host.log, expected);
  EXPECT_TRUE(m_host.edit->hasFocus());
}

}  // namespace
