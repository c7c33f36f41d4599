// Field values and the field validator, as tables; every table also runs under a
// decimal-comma locale, which must change nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "engine/VMDateTime.h"
#include "formctl/FieldData.h"
#include "formctl/FieldValidation.h"
#include "formctl/FormClock.h"
#include "platform/Numbers.h"
#include "platform/Utf8.h"

namespace {

// Runs body under the C locale and under de_DE.UTF-8 (installed by the install script).
template <typename Body>
void InBothLocales(Body body) {
  // setlocale returns null if the locale is not installed and then changes nothing, so the early
  // return of ASSERT leaves "C" in force.
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    const char* set = std::setlocale(LC_ALL, name);
    ASSERT_NE(set, nullptr) << "locale " << name << " missing: run scripts/install-deps.sh";
    body();
  }
  // The locale belongs to the whole process; without this the tests that follow would run with a
  // decimal comma.
  std::setlocale(LC_ALL, "C");
}

struct TextCase {
  const char* text;
  double dbl;
  XmlFormFieldKind dblKind;
  int32_t integer;
  XmlFormFieldKind intKind;
};

// GetDouble reads a text without a "." as hundredths, so "1250" is 12.5, while GetInteger takes
// the digits as they are. A sign, a blank or a comma makes the value invalid in both readings, a
// "." in the integer one; a second "." ends the number. Empty text is 0 and stays a text.
TEST(FieldData, TextConversions) {
  const TextCase cases[] = {
      {"12.5", 12.5, XMLFORM_FIELD_TEXT, 0, XMLFORM_FIELD_INVALID},
      {"1250", 12.5, XMLFORM_FIELD_TEXT, 1250, XMLFORM_FIELD_TEXT},
      {"12.50", 12.5, XMLFORM_FIELD_TEXT, 0, XMLFORM_FIELD_INVALID},
      {"", 0.0, XMLFORM_FIELD_TEXT, 0, XMLFORM_FIELD_TEXT},
      {"-5", 0.0, XMLFORM_FIELD_INVALID, 0, XMLFORM_FIELD_INVALID},
      {"1 2", 0.0, XMLFORM_FIELD_INVALID, 0, XMLFORM_FIELD_INVALID},
      {"1,5", 0.0, XMLFORM_FIELD_INVALID, 0, XMLFORM_FIELD_INVALID},
      {"1.2.3", 1.2, XMLFORM_FIELD_TEXT, 0, XMLFORM_FIELD_INVALID},
      // Past 32 bits: the integer saturates instead of being undefined.
      {"99999999999", 999999999.99, XMLFORM_FIELD_TEXT, INT32_MAX, XMLFORM_FIELD_TEXT},
  };
  InBothLocales([&] {
    for (const TextCase& c : cases) {
      SCOPED_TRACE(c.text);
      // A separate object for each reading, because a failed conversion turns the value into
      // XMLFORM_FIELD_INVALID and would spoil the second one.
      CXMLFormFieldData asDouble(c.text);
      EXPECT_DOUBLE_EQ(asDouble.GetDouble(), c.dbl);
      EXPECT_EQ(asDouble.GetKind(), c.dblKind);
      CXMLFormFieldData asInteger(c.text);
      EXPECT_EQ(asInteger.GetInteger(), c.integer);
      EXPECT_EQ(asInteger.GetKind(), c.intKind);
    }
  });
}

