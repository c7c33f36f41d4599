/*
 * Implements a growable, zero-terminated byte string that carries its length, and a tokenizer
 * built on it. Init and Reserve provide memory and SetRaw fills it without checking the room, so
 * callers reserve length + 1 bytes first. Between calls the buffer exists and the length stays
 * below the capacity. Methods that take a plain pointer allow for text inside the string's own
 * buffer, which growing may move. Sizes that are too large and failed allocations both end in
 * std::bad_alloc. VMTokenizer cuts its remaining text at a delimiter, one token a call.
 */
#include "engine/VMString.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/Numbers.h"

namespace {

// The bound is checked on size_t before narrowing, and it leaves room for the terminator and the
// growth step that callers add.
inline int32_t Len(const char* text) {
  size_t n = strlen(text);
  if (n >= static_cast<size_t>(INT32_MAX - VMString::kGrowStep - 2)) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

// Takes a sum made in 64 bits, so an overflow shows as a large number and is refused. The margin
// lets callers add 1 to the result for the terminator.
inline int32_t CheckedSum(int64_t n) {
  if (n < 0 || n >= INT32_MAX - VMString::kGrowStep - 2) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

// First occurrence of needle (non-empty) in hay[0, hayLen) at or after start.
int FindIn(const char* hay, int hayLen, const char* needle, int needleLen, int start) {
  if (needleLen == 0) return start;
  // With 5 characters and a needle of 2, a start of 4 is past the last possible place, 3. The test
  // also keeps the length given to memmem from going negative.
  if (start > hayLen - needleLen) return -1;
  const char* p = static_cast<const char*>(memmem(hay + start, static_cast<size_t>(hayLen - start), needle,
                                                  static_cast<size_t>(needleLen)));
  return p ? static_cast<int>(p - hay) : -1;
}

}  // namespace

// ---- sizing primitives -------------------------------------------------------------

void VMString::Init(int32_t n) {
  // Gives a new object its first buffer, n + kGrowStep zeroed bytes, which already reads as an
  // empty string. It overwrites the pointer without freeing it, so it may run only while the
  // object owns no buffer.
  m_pText = nullptr;
  m_iCapacity = 0;
  m_iLength = 0;
  int32_t size = CheckedSum(static_cast<int64_t>(n) + kGrowStep);
  m_pText = static_cast<char*>(calloc(static_cast<size_t>(size), 1));
  if (!m_pText) throw std::bad_alloc();
  m_iCapacity = size;
}

// Makes the buffer at least n bytes, terminator included, and keeps the text. Growing may move the
// buffer, which invalidates pointers into it. If realloc fails, the old buffer and text are
// untouched, because the members change only after the check.
void VMString::Reserve(int32_t n) {
  if (m_iCapacity >= n) return;
  int32_t size = CheckedSum(static_cast<int64_t>(n) + kGrowStep);
  char* p = static_cast<char*>(realloc(m_pText, static_cast<size_t>(size)));
  if (!p) throw std::bad_alloc();
  // Realloc leaves the added bytes undefined, so everything behind the text is cleared.
  memset(p + m_iLength, 0, static_cast<size_t>(size - m_iLength));
  m_pText = p;
  m_iCapacity = size;
}

// Takes exactly n bytes, zeros included. The caller has made room for n + 1. memmove matters here:
// TrimLeft and the assignment of an own tail pass a source that overlaps the buffer.
void VMString::SetRaw(const char* source, int32_t n) {
  memmove(m_pText, source, static_cast<size_t>(n));
  m_pText[n] = 0;
  m_iLength = n;
}

// ---- construction ------------------------------------------------------------------

VMString::VMString() { Init(1); }

VMString::VMString(const VMString& other) {
  Init(other.m_iLength + 1);
  SetRaw(other.m_pText, other.m_iLength);
}

VMString::VMString(VMString&& other) noexcept
    : m_pText(other.m_pText), m_iCapacity(other.m_iCapacity), m_iLength(other.m_iLength) {
  // The moved-from string stays valid: it gets a fresh empty buffer when one can be had.
  other.m_pText = static_cast<char*>(calloc(kGrowStep + 1, 1));
  if (other.m_pText) {
    other.m_iCapacity = kGrowStep + 1;
    other.m_iLength = 0;
  } else {
    other.m_pText = m_pText;  // no memory: both share nothing; keep the text in the source
    // The source keeps the buffer, so this pointer is cleared before Init gives the new string its
    // own.
    m_pText = nullptr;
    Init(other.m_iLength + 1);
    SetRaw(other.m_pText, other.m_iLength);
  }
}

VMString::VMString(const char* text) {
  if (!text) text = "";
  int32_t n = Len(text);
  Init(n + 1);
  SetRaw(text, n);
}

VMString::VMString(const char* text, int minimum) {
  if (!text) text = "";
  int32_t n = Len(text);
  // The larger of the text length and minimum decides the size: "abc" with minimum 10 asks for 11
  // bytes, with minimum 2 for 4.
  Init(n + 1 > minimum + 1 ? n + 1 : minimum + 1);
  SetRaw(text, n);
}

VMString::VMString(int initialSize) { Init(initialSize > 0 ? initialSize : 1); }

VMString::~VMString() {
  free(m_pText);
  m_pText = nullptr;
  m_iCapacity = 0;
  m_iLength = 0;
}

// ---- assignment --------------------------------------------------------------------

VMString& VMString::operator=(const VMString& other) {
  if (this == &other) return *this;
  Reserve(other.m_iLength + 1);
  SetRaw(other.m_pText, other.m_iLength);
  return *this;
}

// Trades buffers instead of copying, so it allocates nothing.
VMString& VMString::operator=(VMString&& other) noexcept {
  if (this == &other) return *this;
  char* t = m_pText;
  int32_t c = m_iCapacity;
  m_pText = other.m_pText;
  m_iCapacity = other.m_iCapacity;
  m_iLength = other.m_iLength;
  // Hand our old buffer to the source, emptied, so that it stays a valid string.
  other.m_pText = t;
  other.m_iCapacity = c;
  other.m_iLength = 0;
  t[0] = 0;
  return *this;
}

VMString& VMString::operator=(const char* text) {
  // Null gives an empty string and keeps the buffer for reuse.
  if (!text) {
    m_pText[0] = 0;
    m_iLength = 0;
    return *this;
  }
  if (text == m_pText) return *this;
  int32_t n = Len(text);
  // Assigning the text from offset 2 of "hello" slides "llo" to the front. A tail is no longer
  // than the text, so no growth is needed.
  if (Owns(text)) {  // a tail of our own text: memmove within the buffer
    SetRaw(text, n);
    return *this;
  }
  Reserve(n + 1);
  SetRaw(text, n);
  return *this;
}

VMString& VMString::operator=(int value) {
  Reserve(kIntTextSize);
  m_iLength = snprintf(m_pText, static_cast<size_t>(m_iCapacity), "%d", value);
  return *this;
}

// Only the low 32 bits are written: where long has 64 bits, 4294967297 becomes "1". ToLong narrows
// in the same way.
VMString& VMString::operator=(long value) {
  Reserve(kLongTextSize);
  m_iLength = snprintf(m_pText, static_cast<size_t>(m_iCapacity), "%d", static_cast<int32_t>(value));
  return *this;
}

VMString& VMString::operator=(unsigned long value) {
  Reserve(kULongTextSize);
  m_iLength = snprintf(m_pText, static_cast<size_t>(m_iCapacity), "%u", static_cast<uint32_t>(value));
  return *this;
}

VMString& VMString::operator=(double value) { return Format("%g", value); }

// ---- buffer hand-out ---------------------------------------------------------------

char* VMString::GetBuffer(int n) {
  // Compared with the length, not the capacity. For "abc", a request of 2 returns the present
  // text, while 10 gives 11 zeroed bytes and discards the text. The new buffer is had before the
  // old one is freed, so a failure leaves the string as it was. After writing, the caller has to
  // call ReleaseBuffer, because the length does not follow by itself.
  if (n > m_iLength) {
    int32_t size = CheckedSum(static_cast<int64_t>(n) + 1);
    char* p = static_cast<char*>(calloc(static_cast<size_t>(size), 1));
    if (!p) throw std::bad_alloc();
    free(m_pText);
    m_pText = p;
    m_iCapacity = size;
    m_iLength = 0;
  }
  return m_pText;
}

void VMString::ReleaseBuffer() {
  m_pText[m_iCapacity - 1] = 0;  // a caller that filled the whole buffer still ends here
  // The length is taken up to the first zero, so bytes written behind a zero are no longer part of
  // the text.
  m_iLength = static_cast<int32_t>(strlen(m_pText));
}

void VMString::ShrinkTo(int n) {
  // -1 means keep the length, and a length at or past the present one changes nothing. Other
  // negative values reach SetLength, which takes them as 0.
  if (n == -1 || n >= m_iLength) return;
  SetLength(n);
}

void VMString::SetLength(int n) {
  if (n < 0) n = 0;
  if (n >= m_iCapacity) Reserve(n + 1);  // never write past the buffer
  m_pText[n] = 0;
  m_iLength = n;
  // Gives spare room back, which may move the buffer; pointers taken earlier are no longer valid.
  FreeExtra();
}

void VMString::FreeExtra() {
  if (m_iLength + 1 >= m_iCapacity) return;
  char* p = static_cast<char*>(realloc(m_pText, static_cast<size_t>(m_iLength) + 1));
  if (!p) return;  // keeping the larger buffer is harmless
  m_pText = p;
  m_iCapacity = m_iLength + 1;
  m_pText[m_iLength] = 0;
}

// ---- comparison --------------------------------------------------------------------

int VMString::Compare(const char* text) const {
  if (!text) text = "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pText);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  // Bytes compare as unsigned, so those above 127 sort after ASCII. A shorter text meets its zero
  // first: "ab" against "abc" gives -1.
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// Folds ASCII letters only. The result is the difference of the first unequal bytes, not just -1
// or 1: "abc" against "ab" gives 99. Callers should test its sign.
int VMString::CompareNoCase(const char* text) const {
  if (!text) text = "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pText);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  for (;; ++a, ++b) {
    int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
    int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// ---- sub-strings -------------------------------------------------------------------

VMString VMString::Left(int n) const {
  if (n < 0) n = 0;
  if (n > m_iLength) n = m_iLength;
  VMString out(n + 1);
  out.SetRaw(m_pText, n);
  return out;
}

VMString VMString::Right(int n) const {
  if (n < 0) n = 0;
  if (n > m_iLength) n = m_iLength;
  VMString out(n + 1);
  // For "hello" and n = 2 the copy starts at offset 3 and gives "lo".
  out.SetRaw(m_pText + m_iLength - n, n);
  return out;
}

VMString VMString::Mid(int start, int count) const {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (start >= m_iLength) return VMString();
  // Compared with what is left instead of adding start and count, which could overflow. "hello"
  // from 3 with a count of 9 gives "lo".
  if (count > m_iLength - start) count = m_iLength - start;
  VMString out(count + 1);
  out.SetRaw(m_pText + start, count);
  return out;
}

VMString VMString::Mid(int start) const {
  if (start < 0) start = 0;
  if (start >= m_iLength) return VMString();
  return Mid(start, m_iLength - start);
}

void VMString::GetRight(int n, VMString& out) const {
  if (n < m_iLength) {
    // Mid builds a separate string before the assignment, so out may be this very string. MidInto
    // relies on the same.
    out = Mid(m_iLength - n, n);
  } else {
    out = *this;
  }
}

void VMString::MidInto(int start, int count, VMString& out) const { out = Mid(start, count); }

// ---- searching ---------------------------------------------------------------------

int VMString::Find(const char* text, int start) const {
  // A start equal to the length is allowed; there only an empty text is found.
  if (!text || start < 0 || start > m_iLength) return -1;
  return FindIn(m_pText, m_iLength, text, static_cast<int>(strlen(text)), start);
}

// A zero character makes an empty text, which is found at start. FindChar differs: it gives the
// position of the terminator.
int VMString::Find(char c, int start) const {
  char t[2] = {c, 0};
  return Find(t, start);
}

int VMString::FindChar(char c) const {
  if (c == 0) return m_iLength;
  const void* p = memchr(m_pText, c, static_cast<size_t>(m_iLength));
  return p ? static_cast<int>(static_cast<const char*>(p) - m_pText) : -1;
}

int VMString::FindNth(int n, const char* text) const {
  if (!text || n <= 0) return -1;
  int len = static_cast<int>(strlen(text));
  int pos = 0;
  for (int k = 1;; ++k) {
    int hit = FindIn(m_pText, m_iLength, text, len, pos);
    if (hit < 0) return -1;
    if (k == n) return hit;
    // The search resumes behind the hit, so matches do not overlap: in "aaaa" the second "aa" is
    // at 2. An empty text advances by one, which keeps the loop moving and puts its n-th match at
    // n - 1.
    pos = hit + (len > 0 ? len : 1);
    if (pos > m_iLength) return -1;
  }
}

int VMString::ReverseFind(const char* text) const {
  // An empty text is never found: it has no last occurrence worth naming.
  if (!text || !*text) return -1;
  int len = static_cast<int>(strlen(text));
  int last = -1;
  int pos = 0;
  for (;;) {
    int hit = FindIn(m_pText, m_iLength, text, len, pos);
    if (hit < 0) return last;
    last = hit;
    // Steps over whole matches from the left, as FindNth does, so "aa" in "aaa" is reported at 0
    // and not at 1.
    pos = hit + len;
  }
}

int VMString::ReverseFindNth(int n, const char* text) const {
  if (!text || n <= 0) return -1;
  int c = Count(text);
  if (c < n) return -1;
  // Counting from the end is turned into counting from the start: with five matches, the second
  // from the end is FindNth(4). This holds because Count and FindNth step over matches in the same
  // way.
  return FindNth(c - n + 1, text);
}

// Counts matches that do not overlap from start on: "aaaa" holds "aa" twice. An empty text counts
// as 0, which also keeps the loop from standing still.
int VMString::Count(int start, const char* text) const {
  if (!text || !*text || start < 0 || start > m_iLength) return 0;
  int len = static_cast<int>(strlen(text));
  int n = 0;
  for (int pos = start;;) {
    int hit = FindIn(m_pText, m_iLength, text, len, pos);
    if (hit < 0) return n;
    ++n;
    pos = hit + len;
  }
}

// ---- changing in place ---------------------------------------------------------------

VMString& VMString::Empty() {
  m_pText[0] = 0;
  m_iLength = 0;
  return *this;
}

VMString& VMString::Fill(char c) {
  // A zero is refused because it would end the text at its first byte while the length stayed the
  // same.
  if (c) memset(m_pText, c, static_cast<size_t>(m_iLength));
  return *this;
}

// What counts as a blank follows the C locale in force. The cast in the test is required, since
// isspace is undefined for negative char values.
VMString& VMString::TrimLeft() {
  int i = 0;
  while (i < m_iLength && isspace(static_cast<unsigned char>(m_pText[i]))) ++i;
  if (i > 0) SetRaw(m_pText + i, m_iLength - i);
  return *this;
}

VMString& VMString::TrimRight() {
  int n = m_iLength;
  while (n > 0 && isspace(static_cast<unsigned char>(m_pText[n - 1]))) --n;
  m_pText[n] = 0;
  m_iLength = n;
  return *this;
}

VMString& VMString::Trim() { return TrimLeft().TrimRight(); }

// Shortens the text and keeps the buffer, unlike SetLength; a negative or longer n is ignored.
VMString& VMString::Truncate(int n) {
  if (n >= 0 && n < m_iLength) {
    m_pText[n] = 0;
    m_iLength = n;
  }
  return *this;
}

// Changes only A to Z, independent of the locale, so the bytes of multi-byte characters stay as
// they are.
VMString& VMString::MakeLower() {
  for (int i = 0; i < m_iLength; ++i)
    if (m_pText[i] >= 'A' && m_pText[i] <= 'Z') m_pText[i] = static_cast<char>(m_pText[i] + 32);
  return *this;
}

VMString& VMString::MakeUpper() {
  for (int i = 0; i < m_iLength; ++i)
    if (m_pText[i] >= 'a' && m_pText[i] <= 'z') m_pText[i] = static_cast<char>(m_pText[i] - 32);
  return *this;
}

VMString& VMString::Insert(int pos, const char* text) {
  if (!text || pos < 0 || pos > m_iLength) return *this;
  int32_t n = Len(text);
  if (n == 0) return *this;
  // The inserted text may lie in our own buffer, which growing can move: copy it aside.
  std::string aside;
  if (Owns(text)) {
    aside.assign(text, static_cast<size_t>(n));
    text = aside.data();
  }
  int32_t total = CheckedSum(static_cast<int64_t>(m_iLength) + n);
  Reserve(total + 1);
  // The tail moves first to open the gap, with memmove because both places may overlap. Inserting
  // "bc" at 1 in "ad" moves "d" to offset 3 and then fills 1 and 2.
  memmove(m_pText + pos + n, m_pText + pos, static_cast<size_t>(m_iLength - pos));
  memcpy(m_pText + pos, text, static_cast<size_t>(n));
  m_iLength = total;
  m_pText[total] = 0;
  return *this;
}

VMString& VMString::Prepend(const char* text) { return Insert(0, text); }

VMString& VMString::Append(const char* text) {
  if (!text) return *this;
  return Append(text, Len(text));
}

VMString& VMString::Append(const char* text, int n) {
  if (!text || n <= 0) return *this;
  int32_t total = CheckedSum(static_cast<int64_t>(m_iLength) + n);
  if (total + 1 > m_iCapacity) {
    // Growing may move or free the memory text points into, so own text is copied aside first.
    if (Owns(text)) {
      std::string aside(text, static_cast<size_t>(n));
      Reserve(total + 1);
      memcpy(m_pText + m_iLength, aside.data(), static_cast<size_t>(n));
    } else {
      Reserve(total + 1);
      memcpy(m_pText + m_iLength, text, static_cast<size_t>(n));
    }
  } else {
    // No growth, so text still points to valid memory, but it may lie in this buffer; hence
    // memmove.
    memmove(m_pText + m_iLength, text, static_cast<size_t>(n));
  }
  m_iLength = total;
  m_pText[total] = 0;
  return *this;
}

// A zero character makes an empty text and so appends nothing.
VMString& VMString::operator+=(char c) {
  char t[2] = {c, 0};
  return Append(t);
}

VMString& VMString::Delete(int pos, int count) {
  if (pos < 0 || count <= 0 || pos > m_iLength) return *this;
  // Limits count to what follows pos. Deleting 3 at 1 from "hello" then moves "o" to offset 1 and
  // leaves "ho".
  if (count > m_iLength - pos) count = m_iLength - pos;
  memmove(m_pText + pos, m_pText + pos + count, static_cast<size_t>(m_iLength - pos - count));
  m_iLength -= count;
  m_pText[m_iLength] = 0;
  return *this;
}

VMString& VMString::Replace(int start, const char* oldText, const char* replacement) {
  if (!oldText || !replacement || start < 0 || start >= m_iLength || !*oldText) return *this;
  int oldLen = static_cast<int>(strlen(oldText));
  int n = Count(start, oldText);
  if (n == 0) return *this;
  // The text and both arguments are copied because either argument may point into the buffer that
  // is rewritten at the end.
  std::string source(m_pText, static_cast<size_t>(m_iLength));
  std::string from(oldText);
  std::string to(replacement);
  std::string out;
  // Replacing "-" by "::" in "a-b-c" gives 5 + (2 - 1) * 2 = 7. The product is made in 64 bits so
  // that CheckedSum can refuse a result that is too long.
  int64_t total = m_iLength + (static_cast<int64_t>(to.size()) - oldLen) * n;
  CheckedSum(total);
  out.reserve(static_cast<size_t>(total));
  out.append(source, 0, static_cast<size_t>(start));
  size_t pos = static_cast<size_t>(start);
  for (;;) {
    size_t hit = source.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(source, pos, hit - pos);
    out += to;
    // The search goes on behind the match in the source copy, so inserted text is not searched
    // again and replacing "a" by "aa" ends.
    pos = hit + from.size();
  }
  out.append(source, pos, std::string::npos);
  Reserve(static_cast<int32_t>(out.size()) + 1);
  SetRaw(out.data(), static_cast<int32_t>(out.size()));
  return *this;
}

VMString& VMString::Replace(char oldChar, char replacement) {
  if (oldChar == 0) return *this;
  char o[2] = {oldChar, 0};
  // A zero replacement makes an empty text, so the matching characters are removed.
  char r[2] = {replacement, 0};
  return Replace(0, o, r);
}

VMString& VMString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

VMString& VMString::FormatV(const char* format, va_list args) {
  if (!format) return Empty();
  // The arguments may point into this string's own text: format into a separate buffer,
  // sized by what the formatter says it needs, then take it over.
  int32_t size = CheckedSum(static_cast<int64_t>(strlen(format)) + m_iLength + kFormatSlack + 1);
  for (;;) {
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (!buffer) throw std::bad_alloc();
    va_list copy;
    // Formatting uses up a va_list, and a second round needs the arguments from the start.
    va_copy(copy, args);
    int n = hx::CVsnprintf(buffer, static_cast<size_t>(size) + 1, format, copy);
    va_end(copy);
    if (n < 0) {  // an encoding error: nothing sensible to show
      free(buffer);
      return Empty();
    }
    // n is the length the full text needs. If size is 100 and n is 250, the buffer is freed and
    // the next round runs with 251.
    if (n <= size) {
      if (n + 1 <= m_iCapacity) {
        memcpy(m_pText, buffer, static_cast<size_t>(n) + 1);
        free(buffer);
      } else {
        // The string adopts the new buffer; it comes from malloc, so the later free and realloc
        // calls fit it.
        free(m_pText);
        m_pText = buffer;
        m_iCapacity = size + 1;
      }
      m_iLength = n;
      return *this;
    }
    free(buffer);
    size = CheckedSum(static_cast<int64_t>(n) + 1);
  }
}

// ---- numbers -------------------------------------------------------------------------

int VMString::ToInt() const { return atoi(m_pText); }
long VMString::ToLong() const { return static_cast<int32_t>(atol(m_pText)); }
// strtoul accepts a minus sign and wraps, so "-1" gives 4294967295.
unsigned long VMString::ToULong() const { return static_cast<uint32_t>(strtoul(m_pText, nullptr, 10)); }
double VMString::ToDouble() const { return hx::CStrtod(m_pText, nullptr); }

// ---- free append operators -------------------------------------------------------------

VMString& operator<<(VMString& s, const char* text) { return s.Append(text); }

VMString& operator<<(VMString& s, int value) {
  // Assigning a number replaces the whole text, so it is written into a temporary and then
  // appended to s.
  VMString t(VMString::kIntTextSize);
  t = value;
  return s += t;
}

VMString& operator<<(VMString& s, long value) {
  VMString t(VMString::kLongTextSize);
  t = value;
  return s += t;
}

VMString& operator<<(VMString& s, unsigned long value) {
  VMString t(VMString::kULongTextSize);
  t = value;
  return s += t;
}

VMString& operator<<(VMString& s, double value) {
  VMString t(VMString::kFormatSlack + 4);
  t = value;
  return s += t;
}

// ---- tokenizer -------------------------------------------------------------------------

VMTokenizer::VMTokenizer(const VMString& text, const VMString& delimiter, const VMString& quote)
    : m_sSource(text), m_sRemaining(text), m_sDelimiter(delimiter), m_sQuote(quote), m_bLastTokenPending(false) {
  // Without a delimiter there is nothing to split at: the whole text is the one token.
  if (m_sDelimiter.IsEmpty()) m_bLastTokenPending = true;
}

VMTokenizer::~VMTokenizer() = default;

int VMTokenizer::HasMoreTokens() const {
  // The flag marks that what remains is the final token, behind the last delimiter. Without it, a
  // token needs a delimiter still ahead in the remaining text.
  if (m_bLastTokenPending) return 1;
  if (m_sDelimiter.IsEmpty()) return 0;
  return m_sRemaining.Find(m_sDelimiter.GetText()) >= 0 ? 1 : 0;
}

VMString VMTokenizer::GetNextToken() {
  // The final token is delivered even when empty: "a," split at "," gives "a" and then an empty
  // token.
  if (m_bLastTokenPending) {
    m_bLastTokenPending = false;
    VMString token(m_sRemaining);
    m_sRemaining.Empty();
    return token;
  }
  if (m_sDelimiter.IsEmpty()) return VMString();
  const VMString p(m_sRemaining);
  const int a = p.GetLength();
  const char* delim = m_sDelimiter.GetText();
  int d = p.Find(delim);
  if (d < 0) return VMString();
  if (!m_sQuote.IsEmpty()) {
    int q1 = p.Find(m_sQuote.GetText());
    int q2 = p.FindNth(2, m_sQuote.GetText());
    // The first delimiter lies between the first two quotes, so it belongs to the token. In
    // "a,b",c with a double quote as the quote, q1 = 0, d = 2 and q2 = 4; the second delimiter, at
    // 5, lies past the closing quote and becomes the cut. The token keeps its quotes.
    if (q1 >= 0 && q2 >= 0 && q1 < d && d < q2) {
      int k = 2;
      for (;;) {
        int next = p.FindNth(k, delim);
        if (next < 0) {
          // No delimiter follows the closing quote: the rest of the text is the last token.
          m_sRemaining.Empty();
          return p;
        }
        if (next <= q1) break;  // cannot happen after q1 < d, kept for the scan's shape
        d = next;
        if (d >= q2) break;
        ++k;
      }
    }
  }
  VMString token = p.Left(d);
  // What is left is the text minus the token and one delimiter: in that example 7 - 5 - 1 = 1, the
  // "c".
  int rest = a - d - m_sDelimiter.GetLength();
  m_sRemaining = p.Right(rest < 0 ? 0 : rest);
  // With no delimiter ahead, the next call has to deliver the rest as it is, even if it is empty.
  if (m_sRemaining.Find(delim) < 0) m_bLastTokenPending = true;
  return token;
}
