/*
 * Decides whether a key may change a typed edit's text and rewrites amounts when the focus comes
 * or goes. AcceptTypedChar first builds the text as it would be after the key, using
 * TextAfterChar, then applies the rule of the edit's kind to it or to the present length. Amounts
 * have two forms: with a point they are whole units, without one they are hundredths, and the
 * focus functions convert between the two. No state is kept between calls.
 */
#include "formctl/TypedEditRules.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/Utf8.h"

namespace {

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Encodes one code point as one to four bytes: 0x20AC becomes E2 82 AC. The range is not checked,
// so the caller must pass a real code point.
std::string Utf8Of(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out.push_back(char(code));
  } else if (code < 0x800) {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
  return out;
}

// Money and decimal: one "." at most, and only digits, Backspace and ".".
bool AmountCharShape(const std::string& after, uint32_t code) {
  // Counts in the resulting text, so a "." typed over a selection that holds the old point is
  // accepted.
  if (std::count(after.begin(), after.end(), '.') > 1) return false;
  return IsDigit(code) || code == 8 || code == '.';
}

double Value(const std::string& text) { return text.empty() ? 0.0 : hx::CStrtod(text.c_str()); }

}  // namespace

std::string TextAfterChar(const std::string& text, const EditSpot& spot, uint32_t code) {
  size_t start = std::min(spot.start, text.size());
  // Keeps start <= end <= size, so a stale or reversed spot cannot make substr throw.
  size_t end = std::clamp(spot.end, start, text.size());
  if (code == 8) {
    // Steps back over a whole UTF-8 sequence, not one byte, so no partial character is left. At
    // the text's start nothing is removed.
    if (start == end && start > 0) start = hx::Utf8SequenceStart(text.c_str(), start - 1);
    return text.substr(0, start) + text.substr(end);
  }
  return text.substr(0, start) + Utf8Of(code) + text.substr(end);
}

bool AcceptTypedChar(TypedEditKind kind, const std::string& text, const EditSpot& spot, uint32_t code,
                     double maximum) {
  const bool limited = maximum > 0;
  const size_t length = hx::Utf8Length(text);
  // Counts characters, not bytes, and ignores the selection: a full edit refuses a letter or digit
  // even where it would replace selected text.
  const bool room = !limited || double(length) < maximum;
  const std::string after = TextAfterChar(text, spot, code);
  switch (kind) {
    case TypedEditKind::kMoney: {
      if (!AmountCharShape(after, code)) return false;
      if (!limited) return true;
      const bool point = after.find('.') != std::string::npos;
      // With a maximum of 100, "10000" means 100.00 and passes, "10001" does not. Typing a point
      // changes the scale: "500" is 5.00 but "500." is 500 and is refused.
      return (point ? Value(after) : Value(after) * 0.01) <= maximum;
    }
    case TypedEditKind::kDecimal:
      if (!AmountCharShape(after, code)) return false;
      return !limited || Value(after) <= maximum;
    case TypedEditKind::kNumeric:
      if (code == 8) return true;
      return IsDigit(code) && room;
    case TypedEditKind::kAlphaNumeric:
    case TypedEditKind::kAlpha: {
      const bool digitOk = kind == TypedEditKind::kAlphaNumeric && IsDigit(code);
      // Codes from 127 up pass without a letter test, so accented and non-Latin letters can be
      // typed.
      const bool ok = code == 8 || code == 32 || digitOk || IsLetter(code) || code >= 127;
      return ok && room;
    }
    case TypedEditKind::kInteger:
      if (code == 8) return true;
      if (!IsDigit(code)) return false;
      return !limited || double(hx::CAtoi(after.c_str())) <= maximum;
  }
  return false;
}

std::string AmountTextOnFocus(const std::string& text) {
  if (text.empty() || text.find('.') == std::string::npos) return text;
  // "12.34" becomes "1234". Text without a point is taken to be in hundredths already and is
  // returned unchanged above.
  return hx::CFormat("%.0f", Value(text) * 100.0);
}

std::string AmountTextOnLeave(const std::string& text) {
  if (text.empty()) return text;
  // "1234" becomes "12.34" and "5" becomes "0.05", undoing AmountTextOnFocus.
  std::string out = text.find('.') == std::string::npos ? hx::CFormat("%.2f", Value(text) * 0.01) : text;
  const size_t point = out.find('.');
  // Counts the point and what follows it, so 3 means two decimals: "12.3" gives 2 and gets one
  // zero, "12.345" gives 4 and is cut to "12.34".
  const size_t n = out.size() - point;
  if (n < 3)
    out.append(3 - n, '0');
  else if (n > 3)
    out.resize(point + 3);
  return out;
}
