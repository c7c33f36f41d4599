#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>

#include "TreeTestSupport.h"

namespace {

// The test kind recording what the base hands it of the editor's focus.
class CFocusLoggingItem : public CTestTextItem {
 public:
  using CTestTextItem::CTestTextItem;
  void OnEditorFocusIn() override { log.push_back("in"); }
  void OnEditorFocusOut(QWidget*, Qt::FocusReason reason, bool inside) override {
    log.push_back(std::string("out ") + (inside ? "inside" : "outside") +
                  (reason == Qt::PopupFocusReason ? " popup" : ""));
  }
  std::vector<std::string> log;
};

class EditorFocusTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Rows");
    m_item = new CFocusLoggingItem("value");
    m_tree->InsertItem(m_item, m_category);
    m_item->SetLabelText("Edited");
    m_other = new CTestTextItem("other");
    m_tree->InsertItem(m_other, m_category);
    m_other->SetLabelText("Other");
    ShowTree();
  }
  void Open() {
    QApplication::setActiveWindow(&m_host);
    const CRect& v = m_item->GetValueRect();
    QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(v.left + 30, v.top + 5));
    ASSERT_NE(m_item->GetEditor(), nullptr);
    ASSERT_TRUE(m_item->GetEditor()->hasFocus());
  }
  CFocusLoggingItem* m_item = nullptr;
  CTestTextItem* m_other = nullptr;
};

TEST_F(EditorFocusTest, TheBaseHandsTheKindItsEditorsFocus) {
  Open();
  EXPECT_EQ(m_item->log, (std::vector<std::string>{"in"}));
  // Another row: a loss inside the tree.
  m_item->log.clear();
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(m_item->log, (std::vector<std::string>{"out inside"}));

  // Another top-level window: outside.
  m_item->GetEditor()->setFocus(Qt::OtherFocusReason);
  m_item->log.clear();
  QWidget second;
  auto* button = new QPushButton(QStringLiteral("elsewhere"), &second);
  ASSERT_TRUE(ShowActive(&second));
  button->setFocus(Qt::OtherFocusReason);
  ASSERT_FALSE(m_item->log.empty());
  EXPECT_EQ(m_item->log.front(), "out outside");

  // A popup's focus comes with its reason.
  m_item->log.clear();
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(m_item->GetEditor(), &popup);
  ASSERT_FALSE(m_item->log.empty());
  EXPECT_NE(m_item->log.back().find("popup"), std::string::npos);
}

TEST_F(EditorFocusTest, DestroyedEditorReportsNothing) {
  Open();
  m_item->log.clear();
  m_item->DestroyEditor();
  EXPECT_TRUE(m_item->log.empty());
}

TEST_F(EditorFocusTest, ReturnAndEscapeAreTheEditorsNotTheDialogsShortcuts) {
  Open();
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    override.ignore();
    QApplication::sendEvent(m_item->GetEditor(), &override);
    EXPECT_TRUE(override.isAccepted()) << key;
  }
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
  other.ignore();
  QApplication::sendEvent(m_item->GetEditor(), &other);
  EXPECT_FALSE(other.isAccepted());
}

}  // namespace
