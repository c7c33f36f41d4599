// The spin button's text stepping rules.
#include <gtest/gtest.h>

#include <clocale>

#include "formctl/XMLFormSpinStep.h"

namespace {

// Checks the stepping rules as plain functions from text to text, with no widget involved.
// InitFromBuddyText turns the buddy's text into a start text and position, and the two step
// functions move a text up or down by an amount that depends on the selected digit, within a
// range.
TEST(SpinStep, InitialisationTable) {
  struct Case {
    const char* text;
    int kind, decimals;
    const char* expectedText;
    int position;
  } cases[] = {
      {"12ab", 0, 0, "0", 0},     {"12ab", 4, 3, "0.000", 0}, {"", 4, 1, "0.0", 0},
      {"42", 0, 0, "42", 42},     {"12.5", 4, 2, "12.5", 12}, {"12.5", 0, 0, "0", 0},
  };
  for (const Case& c : cases) {
    const SpinTextStep s = InitFromBuddyText(c.text, c.kind, c.decimals);
    EXPECT_EQ(s.text, c.expectedText) << c.text;
    EXPECT_EQ(s.position, c.position) << c.text;
  }
}

TEST(SpinStep, IntegerAndDecimalSteps) {
  struct Case {
    const char* text;
    int selStart, selEnd;
    bool decimal;
    int decimals;
    bool down;
    const char* expected;
  } cases[] = {
      {"1234", 1, 2, false, 0, false, "1334"},   // the selected digit's place value
      {"1234", 0, 0, false, 0, false, "1235"},
      {"1234", 0, 4, false, 0, true, "1233"},    // more than one character: step 1
      {"4995", 1, 2, false, 0, false, "5000"},   // held at the high end
      {"0", 0, 0, false, 0, true, "0"},          // and at the low end
      {"x1", 0, 0, false, 0, false, "1"},        // not a number: from 0
      {"12.34", 3, 4, true, 2, true, "12.24"},
      {"12.34", 0, 1, true, 2, true, "11.34"},
      {"12.34", 4, 5, true, 2, false, "12.35"},
      {"99.50", 1, 2, true, 2, false, "100.50"},  // only the integer part is held
      {"100.50", 2, 3, true, 2, false, "100.00"},
      {"abc", 0, 0, true, 3, false, "1.000"},
  };
  for (const Case& c : cases) {
    // Integer rows run in the range 0 to 5000, decimal rows in 0 to 100.
    const SpinTextStep s = c.decimal ? StepDecimalText(c.text, c.selStart, c.selEnd, c.decimals, c.down, 0, 100, 12)
                                     : StepIntegerText(c.text, c.selStart, c.selEnd, c.down, 0, 5000);
    EXPECT_EQ(s.text, c.expected) << c.text << " " << c.selStart;
  }
}

TEST(SpinStep, DecimalsStayCLocaleUnderADecimalCommaLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 missing";
  // EXPECT, not ASSERT, so the locale, which is process-wide, is restored even on failure.
  EXPECT_EQ(StepDecimalText("12.34", 3, 4, 2, true, 0, 100, 12).text, "12.24");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
