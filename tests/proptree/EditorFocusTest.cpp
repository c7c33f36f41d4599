/*
 * Tests who gets focus changes, keys and mouse presses while a row's in-place editor is open. The
 * fixture builds a small tree and opens the editor with a real click; a logging row records the
 * focus calls it receives, while the sink's log shows what the tree notified. The tests then move
 * the focus, send keys, destroy the editor or delete the whole tree. Logs are cleared after the
 * editor is opened, so that the entries left belong to the step under test. One test uses a real
 * dialog, where Return and Escape have a meaning of their own.
 */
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
  // Gives entries such as "out inside" or "out outside popup". The popup reason is the one reason
  // written down; other reasons leave no trace in the log.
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
  // Activates the window first, because a widget in an inactive window does not report hasFocus().
  // The click lands inside the value part of the row, 30 pixels from its left edge. A failing
  // ASSERT here leaves Open() but does not by itself end the calling test.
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
  // The list window belongs to the tree, so the row must see this loss as inside.
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(m_item->log, (std::vector<std::string>{"out inside"}));

  // Another top-level window: outside.
  m_item->GetEditor()->setFocus(Qt::OtherFocusReason);
  m_item->log.clear();
  // Without a parent this widget is a window of its own, so activating it takes the focus out of
  // the tree altogether.
  QWidget second;
  auto* button = new QPushButton(QStringLiteral("elsewhere"), &second);
  ASSERT_TRUE(ShowActive(&second));
  button->setFocus(Qt::OtherFocusReason);
  // Has to be an ASSERT, since front() on an empty vector is undefined.
  ASSERT_FALSE(m_item->log.empty());
  EXPECT_EQ(m_item->log.front(), "out outside");

  // A popup's focus comes with its reason.
  m_item->log.clear();
  // Sent straight to the editor, which gives the popup reason without opening a menu.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(m_item->GetEditor(), &popup);
  ASSERT_FALSE(m_item->log.empty());
  EXPECT_NE(m_item->log.back().find("popup"), std::string::npos);
}

// The editor has the focus when it is destroyed, and Qt takes the focus from a widget that goes
// away. That loss must not reach the row as if the user had left the editor.
TEST_F(EditorFocusTest, DestroyedEditorReportsNothing) {
  Open();
  m_item->log.clear();
  m_item->DestroyEditor();
  EXPECT_TRUE(m_item->log.empty());
}

// Qt sends ShortcutOverride before it looks for a shortcut. A widget that accepts it gets the key
// as an ordinary press, and the window's shortcut does not fire.
TEST_F(EditorFocusTest, ReturnAndEscapeAreTheEditorsNotTheDialogsShortcuts) {
  Open();
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    // Qt events start out accepted. Without ignore() the check below would pass even if nobody
    // handled the event.
    override.ignore();
    QApplication::sendEvent(m_item->GetEditor(), &override);
    EXPECT_TRUE(override.isAccepted()) << key;
  }
  // A key the editor has no use for stays ignored, so a window shortcut on F5 can still fire while
  // a value is edited.
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
  other.ignore();
  QApplication::sendEvent(m_item->GetEditor(), &other);
  EXPECT_FALSE(other.isAccepted());
}

}  // namespace

namespace {

// Qt offers a key or mouse press that a widget ignores to its parent. If the list got Down that
// way, the focused row could change in the middle of an edit. The row, the editor's focus and the
// empty notification log are checked together.
TEST_F(EditorFocusTest, KeysAndPressesTheEditorLeavesNeverReachTheList) {
  Open();
  QWidget* editor = m_item->GetEditor();
  m_sink.log.clear();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(editor, key);
    EXPECT_EQ(m_tree->GetFocusedItem(), m_item) << key;
    EXPECT_TRUE(editor->hasFocus()) << key;
  }
  // A press the editor ignores (the right button) does not select the row under it.
  QTest::mouseClick(editor, Qt::RightButton, {}, QPoint(3, 3));
  QTest::mouseClick(editor, Qt::MiddleButton, {}, QPoint(3, 3));
  EXPECT_EQ(m_tree->GetFocusedItem(), m_item);
  EXPECT_TRUE(m_sink.log.empty());
}

