// The matching engine against PCRE2 on generated patterns of the syntax both understand.
//
// Every pattern is written twice: in this engine's syntax and as the PCRE2 pattern with
// the same meaning (literals as \xHH, "x|y|z" as a class, a group as its literal text,
// a tagged set with its tag characters as members). For every start position of the
// subject, PCRE2's DFA matcher gives every length that matches there; this engine records
// every match from every start, so the two sets of (start, length) must be equal.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/regex/VMRegExCore.h"

namespace {

// Concatenation by appending (GCC 12 misreports operator+ chains under -Wrestrict).
template <typename... Parts>
std::string Join(const Parts&... parts) {
  std::string text;
  ((text += parts), ...);
  return text;
}

// Join would append an int as a single character, because += on a string converts it to char, so
// numbers have to pass through here first.
std::string Num(int n) { return std::to_string(n); }

// Builds each pattern twice from the same draws, so both texts keep the same meaning; a change to
// one side of a branch needs its counterpart on the other. Pick takes a plain remainder of
// mt19937, whose sequence the standard fixes, so a seed gives the same cases with any standard
// library. The random state runs on through patterns and subjects: one draw added or removed
// changes all later cases.
class Generator {
 public:
  explicit Generator(uint32_t seed) : m_oRandom(seed) {}

  // One pattern in both syntaxes.
  std::pair<std::string, std::string> Pattern() {
    m_sOurs.clear();
    m_sPcre.clear();
    m_vGroups.clear();
    if (Pick(5) == 0) Both("^", "^");
    int elements = 1 + Pick(4);
    for (int i = 0; i < elements; ++i) Element();
    if (Pick(5) == 0) Both("$", "$");
    return {m_sOurs, m_sPcre};
  }

  std::string Subject() {
    // There is no newline here on purpose of the comparison: this engine's ^ and $ take a newline
    // into the match, while PCRE2's anchors have no width and its dot skips newlines by default.
    // \xE9 brings in a byte above 127.
    static const char kAlphabet[] = "ab1 _.^$\t\xE9";
    std::string s;
    int n = Pick(11);
    for (int i = 0; i < n; ++i) s += kAlphabet[Pick(static_cast<int>(sizeof kAlphabet) - 1)];
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(m_oRandom() % static_cast<uint32_t>(n)); }

  static std::string Hex(char c) {
    char text[8];
    // The cast stops a negative char from being widened to eight hex digits. In this form no
    // character is special to PCRE2, inside a set or outside: a dot becomes \x2e.
    snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(c));
    return text;
  }
  void Both(const std::string& ours, const std::string& pcre) {
    m_sOurs += ours;
    m_sPcre += pcre;
  }

  // A character written as itself, escaped, or as a character code.
  char Character(std::string& ours, bool inGroupOrSet) {
    // Appends one spelling to ours and returns the character it stands for, from which the caller
    // builds the PCRE2 side. For example, $ may be written as \$ or as /36/, and both return '$'.
    switch (Pick(8)) {
      case 0: {
        static const char kSpecial[] = "$()*+./?[]^{|}\\";
        char c = kSpecial[Pick(static_cast<int>(sizeof kSpecial) - 1)];
        ours += Join("\\", c);
        return c;
      }
      case 1: {
        static const char kCoded[] = "ab$.\t";
        char c = kCoded[Pick(static_cast<int>(sizeof kCoded) - 1)];
        ours += Join("/", Num(static_cast<unsigned char>(c)), "/");
        return c;
      }
      default: {
        static const char kPlain[] = "ab1_ ";
        char c = kPlain[Pick(static_cast<int>(sizeof kPlain) - 1)];
        (void)inGroupOrSet;
        ours += c;
        return c;
      }
    }
  }

