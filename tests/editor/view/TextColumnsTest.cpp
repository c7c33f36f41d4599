// Columns, characters, words, tab expansion and the clipboard forms of one line.
#include <gtest/gtest.h>

#include "editor/view/TextColumns.h"

using namespace hx::editor;

TEST(TextColumnsTest, ColumnsFollowTabStopsAndCountUtf8AsOne) {
  struct Case {
    const char* line;
    int index;
    int column;
  } cases[] = {
      {"a\tb", 2, 4}, {"\tx", 1, 4}, {"ab\t", 3, 4}, {"abcd\t", 5, 8},
      {"\xC3\xA4\tb", 3, 4},          // ä is one column
      {"\xC3\xA4" "b", 3, 2},
      {"\xFF" "b", 1, 1},             // a broken byte is one character
      {"abc", 9, 3},                  // past the end: the line's width
  };
  for (const Case& c : cases) EXPECT_EQ(CharToColumn(c.line, c.index, 4), c.column) << c.line << " @" << c.index;
  EXPECT_EQ(LineColumns("\t\t", 4), 8);
}

TEST(TextColumnsTest, ColumnToCharRoundsByHalfATab) {
  // A tab and one letter: column 5 is after the letter, 2 before the tab, 3 after it.
  struct Case {
    int column;
    int index;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {9, 2}};
  for (const Case& c : cases) EXPECT_EQ(ColumnToChar("\tx", c.column, 4), c.index) << c.column;
  EXPECT_EQ(ColumnToChar("\xC3\xA4z", 1, 4), 2);  // never inside a sequence
}

TEST(TextColumnsTest, CharacterStepsNeverSplitASequence) {
  const std::string line = "a\xC3\xA4\xE2\x82\xAC\xFF" "b";  // a ä € 0xFF b
  std::vector<int> forward;
  for (int i = 0; i < int(line.size()); i = NextCharIndex(line, i)) forward.push_back(i);
  EXPECT_EQ(forward, (std::vector<int>{0, 1, 3, 6, 7}));
  EXPECT_EQ(PrevCharIndex(line, 6), 3);
  EXPECT_EQ(PrevCharIndex(line, 3), 1);
  EXPECT_EQ(CharStartAt(line, 4), 3);
  EXPECT_EQ(CharStartAt(line, 2), 1);
  EXPECT_EQ(CountChars(line, int(line.size())), 5);
  // A lone continuation byte is a character of its own.
  EXPECT_EQ(CharStartAt("\x80\x80", 1), 1);
}

TEST(TextColumnsTest, WordClassesIncludeNonAsciiLetters) {
  const std::string line = "x_\xC3\xA4 \xE2\x82\xAC";  // x _ ä space €
  EXPECT_TRUE(IsWordCharAt(line, 0));
  EXPECT_TRUE(IsWordCharAt(line, 1));
  EXPECT_TRUE(IsWordCharAt(line, 2));
  EXPECT_FALSE(IsWordCharAt(line, 4));
  EXPECT_TRUE(IsSpaceAt(line, 4));
  EXPECT_FALSE(IsWordCharAt(line, 5));  // the euro sign is a symbol
  EXPECT_TRUE(IsWordCharBefore(line, 4));
}

TEST(TextColumnsTest, ExpandTabsWithAndWithoutWhitespaceMarks) {
  std::string out;
  ExpandTabs("a\tb", 0, 3, 4, false, out);
  EXPECT_EQ(out, "a   b");
  ExpandTabs("a\tb", 0, 3, 4, true, out);
  EXPECT_EQ(out, "a\xBB  b");
  ExpandTabs("a\tb c", 1, 1, 4, false, out);  // the tab stop is the line's
  EXPECT_EQ(out, "   ");
  ExpandTabs("b c", 0, 3, 4, true, out);
  EXPECT_EQ(out, "b\x95" "c");
  ExpandTabs("abc", 0, 0, 4, false, out);
  EXPECT_EQ(out, "");
}

TEST(TextColumnsTest, DisplayTextKeepsOneCharacterPerByteThatIsNotUtf8) {
  EXPECT_EQ(DisplayText("a\xC3\xA4"), "a\xC3\xA4");
  EXPECT_EQ(DisplayText("\x80"), "\xE2\x82\xAC");   // Windows-1252 euro
  EXPECT_EQ(DisplayText("\x81"), "\xC2\x81");       // undefined: the C1 control
  EXPECT_EQ(DisplayText("\xBB\x95"), "\xC2\xBB\xE2\x80\xA2");  // the whitespace marks
  EXPECT_EQ(DisplayText(std::string("\0", 1)), "\xE2\x90\x80");  // NUL keeps its column
}

TEST(TextColumnsTest, FindInLineWholeWordAndOverlaps) {
  EXPECT_EQ(FindInLine("xab ab", "ab", true), 4);
  EXPECT_EQ(FindInLine("xab ab", "ab", false), 1);
  EXPECT_EQ(FindInLine("ab", "abc", false), -1);
  EXPECT_EQ(FindInLine("\xC3\xA4" "ab ab", "ab", true), 5);  // ä is a word character
  EXPECT_EQ(FindInLine("anything", "", false), -1);
}

TEST(TextColumnsTest, ClipboardFormsConvertLineEndsAndBytes) {
  const std::u32string out = BytesToClipboard(std::string("a\r\nb\xFF\0c", 7));
  EXPECT_EQ(out, (std::u32string{U'a', U'\n', U'b', U'\u00FF', U'\0', U'c'}));
  EXPECT_EQ(BytesToClipboard("\x80"), std::u32string(U"\u20AC"));
  EXPECT_EQ(ClipboardToBytes(U"a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(ClipboardToBytes(U"\u00E4"), "\xC3\xA4");
}