// In a QDialog Return presses the default button and Escape rejects the dialog. Keys sent to the
// focused editor must do neither.
TEST(EditorFocusDialog, ReturnAndEscapeNeitherCloseNorPressTheDefault) {
  QDialog dialog;
  dialog.resize(320, 240);
  auto* tree = new COptionTree(&dialog);
  tree->setGeometry(0, 0, 300, 180);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setGeometry(200, 200, 80, 24);
  ok->setDefault(true);
  int pressed = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
  auto* category = new COptionTreeItem;
  category->SetLabelText("Rows");
  tree->InsertItem(category);
  auto* item = new CTestTextItem("value");
  tree->InsertItem(item, category);
  item->SetLabelText("Edited");
  category->Expand(true);
  ASSERT_TRUE(ShowActive(&dialog));
  // The click position is taken from the row's value rectangle, so the layout must be up to date
  // before it is read.
  tree->RefreshLayout();
  QApplication::processEvents();
  const CRect& v = item->GetValueRect();
  QTest::mouseClick(tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(v.left + 30, v.top + 5));
  ASSERT_NE(item->GetEditor(), nullptr);
  ASSERT_TRUE(item->GetEditor()->hasFocus());
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(item->GetEditor(), key);
  EXPECT_TRUE(dialog.isVisible());
  // A rejected dialog has the result 0 too, so Escape is caught by the visibility check and this
  // one covers acceptance.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(pressed, 0);
}

TEST_F(EditorFocusTest, DeletingTheTreeWithAFocusedEditorNotifiesNothing) {
  Open();
  m_sink.log.clear();
  m_calls.clear();
  // The editor is still open and focused here, so its end could look like a finished edit.
  // Deleting the tree must neither commit the value nor send a change notification.
  delete m_tree;
  m_tree = nullptr;
  // Runs queued events as well, so that a late notification would also show up in the logs.
  QApplication::processEvents();
  for (const std::string& s : m_sink.log) EXPECT_EQ(s.find(std::to_string(OTN_ITEMCHANGED)), std::string::npos) << s;
  EXPECT_TRUE(std::find(m_calls.begin(), m_calls.end(), "commit Edited") == m_calls.end());
}

}  // namespace

namespace {

// The test kind committing on Return, as the edit kinds do.
class CReturnCommitItem : public CTestTextItem {
 public:
  using CTestTextItem::CTestTextItem;
  // The signal is connected only when this call creates the editor. Connecting at each activation
  // would add up, and one Return would then commit several times. The test for an existing editor
  // must come before the base call, which creates it.
  void OnActivate() override {
    const bool fresh = !GetEditor();
    CTestTextItem::OnActivate();
    if (fresh)
      QObject::connect(static_cast<QLineEdit*>(GetEditor()), &QLineEdit::returnPressed, [this] { CommitChanges(true); });
  }
};

TEST_F(EditorFocusTest, PartlyVisibleRowScrollsAndItsEditorKeepsTheFocus) {
  auto* low = new CReturnCommitItem("low");
  m_tree->InsertItem(low, m_category);
  low->SetLabelText("Low");
  m_tree->resize(300, 75);  // rows of 21: "Low" (63 to 84) is cut by the bottom edge
  QApplication::setActiveWindow(&m_host);
  QApplication::processEvents();
  // Lays the rows out for the new height at once, so that the rectangle read next is current.
  m_tree->GetListWindow()->RunGeometry();
  // A copy, because scrolling moves the row and the click needs the old place. Three pixels below
  // the top still hits the visible strip: 66 in a tree 75 high.
  const CRect before = low->GetValueRect();
  ASSERT_LT(before.top, m_tree->GetListWindow()->ClientHeight());
  ASSERT_GT(before.bottom, m_tree->GetListWindow()->ClientHeight());
  m_sink.log.clear();
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(before.left + 30, before.top + 3));
  QApplication::processEvents();
  ASSERT_NE(low->GetEditor(), nullptr);
  EXPECT_GT(m_tree->GetScrollY(), 0);  // scrolled into view first
  EXPECT_TRUE(low->GetEditor()->hasFocus());  // and the editor kept the focus
  EXPECT_EQ(low->GetEditor()->geometry().top(), low->GetValueRect().top);
  // Return: one change notification, the editor hidden, the focus on the list.
  m_sink.log.clear();
  QTest::keyClick(low->GetEditor(), Qt::Key_Return);
  // Exactly one: the focus loss that comes with hiding the editor must not report the change a
  // second time.
  EXPECT_EQ(std::count(m_sink.log.begin(), m_sink.log.end(), std::to_string(OTN_ITEMCHANGED) + " Low"), 1);
  EXPECT_FALSE(low->GetEditor()->isVisible());
  EXPECT_TRUE(m_tree->GetListWindow()->hasFocus());
}

}  // namespace
