/*
 * Checks a pattern compiler that turns its text into a flat list of items, and a matcher that
 * records every match from every start, not just the longest. SetPattern must succeed before Match
 * can find anything; Match empties the list, calls OnMatch for each match and returns the count,
 * or -1 when it hits a bound. Items and Matches flatten the results to one string, so a table row
 * can hold the whole expected outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/regex/VMRegExCore.h"
#include "net/regex/VMRegExWrapper.h"

namespace {

// "kind:text:min:max" for every item.
std::string Items(const VMRegExCore& re) {
  std::string out;
  for (int i = 0; i < re.GetItemCount(); ++i) {
    const RegExItem* item = re.GetItem(i);
    if (i) out += " ";
    // The length is passed along so that a zero byte inside the text would not cut it short. A
    // maximum of -1 means there is no upper limit.
    out += std::to_string(item->kind) + ":" + std::string(item->text.GetText(), static_cast<size_t>(item->text.GetLength())) +
           ":" + std::to_string(item->minimum) + ":" + std::to_string(item->maximum);
  }
  return out;
}

// "start+text" for every recorded match.
std::string Matches(const VMRegExCore& re) {
  std::string out;
  for (int i = 0; i < re.GetMatchListSize(); ++i) {
    const RegExMatch* m = re.GetMatch(i);
    if (i) out += " ";
    out += std::to_string(m->start) + "+" + m->matchedText.GetText();
  }
  return out;
}

struct CompileCase {
  const char* pattern;
  int ok;
  const char* items;  // when it compiles
  int error;          // when it does not
};

// An exact count is unrolled into the text: "ab{3}" becomes "a" and "bbb", and "ab{0}" loses its
// b. Inside a group the count tops up the run already there, so "(abb{3})" holds "abbb", not four
// b's. \0 becomes a copy of the first group's text, | joins single characters only ("ab|c" is a,
// then b or c), and a ^ or $ tag in a set changes the item's kind and leaves its text alone.
const CompileCase kCompileCases[] = {
    {"abc", 1, "1:abc:1:1", 0},
    {"ab{3}", 1, "1:a:1:1 1:bbb:1:1", 0},
    {"ab{0}", 1, "1:a:1:1", 0},
    {"(ab)\\0", 1, "15:ab:1:1 1:ab:1:1", 0},
    {"(ab)\\1", 0, "", 16},
    {"/65/b", 1, "1:Ab:1:1", 0},
    {"/256/", 0, "", 9},
    {"/12", 0, "", 10},
    {"/", 0, "", 7},
    {"//", 0, "", 8},
    {"/1x/", 0, "", 6},
    {"/1234/", 0, "", 9},
    {"a{2,2}", 0, "", 15},
    {"a{,3}", 1, "24:a:0:3", 0},
    {"a{3,}", 1, "23:a:3:-1", 0},
    {"a{2,5}b", 1, "24:a:2:5 1:b:1:1", 0},
    {"a{99999}", 0, "", 17},
    {"*a", 0, "", 1},
    {"(ab)+", 0, "", 1},
    {"[ab]*", 0, "", 1},
    {"a|", 0, "", 4},
    {"[ab", 0, "", 4},
    {"(ab", 0, "", 14},
    {"a{2", 0, "", 13},
    {"a{}", 0, "", 11},
    {"a{1,2,3}", 0, "", 12},
    {"a{1x}", 0, "", 6},
    {"\\q", 0, "", 2},
    {"a\\", 0, "", 5},
    {"a)", 0, "", 2},
    {"x*y+z?", 1, "1:x:0:-1 1:y:1:-1 1:z:0:1", 0},
    {"ab*", 1, "1:a:1:1 1:b:0:-1", 0},
    {".", 1, "13::1:1", 0},
    {".*x", 1, "13::0:-1 1:x:1:1", 0},
    {"\\d{2,4}", 1, "35::2:4", 0},
    {"\\s+\\S?\\w*\\W{3}\\D", 1, "40::1:-1 41::0:1 44::0:-1 45::3:3 36::1:1", 0},
    // A special character after a class starts the next element.
    {"\\d\\d", 1, "35::1:1 35::1:1", 0},
    {".(a)", 1, "13::1:1 15:a:1:1", 0},
    {"\\w[ab]", 1, "44::1:1 25:ab:1:1", 0},
    {"\\d^", 1, "35::1:1 5::1:1", 0},
    {"\\d|a", 0, "", 1},
    {"x|y|z", 1, "25:xyz:1:1", 0},
    {"ab|c", 1, "1:a:1:1 25:bc:1:1", 0},
    {"a|a|\\.", 1, "25:a.:1:1", 0},
    {"a|^", 1, "25:a^:1:1", 0},
    {"a|.", 0, "", 2},
    {"a|\\d", 0, "", 2},
    {"^a$", 1, "5::1:1 1:a:1:1 6::1:1", 0},
    {"\\bx\\B", 1, "33::1:1 1:x:1:1 34::1:1", 0},
    {"\\t\\n/9/", 1, "1:\t\n\t:1:1", 0},
    {"(a{3})", 1, "15:aaa:1:1", 0},
    {"(abb{3})", 1, "15:abbb:1:1", 0},
    {"(a{1})", 1, "15:a:1:1", 0},
    {"({2})", 0, "", 1},
    {"(a{2,})", 0, "", 3},
    {"(a.)", 0, "", 2},
    {"(\\d)", 0, "", 2},
    {"(a\\)b)", 1, "15:a)b:1:1", 0},
    {"[aab]", 1, "25:ab:1:1", 0},
    {"[^ab]", 1, "26:ab:1:1", 0},
    {"[a^]", 1, "27:a:1:1", 0},
    {"[^a^]", 1, "28:a:1:1", 0},
    {"[a$]", 1, "29:a:1:1", 0},
    {"[^a$]", 1, "30:a:1:1", 0},
    {"[a^$]", 1, "31:a:1:1", 0},
    {"[^$a^]", 1, "32:a:1:1", 0},
    {"[a{2}]", 1, "25:a:1:1", 0},
    {"[{2}]", 0, "", 1},
    {"[a{2,3}]", 0, "", 3},
    {"[a\\]]", 1, "25:a]:1:1", 0},
    {"[a.]", 0, "", 2},
    {"[\\d]", 0, "", 2},
};

TEST(RegExCore, CompileTable) {
  for (const CompileCase& c : kCompileCases) {
    VMRegExCore re;
    int position = 0;
    EXPECT_EQ(c.ok, re.SetPattern(c.pattern, &position)) << c.pattern;
    if (c.ok) {
      EXPECT_EQ(c.items, Items(re)) << c.pattern;
      EXPECT_EQ(0, re.GetErrorCode()) << c.pattern;
      EXPECT_STREQ(c.pattern, re.GetPattern().GetText());
    } else {
      EXPECT_EQ(c.error, re.GetErrorCode()) << c.pattern;
      // A refused pattern leaves no half-built list behind, not even the items read before the
      // error.
      EXPECT_EQ(0, re.GetItemCount()) << c.pattern;
      EXPECT_TRUE(re.GetPattern().IsEmpty());
    }
  }
}

TEST(RegExCore, CompilePositions) {
  VMRegExCore re;
  int position = 0;
  EXPECT_EQ(0, re.SetPattern("a{2,2}", &position));
  EXPECT_EQ(4, position);  // the first character after the comma
  position = 0;
  EXPECT_EQ(1, re.SetPattern("ab", &position));
  EXPECT_EQ(2, position);
  position = 1;
  EXPECT_EQ(1, re.SetPattern("*b", &position));  // compiling starts at the position
  EXPECT_EQ("1:b:1:1", Items(re));
  position = 5;
  // A start beyond the end fails with error code 0, as the empty pattern does below, so only the
  // return value tells whether a pattern compiled.
  EXPECT_EQ(0, re.SetPattern("ab", &position));
  EXPECT_EQ(0, re.GetErrorCode());
  EXPECT_EQ(0, re.SetPattern("", nullptr));
  EXPECT_EQ(0, re.GetErrorCode());
  VMString text;
  GetErrorText(re.GetErrorCode(), text);
  EXPECT_STREQ("Unknown error", text.GetText());
  GetErrorText(15, text);
  EXPECT_STREQ("Second value must be greater first one.", text.GetText());
}

struct MatchCase {
  const char* pattern;
  const char* subject;
  int count;
  const char* matches;
};

// "a*" on "aaa" gives 3 + 2 + 1 = 6 matches, one for each length from each start. A lone optional
// item records no empty match, but "a*b*" does ("0+"). The line anchors take the newline into the
// match: "^b" finds "\nb" at offset 1, and "a$" finds "a\n". \b after a word needs a following
// character, so "foo\b" misses at the end of "foo".
const MatchCase kMatchCases[] = {
    {"a*", "aaa", 6, "0+a 0+aa 0+aaa 1+a 1+aa 2+a"},
    {"ab*", "abb", 3, "0+a 0+ab 0+abb"},
    {"a?b", "ab b", 3, "0+ab 1+b 3+b"},
    {"a*b*", "b", 2, "0+ 0+b"},
    {"^b", "a\nb", 1, "1+\nb"},
    {"^a", "ab\na", 2, "0+a 2+\na"},
    {"a$", "a\nba", 2, "0+a\n 3+a"},
    {"\\d\\d", "a12b345", 3, "1+12 4+34 5+45"},
    {"x|y|z", "ayz", 2, "1+y 2+z"},
    {"(ab)\\0", "xabab", 1, "1+abab"},
    {"a{2,3}", "aaaa", 5, "0+aa 0+aaa 1+aa 1+aaa 2+aa"},
    {"[^ab]c", "acxc", 1, "2+xc"},
    {"[a^]", "a^b", 2, "0+a 1+^"},
    {"[^a$]", "a$b", 1, "2+b"},
    {"[a^$]", "$^", 2, "0+$ 1+^"},
    {"\\bfoo", "a foo", 1, "2+foo"},
    {"foo\\b", "foo bar", 1, "0+foo"},
    {"foo\\b", "foo", 0, ""},
    {"o\\B", "foo x", 1, "1+o"},
    {"\\s\\S", "a b\tc", 2, "1+ b 3+\tc"},
    {"\\w\\W", "a-b_", 1, "0+a-"},
    {".", "a\nb", 2, "0+a 2+b"},
    {"/97//98/", "zab", 1, "1+ab"},
    {"q", "abc", 0, ""},
};

TEST(RegExCore, MatchTable) {
  for (const MatchCase& c : kMatchCases) {
    VMRegExWrapper re;
    ASSERT_EQ(1, re.SetPattern(c.pattern, nullptr)) << c.pattern;
    EXPECT_EQ(c.count, re.Match(c.subject)) << c.pattern << " / " << c.subject;
    EXPECT_EQ(c.matches, Matches(re)) << c.pattern << " / " << c.subject;
    EXPECT_STREQ(c.subject, re.GetSubject().GetText());
  }
}

// itemText is the pattern text of the last item, not what that item matched: "a\d" ends in a
// class, which has no text, so it is empty even though the 1 was matched.
TEST(RegExCore, MatchRecordsTheLastItemText) {
  VMRegExCore re;
  ASSERT_EQ(1, re.SetPattern("\\dab", nullptr));
  ASSERT_EQ(1, re.Match("1ab"));
  EXPECT_STREQ("ab", re.GetMatch(0)->itemText.GetText());
  ASSERT_EQ(1, re.SetPattern("a\\d", nullptr));
  ASSERT_EQ(1, re.Match("a1"));
  EXPECT_STREQ("", re.GetMatch(0)->itemText.GetText());
}

TEST(RegExCore, EachMatchEmptiesTheList) {
  VMRegExCore re;
  ASSERT_EQ(1, re.SetPattern("a", nullptr));
  EXPECT_EQ(2, re.Match("aa"));
  EXPECT_EQ(1, re.Match("a"));
  EXPECT_EQ(1, re.GetMatchListSize());
  EXPECT_EQ(0, re.Match(""));
  EXPECT_EQ(0, re.GetMatchListSize());
  EXPECT_EQ(0, re.SetPattern("(", nullptr));
  // Matching without a compiled pattern counts as no match (0), unlike the -1 of a search that hit
  // a bound.
  EXPECT_EQ(0, re.Match("a"));
}

TEST(RegExCore, CopyAndStop) {
  struct FirstOnly : VMRegExCore {
    bool OnMatch(int start, int length) override {
      // The base method does the recording, so leaving out this call would leave the list empty.
      // Returning false then ends the search after "1+b", the first of the six matches that "b+"
      // has in "abbb".
      VMRegExCore::OnMatch(start, length);
      return false;
    }
  } first;
  ASSERT_EQ(1, first.SetPattern("b+", nullptr));
  EXPECT_EQ(1, first.Match("abbb"));
  EXPECT_EQ("1+b", Matches(first));

  VMRegExCore original;
  ASSERT_EQ(1, original.SetPattern("x(yz)\\0", nullptr));
  original.Match("xyzyz");
  VMRegExCore copy(original);
  EXPECT_EQ(Items(original), Items(copy));
  // The copy takes over the items, the group texts and the match count, but not the recorded
  // matches, so the count of 1 and the list size of 0 differ until the next Match.
  EXPECT_EQ(0, copy.GetMatchListSize());
  EXPECT_EQ(1, copy.GetMatchCount());
  EXPECT_EQ(1, copy.Match("axyzyz"));
  VMString group;
  EXPECT_TRUE(copy.GetGroupText(0, group));
  EXPECT_STREQ("yz", group.GetText());
  EXPECT_FALSE(copy.GetGroupText(1, group));
  EXPECT_FALSE(copy.GetGroupText(10, group));
}

TEST(RegExCore, HostilePatternsStopAtTheirBound) {
  VMRegExCore steps;
  ASSERT_EQ(1, steps.SetPattern("a*a*a*a*a*a*a*a*a*a*c", nullptr));
  // With no c in the subject, every way of sharing the a's among the repeats would have to be
  // tried. The -1 keeps this unfinished search apart from a proven miss, which returns 0.
  EXPECT_EQ(-1, steps.Match(std::string(60, 'a').c_str()));
  EXPECT_EQ(VMRegExCore::kErrorTooManySteps, steps.GetErrorCode());
  VMString text;
  GetErrorText(steps.GetErrorCode(), text);
  EXPECT_STREQ("Match took too many steps.", text.GetText());

  VMRegExCore many;
  ASSERT_EQ(1, many.SetPattern("a*", nullptr));
  // 3000 a's hold 3000 * 3001 / 2 = 4501500 matches, so here it is the size of the list that needs
  // a limit, not the search for one match.
  EXPECT_EQ(-1, many.Match(std::string(3000, 'a').c_str()));
  EXPECT_EQ(VMRegExCore::kErrorTooManyMatches, many.GetErrorCode());
  EXPECT_LE(many.GetMatchListSize(), VMRegExCore::kMaxMatches);
  // The object stays usable.
  EXPECT_EQ(3, many.Match("aa"));
  EXPECT_EQ(0, many.GetErrorCode());

  // A long pattern matches without deep recursion.
  std::string dots = "x" + std::string(99999, '.');
  VMRegExCore longPattern;
  ASSERT_EQ(1, longPattern.SetPattern(dots.c_str(), nullptr));
  // Unlike literal characters, dots are not merged: the x and each dot make an item of their own,
  // 1 + 99999.
  EXPECT_EQ(100000, longPattern.GetItemCount());
  EXPECT_EQ(1, longPattern.Match(("x" + std::string(99999, 'y')).c_str()));
}

}  // namespace
