/*
 * Judges a form field's value against the rule its form declares and words the reason when it
 * fails. ValidateFieldValue takes the value's text, switches on the rule's kind and either applies
 * a text check (phone, e-mail, card) or lets the value convert itself and looks at whether its
 * kind became invalid. Outcome and failure text are gathered in locals and written out at the end,
 * apart from the early returns, which leave the rule's last result as it was. The card checks are
 * also callable on their own.
 */
#include "formctl/FieldValidation.h"

#include <cstring>

#include "engine/VMDateTime.h"
#include "platform/Numbers.h"
#include "platform/Utf8.h"

namespace {

constexpr const char* kNoCharacters = "No Characters Found.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The minimum and maximum texts of "min,max": a "," switches to the second text and
// starts it afresh, so "1,5,3" gives "1" and "3". Both are read whole.
void SplitRange(const std::string& arguments, std::string* low, std::string* high) {
  // Both strings are appended to, so callers pass them in empty. Without a "," the second one
  // stays empty.
  std::string* current = low;
  for (char c : arguments) {
    if (c == ',') {
      current = high;
      high->clear();
    } else {
      current->push_back(c);
    }
  }
}

// Counts digits in groups that a parenthesis or a dash starts afresh; blanks do not break a group.
// "(555) 123-4567" runs 3 digits, 3 digits, then a dash and 4 digits, which answers true.
// "5551234" fails at its fourth digit, as no dash came before it.
bool IsPhoneNumber(const std::string& text) {
  int count = 0;
  bool inParens = false;
  bool dashSeen = false;
  for (char c : text) {
    if (c == '(') {
      inParens = true;
      count = 0;
    } else if (c == ')') {
      inParens = false;
      count = 0;
    } else if (c == ' ') {
      continue;
    } else if (c == '-') {
      dashSeen = true;
      count = 0;
    } else if (!IsDigit(c)) {
      return false;
    } else {
      ++count;
      // Before the first dash, and inside parentheses, a group holds at most three digits. After a
      // dash, the fourth digit in a row completes the number and ends the scan.
      if (inParens || !dashSeen) {
        if (count > 3) return false;
      } else if (count >= 4) {
        return true;
      }
    }
  }
  return false;
}

// The part after the top-level domain's "." must be 2 to 63 characters.
bool DomainSuffixLengthOk(const std::string& text) {
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) return false;
  size_t length = text.size() - dot - 1;
  return length >= 2 && length <= 63;
}

bool IsEmailAddress(const std::string& text) {
  if (text.size() < 5) return false;
  size_t at = text.find('@');
  if (at == std::string::npos) return false;
  if (text.find('.') == std::string::npos) return false;
  if (!DomainSuffixLengthOk(text)) return false;
  size_t underscore = text.find('_');
  if (underscore != std::string::npos && underscore > at) return false;
  if (text.find('@', at + 1) != std::string::npos) return false;
  for (char c : text) {
    // Folding lower case to upper lets one range test cover both cases of the ASCII letters; bytes
    // of other UTF-8 characters fail.
    char u = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    bool ok = IsDigit(u) || (u >= 'A' && u <= 'Z') || u == '-' || u == '.' || u == '@' || u == '_';
    if (!ok) return false;
  }
  return true;
}

