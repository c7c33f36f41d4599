/*
 * Searches a source for text by pulling overlapping blocks through its own Seek and Read, and
 * separately measures lines in a memory block. Find leaves the read position wherever its last
 * Seek or Read put it, so callers must seek again before reading on.
 */
#include "net/socket/VMSocketDataSource.h"

#include <cstring>
#include <string>
#include <string_view>

VMSocketDataSource::~VMSocketDataSource() = default;

namespace {
constexpr int kFindBlock = 4095;

// Folds ASCII letters only; other bytes must match exactly even in a caseless search.
void UpperAscii(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
  }
}
}  // namespace

int64_t VMSocketDataSource::Find(const char* text, int64_t start, bool caseSensitive, int64_t limit) {
  if (text == nullptr || *text == '\0') return -1;
  size_t textLength = std::strlen(text);
  if (textLength > kFindBlock - 1) return -1;
  if (limit > 0 && limit < static_cast<int64_t>(textLength)) return -1;

  std::string needle(text, textLength);
  if (!caseSensitive) UpperAscii(needle.data(), needle.size());

  if (Seek(start, kSeekBegin) < 0) return -1;
  char block[kFindBlock + 1];
  int64_t blockStart = start;
  for (;;) {
    int n = Read(block, kFindBlock);
    if (n < static_cast<int>(textLength)) return -1;
    if (!caseSensitive) UpperAscii(block, static_cast<size_t>(n));
    size_t hit = std::string_view(block, static_cast<size_t>(n)).find(needle);
    if (hit != std::string_view::npos) return blockStart + static_cast<int64_t>(hit);
    // Stepping back by the text's length from here would give the same offset again and loop
    // forever.
    if (n == static_cast<int>(textLength)) return -1;
    // The next block overlaps this one by the text's length, so a match across the two is found.
    int64_t next = blockStart + n - static_cast<int64_t>(textLength);
    if (limit > 0 && next - start > limit) return -1;
    if (Seek(next, kSeekBegin) < 0) return -1;
    blockStart = next;
  }
}

namespace hx::net {
// The length includes the terminator: "ab\r\ncd" gives 4. A CR as the last byte ends the line
// alone, and a block without a terminator counts whole.
int LineLengthInBlock(const char* block, int length) {
  for (int i = 0; i < length; ++i) {
    if (block[i] == '\n') return i + 1;
    if (block[i] == '\r') return (i + 1 < length && block[i + 1] == '\n') ? i + 2 : i + 1;
  }
  return length;
}
}  // namespace hx::net
