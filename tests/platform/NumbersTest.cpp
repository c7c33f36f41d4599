#include <gtest/gtest.h>

#include <clocale>

#include "platform/Numbers.h"

// Numbers must not follow the user's locale, even when the process switched to one that
// writes a decimal comma.
TEST(Numbers, CLocaleWhateverTheProcessLocale) {
  const char* saved = setlocale(LC_ALL, nullptr);
  std::string previous = saved ? saved : "C";
  bool switched = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  EXPECT_EQ(hx::CFormat("%.2f|%g", 3.25, 0.5), "3.25|0.5");
  EXPECT_DOUBLE_EQ(hx::CAtof("2.75"), 2.75);
  char* end = nullptr;
  EXPECT_DOUBLE_EQ(hx::CStrtod("1.5e2x", &end), 150.0);
  EXPECT_EQ(*end, 'x');
  setlocale(LC_ALL, previous.c_str());
  if (!switched) GTEST_SKIP() << "no comma locale installed; checked in the C locale only";
}

TEST(Numbers, LongOutputIsWhole) {
  std::string s = hx::CFormat("%0500d", 7);
  ASSERT_EQ(s.size(), 500u);
  EXPECT_EQ(s.back(), '7');
}

// atoi with a defined result: digits after blanks and a sign, saturated at 32 bits.
TEST(Numbers, CAtoiSaturatesAndStopsAtTheFirstNonDigit) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"42", 42},          {"  -17;", -17},       {"+8x", 8},
      {"", 0},             {"abc", 0},            {"- 5", 0},
      {"2147483647", 2147483647},                 {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},           {"-99999999999999999999", -2147483647 - 1},
      {"\t\n12", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::CAtoi(c.text), c.expected) << c.text;
  EXPECT_EQ(hx::CAtoi(nullptr), 0);
}
