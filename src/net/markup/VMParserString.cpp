/*
 * Holds terminated byte text in a malloc buffer with three counters: the text length, the bytes
 * really allocated, and a counted capacity that decides when to grow and may leave out the
 * terminator. Assign and AssignLeft drop the old buffer and build a new one through Replace, while
 * the append methods grow it through Reserve. A string is empty when it has no buffer or its first
 * byte is zero, and GetText gives a static empty text for both, so it does not return null.
 */
#include "net/markup/VMParserString.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const char kEmptyText[1] = {0};

// The length of a terminated text, or -1 when it would not fit the 32-bit counters.
int32_t TextLength(const char* text) {
  size_t n = strlen(text);
  // Half the 32-bit range is the limit, which leaves headroom for adding a terminator.
  return n >= static_cast<size_t>(INT32_MAX / 2) ? -1 : static_cast<int32_t>(n);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool VMParserString::EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // When one text ends first, its zero differs from the other's byte, so neither is read past
    // its end.
    if (ToLower(*a) != ToLower(*b)) return false;
    if (!*a) return true;
  }
}

VMParserString::VMParserString() = default;

VMParserString::VMParserString(const char* text) { Assign(text); }

VMParserString::VMParserString(const VMParserString& other) : m_iGrowBy(other.m_iGrowBy) {
  Assign(other.GetText());
}

VMParserString::VMParserString(VMParserString&& other) noexcept
    : m_pBuffer(other.m_pBuffer),
      m_iCapacity(other.m_iCapacity),
      m_iLength(other.m_iLength),
      m_iGrowBy(other.m_iGrowBy),
      m_iAllocated(other.m_iAllocated) {
  // The source is left empty without a buffer, so its destructor frees nothing.
  other.m_pBuffer = nullptr;
  other.m_iCapacity = other.m_iLength = other.m_iAllocated = 0;
}

VMParserString& VMParserString::operator=(const VMParserString& other) {
  // The self check matters because Assign frees the old buffer before it reads the text.
  if (this != &other) Assign(other.GetText());
  return *this;
}

VMParserString& VMParserString::operator=(VMParserString&& other) noexcept {
  if (this != &other) {
    free(m_pBuffer);
    m_pBuffer = std::exchange(other.m_pBuffer, nullptr);
    m_iCapacity = std::exchange(other.m_iCapacity, 0);
    m_iLength = std::exchange(other.m_iLength, 0);
    m_iAllocated = std::exchange(other.m_iAllocated, 0);
    m_iGrowBy = other.m_iGrowBy;
  }
  return *this;
}

VMParserString::~VMParserString() { free(m_pBuffer); }

int VMParserString::Replace(const char* text, int n, int size) {
  char* p = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (!p) return 0;
  if (n > 0) memcpy(p, text, static_cast<size_t>(n));
  p[n] = 0;
  free(m_pBuffer);
  m_pBuffer = p;
  m_iLength = n;
  m_iCapacity = size;
  m_iAllocated = size;
  return 1;
}

int VMParserString::Reserve(int size) {
  if (m_iAllocated >= size) return 1;
  char* p = static_cast<char*>(realloc(m_pBuffer, static_cast<size_t>(size)));
  if (!p) return 0;
  // A first buffer has no text to keep, so it is terminated at once.
  if (!m_pBuffer) p[0] = 0;
  m_pBuffer = p;
  m_iAllocated = size;
  return 1;
}

int VMParserString::Assign(const char* text) {
  free(m_pBuffer);
  m_pBuffer = nullptr;
  m_iCapacity = m_iLength = m_iAllocated = 0;
  // Null leaves the string empty and counts as success; a text too long for the counters also
  // leaves it empty but fails.
  if (!text) return 1;
  int32_t n = TextLength(text);
  if (n < 0) return 0;
  return Replace(text, n, n + 1);
}

