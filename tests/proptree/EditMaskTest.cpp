/*
 * Tests mask checking of typed text at three levels. The static functions are called directly
 * first, TypeCharacter with a text, a selection and a character, Validate with a mask and a text.
 * Then a CEditMaskFilter is put on a real QLineEdit or QPlainTextEdit and keys, input-method
 * commits and a paste are sent through Qt. Refusals are seen in two ways: the edit's text stays as
 * it was, and the test host's log gains a "messagebeep 1" line, so a test clears that log before
 * it counts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "PropTreeTestSupport.h"
#include "proptree/EditMask.h"

namespace {

// An optional minus and then digits. Each group may be empty, so a lone "-" passes as the first
// key of a negative number. The anchors make the whole text count: "1-" and "12a" both fail.
const char* const kNumeric = "^(-?)([0-9]*)([0-9]*)$";

TEST(EditMaskKeys, TypedCharacterTable) {
  struct Case {
    const char* mask;
    const char* text;
    // Selection, limit and caret count characters, not bytes: the row with two characters in five
    // UTF-8 bytes has its end at 2. A limit of -1 means none. Typing replaces the selection before
    // the limit is applied, so "abc" with 1 to 2 selected takes a "Z" under limit 3 and gives
    // "aZc", while a fourth character at the end is refused.
    int32_t start, end;
    const char* ch;  // one UTF-8 character
    int32_t limit;
    bool accepted;
    const char* result;
    int32_t caret;
  } cases[] = {
      {".*", "", 0, 0, "a", -1, true, "a", 1},
      {".*", "ab", 1, 1, "~", -1, true, "a~b", 2},
      {kNumeric, "", 0, 0, "5", -1, true, "5", 1},
      {kNumeric, "", 0, 0, "-", -1, true, "-", 1},
      {kNumeric, "12", 2, 2, "a", -1, false, "12", 0},
      {kNumeric, "-1", 2, 2, "-", -1, false, "-1", 0},
      {kNumeric, "1", 1, 1, "-", -1, false, "1", 0},
      {kNumeric, "12", 0, 0, "-", -1, true, "-12", 1},
      {"#date#", "", 0, 0, "1", -1, false, "", 0},
      {"#DATE#", "", 0, 0, "x", -1, false, "", 0},
      {".*", "abcd", 1, 3, "X", -1, true, "aXd", 2},
      {".*", "abc", 3, 3, "d", 3, false, "abc", 0},
      {".*", "abc", 1, 2, "Z", 3, true, "aZc", 2},
      {kNumeric, "abc", 0, 1, "1", 3, false, "abc", 0},
      // One leading blank: removed, the selection one place left.
      {".*", " ab", 3, 3, "c", -1, true, "abc", 3},
      // Three leading blanks: removed, the selection three places left, never below 0.
      {".*", "   ab", 5, 5, "c", -1, true, "abc", 3},
      {".*", "   ab", 1, 1, "c", -1, true, "cab", 1},
      {kNumeric, "  12", 4, 4, "3", -1, true, "123", 3},
      // Characters beyond ASCII meet the mask like any other.
      {kNumeric, "1", 1, 1, "\xC3\xA9", -1, false, "1", 0},
      {".*", "a", 1, 1, "\xC3\xA4", -1, true, "a\xC3\xA4", 2},
      {".*", "\xC3\xA4", 1, 1, "\xE6\x97\xA5", 2, true, "\xC3\xA4\xE6\x97\xA5", 2},
      {".*", "\xC3\xA4\xE6\x97\xA5", 2, 2, "x", 2, false, "\xC3\xA4\xE6\x97\xA5", 0},
      // A mask that does not compile refuses every character.
      {"(ab", "", 0, 0, "a", -1, false, "", 0},
  };
  for (const Case& c : cases) {
    // TypeCharacter takes a whole code point, so a character of two or three UTF-8 bytes arrives
    // as one value.
    const uint32_t ch = QString::fromUtf8(c.ch).toUcs4().first();
    const MaskedKeyResult r = CEditMask::TypeCharacter(c.text, c.start, c.end, ch, c.limit, c.mask);
    EXPECT_EQ(r.bAccepted, c.accepted) << c.mask << " '" << c.text << "' + " << c.ch;
    // For a refused character just the refusal is compared; the result and caret columns of those
    // rows are not read.
    if (c.accepted) {
      EXPECT_EQ(r.sText, c.result) << c.mask << " '" << c.text << "' + " << c.ch;
      EXPECT_EQ(r.iCaret, c.caret) << c.mask << " '" << c.text << "' + " << c.ch;
    }
  }
}

// The result is the one-based position where the match begins, with 0 for no match: "b+" first
// fits "aabb" at index 2, giving 3. An empty match at the start therefore gives 1 and still counts
// as valid. A null text gives 0.
TEST(EditMaskKeys, ValidateGivesTheMatchOffset) {
  EXPECT_EQ(CEditMask::Validate("b+", "aabb"), 3);
  EXPECT_EQ(CEditMask::Validate(".*", ""), 1);
  EXPECT_EQ(CEditMask::Validate("x", "abc"), 0);
  EXPECT_EQ(CEditMask::Validate("x", nullptr), 0);
  EXPECT_EQ(CEditMask::Validate("#Date#", "1/1/2000"), 0);
  // Both sides in Windows-1252: a mask with a non-ASCII letter finds it.
  EXPECT_EQ(CEditMask::Validate("\xC3\xA4", "x\xC3\xA4"), 2);
  // A fresh mask accepts any text, has no length limit and answers 0 to Enter while no callback is
  // set.
  CEditMask mask;
  EXPECT_EQ(mask.GetMask(), ".*");
  EXPECT_EQ(mask.GetMaxLength(), -1);
  EXPECT_EQ(mask.CallEnterCallback("x"), 0);
  mask.SetEnterCallback([](const std::string& t) { return int32_t(t.size()); });
  EXPECT_EQ(mask.CallEnterCallback("abc"), 3);
}

// Types a text into an edit key by key and returns the beeps heard.
int TypeAndCountBeeps(QWidget* edit, const char* keys) {
  TestHost().ClearLog();
  QTest::keyClicks(edit, keys);
  int beeps = 0;
  // The comparison adds 1 for a beep and 0 for any other log line, so unrelated entries do no
  // harm.
  for (const std::string& line : TestHost().Log()) beeps += line == "messagebeep 1";
  return beeps;
}

// The mask is a fixture member and so outlives the edits and filters, which the tests create as
// locals and which work with a pointer to it.
class EditMaskWidgets : public ::testing::Test {
 protected:
  void SetUp() override { m_mask.SetMask(kNumeric); }
  CEditMask m_mask;
};

// Types "-1a2-3" into a fresh edit of either kind under the numeric mask.
template <typename Edit>
void ExpectNumericTyping(CEditMask* mask, QString (*text)(const Edit&), int (*caret)(const Edit&)) {
  Edit edit;
  // Declared after the edit, so the filter is destroyed before the widget it was given.
  CEditMaskFilter filter(&edit, mask);
  edit.show();
  edit.setFocus();
  // "-" and "1" pass, "a" beeps, "2" passes, the second "-" beeps because a minus fits only at the
  // front, and "3" passes. That leaves "-123" with the caret at 4.
  EXPECT_EQ(TypeAndCountBeeps(&edit, "-1a2-3"), 2);
  EXPECT_EQ(text(edit), "-123");
  EXPECT_EQ(caret(edit), 4);
}

TEST_F(EditMaskWidgets, NumericEditsRefuseLetters) {
  // The two widget classes share no call for text or caret, so each run passes its own readers.
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  ExpectNumericTyping<QLineEdit>(
      &m_mask, [](const QLineEdit& e) { return e.text(); }, [](const QLineEdit& e) { return e.cursorPosition(); });
  ExpectNumericTyping<QPlainTextEdit>(
      &m_mask, [](const QPlainTextEdit& e) { return e.toPlainText(); },
      [](const QPlainTextEdit& e) { return e.textCursor().position(); });
}

TEST_F(EditMaskWidgets, PlainTextCountsLineBreaksAsTwo) {
  CEditMask any;
  QPlainTextEdit edit;
  CEditMaskFilter filter(&edit, &any);
  auto adapter = MakeMaskedTextAdapter(&edit);
  edit.setPlainText("ab\ncd");
  QTextCursor cursor = edit.textCursor();
  cursor.setPosition(4);  // between c and d
  edit.setTextCursor(cursor);
  // Started at -1, so an output that Selection() leaves unset fails the checks below.
  int32_t start = -1, end = -1;
  adapter->Selection(&start, &end);
  EXPECT_EQ(adapter->Text(), "ab\r\ncd");
  // The adapter writes the line break as "\r\n", so the widget's position 4 becomes 5.
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);
  QTest::keyClick(&edit, 'X');
  EXPECT_EQ(edit.toPlainText(), "ab\ncXd");
  // The new caret is turned back into the widget's own count: after "ab", one break, "c" and "X"
  // that is 5, not 6.
  EXPECT_EQ(edit.textCursor().position(), 5);
}

TEST_F(EditMaskWidgets, LimitCountsCharactersNotBytes) {
  CEditMask any;
  any.SetMaxLength(2);
  QLineEdit edit;
  CEditMaskFilter filter(&edit, &any);
  edit.setText(QString::fromUtf8("\xC3\xA4"));  // set text is never cut
  edit.setCursorPosition(1);
  // The umlaut is one character in two bytes. With a limit of 2 there is room for "b", and "c"
  // beeps; a count in bytes would already refuse "b".
  EXPECT_EQ(TypeAndCountBeeps(&edit, "bc"), 1);
  EXPECT_EQ(edit.text(), QString::fromUtf8("\xC3\xA4") + "b");
  edit.setText("abcdef");
  EXPECT_EQ(edit.text(), "abcdef");
}

// The callback's answer decides who gets Enter: 0 passes the key on to the edit, which then emits
// returnPressed, and 1 keeps it from the edit.
TEST_F(EditMaskWidgets, EnterAsksTheCallback) {
  QLineEdit edit;
  CEditMaskFilter filter(&edit, &m_mask);
  QSignalSpy returns(&edit, &QLineEdit::returnPressed);
  edit.setText("12");
  QTest::keyClick(&edit, Qt::Key_Return);  // no callback: the edit gets it
  EXPECT_EQ(returns.count(), 1);
  std::string seen;
  int32_t answer = 0;
  // Both locals are captured by reference, so changing answer later changes what the installed
  // callback returns.
  m_mask.SetEnterCallback([&](const std::string& t) {
    seen = t;
    return answer;
  });
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(returns.count(), 2);
  EXPECT_EQ(seen, "12");
  answer = 1;
  // The keypad's Enter takes the same way as Return; the count stays at 2 because the callback now
  // answers 1.
  QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(returns.count(), 2);
}

// Text from an input method comes as a commit string and not as key presses, so it needs its own
// check. A refused commit leaves the text alone and beeps once; a commit of several characters,
// such as "23", can go in together.
TEST_F(EditMaskWidgets, InputMethodCommitsAreChecked) {
  QLineEdit edit;
  CEditMaskFilter filter(&edit, &m_mask);
  edit.show();
  edit.setText("1");
  edit.setCursorPosition(1);
  TestHost().ClearLog();
  QInputMethodEvent refused;
  refused.setCommitString(QString::fromUtf8("\xC3\xA9"));
  QApplication::sendEvent(&edit, &refused);
  EXPECT_EQ(edit.text(), "1");
  ASSERT_EQ(TestHost().Log().size(), 1u);
  EXPECT_EQ(TestHost().Log()[0], "messagebeep 1");
  QInputMethodEvent digits;
  digits.setCommitString("23");
  QApplication::sendEvent(&edit, &digits);
  EXPECT_EQ(edit.text(), "123");
}

// The mask guards typed characters, not the whole content. The pasted "x-y" does not fit the
// numeric mask and still stays, and Backspace may leave "x-", which does not fit either.
TEST_F(EditMaskWidgets, PasteAndBackspaceAreUnchecked) {
  QLineEdit edit;
  CEditMaskFilter filter(&edit, &m_mask);
  edit.show();
  edit.setFocus();
  QApplication::clipboard()->setText("x-y");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "x-y");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), "x-");
}

}  // namespace
