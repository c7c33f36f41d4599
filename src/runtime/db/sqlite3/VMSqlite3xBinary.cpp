/*
 * Holds one heap buffer that contains either raw bytes or their encoded text, with m_bEncoded
 * telling which. SetBinary and AllocBuffer fill it raw and SetEncoded fills it as text; GetEncoded
 * and GetBinary convert the content on demand and flip the flag. The conversion replaces the old
 * form, so a pointer from one getter must not be used after the other has run, nor after a refill
 * or Clear.
 */
#include "runtime/db/sqlite3/VMSqlite3xBinary.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {
constexpr int32_t kError = VMSqlite3xException::kWrapperError;
}

VMSqlite3xBinary::~VMSqlite3xBinary() { Clear(); }

// The 64-bit product keeps n * 257 from overflowing. The 3 covers the offset byte, the terminator
// and the rounding: 254 bytes give 260, and 0 bytes give 3.
int32_t VMSqlite3xBinary::EncodedSize(int32_t n) {
  if (n < 0) n = 0;
  return static_cast<int32_t>(static_cast<int64_t>(n) * 257 / 254 + 3);
}

void VMSqlite3xBinary::Clear() {
  if (m_pBuffer) {
    free(m_pBuffer);
    m_pBuffer = nullptr;
  }
  m_iBinaryLength = m_iBufferLength = m_iEncodedLength = 0;
  m_bEncoded = false;
}

// The buffer is sized for the encoding from the start, so GetEncoded can usually write back
// without growing it. The caller may fill the zeroed bytes through the returned pointer, because
// encoding waits until GetEncoded.
unsigned char* VMSqlite3xBinary::AllocBuffer(int32_t length) {
  Clear();
  if (length < 0) length = 0;
  int32_t size = EncodedSize(length);
  m_pBuffer = static_cast<unsigned char*>(calloc(static_cast<size_t>(size), 1));
  if (!m_pBuffer) throw VMSqlite3xException(kError, "Cannot allocate memory");
  m_iBinaryLength = length;
  m_iBufferLength = size;
  m_bEncoded = false;
  return m_pBuffer;
}

void VMSqlite3xBinary::SetBinary(const unsigned char* bytes, int32_t length) {
  unsigned char* buffer = AllocBuffer(length);
  if (bytes && length > 0) memcpy(buffer, bytes, static_cast<size_t>(length));
}

void VMSqlite3xBinary::SetEncoded(const unsigned char* text) {
  Clear();
  if (!text) text = reinterpret_cast<const unsigned char*>("");
  size_t length = strlen(reinterpret_cast<const char*>(text));
  if (length >= static_cast<size_t>(INT32_MAX)) throw VMSqlite3xException(kError, "Cannot allocate memory");
  m_pBuffer = static_cast<unsigned char*>(malloc(length + 1));
  if (!m_pBuffer) throw VMSqlite3xException(kError, "Cannot allocate memory");
  memcpy(m_pBuffer, text, length + 1);
  m_iEncodedLength = static_cast<int32_t>(length);
  m_iBufferLength = static_cast<int32_t>(length + 1);
  m_bEncoded = true;
}

const unsigned char* VMSqlite3xBinary::GetEncoded() {
  if (!m_bEncoded) {
    // The bytes are copied out first because encoding writes ahead of its reading position and
    // would overwrite input not yet read.
    std::vector<unsigned char> bytes(m_pBuffer, m_pBuffer + (m_pBuffer ? m_iBinaryLength : 0));
    int32_t size = EncodedSize(static_cast<int32_t>(bytes.size()));
    // A buffer that came from SetEncoded is only as long as its text: "x" takes 2 bytes, while
    // EncodedSize(0) asks for 3.
    if (!m_pBuffer || m_iBufferLength < size) {
      unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
      if (!buffer) throw VMSqlite3xException(kError, "Cannot allocate memory");
      free(m_pBuffer);
      m_pBuffer = buffer;
      m_iBufferLength = size;
    }
    m_iEncodedLength = EncodeBinary(bytes.data(), static_cast<int32_t>(bytes.size()), m_pBuffer);
    m_bEncoded = true;
  }
  return m_pBuffer;
}

const unsigned char* VMSqlite3xBinary::GetBinary() {
  if (m_bEncoded) {
    // Decoding in place works because the write index stays behind the read index: the offset byte
    // is read before anything is written.
    int32_t length = DecodeBinary(m_pBuffer, m_pBuffer);
    if (length == -1) throw VMSqlite3xException(kError, "Cannot decode binary");
    m_iBinaryLength = length;
    m_bEncoded = false;
  }
  return m_pBuffer;
}

int32_t VMSqlite3xBinary::GetBinaryLength() {
  GetBinary();
  return m_iBinaryLength;
}

int32_t VMSqlite3xBinary::EncodeBinary(const unsigned char* in, int32_t n, unsigned char* out) {
  if (n <= 0 || !in) {
    out[0] = 'x';
    out[1] = 0;
    return 1;
  }
  int32_t count[256] = {};
  for (int32_t i = 0; i < n; ++i) ++count[in[i]];
  int32_t best = n;
  int32_t offset = 1;
  // For each offset, cost counts the bytes that would become 0, 1 or 39. The 254 candidates
  // together cost at most 3n, so the best costs at most 3n / 254, which is where EncodedSize gets
  // its ratio. For the single byte 1, offset 1 costs 1 and offset 2 costs 0, giving the output 2,
  // 255.
  for (int32_t e = 1; e < 256; ++e) {
    if (e == '\'') continue;
    int32_t cost = count[e] + count[(e + 1) & 0xff] + count[(e + '\'') & 0xff];
    if (cost < best) {
      best = cost;
      offset = e;
      if (cost == 0) break;
    }
  }
  int32_t j = 0;
  out[j++] = static_cast<unsigned char>(offset);
  for (int32_t i = 0; i < n; ++i) {
    int c = (in[i] - offset) & 0xff;
    // After c++ the values 0 and 1 become the escape codes 1 and 2, and 39 becomes 40, which is
    // replaced by 3.
    if (c == 0 || c == 1 || c == '\'') {
      out[j++] = 1;
      c++;
      if (c == '\'' + 1) c = 3;
    }
    out[j++] = static_cast<unsigned char>(c);
  }
  out[j] = 0;
  return j;
}

int32_t VMSqlite3xBinary::DecodeBinary(const unsigned char* in, unsigned char* out) {
  if (!in || !in[0]) return -1;
  int32_t e = in[0];
  int32_t i = 1;
  int32_t j = 0;
  int c;
  while ((c = in[i++]) != 0) {
    if (c == 1) {
      // A text that ends right after the escape mark yields 0 here and so returns -1, before the
      // loop can run past the terminator.
      c = in[i++];
      if (c == 1)
        c = 0;
      else if (c == 2)
        c = 1;
      else if (c == 3)
        c = '\'';
      else
        return -1;
    }
    out[j++] = static_cast<unsigned char>((c + e) & 0xff);
  }
  return j;
}