int VMParserString::AssignLeft(const char* text, int count) {
  free(m_pBuffer);
  m_pBuffer = nullptr;
  m_iCapacity = m_iLength = m_iAllocated = 0;
  if (!text || count <= 0) return 1;
  // The copy ends at count or at the terminator, whichever comes first, which lets GetField copy
  // from the middle of a buffer.
  int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(count)));
  return Replace(text, n, n + 1);
}

int VMParserString::AppendChar(char c) {
  if (m_iLength >= INT32_MAX / 2) return 0;
  if (m_iCapacity < m_iLength + 2) {
    // With the default step of 10, an empty string goes to 10 counted and 11 allocated bytes, and
    // the next growth comes at length 9, to 19 and 20. The extra byte leaves room for the
    // character and its terminator even at a step of 1.
    int32_t capacity = m_iLength + m_iGrowBy;
    if (!Reserve(capacity + 1)) return 0;
    m_iCapacity = capacity;
  }
  if (!Reserve(m_iLength + 2)) return 0;
  m_pBuffer[m_iLength++] = c;
  m_pBuffer[m_iLength] = 0;
  return 1;
}

int VMParserString::Append(const char* text) {
  if (!text) return 0;
  int32_t n = TextLength(text);
  if (n < 0) return 0;
  return AppendN(text, n);
}

int VMParserString::AppendN(const char* text, int count) {
  if (!text) return 0;
  if (count <= 0) return 1;
  int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(count)));
  // Never take part of a UTF-8 sequence: when the cut falls inside a well-formed
  // character, it moves back to that character's first byte.
  if (n == count && text[n] != 0 && IsContinuationByte(text[n])) {
    int32_t lead = n;
    while (lead > 0 && n - lead < 3 && IsContinuationByte(text[lead - 1])) --lead;
    if (lead > 0) {
      unsigned char c = static_cast<unsigned char>(text[lead - 1]);
      int32_t length = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
      // For the bytes 61 C3 A9 and a count of 2, the cut falls before A9; C3 starts a character of
      // 2 bytes ending at 3, so n drops to 1. If the character already ends at the cut, n stays.
      if (length > 0 && lead - 1 + length > n) n = lead - 1;
    }
  }
  if (n == 0) return 1;
  // Subtracting on the right keeps the test itself from overflowing.
  if (m_iLength > INT32_MAX / 2 - n) return 0;
  int32_t needed = m_iLength + n + 1;
  // The text may be part of this string's own buffer.
  bool inside = m_pBuffer && text >= m_pBuffer && text < m_pBuffer + m_iAllocated;
  std::ptrdiff_t offset = inside ? text - m_pBuffer : 0;
  if (m_iCapacity < needed) {
    if (!Reserve(needed)) return 0;
    m_iCapacity = needed;
  }
  // Reserve may have moved the buffer, so a source inside it is found again by its offset.
  if (inside) text = m_pBuffer + offset;
  memmove(m_pBuffer + m_iLength, text, static_cast<size_t>(n));
  m_iLength += n;
  m_pBuffer[m_iLength] = 0;
  return 1;
}

int VMParserString::GetLength() const { return m_iLength; }

int VMParserString::SetCapacity(int size) {
  if (size < 0) return 0;
  if (size == m_iCapacity) return 1;
  if (size == 0) {
    free(m_pBuffer);
    m_pBuffer = nullptr;
    m_iCapacity = m_iLength = m_iAllocated = 0;
    return 1;
  }
  if (size < m_iCapacity) {
    if (!Reserve(size + 1)) return 0;
    // Shrinking cuts the text to size bytes but gives no memory back; only size 0 frees the
    // buffer.
    if (m_iLength > size) m_iLength = size;
    m_pBuffer[size] = 0;
    m_pBuffer[m_iLength] = 0;
    m_iCapacity = size;
    return 1;
  }
  if (!Reserve(size > m_iLength + 1 ? size : m_iLength + 1)) return 0;
  m_iCapacity = size;
  return 1;
}

const char* VMParserString::GetText() const { return IsEmpty() ? kEmptyText : m_pBuffer; }

