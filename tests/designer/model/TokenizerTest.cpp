/*
 * Checks how one design line is cut at a delimiter and how its fields, numbered from 0, turn into
 * typed values. The getters report no failure: a missing or unreadable field yields zero or an
 * empty string, so the tests compare values only. Splitting and conversion are separate steps, and
 * the conversion must not depend on the locale.
 */
#include <gtest/gtest.h>

#include "DesignerTestSupport.h"
#include "designer/model/DesignLineTokenizer.h"

namespace {

TEST(DesignLineTokenizer, SplitsIntoNumberedFields) {
  struct Case {
    const char* text;
    char delimiter;
    std::vector<std::string> fields;
  } cases[] = {
      {"form:1,2;", ':', {"form", "1,2;"}},
      {"a:b:c", ':', {"a", "b", "c"}},
      {"", ',', {""}},
      {"a,,b,", ',', {"a", "", "b", ""}},
      {",", ',', {"", ""}},
      {"no delimiter", '|', {"no delimiter"}},
      {"x#y", '#', {"x", "y"}},
  };
  // A text with n delimiters gives n + 1 fields, so "" still has one empty field and "a,,b," has
  // four.
  for (const Case& c : cases) {
    CDesignLineTokenizer tok(c.text, c.delimiter);
    EXPECT_EQ(tok.GetFields(), c.fields) << c.text;
    EXPECT_EQ(tok.GetSize(), int(c.fields.size()));
  }
  // Splitting again replaces the fields.
  CDesignLineTokenizer tok("a,b,c", ',');
  tok.Split("z", ',');
  EXPECT_EQ(tok.GetSize(), 1);
}

TEST(DesignLineTokenizer, TypedGettersGiveNeutralValuesPastTheEnd) {
  // Nine fields, index 0 to 8; index 9 is therefore the first one past the end.
  CDesignLineTokenizer tok("12;, 1,2,,7.5x,-3,70000,abc,4294967295", ',');
  std::string s;
  int32_t i;
  int16_t sh;
  double d;
  uint32_t dw;
  uint8_t b;
  tok.GetInt(0, i);
  EXPECT_EQ(i, 12);  // digits followed by ";"
  tok.GetBool(1, b);
  EXPECT_EQ(b, 1);  // 1 after a blank
  tok.GetBool(2, b);
  EXPECT_EQ(b, 0);  // 2 is not TRUE
  tok.GetDouble(3, d);
  EXPECT_EQ(d, 0.0);  // empty field
  tok.GetDouble(4, d);
  EXPECT_EQ(d, 7.5);
  tok.GetDWord(5, dw);
  // -3 wraps to 2^32 - 3.
  EXPECT_EQ(dw, 0xFFFFFFFDu);
  tok.GetShort(6, sh);
  EXPECT_EQ(sh, int16_t(70000 - 65536));  // kept in 16 bits
  tok.GetInt(7, i);
  EXPECT_EQ(i, 0);
  tok.GetInt(8, i);
  EXPECT_EQ(i, INT32_MAX);  // saturated, not wrapped
  for (int index : {-1, 9, 100}) {
    tok.GetString(index, s);
    tok.GetInt(index, i);
    tok.GetShort(index, sh);
    tok.GetDouble(index, d);
    tok.GetDWord(index, dw);
    tok.GetBool(index, b);
    EXPECT_EQ(s, "");
    EXPECT_EQ(i, 0);
    EXPECT_EQ(sh, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(dw, 0u);
    EXPECT_EQ(b, 0);
  }
  CDesignLineTokenizer three("a,b,c", ',');
  three.GetString(10, s);
  EXPECT_EQ(s, "");
}

TEST(DesignLineTokenizer, NumbersIgnoreTheLocaleAndNonFiniteReadsAsZero) {
  // This locale writes decimals with a comma, so a conversion that followed it would stop at the
  // dot and read 2.5 as 2.
  designtest::CLocaleScope german("de_DE.UTF-8");
  CDesignLineTokenizer tok("2.5,inf,nan,1e999,-1e999,3,5", ',');
  EXPECT_EQ(tok.Double(0), 2.5);
  // Fields 3 and 4 are well formed but overflow a double to infinity, so they count as non-finite
  // too.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(tok.Double(i), 0.0) << i;
}

}  // namespace
