/*
 * Decodes, encodes and counts UTF-8 one sequence at a time. The lead byte fixes how many
 * continuation bytes must follow and the smallest value that length may carry, and the gathered
 * value is checked only at the end. Utf8Length walks a text by the lengths DecodeUtf8Sequence
 * reports, for broken sequences too.
 */
#include "platform/Utf8.h"

namespace hx {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

bool DecodeUtf8Sequence(std::string_view text, size_t at, uint32_t* codePoint, size_t* length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  unsigned char c = p[at];
  if (c < 0x80) {
    *codePoint = c;
    *length = 1;
    return true;
  }
  size_t extra = 0;
  uint32_t cp = 0, minimum = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, cp = c & 0x1F, minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2, cp = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    *length = 1;
    return false;
  }
  size_t taken = 0;
  // Stops at the first byte that does not continue, so that byte is decoded next on its own. E2 82
  // AC goes 0x2, 0x82, 0x20AC.
  while (taken < extra && at + 1 + taken < n && IsContinuation(p[at + 1 + taken])) {
    cp = (cp << 6) | (p[at + 1 + taken] & 0x3F);
    ++taken;
  }
  *length = 1 + taken;
  // E0 80 80 gathers to 0, below the minimum 0x800, and is refused as overlong.
  if (taken < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  *codePoint = cp;
  return true;
}

size_t Utf8SequenceStart(const char* text, size_t at) {
  while (at > 0 && IsContinuation(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    uint32_t code = 0;
    size_t length = 1;
    DecodeUtf8Sequence(text, at, &code, &length);
    at += length ? length : 1;
  }
  return count;
}

}  // namespace hx