  void Quantifier() {
    switch (Pick(9)) {
      case 0: Both("*", "*"); break;
      case 1: Both("+", "+"); break;
      case 2: Both("?", "?"); break;
      case 3: {
        int n = Pick(4);
        Both(Join("{", Num(n), "}"), Join("{", Num(n), "}"));
        break;
      }
      case 4: {
        int n = Pick(3);
        Both(Join("{", Num(n), ",}"), Join("{", Num(n), ",}"));
        break;
      }
      case 5: {
        // The upper bound has to exceed the lower one, since this engine refuses "{2,2}": n = 2
        // gives an m of 3 to 5.
        int n = Pick(3), m = n + 1 + Pick(3);
        Both(Join("{", Num(n), ",", Num(m), "}"), Join("{", Num(n), ",", Num(m), "}"));
        break;
      }
      case 6: {
        int m = 1 + Pick(3);
        // The zero is written out for PCRE2, which may read "{,3}" as literal text rather than as
        // a repeat.
        Both(Join("{,", Num(m), "}"), Join("{0,", Num(m), "}"));
        break;
      }
      default: break;  // none
    }
  }

  // Single characters and classes may be followed by a quantifier. Groups and sets get none,
  // because this engine refuses "(ab)+" and "[ab]*" and the test expects every generated pattern
  // to compile.
  void Element() {
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2: {
        std::string ours;
        char c = Character(ours, false);
        Both(ours, Hex(c));
        Quantifier();
        break;
      }
      case 3:
      case 4: {
        static const char* kClasses[] = {".", "\\d", "\\D", "\\s", "\\S", "\\w", "\\W"};
        const char* c = kClasses[Pick(7)];
        Both(c, c);
        Quantifier();
        break;
      }
      case 5: {
        // A group: its text, read with the group's own {n} rule.
        std::string ours = "(", text;
        int members = 1 + Pick(3);
        for (int i = 0; i < members; ++i) {
          text += Character(ours, true);
          if (Pick(4) == 0) {
            // {n} fills up the run of equal characters at the end of the text to n, and never
            // shortens it. After "abb", a {3} finds a run of 2 and adds one b, giving "abbb"; a
            // {0} or {1} changes nothing.
            int n = Pick(4);
            ours += Join("{", Num(n), "}");
            char last = text.back();
            int have = 0;
            for (auto it = text.rbegin(); it != text.rend() && *it == last; ++it) ++have;
            for (; have < n; ++have) text += last;
          }
        }
        ours += ")";
        std::string pcre;
        for (char c : text) pcre += Hex(c);
        Both(ours, pcre);
        m_vGroups.push_back(text);
        break;
      }
      case 6: {
        // A reference to a group that does not exist is refused by the compiler, so another
        // element is drawn instead. The size limit keeps the group number to one digit, 0 to 9.
        if (m_vGroups.empty() || m_vGroups.size() > 10) return Element();
        int k = Pick(static_cast<int>(m_vGroups.size()));
        std::string pcre;
        for (char c : m_vGroups[static_cast<size_t>(k)]) pcre += Hex(c);
        Both(Join("\\", Num(k)), pcre);
        break;
      }
      case 7:
      case 8: {
        const bool negated = Pick(3) == 0;
        std::string ours = negated ? "[^" : "[";
        std::string pcre = negated ? "[^" : "[";
        int members = 1 + Pick(3);
        bool start = false, end = false;
        for (int i = 0; i < members; ++i) {
          pcre += Hex(Character(ours, true));
          // The tag comes after a member, so a ^ can never land right behind the bracket and
          // negate the set. Repeated tags add nothing, so the PCRE2 set gets each of them once,
          // after the loop.
          if (Pick(6) == 0) {
            ours += "^";
            start = true;
          }
          if (Pick(6) == 0) {
            ours += "$";
            end = true;
          }
        }
        if (start) pcre += "\\^";
        if (end) pcre += "\\$";
        Both(ours + "]", pcre + "]");
        break;
      }
      default: {
        // x|y|z: one set of single characters.
        std::string ours, pcre = "[";
        // Each alternative is a single character, because | joins only its direct neighbours in
        // this engine; longer ones would not form one set.
        int alternatives = 2 + Pick(2);
        for (int i = 0; i < alternatives; ++i) {
          if (i) ours += "|";
          pcre += Hex(Character(ours, true));
        }
        Both(ours, pcre + "]");
        break;
      }
    }
  }

  std::mt19937 m_oRandom;
  std::string m_sOurs, m_sPcre;
  std::vector<std::string> m_vGroups;
};

using MatchSet = std::set<std::pair<int, int>>;

