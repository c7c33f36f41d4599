/*
 * Tests the text edit item from opening to commit: which keys and focus changes end an edit, and
 * who is told. Mediators write to m_log with the text held at that moment, while the tree's sink
 * writes to m_sink, so a commit without a notification can be told from one with it. The fixture
 * makes two numeric rows and a multi-line one, and clears m_log after showing the tree. Later
 * tests cover drawing, number parsing, scrolling, the context menu and option changes on an
 * existing editor.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemEdit.h"

namespace {

// Logs the calls with the value the edit holds at each commit.
class CValueMediator : public CLoggingMediator {
 public:
  explicit CValueMediator(std::vector<std::string>* log) : CLoggingMediator(log), m_pLog(log) {}
  // Replaces the base class's entry for a commit with one that includes the text. The cast
  // requires the mediator to be attached to edit items only.
  void OnCommit(COptionTreeItem* item) override {
    std::string text;
    static_cast<COptionTreeItemEdit*>(item)->GetEditText(text);
    m_pLog->push_back("commit " + item->GetLabelText() + " = " + text);
  }

 private:
  std::vector<std::string>* m_pLog;
};

class EditItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 300, "Location");
    m_left = Make("Left", OT_EDIT_NUMERIC, 0, "12");
    m_right = Make("Right", OT_EDIT_NUMERIC, 0, "40");
    m_entries = Make("List Entries", OT_EDIT_MULTILINE, ES_WANTRETURN | ES_AUTOVSCROLL, "");
    ShowTree();
    m_log.clear();
  }
  COptionTreeItemEdit* Make(const char* label, uint32_t options, uint32_t styles, const char* text) {
    auto* item = new COptionTreeItemEdit;
    m_tree->InsertItem(item, m_category);
    item->SetLabelText(label);
    EXPECT_TRUE(item->CreateEditItem(options, styles, ""));
    item->SetEditText(std::string(text));
    item->SetNotifyMediator(new CValueMediator(&m_log), true);
    return item;
  }
  // Computed at the moment of the click, because opening or resizing rows can move the value cell.
  QPoint ValuePoint(COptionTreeItem* item) const {
    return QPoint(item->GetValueRect().left + 20, item->GetValueRect().top + 5);
  }
  std::vector<std::string> m_log;
  COptionTreeItemEdit *m_left = nullptr, *m_right = nullptr, *m_entries = nullptr;
};

// The sink writes into the same log as the mediators, so the order shows.
class CSharedSink : public COptionTreeNotifySink {
 public:
  explicit CSharedSink(std::vector<std::string>* log) : m_pLog(log) {}
  intptr_t OnNotify(const NMOPTIONTREE& nm) override {
    // Other notification codes are ignored, so just the change notice is placed among the
    // mediator's entries.
    if (nm.code == OTN_ITEMCHANGED) m_pLog->push_back("changed " + NameOf(nm.pItem));
    return 0;
  }
  void OnClickReport(uint32_t, int, COptionTreeItem*) override {}

 private:
  std::vector<std::string>* m_pLog;
};

TEST_F(EditItemTest, TypeThenPressAnotherRow) {
  CSharedSink sink(&m_log);
  m_tree->SetNotify(true, &sink, 2141, 1);
  QWidget* vp = m_tree->GetListWindow()->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, ValuePoint(m_left));
  QWidget* editor = m_left->GetEditor();
  ASSERT_TRUE(editor->isVisible());
  ASSERT_TRUE(editor->hasFocus());
  // The caret starts before the text, so typing would insert in front of "12". Selecting
  // everything first makes "34" replace it.
  EXPECT_EQ(static_cast<QLineEdit*>(editor)->cursorPosition(), 0);
  static_cast<QLineEdit*>(editor)->selectAll();
  QTest::keyClicks(editor, "34");
  m_log.clear();
  QTest::mouseClick(vp, Qt::LeftButton, {}, ValuePoint(m_right));
  // For Left: the loss commits with notification, the notifier applies once more, then
  // the deselection's calls.
  const std::vector<std::string> expected = {
      "commit Left = 34", "changed Left", "refresh Left", "commit Left = 34", "deselect Left", "commit Left = 34",
  };
  // Building the six-entry range below would read past the end of a shorter log. Entries after the
  // sixth, once Right takes over, are left open.
  ASSERT_GE(m_log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(m_log.begin(), m_log.begin() + 6), expected);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(m_right->GetEditor()->isVisible());
  int32_t value = 0;
  EXPECT_TRUE(m_left->GetEditValue(value));
  EXPECT_EQ(value, 34);
}

TEST_F(EditItemTest, EnterAndEscape) {
  m_left->Activate();
  QWidget* editor = m_left->GetEditor();
  ASSERT_TRUE(editor->hasFocus());
  QTest::keyClick(editor, Qt::Key_Escape);  // nothing typed: no notification
  EXPECT_TRUE(m_sink.log.empty());
  EXPECT_FALSE(m_left->IsActivated());
  m_left->Activate();
  // End moves the caret behind "12", so the 5 gives "125". Further down the 9 is typed without it
  // and lands in front, giving "9125".
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Escape);  // typed: committed and notified
  EXPECT_EQ(m_sink.log.back(), "-1105 Left");
  std::string text;
  m_left->GetEditText(text);
  EXPECT_EQ(text, "125");
  m_sink.log.clear();
  m_log.clear();
  m_left->Activate();
  QTest::keyClicks(editor, "9");
  // Return stores the text through the mediator and closes the edit without telling the sink,
  // unlike Escape after typing.
  QTest::keyClick(editor, Qt::Key_Return);  // OnCommit alone
  EXPECT_TRUE(m_sink.log.empty());
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ(m_log.back(), "commit Left = 9125");
  EXPECT_FALSE(editor->isVisible());
  // The numeric mask refuses a letter.
  TestHost().ClearLog();
  m_left->Activate();
  QTest::keyClicks(editor, "x");
  m_left->GetEditText(text);
  EXPECT_EQ(text, "9125");
  EXPECT_EQ(TestHost().Log().back(), "messagebeep 1");
}

TEST_F(EditItemTest, MultiLineEntries) {
  EXPECT_EQ(m_entries->GetItemHeight(), 75);
  EXPECT_TRUE(m_entries->IsLabelOnTop());
  m_entries->Activate();
  QWidget* editor = m_entries->GetEditor();
  ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(editor));
  QTest::keyClicks(editor, "a");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "b");
  QTest::keyClick(editor, Qt::Key_Return);
  std::string text;
  m_entries->GetEditText(text);
  // Each Return is read back as a carriage return and line feed, including the one at the end.
  EXPECT_EQ(text, "a\r\nb\r\n");
  EXPECT_TRUE(editor->isVisible());  // Enter made lines, no commit
  m_entries->CommitChanges(true);
  CRecordingDC dc;
  LOGFONT lf{};
  lf.lfHeight = -12;
  m_entries->DrawValue(&dc, CRect(152, 100, 300, 174));
  const auto texts = dc.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "a");
  EXPECT_EQ(texts[1]->text, "b");
  // Lines are drawn one text height plus two pixels apart.
  EXPECT_EQ(texts[1]->rect.top - texts[0]->rect.top, texts[0]->rect.Height() + 2);
}

TEST_F(EditItemTest, PasswordAndNumbers) {
  auto* secret = new COptionTreeItemEdit;
  m_tree->InsertItem(secret, m_category);
  secret->SetLabelText("Password");
  secret->SetOption(OT_EDIT_PASSWORD, 1);
  // The accented letter takes two bytes in UTF-8, so the string has six bytes but five characters.
  // Five stars show that characters are counted.
  secret->SetEditText(std::string("h\xC3\xA9llo"));
  CRecordingDC dc;
  secret->DrawValue(&dc, CRect(0, 0, 200, 20));  // no window yet: still stars
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_EQ(dc.Texts()[0]->text, "*****");
  EXPECT_EQ(secret->GetValueText(), "");  // no window: empty
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {{"12", true}, {"-5", false}, {"", false}, {"1e3", false}, {"3.5", true}, {"abc", false}};
  // A sign or an exponent makes the text non-numeric, while a decimal point is accepted even by
  // the integer overload.
  for (const Case& c : cases) {
    m_left->SetEditText(std::string(c.text));
    // Starting from 7 shows that a failed read really writes 0.0 instead of leaving the variable
    // alone.
    double d = 7;
    int32_t i = 7;
    EXPECT_EQ(m_left->GetEditValue(d), c.numeric) << c.text;
    EXPECT_EQ(m_left->GetEditValue(i), c.numeric) << c.text;
    if (!c.numeric) EXPECT_EQ(d, 0.0);
  }
  m_left->SetEditText(2.6);
  std::string text;
  m_left->GetEditText(text);
  // The double is rounded to a whole number; truncation would have given "2".
  EXPECT_EQ(text, "3");
}

TEST_F(EditItemTest, FocusToAnotherWindowAppliesAndStaysOpen) {
  m_left->Activate();
  ASSERT_TRUE(m_left->HasFocus());
  m_log.clear();
  QWidget other;
  ASSERT_TRUE(ShowActive(&other));
  // Activating another window commits once through the mediator, with no notice to the sink and no
  // deselection. The item still reports focus although the keyboard is elsewhere, and the editor
  // stays open.
  EXPECT_EQ(m_log, std::vector<std::string>{"commit Left = 12"});
  EXPECT_TRUE(m_left->GetEditor()->isVisible());
  EXPECT_TRUE(m_left->HasFocus());
  EXPECT_TRUE(m_sink.log.empty());
}

}  // namespace

namespace {

TEST_F(EditItemTest, NoEditorLeftAfterScrollingAndCollapsing) {
  m_tree->resize(300, 60);  // Left at 21, Right at 42, the entries below the view
  m_left->Activate();
  QWidget* editor = m_left->GetEditor();
  ASSERT_TRUE(editor->isVisible());
  // Left's row starts at 21 and is 21 high, so a scroll of 60 moves it completely out of view.
  m_tree->GetListWindow()->ScrollTo(60);  // Left above the view
  EXPECT_FALSE(editor->isVisible());
  m_tree->GetListWindow()->ScrollTo(0);
  EXPECT_TRUE(editor->isVisible());  // back with its row
  m_right->Activate();
  QWidget* right = m_right->GetEditor();
  ASSERT_TRUE(right->isVisible());
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));  // collapse
  EXPECT_FALSE(m_category->IsExpanded());
  EXPECT_FALSE(right->isVisible());
  // Left's editor was closed when Right was activated, and collapsing must not bring it back.
  EXPECT_FALSE(editor->isVisible());
}

}  // namespace

namespace {

// The edit's own context menu takes the focus as a popup: nothing commits, the edit stays.
TEST_F(EditItemTest, ContextMenuCommitsNothing) {
  m_left->Activate();
  QWidget* editor = m_left->GetEditor();
  ASSERT_TRUE(editor->hasFocus());
  // Typing first gives the edit a pending change, so a wrongly triggered commit or notification
  // would show up in the logs.
  QTest::keyClicks(editor, "7");
  m_log.clear();
  m_sink.log.clear();
  const QPoint at(5, 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
  QApplication::sendEvent(editor, &event);
  QApplication::processEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(m_log.empty());  // open: the focus went to the menu as a popup
  menu->close();
  QApplication::processEvents();
  // Closing the menu hands the focus back, and that return must not commit either.
  EXPECT_TRUE(m_log.empty());
  EXPECT_TRUE(m_sink.log.empty());
  EXPECT_TRUE(m_left->IsActivated());
  EXPECT_TRUE(editor->isVisible());
}

// An option change on an existing editor applies at once and keeps the text.
TEST_F(EditItemTest, OptionChangesApplyToTheOpenEditor) {
  QWidget* before = m_right->GetEditor();
  ASSERT_TRUE(qobject_cast<QLineEdit*>(before));
  m_right->SetOption(OT_EDIT_PASSWORD, 1);
  // Password mode is switched on the same widget, so pointers to the editor remain valid.
  EXPECT_EQ(m_right->GetEditor(), before);
  EXPECT_EQ(static_cast<QLineEdit*>(before)->echoMode(), QLineEdit::Password);
  m_right->SetOption(OT_EDIT_PASSWORD, 0);
  EXPECT_EQ(static_cast<QLineEdit*>(before)->echoMode(), QLineEdit::Normal);
  // Multi-line swaps the widget for the other kind; back again gives a line edit.
  struct Case {
    int set;
    bool multi;
    int height;
  } cases[] = {{1, true, 75}, {0, false, 21}};
  for (const Case& c : cases) {
    m_right->SetOption(OT_EDIT_MULTILINE, c.set);
    // The editor is fetched again after each change, since a pointer from before the swap refers
    // to the replaced widget.
    QWidget* editor = m_right->GetEditor();
    ASSERT_TRUE(editor) << c.set;
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(editor) != nullptr, c.multi) << c.set;
    EXPECT_EQ(m_right->GetItemHeight(), c.height) << c.set;
    EXPECT_EQ(m_right->IsLabelOnTop(), c.multi) << c.set;
    std::string text;
    m_right->GetEditText(text);
    // The text must be carried from one widget kind to the other in both directions.
    EXPECT_EQ(text, "40") << c.set;
  }
  // The numeric bit changes nothing of an existing edit.
  QWidget* left = m_left->GetEditor();
  m_left->SetOption(OT_EDIT_NUMERIC, 0);
  EXPECT_EQ(m_left->GetEditor(), left);
  EXPECT_EQ(m_left->GetItemHeight(), 21);
  // Replacing an editor could look like a loss of focus, so the log is checked for stray commits
  // after all the changes.
  EXPECT_TRUE(m_log.empty());  // no swap commits
}

}  // namespace