// Cuts the number out of a longer text: "CARDNUMBER:79927;X" gives "79927". Without the ";" it
// runs to the end, and without the key the whole text is taken as the number.
std::string CardNumberOf(const std::string& text) {
  static const std::string kKey = "CARDNUMBER:";
  size_t key = text.find(kKey);
  if (key == std::string::npos) return text;
  size_t start = key + kKey.size();
  size_t end = text.find(';', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A coarse look at the first two characters that refuses months such as "13" or "20". Month "00"
// passes here and is caught by IsCardExpired.
bool ExpiryShapeOk(const std::string& text) {
  if (text.size() < 4) return false;
  if (text[0] > '1') return false;
  if (text[0] == '1' && text[1] > '2') return false;
  return true;
}

}  // namespace

bool IsMod10Valid(const std::string& number) {
  if (number.empty()) return false;
  int sum = 0;
  int position = 1;
  // Walks from the last digit, doubling each second one; a two-digit product loses 9, which equals
  // adding its digits. For "59", 9 stays, 5 becomes 10 and then 1, and the sum 10 passes.
  for (auto it = number.rbegin(); it != number.rend(); ++it, ++position) {
    if (!IsDigit(*it)) return false;
    int value = *it - '0';
    if (position % 2 == 0) {
      value *= 2;
      if (value > 9) value -= 9;
    }
    sum += value;
  }
  return sum % 10 == 0;
}

// Looks at the length alone; that the characters are digits is left to IsMod10Valid.
bool IsCreditCardNumber(const std::string& number) {
  size_t length = number.size();
  return (length >= 13 && length <= 16) || length == 19;
}

bool IsCardExpired(const std::string& text) {
  if (text.size() < 4) return true;
  int month = hx::CAtoi(text.substr(0, 2).c_str());
  std::string year;
  if (size_t slash = text.find('/'); slash != std::string::npos)
    year = text.substr(slash + 1);
  else if (text.size() == 4)
    year = text.substr(2, 2);
  if (month < 1 || month > 12) return true;
  VMDateTime now = VMDateTime::GetCurrentTime();
  int yearValue = hx::CAtoi(year.c_str());
  // A year of up to two digits is compared within the century: in 2025, "30" is measured against
  // 25, while "2030" is measured against 2025.
  int current = year.size() <= 2 ? now.GetYear() % 100 : now.GetYear();
  if (yearValue < current) return true;
  if (yearValue > current) return false;
  // The card still holds during its last month: in June 2025, "0625" is good and "0525" is
  // expired.
  return month < now.GetMonth();
}

bool ValidateFieldValue(CXMLFormFieldData& value, XmlFormValidationRule& rule, std::string* message) {
  bool valid = true;
  std::string failure;
  // Taken before the conversions below, since a value that turns invalid gives out no text any
  // more.
  const std::string text = value.GetText();

  // Length, phone, e-mail and card rules answer an empty text at once when a message is
  // wanted (and store nothing); without one they judge it like any other text.
  switch (rule.m_iKind) {
    case XMLFORM_VALIDATE_LENGTH_CHECKED_STRING:
    case XMLFORM_VALIDATE_PHONE_NUMBER:
    case XMLFORM_VALIDATE_EMAIL_ADDRESS:
    case XMLFORM_VALIDATE_CREDIT_CARD:
      if (text.empty() && message) {
        *message = kNoCharacters;
        return false;
      }
      break;
    default:
      break;
  }

  switch (rule.m_iKind) {
    case XMLFORM_VALIDATE_LENGTH_CHECKED_STRING: {
      std::string low, high;
      SplitRange(rule.m_strArguments, &low, &high);
      const int32_t minimum = hx::CAtoi(low.c_str());
      const int32_t maximum = hx::CAtoi(high.c_str());
      const int64_t length = int64_t(hx::Utf8Length(text));
      // The equality test comes first and matters when the bounds are reversed: with "5,3",
      // lengths 5 and 3 pass while 4 fails as below the minimum.
      if (length == minimum || length == maximum) {
        valid = true;
      } else if (length < minimum || length > maximum) {
        valid = false;
        failure = hx::CFormat("The length of the string must be between %d and %d.", minimum, maximum);
      }
      break;
    }
    case XMLFORM_VALIDATE_SIMPLE_INTEGER:
      if (value.GetKind() != XMLFORM_FIELD_INTEGER) {
        // Called for its effect on the kind; the number is not used. A double or a boolean
        // converts without turning invalid, so those kinds pass this rule.
        value.GetInteger();
        if (value.GetKind() == XMLFORM_FIELD_INVALID) {
          valid = false;
          failure = "The input value must be a valid integer.";
        }
      }
      break;
    case XMLFORM_VALIDATE_SIMPLE_DECIMAL:
      if (value.GetKind() != XMLFORM_FIELD_DOUBLE) {
        value.GetDouble();
        if (value.GetKind() == XMLFORM_FIELD_INVALID) {
          valid = false;
          failure = "The input value must be a valid decimal value.";
        }
      }
      break;
    case XMLFORM_VALIDATE_RANGE_CHECKED_INTEGER: {
      // The conversion has to run before the kind is checked, because an unreadable text shows
      // itself as invalid only then. A value that arrives invalid fails the same way.
      if (value.GetKind() != XMLFORM_FIELD_INTEGER) value.GetInteger();
      if (value.GetKind() == XMLFORM_FIELD_INVALID) {
        valid = false;
        failure = "The input value must be a valid integer.";
        break;
      }
      std::string low, high;
      SplitRange(rule.m_strArguments, &low, &high);
      const int32_t minimum = hx::CAtoi(low.c_str());
      const int32_t maximum = hx::CAtoi(high.c_str());
      const int32_t v = value.GetInteger();
      if (v != minimum && v != maximum && (v < minimum || v > maximum)) {
        valid = false;
        failure = hx::CFormat("The value must be between %d and %d.", minimum, maximum);
      }
      break;
    }
    case XMLFORM_VALIDATE_RANGE_CHECKED_DECIMAL: {
      if (value.GetKind() != XMLFORM_FIELD_DOUBLE) value.GetDouble();
      if (value.GetKind() == XMLFORM_FIELD_INVALID) {
        valid = false;
        failure = "The input value must be a valid decimal number.";
        break;
      }
      std::string low, high;
      SplitRange(rule.m_strArguments, &low, &high);
      const double minimum = low.empty() ? 0.0 : hx::CStrtod(low.c_str());
      const double maximum = high.empty() ? 0.0 : hx::CStrtod(high.c_str());
      // The value follows the hundredths rule of GetDouble but the bounds are read as written:
      // "1250" is compared as 12.5 and passes "10,20".
      const double x = value.GetDouble();
      // Written as a negated acceptance so that NaN, for which each comparison is false, is
      // refused.
      if (!(x == minimum || x == maximum || (minimum <= x && x <= maximum))) {
        valid = false;
        failure = hx::CFormat("The input value must be between %.2f and %.2f.", minimum, maximum);
      }
      break;
    }
    case XMLFORM_VALIDATE_PHONE_NUMBER:
      if (!IsPhoneNumber(text)) {
        valid = false;
        failure = "The value does not appear to be a valid phone number.";
      }
      break;
    case XMLFORM_VALIDATE_EMAIL_ADDRESS:
      if (!IsEmailAddress(text)) {
        valid = false;
        failure = "The value does not appear to be a valid email address.";
      }
      break;
    case XMLFORM_VALIDATE_CREDIT_CARD: {
      const std::string number = CardNumberOf(text);
      // Length is judged before the checksum, so a number of the wrong length gets the general
      // message and not the MOD10 one.
      if (!IsCreditCardNumber(number)) {
        valid = false;
        failure = "The value does not appear to be a valid credit-card number.";
      } else if (!IsMod10Valid(number)) {
        valid = false;
        failure = "The value entered failed MOD10 testing.";
      }
      break;
    }
    case XMLFORM_VALIDATE_CREDIT_CARD_DATE:
      if (!ExpiryShapeOk(text)) {
        // With a message the malformed date returns here, before the last result is stored.
        // Without one the code goes on and valid stays false, whatever IsCardExpired says.
        if (message) {
          *message = "Invalid Card Expiration Date.";
          return false;
        }
        valid = false;
      }
      if (IsCardExpired(text)) {
        valid = false;
        failure = "The card appears to be expired.";
      }
      break;
    case XMLFORM_VALIDATE_TRACK_DATA:
      // Checks the first two characters; the size test keeps a shorter text from being indexed
      // past its end. No failure text is set, so a refused value leaves the message untouched.
      valid = text.size() >= 2 && text[0] == '%' && (text[1] == 'B' || text[1] == 'b');
      break;
    default:
      // Simple strings, script checks and unknown kinds accept anything.
      break;
  }

  if (!valid && message && !failure.empty()) *message = failure;
  rule.m_bLastResult = valid;
  return valid;
}
