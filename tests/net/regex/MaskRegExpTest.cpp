/*
 * Checks a regular expression matcher that compiles a pattern to a byte program, finds the
 * leftmost match and fills text templates from it. Compile returns the object itself, or a null
 * pointer when it refuses the pattern; Find then returns an offset or -1, and Substitute works on
 * the match the last Find left behind. Since -1 stands both for a plain miss and for a failure,
 * the tests read the trace text to tell the two apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/regex/CMaskRegExp.h"

namespace {

TEST(MaskRegExp, NumericMask) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("^(-?)([0-9]*)([0-9]*)$"));
  EXPECT_TRUE(re.IsAnchored());
  EXPECT_EQ(0, re.Find("-123"));
  EXPECT_EQ(0, re.Find("42"));
  EXPECT_EQ(0, re.Find(""));
  EXPECT_EQ(-1, re.Find("12-3"));
  EXPECT_EQ(-1, re.Find("1a"));
}

// The leftmost start wins: "x*y" in "zzxxy" gives offset 2 and "xxy", not the shorter "y" at 4.
// The rows also fix that a ] placed first in a set and a - placed last are members, and that {2}
// is plain text.
TEST(MaskRegExp, FindTable) {
  struct Case {
    const char* pattern;
    const char* subject;
    int offset;
    const char* found;
  } cases[] = {
      {"b", "abc", 1, "b"},
      {"", "abc", 0, ""},
      {"", "", 0, ""},
      {"a|bc|d", "xxbcd", 2, "bc"},
      {"x*y", "zzxxy", 2, "xxy"},
      {"x+", "yy", -1, nullptr},
      {"ab?c", "ac abc", 0, "ac"},
      {"a.c", "a\nc", 0, "a\nc"},
      {"[]a]+", "x]a]", 1, "]a]"},
      {"[a-]+", "x-a-", 1, "-a-"},
      {"[^0-9]+", "12ab3", 2, "ab"},
      {"[a-c]+", "xcab", 1, "cab"},
      {"(ab)*c", "ababc", 0, "ababc"},
      {"(a|b)+c", "xbac", 1, "bac"},
      {"\\.\\*", "a.*", 1, ".*"},
      {"a$", "aa", 1, "a"},
      {"^a", "ba", -1, nullptr},
      {"abc*", "abccc", 0, "abccc"},
      {"x?y?z?", "", 0, ""},
      {"{2}", "a{2}", 1, "{2}"},
      {"(a?)?b", "b", 0, "b"},
  };
  for (const Case& c : cases) {
    CMaskRegExp re;
    ASSERT_EQ(&re, re.Compile(c.pattern)) << c.pattern << ": " << re.GetLastTrace();
    EXPECT_EQ(c.offset, re.Find(c.subject)) << c.pattern << " / " << c.subject;
    if (c.found) EXPECT_STREQ(c.found, re.GetFoundText()) << c.pattern;
    else EXPECT_EQ(nullptr, re.GetFoundText());
  }
}

TEST(MaskRegExp, CompileErrorsTrace) {
  struct Case {
    const char* pattern;
    const char* trace;
  } cases[] = {
      {"a**", "nested *?+\n"},
      {"a*+", "nested *?+\n"},
      {"(a*)*", "*+ operand could be empty\n"},
      {"(^)+", "*+ operand could be empty\n"},
      {"?a", "?+* follows nothing\n"},
      {"a|*", "?+* follows nothing\n"},
      {"a)", "unmatched ()\n"},
      {"(a", "unterminated ()\n"},
      {"[ab", "unmatched []\n"},
      {"[z-a]", "invalid [] range\n"},
      {"a\\", "trailing \\\n"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "Too many (). NSUBEXP is set to 10\n"},
  };
  for (const Case& c : cases) {
    CMaskRegExp re;
    EXPECT_EQ(nullptr, re.Compile(c.pattern)) << c.pattern;
    EXPECT_EQ(c.trace, re.GetLastTrace()) << c.pattern;
    EXPECT_FALSE(re.IsCompiled());
  }
  // The limit of 10 counts the whole match as group 0, which leaves nine groups for the pattern;
  // the table above ends with a tenth pair being refused.
  CMaskRegExp nine;
  EXPECT_EQ(&nine, nine.Compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)"));
  EXPECT_EQ(0, nine.Find("abcdefghi"));
  // "(a?)?" compiles although "(a*)*" does not: ? tries its operand at most once, so an empty
  // operand cannot repeat without end.
  CMaskRegExp optional;
  EXPECT_EQ(&optional, optional.Compile("(a?)?"));
  EXPECT_EQ(nullptr, optional.Compile(nullptr));
}

// A node is an opcode byte and two link bytes, and a literal adds its text with a closing zero:
// 0-2 alternative, 3-8 literal "ab", 9-11 repeat, 12-16 literal "c", 17-19 end, 20 bytes in all.
// The star binds to c alone, so "abc" is split into two literals.
TEST(MaskRegExp, ProgramLayout) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("abc*"));
  const uint8_t* p = re.GetProgram();
  ASSERT_EQ(20, re.GetProgramSize());
  EXPECT_EQ(CMaskRegExp::OpAlternative, p[0]);
  EXPECT_EQ(CMaskRegExp::OpLiteral, p[3]);
  EXPECT_EQ(std::string("ab"), std::string(reinterpret_cast<const char*>(p + 6)));
  EXPECT_EQ(CMaskRegExp::OpRepeat0, p[9]);
  EXPECT_EQ(CMaskRegExp::OpLiteral, p[12]);
  EXPECT_EQ('c', p[15]);
  EXPECT_EQ(CMaskRegExp::OpEnd, p[17]);
  // Next links are little-endian distances.
  EXPECT_EQ(17, p[1] | (p[2] << 8));
  EXPECT_EQ(6, p[4] | (p[5] << 8));
  EXPECT_EQ('a', re.GetFirstByte());
  EXPECT_EQ("", re.GetRequiredLiteral());  // the pattern does not begin with a repetition
}

TEST(MaskRegExp, HintsRejectHopelessSubjects) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("x*abcd"));
  EXPECT_EQ("abcd", re.GetRequiredLiteral());
  EXPECT_EQ(-1, re.Find("xxabc"));
  EXPECT_EQ(1, re.Find("yxabcd"));
  EXPECT_STREQ("xabcd", re.GetFoundText());
}

TEST(MaskRegExp, Substitution) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("x(y)z"));
  ASSERT_EQ(1, re.Find("axyz"));
  std::unique_ptr<char[]> text = re.Substitute("\\1-&");
  ASSERT_TRUE(text);
  EXPECT_STREQ("y-xyz", text.get());
  EXPECT_EQ(2, re.GetSubstitutionCount());
  FastString part;
  EXPECT_EQ(1, re.GetSubstitutedPart(1, part));
  EXPECT_STREQ("y", part.GetText());
  EXPECT_EQ(-2, re.GetSubstitutedPart(0, part));
  EXPECT_EQ(-2, re.GetSubstitutedPart(10, part));
  EXPECT_EQ(-3, re.GetSubstitutedPart(5, part));
  // An escaped & is plain text, a doubled backslash gives one, \x keeps both its characters, and
  // \2 gives nothing because the pattern has one group. None of these counts as a substitution,
  // hence the 0 below.
  text = re.Substitute("\\& \\\\ \\x \\2");
  EXPECT_STREQ("& \\ \\x ", text.get());
  EXPECT_EQ(0, re.GetSubstitutionCount());
  EXPECT_EQ(-3, re.GetSubstitutedPart(1, part));
  EXPECT_EQ(nullptr, re.Substitute(nullptr));
  EXPECT_EQ(-1, re.Find("nothing"));
  EXPECT_EQ(nullptr, re.Substitute("&"));
}

TEST(MaskRegExp, LaterPassOfAGroupWins) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("(a|b)*c"));
  ASSERT_EQ(0, re.Find("abac"));
  std::unique_ptr<char[]> text = re.Substitute("[\\1]");
  EXPECT_STREQ("[a]", text.get());
  // The first and the third pass both capture "a", so the text alone cannot show which one was
  // kept; a distance of 2 proves it is the third.
  EXPECT_EQ(2, re.GetGroupStart(1) - re.GetGroupStart(0));
}

TEST(MaskRegExp, CallOrderErrors) {
  CMaskRegExp re;
  EXPECT_EQ(-1, re.Find("a"));
  EXPECT_EQ("No regular expression provided yet.\n", re.GetLastTrace());
  ASSERT_EQ(&re, re.Compile("a"));
  EXPECT_EQ(-1, re.Find(nullptr));
  EXPECT_EQ("NULL argument to regexec\n", re.GetLastTrace());
  EXPECT_EQ(nullptr, re.Compile("a**"));
  EXPECT_EQ(-1, re.Find("a"));  // a failed compile leaves nothing usable
  EXPECT_EQ("No regular expression provided yet.\n", re.GetLastTrace());
}

TEST(MaskRegExp, BoundsOnHostileInput) {
  CMaskRegExp re;
  ASSERT_EQ(&re, re.Compile("(a|a)*b"));
  std::string subject = "b" + std::string(60, 'a') + "!";
  // Leftmost: the b at offset 0 matches at once.
  EXPECT_EQ(0, re.Find(subject.c_str()));
  CMaskRegExp exponential;
  ASSERT_EQ(&exponential, exponential.Compile("(a|a)*c"));
  // Each a can be taken by either alternative, so 40 of them can be split in 2^40 ways. The c at
  // offset 41 would match with no pass at all, so the -1 comes from the bound and not from a lack
  // of matches.
  std::string hostile = std::string(40, 'a') + "b" + "c";
  EXPECT_EQ(-1, exponential.Find(hostile.c_str()));
  EXPECT_EQ("regexp too complex\n", exponential.GetLastTrace());
  // Deep loops stop at the depth bound instead of exhausting the stack.
  CMaskRegExp deep;
  ASSERT_EQ(&deep, deep.Compile("(ab)*$"));
  std::string pairs;
  for (int i = 0; i < 20000; ++i) pairs += "ab";
  // The whole subject fits the pattern, so -1 here means the search gave up. The short subject
  // afterwards shows that the bound is counted afresh for each Find.
  EXPECT_EQ(-1, deep.Find(pairs.c_str()));
  EXPECT_EQ("regexp too complex\n", deep.GetLastTrace());
  EXPECT_EQ(0, deep.Find("abab"));
  // A program too long for its 16-bit links is refused.
  CMaskRegExp big;
  EXPECT_EQ(nullptr, big.Compile(std::string(40000, 'x').c_str()));
  EXPECT_EQ("regular expression too big\n", big.GetLastTrace());
}

}  // namespace