// GetText(out) returns false in two ways: an empty text leaves out as it was, an invalid value
// clears it. Doubles print with six decimals and a point in both locales.
TEST(FieldData, TextOfEachKind) {
  InBothLocales([] {
    std::string out = "before";
    EXPECT_FALSE(CXMLFormFieldData("").GetText(out));
    EXPECT_EQ(out, "before");
    EXPECT_EQ(CXMLFormFieldData("").GetText(), "");

    CXMLFormFieldData invalid("x");
    invalid.GetInteger();
    ASSERT_EQ(invalid.GetKind(), XMLFORM_FIELD_INVALID);
    EXPECT_FALSE(invalid.GetText(out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(invalid.GetText(), "");

    EXPECT_EQ(CXMLFormFieldData(2.0).GetText(), "2.000000");
    EXPECT_EQ(CXMLFormFieldData(int32_t(-7)).GetText(), "-7");
    EXPECT_EQ(CXMLFormFieldData(true).GetText(), "1");
    EXPECT_EQ(CXMLFormFieldData(false).GetText(), "0");
    EXPECT_EQ(CXMLFormFieldData(static_cast<const char*>(nullptr)).GetText(), "");
  });
}

TEST(FieldData, NumericKindsConvert) {
  // Conversion cuts towards zero, so -3.9 gives -3, not -4.
  CXMLFormFieldData d(-3.9);
  EXPECT_EQ(d.GetInteger(), -3);
  EXPECT_TRUE(d.GetBool());
  // Outside 32 bits and NaN: the processor's "integer indefinite".
  EXPECT_EQ(CXMLFormFieldData(1e20).GetInteger(), INT32_MIN);
  EXPECT_EQ(CXMLFormFieldData(-1e20).GetInteger(), INT32_MIN);
  EXPECT_EQ(CXMLFormFieldData(std::nan("")).GetInteger(), INT32_MIN);
  // The largest value that still fits converts exactly, as a double holds 2147483647 without
  // rounding. Digits in a text saturate past this limit instead of giving INT32_MIN.
  EXPECT_EQ(CXMLFormFieldData(2147483647.0).GetInteger(), INT32_MAX);
  EXPECT_DOUBLE_EQ(CXMLFormFieldData(int32_t(4)).GetDouble(), 4.0);
  EXPECT_EQ(CXMLFormFieldData(true).GetInteger(), 1);
  EXPECT_DOUBLE_EQ(CXMLFormFieldData(false).GetDouble(), 0.0);
  EXPECT_FALSE(CXMLFormFieldData("").GetBool());
  // Non-empty text counts as true even when it reads "0".
  EXPECT_TRUE(CXMLFormFieldData("0").GetBool());
  EXPECT_FALSE(CXMLFormFieldData(0.0).GetBool());
}

struct RuleCase {
  int kind;
  const char* arguments;
  const char* text;
  bool valid;
  const char* message;  // with a message text; "" = left as it was
};

class Validation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fields run year, month, weekday, day, so the clock stands in the middle of March 2026
    // and the expiry cases give the same answer whenever they are run.
    VMDateTime::SetClock([] { return SYSTEMTIME{2026, 3, 0, 15, 12, 0, 0, 0}; });
  }
  // The clock is shared by the process, so the pinned one is taken out again for other tests.
  void TearDown() override { VMDateTime::SetClock(nullptr); }

  static void Run(const RuleCase* cases, size_t count) {
    InBothLocales([&] {
      for (size_t i = 0; i < count; ++i) {
        const RuleCase& c = cases[i];
        SCOPED_TRACE(std::to_string(c.kind) + " [" + c.arguments + "] '" + c.text + "'");
        XmlFormValidationRule rule;
        rule.m_iKind = c.kind;
        rule.m_strArguments = c.arguments;
        // Preset to the opposite of the expected answer, so a validator that did not store its
        // result would be caught below.
        rule.m_bLastResult = !c.valid;
        CXMLFormFieldData value(c.text);
        std::string message = "";
        EXPECT_EQ(ValidateFieldValue(value, rule, &message), c.valid);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(rule.m_bLastResult, c.valid);
      }
    });
  }
};

#define RUN(cases) Run(cases, sizeof(cases) / sizeof(cases[0]))

// The limits are inclusive. Kind 5 reads its text like GetDouble: "5" is 0.05 and too small for 1,
// "5.0" is 5, and "10000" is 100.00, just the maximum. With kind 3, "-5" fails as no integer, not
// as out of range, because the text conversion refuses the sign.
TEST_F(Validation, LengthAndNumbers) {
  const RuleCase cases[] = {
      {1, "2,5", "ab", true, ""},
      {1, "2,5", "abcde", true, ""},
      {1, "2,5", "a", false, "The length of the string must be between 2 and 5."},
      {1, "2,5", "abcdef", false, "The length of the string must be between 2 and 5."},
      // A further "," starts the maximum again.
      {1, "1,5,3", "abcd", false, "The length of the string must be between 1 and 3."},
      {1, "1,5,3", "abc", true, ""},
      // Lengths count characters, not bytes.
      {1, "2,5", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, ""},
      {1, "2,5", "\xC3\xA9", false, "The length of the string must be between 2 and 5."},
      {2, "", "12", true, ""},
      {2, "", "1x", false, "The input value must be a valid integer."},
      {2, "", "", true, ""},
      {3, "1,10", "10", true, ""},
      {3, "1,10", "1", true, ""},
      {3, "1,10", "11", false, "The value must be between 1 and 10."},
      {3, "1,10", "-5", false, "The input value must be a valid integer."},
      {3, "1,10", "1.5", false, "The input value must be a valid integer."},
      {3, "1,99999999999", "99999999999", true, ""},
      {4, "", "1.5", true, ""},
      {4, "", "a", false, "The input value must be a valid decimal value."},
      {5, "1,100", "5", false, "The input value must be between 1.00 and 100.00."},
      {5, "1,100", "5.0", true, ""},
      {5, "1,100", "10000", true, ""},
      {5, "1.5,2.5", "2.5", true, ""},
      {5, "1,100", "x", false, "The input value must be a valid decimal number."},
  };
  RUN(cases);
}

