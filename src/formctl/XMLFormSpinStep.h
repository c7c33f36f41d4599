#pragma once
// How the spin button of the forms steps its buddy edit's text: pure functions of the
// text, its selection, the value kind, the decimals, the range and the direction, so the
// rules are tested without windows. A single selected digit steps by its place value;
// decimals are read and written in the C locale ("12.24" under every locale).
#include <cstdint>
#include <string>

struct SpinTextStep {
  std::string text;          // the buddy's new text
  int32_t position = 0;      // the spin's position afterwards
  bool setPosition = false;  // the spin control's position must be set to it
};

// The decimal kind of the forms' value kinds.
constexpr int32_t kSpinDecimalKind = 4;

// "0", or for decimals "0.0" and (decimals - 1) more zeros.
std::string SpinZeroText(int32_t kind, int32_t decimals);
// The buddy's text read at attachment: its integer value when it is all digits (or digits
// and "." for decimals), else zero and the zero text.
SpinTextStep InitFromBuddyText(const std::string& text, int32_t kind, int32_t decimals);
SpinTextStep StepIntegerText(const std::string& text, int32_t selStart, int32_t selEnd, bool down, int32_t low,
                             int32_t high);
SpinTextStep StepDecimalText(const std::string& text, int32_t selStart, int32_t selEnd, int32_t decimals, bool down,
                             int32_t low, int32_t high, int32_t position);
