/*
 * Works out what one click of a spin button does to the number in its buddy edit, keeping no state
 * between calls: text, selection and range go in, and a SpinTextStep comes back. The text is cut
 * to kTextLimit characters and tested by AllOf, and text that fails is replaced by the zero text.
 * The two step functions then take the step size from the selection and clamp the result before
 * they format it.
 */
#include "formctl/XMLFormSpinStep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
constexpr size_t kTextLimit = 19;  // the characters of the buddy's text that are read

// Points are not counted, so "1.2.3" passes when points are allowed; an empty text or one with a
// sign fails.
bool AllOf(const std::string& text, bool allowPoint) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [allowPoint](char c) { return (c >= '0' && c <= '9') || (allowPoint && c == '.'); });
}

int64_t IntegerOf(const std::string& text) {
  // Digits only; far too long a number is held at the largest value and clamped later.
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The bound leaves room for one more digit: 922337203685477579 is the largest value
    // multiplied, and with a 9 added it gives 9223372036854775799, still below INT64_MAX.
    value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c - '0');
  }
  return value;
}

int32_t Clamp(int64_t value, int32_t low, int32_t high) {
  return int32_t(value < low ? low : value > high ? high : value);
}

std::string Fixed(double value, int32_t decimals) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    std::max<int32_t>(decimals, 0));
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}
}  // namespace

std::string SpinZeroText(int32_t kind, int32_t decimals) {
  if (kind != kSpinDecimalKind) return "0";
  return "0.0" + std::string(decimals > 1 ? size_t(decimals - 1) : 0, '0');
}

SpinTextStep InitFromBuddyText(const std::string& full, int32_t kind, int32_t decimals) {
  const std::string text = full.substr(0, kTextLimit);
  SpinTextStep out;
  out.setPosition = true;
  if (AllOf(text, kind == kSpinDecimalKind)) {
    out.text = full;
    const int64_t value = IntegerOf(text);
    out.position = int32_t(std::min<int64_t>(value, INT32_MAX));
    return out;
  }
  out.text = SpinZeroText(kind, decimals);
  return out;
}

SpinTextStep StepIntegerText(const std::string& full, int32_t selStart, int32_t selEnd, bool down, int32_t low,
                             int32_t high) {
  std::string text = full.substr(0, kTextLimit);
  SpinTextStep out;
  int64_t value = 0;
  if (AllOf(text, false)) {
    value = IntegerOf(text);
  } else {
    text = "0";
    out.setPosition = true;
  }
  int64_t step = 1;
  // With "123" and the 2 selected, selEnd is 2, one place lies to its right and the step is 10, so
  // up gives 133.
  if (selEnd - selStart == 1) {
    const int64_t places = int64_t(text.size()) - selEnd;
    for (int64_t i = 0; i < places && step < INT64_MAX / 10; ++i) step *= 10;
  }
  value = down ? value - step : value + step;
  out.position = Clamp(value, low, high);
  out.text = std::to_string(out.position);
  return out;
}

SpinTextStep StepDecimalText(const std::string& full, int32_t selStart, int32_t selEnd, int32_t decimals, bool down,
                             int32_t low, int32_t high, int32_t position) {
  std::string text = full.substr(0, kTextLimit);
  SpinTextStep out;
  double value = 0;
  if (AllOf(text, true)) {
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc()) value = 0;
  } else {
    text = SpinZeroText(kSpinDecimalKind, decimals);
    position = 0;
    out.setPosition = true;
  }
  double step = 1.0;
  if (selEnd - selStart == 1) {
    const size_t point = text.find('.');
    if (point != std::string::npos) {
      // In "12.24" with the first decimal selected, selEnd is 4 and k is 1, a step of 0.1; a digit
      // left of the point gives k below 1 and steps by 1.
      const int32_t k = selEnd - int32_t(point + 1);
      step = k > 0 ? std::pow(0.1, k) : 1.0;
    } else {
      step = std::pow(10.0, double(int32_t(text.size()) - selEnd));
    }
  }
  value = down ? value - step : value + step;
  const double whole = std::trunc(value);
  if (whole > high) value = high;
  if (whole < low) value = low;
  out.text = Fixed(value, decimals);
  // The clamp above has brought the whole part into the int32_t range, which this cast needs. A
  // step from 12.24 to 12.34 with position 12 leaves setPosition false.
  const int32_t integer = int32_t(std::trunc(value));
  out.position = integer;
  if (integer != position) out.setPosition = true;
  return out;
}