// A phone number needs three digits, a hyphen and four digits, with an area code allowed before
// them. Text after a match is ignored, so "555-1234 and more" passes.
TEST_F(Validation, PhoneAndEmail) {
  const RuleCase cases[] = {
      {6, "", "(555) 123-4567", true, ""},
      {6, "", "555-1234", true, ""},
      {6, "", "555-1234 and more", true, ""},
      {6, "", "5551234", false, "The value does not appear to be a valid phone number."},
      {6, "", "1234-567", false, "The value does not appear to be a valid phone number."},
      {6, "", "555-123", false, "The value does not appear to be a valid phone number."},
      {6, "", "555-12a4", false, "The value does not appear to be a valid phone number."},
      {7, "", "john.doe@example.com", true, ""},
      {7, "", "JOHN.DOE@EXAMPLE.COM", true, ""},
      {7, "", "first_last@example.com", true, ""},
      {7, "", "a@b.co", true, ""},
      {7, "", "a@b.c", false, "The value does not appear to be a valid email address."},
      {7, "", "a@b", false, "The value does not appear to be a valid email address."},
      {7, "", "abcd@host", false, "The value does not appear to be a valid email address."},
      {7, "", "ab.cd.ef", false, "The value does not appear to be a valid email address."},
      {7, "", "john@ex_ample.com", false, "The value does not appear to be a valid email address."},
      {7, "", "a@b@example.com", false, "The value does not appear to be a valid email address."},
      {7, "", "jo hn@example.com", false, "The value does not appear to be a valid email address."},
      // The part after the last "." must be 2 to 63 characters.
      {7, "", "x.y@example.c", false, "The value does not appear to be a valid email address."},
      {7, "", "x@example.co.uk", true, ""},
  };
  RUN(cases);
}

// The length is judged before the check digit, so 12 or 17 digits give another message than 16
// digits with a wrong sum. For 4111111111111111 each second digit from the right is doubled: 8
// from the 4, 14 from seven ones, plus 8 from the other ones makes 30, a multiple of 10; ending in
// 2 makes it 31.
TEST_F(Validation, CardsAndTracks) {
  // Against the pinned March 2026, 0326 is good for the whole of its month and 0226 is past. Kind
  // 11 fails without setting a message, and 0, 10 and 12 accept their texts here.
  const RuleCase cases[] = {
      {8, "", "4111111111111111", true, ""},
      {8, "", "4111111111111112", false, "The value entered failed MOD10 testing."},
      {8, "", "CARDNUMBER:4111111111111111;DATE:0328;", true, ""},
      {8, "", "CARDNUMBER:4111111111111112;DATE:0328;", false, "The value entered failed MOD10 testing."},
      // Without ";" the number runs to the end.
      {8, "", "CARDNUMBER:4111111111111111", true, ""},
      {8, "", "411111111111", false, "The value does not appear to be a valid credit-card number."},
      {8, "", "41111111111111111", false, "The value does not appear to be a valid credit-card number."},
      // A non-digit fails the check instead of counting its code.
      {8, "", "411111111111111a", false, "The value entered failed MOD10 testing."},
      {9, "", "0326", true, ""},
      {9, "", "03/26", true, ""},
      {9, "", "03/2026", true, ""},
      {9, "", "0427", true, ""},
      {9, "", "0226", false, "The card appears to be expired."},
      {9, "", "12/25", false, "The card appears to be expired."},
      {9, "", "02/2026", false, "The card appears to be expired."},
      {9, "", "0099", false, "The card appears to be expired."},
      {9, "", "03/20260", true, ""},
      {11, "", "%b123", true, ""},
      {11, "", "%B", true, ""},
      {11, "", ";123", false, ""},
      {0, "", "", true, ""},
      {0, "", "anything", true, ""},
      {10, "", "", true, ""},
      {12, "", "", true, ""},
  };
  RUN(cases);
}

