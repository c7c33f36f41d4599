/*
 * Keeps bytes in one heap buffer that the object owns and replaces as a whole whenever its size
 * changes. Single bytes go in through SetAt and blocks through WriteBlock; both work out the new
 * size and leave the allocation to Reallocate, whose zero-filled buffer gives the unused bytes
 * their value. The hex text methods sit on top of these. A pointer taken from GetData goes stale
 * as soon as a call resizes or empties the array.
 */
#include "engine/VMByteArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/VMAssert.h"
#include "engine/VMValueType.h"

namespace {
constexpr const char* kUnit = "Utilities/InterpreterCore/APIClasses/VMByteArray";

// Sizes are added up in 64 bits and brought back into the int range here, so a sum cannot wrap to
// a negative size.
int ClampSize(int64_t n) { return n < 0 ? 0 : (n > INT_MAX ? INT_MAX : static_cast<int>(n)); }
}  // namespace

VMByteArray::VMByteArray() : VMNativeObject(DT_BYTEARRAY) {}

VMByteArray::VMByteArray(const char* text) : VMNativeObject(DT_BYTEARRAY) {
  // An empty text is reported like a null one; both leave the array empty.
  if (!VM_ASSERT(text != nullptr && *text != 0, "NULL != szText", kUnit, 0)) return;
  int n = ClampSize(static_cast<int64_t>(strlen(text)));
  Reallocate(n, 0);
  memcpy(m_pData, text, static_cast<size_t>(n));
  m_iLength = m_iGrowBy = n;
}

VMByteArray::VMByteArray(const unsigned char* bytes, int n) : VMNativeObject(DT_BYTEARRAY) {
  if (!VM_ASSERT(bytes != nullptr, "NULL != pbBytes", kUnit, 0) || n <= 0) return;
  Reallocate(n, 0);
  memcpy(m_pData, bytes, static_cast<size_t>(n));
  m_iLength = m_iGrowBy = n;
}

VMByteArray::VMByteArray(const VMByteArray& other) : VMNativeObject(DT_BYTEARRAY) { *this = other; }

VMByteArray& VMByteArray::operator=(const VMByteArray& other) {
  if (this == &other) return *this;
  // The copy is complete before the old buffer is released, so a failed allocation leaves this
  // array as it was.
  unsigned char* data = other.m_iSize > 0 ? new unsigned char[static_cast<size_t>(other.m_iSize)]() : nullptr;
  if (other.m_iLength > 0) memcpy(data, other.m_pData, static_cast<size_t>(other.m_iLength));
  delete[] m_pData;
  m_pData = data;
  m_iSize = other.m_iSize;
  m_iLength = other.m_iLength;
  m_iGrowBy = other.m_iGrowBy;
  return *this;
}

VMByteArray::~VMByteArray() { delete[] m_pData; }

VMCharByteArray::~VMCharByteArray() = default;

// Leaves m_iLength alone, so callers adjust it themselves. keep is cut to the new size but not
// checked against the old one; callers must not pass more than the old buffer holds.
void VMByteArray::Reallocate(int newSize, int keep) {
  unsigned char* data = newSize > 0 ? new unsigned char[static_cast<size_t>(newSize)]() : nullptr;
  keep = std::min(keep, newSize);
  if (keep > 0 && m_pData) memcpy(data, m_pData, static_cast<size_t>(keep));
  delete[] m_pData;
  m_pData = data;
  m_iSize = newSize;
}

void VMByteArray::SetSize(int size, int growBy) {
  if (IsClosed()) return;
  if (size < 0) size = 0;
  Reallocate(size, std::min(m_iSize, size));
  // Shrinking cuts the length too: size 8 and length 6 set to size 4 leaves length 4. Growing
  // leaves the length unchanged.
  m_iLength = std::min(m_iLength, size);
  m_iGrowBy = growBy;
}

void VMByteArray::FreeExtra() {
  // With length 0 this frees the buffer altogether, since Reallocate allocates nothing for size 0.
  if (m_iLength < m_iSize) Reallocate(m_iLength, m_iLength);
}

void VMByteArray::RemoveAll() {
  delete[] m_pData;
  m_pData = nullptr;
  // The grow-by goes back to 0 as well, so a caller that wants another step must call SetSize
  // afterwards, as FromHexText does.
  m_iSize = m_iLength = m_iGrowBy = 0;
}

unsigned char VMByteArray::GetAt(int index) const {
  if (index < 0 || index >= m_iSize || !m_pData) return 0;
  return m_pData[index];
}

void VMByteArray::SetAt(int index, unsigned char b) {
  if (IsClosed() || index < 0) return;
  if (index < m_iSize) {
    m_pData[index] = b;
    m_iLength = std::max(m_iLength, index + 1);
    return;
  }
  // INT_MAX is refused because the length, index + 1, would not fit an int.
  if (m_iGrowBy == -1 || index == INT_MAX) return;
  // With size 4 and grow-by 4, a write at 4 gives max(8, 5) = 8 and a write at 20 gives max(8, 21)
  // = 21. Grow-by 0 allocates just enough, so every append then reallocates.
  int newSize = ClampSize(std::max(static_cast<int64_t>(m_iSize) + m_iGrowBy, static_cast<int64_t>(index) + 1));
  Reallocate(newSize, m_iLength);
  m_pData[index] = b;
  m_iLength = index + 1;
}

void VMByteArray::SetAt(int index, unsigned char b, int count) {
  // Writing the same byte at the same place again changes nothing further.
  if (count > 0) SetAt(index, b);
}

