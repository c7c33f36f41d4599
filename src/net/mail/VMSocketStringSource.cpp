/*
 * Serves a string in memory as a data source, with one position shared by reads, writes and seeks.
 * Open sets that position, and create mode also empties the text; Close does nothing, so the bytes
 * can still be fetched afterwards. The position stays between 0 and the size, so size minus
 * position cannot wrap.
 */
#include "net/mail/VMSocketStringSource.h"

#include <cstring>

std::unique_ptr<VMSocketDataSource> VMSocketStringSource::Clone() const {
  return std::make_unique<VMSocketStringSource>(m_sBytes);
}

int VMSocketStringSource::Open(int mode) {
  if (mode == kModeCreate) m_sBytes.clear();
  m_uPosition = mode == kModeAppend ? m_sBytes.size() : 0;
  return mode >= kModeRead && mode <= kModeAppend ? 0 : -1;
}

int VMSocketStringSource::Close() { return 0; }

int VMSocketStringSource::ReadLine(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  size_t left = m_sBytes.size() - m_uPosition;
  // At most size - 1 bytes are offered to the search, which leaves room for the terminating NUL.
  int n = hx::net::LineLengthInBlock(m_sBytes.data() + m_uPosition, static_cast<int>(std::min<size_t>(left, size - 1)));
  std::memcpy(buffer, m_sBytes.data() + m_uPosition, static_cast<size_t>(n));
  buffer[n] = '\0';
  m_uPosition += static_cast<size_t>(n);
  return n;
}

int VMSocketStringSource::WriteLine(const char* text) {
  if (text == nullptr) return -1;
  size_t n = std::strlen(text);
  Write(text, static_cast<int>(n));
  if (n == 0 || (text[n - 1] != '\r' && text[n - 1] != '\n')) Write("\r\n", 2);
  return static_cast<int>(n);
}

int VMSocketStringSource::Read(void* buffer, int size) {
  if (buffer == nullptr || size < 0) return -1;
  size_t n = std::min(static_cast<size_t>(size), m_sBytes.size() - m_uPosition);
  std::memcpy(buffer, m_sBytes.data() + m_uPosition, n);
  m_uPosition += n;
  return static_cast<int>(n);
}

int VMSocketStringSource::Write(const void* data, int length) {
  if (data == nullptr || length < 0) return -1;
  // Overwrites from the position and grows the text past its end: with 10 bytes, position 8 and
  // length 5, the last 2 are replaced by 5 and the size becomes 13.
  m_sBytes.replace(m_uPosition, std::min(static_cast<size_t>(length), m_sBytes.size() - m_uPosition),
                   static_cast<const char*>(data), static_cast<size_t>(length));
  m_uPosition += static_cast<size_t>(length);
  return length;
}

int64_t VMSocketStringSource::Seek(int64_t offset, int origin) {
  int64_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? static_cast<int64_t>(m_uPosition)
                                                                    : static_cast<int64_t>(m_sBytes.size());
  int64_t target = base + offset;
  // The end itself is a valid target; a refused seek leaves the position unchanged.
  if (target < 0 || target > static_cast<int64_t>(m_sBytes.size())) return -1;
  m_uPosition = static_cast<size_t>(target);
  return target;
}