// No optimisation that prunes shorter matches (auto-possessive repeats) or start points.
constexpr uint32_t kPcreOptions = PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE | PCRE2_NO_DOTSTAR_ANCHOR;

MatchSet OurMatches(VMRegExCore& re, const std::string& subject, bool& bounded) {
  VMString text;
  // The length is passed in, so the subject is not measured as a zero-terminated string. A
  // negative result means the recorded list may be incomplete.
  text.Append(subject.data(), static_cast<int>(subject.size()));
  bounded = re.Match(text) < 0;
  MatchSet out;
  for (int i = 0; i < re.GetMatchListSize(); ++i) out.insert({re.GetMatch(i)->start, re.GetMatch(i)->length});
  return out;
}

MatchSet PcreMatches(pcre2_code* code, const std::string& subject, bool dropEmpty) {
  MatchSet out;
  // The matcher returns 0 when the pairs do not fit, which the check below would report. Subjects
  // have at most 10 characters, so one start has at most 11 lengths and 64 pairs are enough.
  pcre2_match_data* data = pcre2_match_data_create(64, nullptr);
  int workspace[1000];
  // The position after the last character is not tried, because this engine does not start there
  // either: "a*b*" on "b" records nothing at offset 1. For an empty subject both sides are
  // therefore empty.
  for (size_t s = 0; s < subject.size(); ++s) {
    // The whole subject is passed with an offset, not a substring, so that ^ still means the real
    // start. PCRE2_ANCHORED keeps the matcher from moving on to a later start.
    int rc = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), s, PCRE2_ANCHORED,
                             data, nullptr, workspace, 1000);
    if (rc == PCRE2_ERROR_NOMATCH) continue;
    EXPECT_GT(rc, 0) << "pcre2_dfa_match failed: " << rc;
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    for (int i = 0; i < rc; ++i) {
      int length = static_cast<int>(ovector[2 * i + 1] - ovector[2 * i]);
      if (length == 0 && dropEmpty) continue;
      out.insert({static_cast<int>(s), length});
    }
  }
  pcre2_match_data_free(data);
  return out;
}

std::string Show(const MatchSet& set) {
  std::string out;
  for (auto [start, length] : set) out += Join("(", Num(start), ",", Num(length), ")");
  return out;
}

TEST(RegExDifferential, AgreesWithPcre2OnGeneratedPatterns) {
  Generator generator(20240611u);
  int compared = 0, withMatches = 0, mismatches = 0;
  for (int round = 0; round < 4000 && mismatches < 10; ++round) {
    auto [ours, pcre] = generator.Pattern();
    VMRegExCore re;
    int position = 0;
    ASSERT_EQ(1, re.SetPattern(VMString(ours.c_str()), &position))
        << ours << " (error " << re.GetErrorCode() << " at " << position << ")";
    if (re.GetItemCount() == 0) continue;  // only '{0}' items: nothing to match
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre.c_str()), PCRE2_ZERO_TERMINATED, kPcreOptions, &error, &offset, nullptr);
    ASSERT_NE(nullptr, code) << pcre << " (PCRE2 error " << error << ")";
    // A pattern of one item that may be left out records no empty match.
    const bool dropEmpty = re.GetItemCount() == 1 && re.GetItem(0)->minimum == 0;
    for (int k = 0; k < 4; ++k) {
      std::string subject = generator.Subject();
      bool bounded = false;
      MatchSet mine = OurMatches(re, subject, bounded);
      // A search that stopped at its bound would show up as a false mismatch, so it is reported on
      // its own.
      EXPECT_FALSE(bounded) << ours;
      MatchSet theirs = PcreMatches(code, subject, dropEmpty);
      ++compared;
      if (!mine.empty()) ++withMatches;
      if (mine != theirs) {
        ++mismatches;
        ADD_FAILURE() << "pattern " << ours << "  pcre " << pcre << "  subject \"" << subject << "\"\n  ours  "
                      << Show(mine) << "\n  pcre2 " << Show(theirs);
      }
    }
    pcre2_code_free(code);
  }
  // Guards against a run that passes without testing much: 4000 rounds of 4 subjects give at most
  // 16000 comparisons, and over a fifth of those made must contain a match, since two empty sets
  // agree too easily.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(withMatches, compared / 5);
}

}  // namespace
