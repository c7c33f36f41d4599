/*
 * Pins the text class's results by value: allocation size, ordering, searches and edits, then how
 * the tokenizer cuts a text. Each test builds its own objects, so the tests share no state. The
 * tokenizer cases go through a helper that drains a tokenizer into a vector, which lets whole
 * token lists be compared at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FastString.h"

TEST(FastString, StorageAndRelations) {
  FastString s;
  EXPECT_EQ(s.GetAllocLength(), 17);
  s = "0123456789abcdef";
  EXPECT_EQ(s.GetAllocLength(), 17);
  s = "0123456789abcdefg";
  // Sixteen characters and the terminator fill 17 bytes; one more character takes the size to 34,
  // twice 17.
  EXPECT_EQ(s.GetAllocLength(), 34);
  FastString a("a"), b("b");
  EXPECT_EQ(a.Compare("b"), -1);
  EXPECT_EQ(b.Compare("a"), 1);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a < a);
  EXPECT_FALSE(a > a);
  EXPECT_FALSE(a.IsNotEqual(a));
  EXPECT_TRUE(a.IsNotEqual(b));
  a += a;
  EXPECT_STREQ(a, "aa");
}

TEST(FastString, SearchesStartOnCharacterBoundaries) {
  FastString banana("banana");
  // Occurrences count from 1: "a" stands at 1, 3 and 5, so the first from the end is 5 and a
  // fourth gives -1.
  EXPECT_EQ(banana.ReverseFindNth(1, "a"), 5);
  EXPECT_EQ(banana.ReverseFindNth(4, "a"), -1);
  EXPECT_EQ(banana.FindNth(2, "an"), 3);
  EXPECT_EQ(banana.Find("x", 6), -1);
  EXPECT_EQ(banana.Find("x", 7), -1);
  EXPECT_EQ(banana.Count(""), 0);
  EXPECT_STREQ(FastString("abc").Replace("", "y"), "abc");
  // "\x80" alone is a continuation byte: it never starts a match inside "é" (C3 A9 ... ).
  FastString utf8("\xc3\xa9\x80");
  EXPECT_EQ(utf8.Find("\xa9"), -1);
  EXPECT_EQ(utf8.Find("\xc3\xa9"), 0);
  FastString r("x\xc3\xa9y\xc3\xa9");
  EXPECT_STREQ(r.Replace("\xc3\xa9", "e"), "xeye");
}

TEST(FastString, Editing) {
  // The result is held by value because the temporaries edited below die with the array's
  // initialization.
  struct Case { FastString result; const char* expected; };
  FastString q("\"  a b  \"");
  const Case cases[] = {
      {FastString("abcd").Delete(1, 10), "a"},
      {FastString("abcd").Delete(5, 1), "abcd"},
      {FastString("abcd").Insert(4, "X"), "abcdX"},
      {FastString("abcd").Insert(5, "X"), "abcd"},
      {q.StripQuotes(), "a b"},
      {FastString("\"").StripQuotes(), ""},
      {FastString("").StripQuotes(), ""},
      {FastString("   ").TrimRight(), ""},
      {FastString("abcd").FillAt('z', 1, 2), "azz"},
      {FastString("abcd").FillExtend('z', 1, 2), "azzdzz"},
      {FastString("abc").Mid(5), ""},
      {FastString("abc").Left(10), "abc"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.result, c.expected);
  FastString out;
  FastString("abc").GetRight(1, out);
  EXPECT_STREQ(out, "c");
  FastString s("abcd");
  s.ShrinkTo(-1);
  EXPECT_STREQ(s, "abcd");
  s.ShrinkTo(2);
  EXPECT_STREQ(s, "ab");
  // Two characters plus the terminator: shrinking allocates exactly, not in steps of 17.
  EXPECT_EQ(s.GetAllocLength(), 3);
  s.GetBuffer(10);
  EXPECT_EQ(s.GetLength(), 0);
}

namespace {
std::vector<std::string> Split(const char* text, const char* delim) {
  CFastStringTokenizer t(text, delim);
  std::vector<std::string> out;
  // The guard turns a tokenizer that never finishes into a failed comparison instead of a hang.
  for (int guard = 0; t.HasMoreTokens() && guard < 100; ++guard) out.emplace_back(t.GetNextToken().GetText());
  return out;
}
}  // namespace

TEST(CFastStringTokenizer, Splitting) {
  using V = std::vector<std::string>;
  // The delimiter matches as a whole; matching single colons would give an empty token between.
  EXPECT_EQ(Split("a::b", "::"), (V{"a", "b"}));
  EXPECT_EQ(Split("x,y", ","), (V{"x", "y"}));
  EXPECT_EQ(Split("a,b,", ","), (V{"a", "b", ""}));
  EXPECT_EQ(Split(",a", ","), (V{"", "a"}));
  // A text without the delimiter yields no tokens, while an empty delimiter yields the whole text.
  EXPECT_EQ(Split("xy", ","), V{});
  EXPECT_EQ(Split("a\r\nb", "\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Split("a,b", ""), (V{"a,b"}));
  CFastStringTokenizer t("xy", ",");
  EXPECT_STREQ(t.GetNextToken(), "");
}
