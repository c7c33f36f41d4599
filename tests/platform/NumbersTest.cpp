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
