#pragma once
// Windows-1252 text for the file formats whose readers expect it (BIFF2 worksheets).
#include <string>

namespace hx {

// Converts UTF-8 text to Windows-1252. A character that Windows-1252 lacks, and every byte
// that is not part of a well-formed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(const std::string& text);

}  // namespace hx