void VMByteArray::WriteBlock(int index, const unsigned char* bytes, int n, int growBase) {
  if (IsClosed() || index < 0 || n <= 0 || !bytes) return;
  int64_t end = static_cast<int64_t>(index) + n;
  if (end > INT_MAX) return;
  std::vector<unsigned char> aside;
  // An array can be written into itself. Reallocate would free the source before the copy, and
  // memcpy must not be given overlapping ranges, so the bytes are set aside first.
  if (m_pData && bytes >= m_pData && bytes < m_pData + m_iSize) {
    aside.assign(bytes, bytes + n);  // the source lies in this array's own buffer
    bytes = aside.data();
  }
  // Growth adds growBase or goes to the end of the block, whichever is larger: size and length 4,
  // appending 3 bytes from an array of size 10, gives max(14, 7) = 14.
  if (end > m_iSize)
    Reallocate(ClampSize(std::max(static_cast<int64_t>(m_iSize) + std::max(growBase, 0), end)), m_iLength);
  memcpy(m_pData + index, bytes, static_cast<size_t>(n));
  m_iLength = std::max(m_iLength, static_cast<int>(end));
}

void VMByteArray::SetAt(int index, const VMByteArray& other) {
  WriteBlock(index, other.m_pData, other.m_iLength, other.m_iSize);
}

void VMByteArray::SetAt(int index, const char* bytes, int n) {
  WriteBlock(index, reinterpret_cast<const unsigned char*>(bytes), n, n);
}

int VMByteArray::Add(unsigned char b) {
  // A refused write leaves the length, and so the result, unchanged.
  SetAt(m_iLength, b);
  return m_iLength;
}

int VMByteArray::AddAt(unsigned char b) {
  int index = m_iLength;
  SetAt(index, b);
  return index;
}

int VMByteArray::Append(const VMByteArray& other) {
  WriteBlock(m_iLength, other.m_pData, other.m_iLength, other.m_iSize);
  return m_iLength;
}

int VMByteArray::Append(const char* bytes, int n) {
  WriteBlock(m_iLength, reinterpret_cast<const unsigned char*>(bytes), n, n);
  return m_iLength;
}

void VMByteArray::RemoveAt(int index, int count) {
  if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > m_iLength) return;
  int tail = m_iLength - index - count;
  // With length 5, removing 2 bytes at 1 moves bytes 3 and 4 down to 1 and 2, then zeroes 3 and 4
  // and leaves length 3. The ranges may overlap, hence memmove.
  if (tail > 0) memmove(m_pData + index, m_pData + index + count, static_cast<size_t>(tail));
  if (count > 0) memset(m_pData + m_iLength - count, 0, static_cast<size_t>(count));
  m_iLength -= count;
}

void VMByteArray::FromHexText(const char* text, int count, bool with0x) {
  if (IsClosed() || !text) return;
  size_t textLength = strlen(text);
  if (textLength % 2 != 0) return;
  if (with0x && !(text[0] == '0' && text[1] == 'x')) return;
  count = std::clamp(count, 0, ClampSize(static_cast<int64_t>(textLength)));
  RemoveAll();
  // count includes the "0x": "0x1aFF" with count 6 gives size (6 - 2) / 2 = 2 and the bytes 1A and
  // FF. The size matches the number of Add calls below, so the fixed grow-by of -1 does not stop
  // them.
  SetSize(std::max(with0x ? (count - 2) / 2 : count / 2, 0), -1);
  for (int i = with0x ? 2 : 0; i + 2 <= count; i += 2) Add(static_cast<unsigned char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
}

void VMByteArray::ToHexText(char* out, int outSize, bool with0x) const {
  if (!out || outSize <= 0) return;
  int64_t needed = 2 * static_cast<int64_t>(m_iSize) + 1 + (with0x ? 2 : 0);
  VM_ASSERT(outSize >= needed, "lOutBufferSize >= iNumBytes", kUnit, 0);
  memset(out, 0, static_cast<size_t>(std::min<int64_t>(needed, outSize)));
  int pos = 0;
  if (with0x && outSize >= 3) {
    out[pos++] = '0';
    out[pos++] = 'x';
  }
  // Keeps one place for the terminator: outSize 6 with "0x" fits one byte, because after it pos is
  // 4 and 4 + 2 is not below 6.
  for (int i = 0; i < m_iSize && pos + 2 < outSize; ++i) {
    unsigned char b = GetAt(i);
    out[pos++] = HexDigit(b >> 4);
    out[pos++] = HexDigit(b);
  }
  out[std::min(pos, outSize - 1)] = 0;
}

// The mask lets ToHexText pass a whole byte for its low digit.
char VMByteArray::HexDigit(int value) { return "0123456789ABCDEF"[value & 0x0F]; }

int VMByteArray::HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  VMAssertionFailed(
      "( ( '0' <= chChar ) && ( '9' >= chChar ) ) || ( ( 'A' <= chChar ) && ( 'F' >= chChar ) ) || ( ( 'a' <= "
      "chChar ) && ( 'f' >= chChar ) )",
      kUnit, 0);
  return 0;
}

bool VMByteArray::CopyElementsFrom(const VMNativeObject& source) {
  // The closed state is tested here because the assignment below does not test it.
  if (source.GetTypeCode() != DT_BYTEARRAY || IsClosed()) return false;
  const auto* other = dynamic_cast<const VMByteArray*>(&source);
  if (!other) return false;
  *this = *other;
  return true;
}
