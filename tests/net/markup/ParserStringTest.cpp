/*
 * Checks the growable string and the table that maps names to numbers. The string tests follow
 * text, length and capacity through appending, cutting, trimming and splitting, including null
 * input and multi-byte UTF-8 characters. The table tests cover letter case in keys, the hash
 * formula, removal and a full walk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/markup/VMParserHashTable.h"
#include "net/markup/VMParserString.h"

// Compare returns 1 for equal and 0 for different, unlike strcmp, and a second argument of 1 makes
// case count. A string made from null equals nothing, not even empty text.
TEST(ParserString, NullTextIsEmptyAndEqualsNothing) {
  VMParserString s(static_cast<const char*>(nullptr));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ("", s.GetText());
  EXPECT_EQ(0, s.Compare("", 1));
  EXPECT_EQ(0, s.Compare("", 0));
  VMParserString word("Word");
  EXPECT_EQ(1, word.Compare("word", 0));
  EXPECT_EQ(0, word.Compare("word", 1));
  EXPECT_EQ(0, word.Compare(nullptr, 1));
}

// Both capacities are the length before the append plus ten: 0 + 10 = 10 and 9 + 10 = 19.
TEST(ParserString, AppendCharGrowsByTheStep) {
  VMParserString s;
  ASSERT_EQ(1, s.AppendChar('a'));
  EXPECT_EQ(10, s.GetCapacity());
  for (int i = 0; i < 8; ++i) s.AppendChar('b');
  EXPECT_EQ(9, s.GetLength());
  EXPECT_EQ(10, s.GetCapacity());
  s.AppendChar('c');  // the tenth character grows the buffer again
  EXPECT_EQ(19, s.GetCapacity());
  EXPECT_STREQ("abbbbbbbbc", s.GetText());
}

TEST(ParserString, AppendAndCapacity) {
  VMParserString s("abcdef");
  EXPECT_EQ(0, s.Append(nullptr));
  EXPECT_STREQ("abcdef", s.GetText());
  ASSERT_EQ(1, s.SetCapacity(3));
  EXPECT_STREQ("abc", s.GetText());
  EXPECT_EQ(3, s.GetLength());
  ASSERT_EQ(1, s.SetCapacity(40));
  EXPECT_STREQ("abc", s.GetText());
  s.Append("de");
  EXPECT_STREQ("abcde", s.GetText());
  // Appending a string's own text.
  s.Append(s.GetText() + 3);
  // The source lies in the string's own buffer and ends at the terminator that the copy
  // overwrites, so its length has to be settled before any byte is written.
  EXPECT_STREQ("abcdede", s.GetText());
  ASSERT_EQ(1, s.SetCapacity(0));
  EXPECT_TRUE(s.IsEmpty());
}

// The count is an upper limit in bytes. A cut inside a character moves back to its start: two
// bytes of a, C3, A9, b would end after C3, so only a is added. The result is 1 even when nothing
// fits.
TEST(ParserString, AppendNNeverSplitsAUtf8Character) {
  struct Case {
    const char* text;
    int count;
    const char* expected;
  } cases[] = {
      {"ab", 5, "ab"},
      {"a\xC3\xA9" "b", 2, "a"},             // would cut the two-byte e-acute
      {"a\xC3\xA9" "b", 3, "a\xC3\xA9"},
      {"\xE2\x82\xAC" "x", 2, ""},           // would cut the euro sign
      {"\xE2\x82\xAC" "x", 3, "\xE2\x82\xAC"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    VMParserString s;
    EXPECT_EQ(1, s.AppendN(c.text, c.count)) << c.text;
    EXPECT_STREQ(c.expected, s.GetText()) << c.text << " " << c.count;
  }
}

TEST(ParserString, TrimAndCollapse) {
  struct Case {
    const char* text;
    const char* trimmed;
    const char* collapsed;
  } cases[] = {
      {"  word", "word", "word"},
      {"\r\n  ", "", ""},
      {" one  \t two \n", "one  \t two", "one two"},
      {"a\xC2\xA0 b", "a\xC2\xA0 b", "a\xC2\xA0 b"},  // no-break space is no white space
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const Case& c : cases) {
    VMParserString t(c.text);
    EXPECT_EQ(1, t.Trim());
    EXPECT_STREQ(c.trimmed, t.GetText());
    VMParserString w(c.text);
    EXPECT_EQ(1, w.CollapseWhiteSpace());
    EXPECT_STREQ(c.collapsed, w.GetText());
    EXPECT_EQ(static_cast<int>(strlen(c.collapsed)), w.GetLength());
  }
}

TEST(ParserString, Fields) {
  VMParserString path("one\\two\\three");
  EXPECT_EQ(3, path.CountFields('\\'));
  EXPECT_STREQ("two", path.GetField(1, '\\').GetText());
  EXPECT_STREQ("three", path.GetField(2, '\\').GetText());
  VMParserString list("a,b,");
  EXPECT_STREQ("b", list.GetField(1, ',').GetText());
  // Field 2 is the empty text after the last comma and field 3 does not exist, yet both come back
  // empty, so the result alone cannot tell them apart.
  EXPECT_TRUE(list.GetField(2, ',').IsEmpty());
  EXPECT_TRUE(list.GetField(3, ',').IsEmpty());
  EXPECT_EQ(0, VMParserString().CountFields(','));
}

TEST(ParserHashTable, CaseRules) {
  VMParserHashTable table;
  ASSERT_EQ(1, table.SetAt("Name", 1));
  // The table ignores case by default, so this finds the entry made for Name: the value is
  // replaced and the first spelling stays.
  ASSERT_EQ(1, table.SetAt("NAME", 2));
  EXPECT_EQ(1, table.GetCount());
  VMParserHashPosition pos = table.GetStartPosition();
  const char* name = nullptr;
  VMParserHashValue value = 0;
  table.GetNextAssoc(pos, name, value);
  EXPECT_STREQ("Name", name);
  EXPECT_EQ(2, value);
  EXPECT_EQ(nullptr, pos);

  VMParserHashTable exact;
  exact.SetCaseSensitive(1);
  exact.SetAt("Name", 1);
  exact.SetAt("NAME", 2);
  EXPECT_EQ(2, exact.GetCount());
  // Starts at something other than 0 to show that a failed Lookup writes 0.
  value = 7;
  EXPECT_EQ(0, exact.Lookup("name", value));
  EXPECT_EQ(0, value);
}

// AB folds to ab and gives 97 * 33 + 98 = 3299; with case kept it gives 65 * 33 + 66 = 2211. The
// byte C3 is 195, or -61 as a signed char, and A9 is -87.
TEST(ParserHashTable, HashRule) {
  VMParserHashTable table;
  // hash = hash * 33 + c, upper-case letters folded in a case-insensitive table
  EXPECT_EQ((uint32_t('a') * 33 + 'b'), table.HashName("AB"));
  VMParserHashTable exact;
  exact.SetCaseSensitive(1);
  EXPECT_EQ((uint32_t('A') * 33 + 'B'), exact.HashName("AB"));
  // bytes count as signed
  EXPECT_EQ(static_cast<uint32_t>(-61) * 33u + static_cast<uint32_t>(-87), exact.HashName("\xC3\xA9"));
}

TEST(ParserHashTable, RemoveInitAndWalk) {
  VMParserHashTable table(5);
  std::set<std::string> names;
  for (int i = 0; i < 40; ++i) {
    std::string name = "n";
    name += std::to_string(i);
    names.insert(name);
    table.SetAt(name.c_str(), i);
  }
  // A size of 0 is refused and the entries stay; an accepted size, as with 11 below, empties the
  // table.
  EXPECT_EQ(0, table.InitHashTable(0));
  EXPECT_EQ(40, table.GetCount());
  std::set<std::string> seen;
  // GetNextAssoc moves the position on and sets it to null after the last entry, which ends the
  // loop.
  for (VMParserHashPosition pos = table.GetStartPosition(); pos;) {
    const char* name = nullptr;
    VMParserHashValue value = 0;
    table.GetNextAssoc(pos, name, value);
    EXPECT_EQ(std::string("n").append(std::to_string(value)), name);
    seen.insert(name);
  }
  EXPECT_EQ(names, seen);
  EXPECT_EQ(1, table.RemoveKey("N3"));
  EXPECT_EQ(0, table.RemoveKey("n3"));
  EXPECT_EQ(39, table.GetCount());
  EXPECT_EQ(1, table.InitHashTable(11));
  EXPECT_EQ(0, table.GetCount());
  EXPECT_EQ(nullptr, table.GetStartPosition());
}
