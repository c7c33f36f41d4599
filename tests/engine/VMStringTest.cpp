/*
 * Checks a growable text buffer (sizing, searching, editing, comparing) and a tokenizer that
 * splits text at a delimiter but keeps quoted stretches whole. Editing methods change the object
 * itself and return a result that reads as text, so a test can compare the call directly. Length
 * and capacity are separate: assigning a shorter text keeps the larger buffer, while ShrinkTo cuts
 * both. Several tests pass a string its own text, which must still be read correctly while the
 * buffer is moved or overwritten.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VMString.h"

// The capacity is the requested size plus 16, with requests below 1 taken as 1: 0 and -5 give 17,
// 100 gives 116. An assigned text counts its terminator too, so 20 characters give 20 + 1 + 16 =
// 37.
TEST(VMString, CapacityFollowsTheSizingRule) {
  EXPECT_EQ(VMString().GetAllocLength(), 17);
  EXPECT_EQ(VMString(0).GetAllocLength(), 17);
  EXPECT_EQ(VMString(-5).GetAllocLength(), 17);
  EXPECT_EQ(VMString(100).GetAllocLength(), 116);
  VMString s;
  s = "abcdefghijklmnopqrst";  // 20 characters
  EXPECT_EQ(s.GetAllocLength(), 37);
  s = "short";
  EXPECT_EQ(s.GetAllocLength(), 37);
  // The cast selects the pointer overload of the assignment; a null pointer empties the string.
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s, "");
}

TEST(VMString, BufferHandOut) {
  VMString s("abc");
  // Asking for more than the text holds empties the string and hands out zeroed memory, here ten
  // characters and the terminator.
  char* b = s.GetBuffer(10);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetAllocLength(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(b[i], 0);
  VMString t("abc");
  // A request smaller than the current length leaves the text as it is.
  EXPECT_STREQ(t.GetBuffer(2), "abc");
  VMString u("abcdef");
  // A negative length and the current length both change nothing. Cutting to 2 also fits the
  // capacity to the text, two characters and the terminator.
  u.ShrinkTo(-1);
  u.ShrinkTo(6);
  EXPECT_STREQ(u, "abcdef");
  u.ShrinkTo(2);
  EXPECT_STREQ(u, "ab");
  EXPECT_EQ(u.GetAllocLength(), 3);
  // Past the capacity SetLength grows the buffer instead of writing outside it.
  VMString v("xy");
  v.SetLength(40);
  EXPECT_EQ(v.GetLength(), 40);
  EXPECT_EQ(v.GetText()[40], 0);
}

TEST(VMString, Trimming) {
  struct Case { const char* in; const char* left; const char* right; const char* both; };
  const Case cases[] = {
      {"   ", "", "", ""},
      {"  a ", "a ", "  a", "a"},
      {"\t x \r\n", "x \r\n", "\t x", "x"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // Trimming works in place, so each variant needs a fresh copy of the input.
    VMString l(c.in), r(c.in), b(c.in);
    EXPECT_STREQ(l.TrimLeft(), c.left) << c.in;
    EXPECT_STREQ(r.TrimRight(), c.right) << c.in;
    EXPECT_STREQ(b.Trim(), c.both) << c.in;
  }
}

TEST(VMString, Searching) {
  VMString abc("abc");
  // A start equal to the length is valid: "b" is not there, but an empty pattern matches at 3. A
  // start of 4 is past the end and gives -1.
  EXPECT_EQ(abc.Find("b", 3), -1);
  EXPECT_EQ(abc.Find("", 3), 3);
  EXPECT_EQ(abc.Find("b", 4), -1);
  // Searching for the zero character finds the terminator, whose index is the length.
  EXPECT_EQ(abc.FindChar(0), 3);
  EXPECT_EQ(abc.Find('c', 1), 2);
  VMString a4("aaaa"), a5("aaaaa"), x("x1x2x");
  // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, so there is no third one.
  EXPECT_EQ(a4.Count("aa"), 2);
  EXPECT_EQ(a4.FindNth(2, "aa"), 2);
  EXPECT_EQ(a4.FindNth(3, "aa"), -1);
  // The last match is also counted without overlap from the front, at 0 and 2, although "aa" can
  // be read at 3 as well.
  EXPECT_EQ(a5.ReverseFind("aa"), 2);
  EXPECT_EQ(a5.ReverseFind(""), -1);
  // Counting starts with 1 at the end: x stands at 0, 2 and 4, so the first from behind is 4 and
  // the third is 0.
  EXPECT_EQ(x.ReverseFindNth(1, "x"), 4);
  EXPECT_EQ(x.ReverseFindNth(3, "x"), 0);
  EXPECT_EQ(x.ReverseFindNth(4, "x"), -1);
  EXPECT_EQ(x.Count(""), 0);
  // The leading 2 is the start index, which leaves the matches at 2 and 4.
  EXPECT_EQ(x.Count(2, "x"), 2);
}

TEST(VMString, EditingInPlace) {
  // Each edit returns a std::string copy because its VMString dies with the lambda. The rows fix
  // the edges: inserting at the length appends, one further does nothing, a delete count stops at
  // the end of the text, and replacing a character by 0 removes it.
  struct Case { std::string (*edit)(); const char* expected; };
  const Case cases[] = {
      {[] { VMString s("abab-ab"); return std::string(s.Replace("ab", "xyz")); }, "xyzxyz-xyz"},
      {[] { VMString s("abab"); return std::string(s.Replace(2, "ab", "")); }, "ab"},
      {[] { VMString s("abab"); return std::string(s.Replace("", "q")); }, "abab"},
      {[] { VMString s("a.b.c"); return std::string(s.Replace('.', 0)); }, "abc"},
      {[] { VMString s("abc"); return std::string(s.Insert(3, "X")); }, "abcX"},
      {[] { VMString s("abc"); return std::string(s.Insert(4, "X")); }, "abc"},
      {[] { VMString s("abc"); return std::string(s.Insert(1, "XY")); }, "aXYbc"},
      {[] { VMString s("abcd"); return std::string(s.Delete(1, 100)); }, "a"},
      {[] { VMString s("abcd"); return std::string(s.Delete(5, 1)); }, "abcd"},
      {[] { VMString s("cd"); return std::string(s.Prepend("ab")); }, "abcd"},
      {[] { VMString s("AbC"); return std::string(s.MakeLower()); }, "abc"},
      {[] { VMString s("AbC"); return std::string(s.MakeUpper()); }, "ABC"},
      {[] { VMString s("abc"); return std::string(s.Fill('z')); }, "zzz"},
      {[] { VMString s("abc"); return std::string(s.Truncate(1)); }, "a"},
      {[] { VMString s; s.Format("%s-%d", "ab", 7); return std::string(s); }, "ab-7"},
      {[] { VMString s; s = 0.5; return std::string(s); }, "0.5"},
      {[] { VMString s; s = -2147483647L - 1; return std::string(s); }, "-2147483648"},
      {[] { VMString s; s = 4294967295UL; return std::string(s); }, "4294967295"},
      {[] { VMString s("n="); s << 12 << " " << 1.5; return std::string(s); }, "n=12 1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.edit(), c.expected);
}

TEST(VMString, OperationsOnItsOwnText) {
  VMString s("abc");
  // Source and target are one buffer, so growing must not release the old text before it has been
  // copied.
  s += s;
  EXPECT_STREQ(s, "abcabc");
  for (int i = 0; i < 6; ++i) s += s;  // grows past the capacity each time
  // Six doublings of the six characters give 6 * 64 = 384.
  EXPECT_EQ(s.GetLength(), 6 * 64);
  VMString t("xyz");
  t.Format("%s|%s", t.GetText(), t.GetText());
  EXPECT_STREQ(t, "xyz|xyz");
  VMString u("hello");
  // The whole word goes in after "he", read as it was before the insertion: "he" + "hello" +
  // "llo".
  u.Insert(2, u.GetText());
  EXPECT_STREQ(u, "hehellollo");
  VMString v("abcdef");
  v = v.GetText() + 3;
  EXPECT_STREQ(v, "def");
  // Within the capacity (no growth) and from a tail of its own text.
  VMString w("abc", 100);
  w += w;
  EXPECT_STREQ(w, "abcabc");
  // The tail from index 4 of "abcabc" is "bc".
  w.Append(w.GetText() + 4);
  EXPECT_STREQ(w, "abcabcbc");
  // The source, "bc" at index 6, lies inside the text that has to move right to make room.
  w.Prepend(w.GetText() + 6);
  EXPECT_STREQ(w, "bcabcabcbc");
  // The arguments point into the target, so the result must be complete before the old ten
  // characters are overwritten; five copies make 50.
  w.Format("%s%s%s%s%s", w.GetText(), w.GetText(), w.GetText(), w.GetText(), w.GetText());
  EXPECT_EQ(w.GetLength(), 50);
  EXPECT_EQ(w.Count("bcabcabcbc"), 5);
}

TEST(VMString, LongFormatDoublesUntilItFits) {
  VMString s;
  // The number is padded on the left to 1000 characters, so a 5 at index 999 shows that the end
  // was not cut off.
  s.Format("%1000d", 5);
  EXPECT_EQ(s.GetLength(), 1000);
  EXPECT_EQ(s.GetText()[999], '5');
}

TEST(VMString, Comparisons) {
  VMString s("abc");
  // The result is exactly -1, 0 or 1, and a text sorts after its own prefix.
  EXPECT_EQ(s.Compare("abd"), -1);
  EXPECT_EQ(s.Compare("abc"), 0);
  EXPECT_EQ(s.Compare("ab"), 1);
  // 0xE9 is 233 and 'a' is 97; as a signed char it would be negative and sort first.
  EXPECT_EQ(VMString("\xe9").Compare("a"), 1);  // unsigned bytes
  EXPECT_EQ(s.CompareNoCase("ABC"), 0);
  EXPECT_TRUE(s == "abc");
  EXPECT_TRUE(s != VMString("x"));
  // Conversion reads the leading number and stops at the first other character; a text without one
  // gives 0.
  EXPECT_EQ(VMString("12abc").ToInt(), 12);
  EXPECT_DOUBLE_EQ(VMString("2.5").ToDouble(), 2.5);
  EXPECT_EQ(VMString("x").ToInt(), 0);
}

TEST(VMString, SubStrings) {
  VMString s("abcdef");
  EXPECT_STREQ(s.Left(2), "ab");
  EXPECT_STREQ(s.Left(20), "abcdef");
  EXPECT_STREQ(s.Right(2), "ef");
  EXPECT_STREQ(s.Mid(2, 2), "cd");
  // Lengths beyond the end are cut to what is there, and a start equal to the length gives an
  // empty text.
  EXPECT_STREQ(s.Mid(4, 20), "ef");
  EXPECT_STREQ(s.Mid(6), "");
  EXPECT_STREQ(s.Mid(3), "def");
  VMString out;
  s.GetRight(10, out);
  EXPECT_STREQ(out, "abcdef");
  s.GetRight(1, out);
  EXPECT_STREQ(out, "f");
}

namespace {
std::vector<std::string> Tokens(const char* text, const char* delim, const char* quote = "") {
  VMTokenizer t(text, delim, quote);
  std::vector<std::string> out;
  // The guard stops after 100 tokens, so a tokenizer that never finishes fails the comparison and
  // does not hang the test.
  for (int guard = 0; t.HasMoreTokens() && guard < 100; ++guard) out.emplace_back(t.GetNextToken().GetText());
  return out;
}
}  // namespace

TEST(VMTokenizer, Splitting) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Tokens("a\r\nb\r\nc", "\r\n"), (V{"a", "b", "c"}));
  // A text without the delimiter yields no token at all, whereas a trailing delimiter yields an
  // empty last one.
  EXPECT_EQ(Tokens("abc", ","), V{});
  EXPECT_EQ(Tokens("a,b", ","), (V{"a", "b"}));
  EXPECT_EQ(Tokens("a,", ","), (V{"a", ""}));
  EXPECT_EQ(Tokens(",,", ","), (V{"", "", ""}));
  EXPECT_EQ(Tokens("a::b", "::"), (V{"a", "b"}));
  // The quotes stay in the token, and the comma between them does not split it.
  EXPECT_EQ(Tokens("x,*1,2*,y", ",", "*"), (V{"x", "*1,2*", "y"}));
  // No delimiter after the closing quote: the rest is the last token.
  EXPECT_EQ(Tokens("*1,2*", ",", "*"), (V{"*1,2*"}));
  // An empty delimiter yields the whole text once.
  EXPECT_EQ(Tokens("a,b", ""), (V{"a,b"}));
  EXPECT_EQ(Tokens("", ""), (V{""}));
  // Only the first quoted stretch of what remains counts; an unmatched quote is plain text.
  EXPECT_EQ(Tokens("a,'b,c',d,'e,f'", ",", "'"), (V{"a", "'b,c'", "d", "'e,f'"}));
  EXPECT_EQ(Tokens("a,\"b,c", ",", "\""), (V{"a", "\"b", "c"}));
  EXPECT_EQ(Tokens("x,*1,2*", ",", "*"), (V{"x", "*1,2*"}));
}
