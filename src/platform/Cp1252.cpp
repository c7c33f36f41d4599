#include "platform/Cp1252.h"

#include "platform/Utf8.h"

namespace hx {
namespace {

// The characters of Windows-1252 bytes 0x80 to 0x9F (0 where the code page has none).
constexpr uint16_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

uint32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const uint16_t cp = kHighTable[byte - 0x80];
  return cp != 0 ? cp : byte;
}

int CodePointToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    const uint32_t entry = kHighTable[i] != 0 ? kHighTable[i] : 0x80u + i;
    if (entry == cp) return 0x80 + i;
  }
  return -1;
}

std::string Utf8ToCp1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    size_t length = 1;
    // A broken sequence stands for one unknown character.
    if (DecodeUtf8Sequence(text, i, &cp, &length)) {
      // Only the code page's own characters: the C1 stand-ins are for display.
      const int b = CodePointToCp1252(cp);
      const bool real = b >= 0 && (b < 0x80 || b >= 0xA0 || kHighTable[b - 0x80] != 0);
      out += real ? static_cast<char>(b) : '?';
    } else {
      out += '?';
    }
    i += length;
  }
  return out;
}

}  // namespace hx