int VMParserString::Compare(const char* text, int caseSensitive) const {
  // An empty string matches nothing, not even an empty text, so a node without a name is not found
  // by any name.
  if (!text || IsEmpty()) return 0;
  if (caseSensitive) return strcmp(m_pBuffer, text) == 0;
  return EqualsNoCase(m_pBuffer, text);
}

int VMParserString::CollapseWhiteSpace() {
  if (IsEmpty()) return 1;
  // Counting pass: the collapsed size.
  int32_t size = 0;
  bool pending = false;
  for (int32_t i = 0; i < m_iLength; ++i) {
    if (IsSpace(m_pBuffer[i])) {
      // A run of spaces counts only once another character follows, and not at all before the
      // first, so "  a  b " needs 3 bytes for "a b". The copying pass must use the same rule to
      // fit the buffer.
      pending = size > 0;
    } else {
      if (pending) ++size;
      pending = false;
      ++size;
    }
  }
  char* p = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
  if (!p) return 0;
  int32_t n = 0;
  pending = false;
  for (int32_t i = 0; i < m_iLength; ++i) {
    char c = m_pBuffer[i];
    if (IsSpace(c)) {
      pending = n > 0;
    } else {
      if (pending) p[n++] = ' ';
      pending = false;
      p[n++] = c;
    }
  }
  p[n] = 0;
  free(m_pBuffer);
  m_pBuffer = p;
  m_iLength = n;
  m_iCapacity = m_iAllocated = size + 1;
  return 1;
}

int VMParserString::TrimRight() {
  if (IsEmpty()) return 1;
  while (m_iLength > 0 && IsSpace(m_pBuffer[m_iLength - 1])) --m_iLength;
  m_pBuffer[m_iLength] = 0;
  return 1;
}

int VMParserString::TrimLeft() {
  if (IsEmpty()) return 1;
  int32_t skip = 0;
  while (skip < m_iLength && IsSpace(m_pBuffer[skip])) ++skip;
  // Nothing to skip means no new buffer; otherwise the rest is copied into one of exactly its
  // size.
  if (skip == 0) return 1;
  char* p = static_cast<char*>(malloc(static_cast<size_t>(m_iLength - skip) + 1));
  if (!p) return 0;
  memcpy(p, m_pBuffer + skip, static_cast<size_t>(m_iLength - skip));
  m_iLength -= skip;
  p[m_iLength] = 0;
  free(m_pBuffer);
  m_pBuffer = p;
  m_iCapacity = m_iAllocated = m_iLength + 1;
  return 1;
}

int VMParserString::Trim() {
  // Trimming the right end first leaves TrimLeft less to copy. A string of spaces is already empty
  // by then.
  int right = TrimRight();
  int left = TrimLeft();
  return right && left;
}

int VMParserString::CountFields(char separator) const {
  if (IsEmpty()) return 0;
  // There is one field more than there are separators, so "a\" has two and the last is empty.
  int count = 1;
  for (int32_t i = 0; i < m_iLength; ++i)
    if (m_pBuffer[i] == separator) ++count;
  return count;
}

VMParserString VMParserString::GetField(int index, char separator) const {
  VMParserString field;
  if (IsEmpty() || index < 0) return field;
  int32_t start = 0;
  for (int k = 0; k < index; ++k) {
    const char* p = static_cast<const char*>(memchr(m_pBuffer + start, separator, static_cast<size_t>(m_iLength - start)));
    // A missing field and an empty one both come back as an empty string; CountFields can tell
    // them apart.
    if (!p) return field;
    start = static_cast<int32_t>(p - m_pBuffer) + 1;
  }
  const char* end = static_cast<const char*>(memchr(m_pBuffer + start, separator, static_cast<size_t>(m_iLength - start)));
  // In "a\b\c", field 1 starts at 2 and its separator is at 3, so one byte is taken. The last
  // field runs to the end of the text.
  int32_t n = end ? static_cast<int32_t>(end - m_pBuffer) - start : m_iLength - start;
  field.AssignLeft(m_pBuffer + start, n);
  return field;
}
