#pragma once
// Windows-1252, both ways: for the file formats whose readers expect it (BIFF2
// worksheets) and for showing bytes that are not UTF-8 (the script editor draws such a
// byte as its Windows-1252 character and hands it out that way on the clipboard).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Utf8.h"

namespace hx {

// Converts UTF-8 text to Windows-1252. A character that Windows-1252 lacks, and every byte
// that is not part of a well-formed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(const std::string& text);

// The character of one Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of the same number, so every byte
// maps to a distinct character and survives a round trip.
uint32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when the code page has none (the C1
// controls of the five undefined bytes map back to those bytes).
int CodePointToCp1252(uint32_t codePoint);

}  // namespace hx
