#pragma once
// The key filters and the focus formatting of the typed edits, as pure functions of the
// text, so they are checked with tables and shared by the widgets. No Qt.
//
// A filter answers whether a typed character (a code point; 8 is Backspace) may reach the
// text. Length rules look at the text as it is; value rules (money, integer, decimal) look
// at the text as it will be after the key, with the caret and the selection counted, so a
// typed value can never pass the maximum. A maximum of 0 or less means no limit.
#include <cstdint>
#include <string>

enum class TypedEditKind { kMoney, kAlpha, kNumeric, kAlphaNumeric, kInteger, kDecimal };

// Where the key lands: the selection [start, end) in bytes, the caret at end when empty.
struct EditSpot {
  size_t start = 0;
  size_t end = 0;
};

// The text after typing code at spot (Backspace removes the selection, or the character
// before the caret).
std::string TextAfterChar(const std::string& text, const EditSpot& spot, uint32_t code);

// Whether the key may reach the text. maximum: the length (alpha, numeric, alphanumeric),
// the largest value (integer) or the largest amount (money, decimal).
bool AcceptTypedChar(TypedEditKind kind, const std::string& text, const EditSpot& spot, uint32_t code,
                     double maximum);

// Money and decimal edits: the text shown while focused (hundredths without a point) and
// after the focus leaves (two decimals, cut, not rounded).
std::string AmountTextOnFocus(const std::string& text);
std::string AmountTextOnLeave(const std::string& text);
