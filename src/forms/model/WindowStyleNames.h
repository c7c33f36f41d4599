#pragma once
// Window styles of XML form documents as text: a decimal number (digits only; the empty
// text is 0) or style names found anywhere in the upper-cased text, so they may be written
// in any case and separated by anything. The control kind picks the family of names a
// control's style understands. None of these fails.
#include <cstdint>
#include <string>

namespace hx {

// The control kind codes that pick a family of names (kNoControl: none).
enum : int32_t { kNoControl = -1 };

uint32_t ParseWindowStyleNames(std::string text, int32_t controlKind = kNoControl);
uint32_t ParseFrameStyleNames(std::string text);
uint32_t ParseExStyleNames(std::string text);
uint32_t ParseFrameExStyleNames(std::string text);

}  // namespace hx