// The early exits (empty texts, a malformed expiry) answer false with a message and store
// nothing; without a message they take no exit and store the outcome.
TEST_F(Validation, EarlyExitsAndNoMessage) {
  struct Case {
    int kind;
    const char* arguments;
    const char* text;
    const char* message;
    bool validWithoutMessage;
  };
  // The two length rows differ in the last column: with no message wanted, an empty text is
  // measured as length 0, which lies outside 2 to 5 but inside 0 to 5. 1325 has month 13, and 2/26
  // has a month of one digit.
  const Case cases[] = {
      {1, "2,5", "", "No Characters Found.", false},
      {1, "0,5", "", "No Characters Found.", true},
      {6, "", "", "No Characters Found.", false},
      {7, "", "", "No Characters Found.", false},
      {8, "", "", "No Characters Found.", false},
      {9, "", "1325", "Invalid Card Expiration Date.", false},
      {9, "", "2/26", "Invalid Card Expiration Date.", false},
      {9, "", "", "Invalid Card Expiration Date.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.text + "'");
    XmlFormValidationRule rule;
    rule.m_iKind = c.kind;
    rule.m_strArguments = c.arguments;
    // True before a call that answers false: if it is still true afterwards, the early exit stored
    // nothing.
    rule.m_bLastResult = true;
    CXMLFormFieldData value(c.text);
    std::string message;
    EXPECT_FALSE(ValidateFieldValue(value, rule, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(rule.m_bLastResult);

    // Now the opposite of the expected outcome, since this call has to store it.
    rule.m_bLastResult = !c.validWithoutMessage;
    CXMLFormFieldData again(c.text);
    EXPECT_EQ(ValidateFieldValue(again, rule, nullptr), c.validWithoutMessage);
    EXPECT_EQ(rule.m_bLastResult, c.validWithoutMessage);
  }
}

// The validator does not clear the message on success, so a caller who reuses the string must go
// by the return value or empty it first.
TEST_F(Validation, ValidValueKeepsMessage) {
  XmlFormValidationRule rule;
  rule.m_iKind = 3;
  rule.m_strArguments = "1,10";
  CXMLFormFieldData value("5");
  std::string message = "earlier";
  EXPECT_TRUE(ValidateFieldValue(value, rule, &message));
  EXPECT_EQ(message, "earlier");
  // Typed values: an integer value needs no conversion.
  CXMLFormFieldData typed(int32_t(11));
  EXPECT_FALSE(ValidateFieldValue(typed, rule, &message));
  EXPECT_EQ(message, "The value must be between 1 and 10.");
}

// In 79927398713, doubling each second digit from the right, with 9 taken off results over 9,
// gives 2 + 7 + 6 + 4 + 9 = 28; the rest adds up to 42, together 70. With 0 at the end it is 67.
TEST(CardHelpers, Mod10AndLengths) {
  EXPECT_TRUE(IsMod10Valid("79927398713"));
  EXPECT_FALSE(IsMod10Valid("79927398710"));
  // The colon comes right after "9" in ASCII, so a check that just subtracted the code of "0"
  // would count it as ten.
  EXPECT_FALSE(IsMod10Valid("7992739871:"));
  // An empty sum is 0 and divisible by 10, so empty text needs a refusal of its own.
  EXPECT_FALSE(IsMod10Valid(""));
  for (size_t length : {13u, 14u, 15u, 16u, 19u}) EXPECT_TRUE(IsCreditCardNumber(std::string(length, '4')));
  for (size_t length : {0u, 12u, 17u, 18u, 20u}) EXPECT_FALSE(IsCreditCardNumber(std::string(length, '4')));
  EXPECT_TRUE(IsCardExpired(""));
  EXPECT_TRUE(IsCardExpired("032"));
}

}  // namespace

// The number and text helpers the controls read with.
namespace {

// Leading blanks and one sign are taken, and reading stops at the first character that is no
// digit, so "  -17x" is -17 and "1,5" is 1 in both locales. Past 32 bits the result stays at the
// nearer limit, where plain atoi is undefined.
TEST(ReadingHelpers, AtoiSaturatesAndLengthsCountCharacters) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"42", 42},   {"  -17x", -17},           {"+8", 8},
                        {"", 0},      {"abc", 0},                {"2147483647", INT32_MAX},
                        {"99999999999", INT32_MAX}, {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN},
                        {"1,5", 1}};
  InBothLocales([&] {
    for (const Case& c : cases) EXPECT_EQ(hx::CAtoi(c.text), c.value) << c.text;
  });
  EXPECT_EQ(hx::CAtoi(nullptr), 0);
  EXPECT_EQ(hx::Utf8Length(""), 0u);
  EXPECT_EQ(hx::Utf8Length("abc"), 3u);
  EXPECT_EQ(hx::Utf8Length("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(hx::Utf8Length("\xF0\x9F\x98\x80"), 1u);
  // The literal is split because the b would otherwise be read as a further hex digit of the
  // escape.
  EXPECT_EQ(hx::Utf8Length("a\xFF" "b"), 3u);  // a broken byte counts as one
}

TEST(ReadingHelpers, TickSourceCanBePinned) {
  CFormClock::SetTickSource([] { return 1234u; });
  EXPECT_EQ(CFormClock::GetTickCount(), 1234u);
  CFormClock::SetTickSource(nullptr);
  const uint32_t a = CFormClock::GetTickCount();
  // Unsigned subtraction stays right when the count wraps between the two reads: 5 - 0xFFFFFFFB is
  // 10.
  EXPECT_LE(CFormClock::GetTickCount() - a, 1000u);
}

}  // namespace
