/*
 * Reads and writes a fixed-size block of memory through the data source interface, with one
 * position shared by reading, writing and seeking. Open sets that position and, while the length
 * is not known from the source's own writes, measures the text again. The block never grows: a
 * write past the capacity is cut short and its count tells so.
 */
#include "net/socket/VMSocketBufferDataSource.h"

#include <cstring>

VMSocketBufferDataSource::VMSocketBufferDataSource(char* buffer, int capacity, const char* name)
    : m_pData(buffer),
      m_iCapacity(capacity < 0 ? 0 : capacity),
      m_iLength(0),
      m_iPosition(0),
      m_bOwnsData(buffer == nullptr),
      m_bLengthKnown(buffer == nullptr),
      m_sName(name) {
  if (m_bOwnsData) {
    m_pData = new char[static_cast<size_t>(m_iCapacity) + 1];
    m_pData[0] = '\0';
  } else {
    m_iLength = TextLength();
  }
}

VMSocketBufferDataSource::~VMSocketBufferDataSource() {
  if (m_bOwnsData) delete[] m_pData;
}

int VMSocketBufferDataSource::TextLength() const {
  return static_cast<int>(strnlen(m_pData, static_cast<size_t>(m_iCapacity)));
}

std::unique_ptr<VMSocketDataSource> VMSocketBufferDataSource::Clone() const {
  // The copy owns its memory even when this source borrows its buffer, and it starts at position
  // 0. The whole capacity is copied because the stored length of a borrowed text may be out of
  // date until Open measures it.
  auto copy = std::make_unique<VMSocketBufferDataSource>(nullptr, m_iCapacity, m_sName.GetText());
  std::memcpy(copy->m_pData, m_pData, static_cast<size_t>(m_iCapacity));
  copy->m_pData[m_iCapacity] = '\0';
  copy->m_iLength = m_iLength;
  copy->m_bLengthKnown = m_bLengthKnown;
  return copy;
}

int VMSocketBufferDataSource::Open(int mode) {
  if (mode == kModeRead || mode == kModeAppend) {
    if (!m_bLengthKnown) m_iLength = TextLength();
    m_iPosition = mode == kModeAppend ? m_iLength : 0;
  } else {
    m_iLength = 0;
    m_iPosition = 0;
    m_bLengthKnown = true;
    m_pData[0] = '\0';
  }
  return 0;
}

int VMSocketBufferDataSource::Close() { return 0; }

int VMSocketBufferDataSource::Read(void* buffer, int size) {
  if (buffer == nullptr || size < 0) return -1;
  int count = m_iLength - m_iPosition;
  if (count > size) count = size;
  if (count < 0) count = 0;
  char* out = static_cast<char*>(buffer);
  std::memcpy(out, m_pData + m_iPosition, static_cast<size_t>(count));
  // A read that fills size exactly leaves no terminator; only a shorter one has room for it.
  if (count < size) out[count] = '\0';
  m_iPosition += count;
  return count;
}

int VMSocketBufferDataSource::Write(const void* data, int length) {
  if (data == nullptr || length < 0) return -1;
  int count = m_iCapacity - m_iPosition;
  if (count > length) count = length;
  if (count < 0) count = 0;
  // With capacity 10 and position 8, five bytes are cut to 2 and the zero byte lands at index 10,
  // the extra one. The data ends where the write ends, so writing after a seek back drops what
  // followed.
  std::memmove(m_pData + m_iPosition, data, static_cast<size_t>(count));
  m_iPosition += count;
  m_pData[m_iPosition] = '\0';
  m_iLength = m_iPosition;
  m_bLengthKnown = true;
  return count;
}

int VMSocketBufferDataSource::ReadLine(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  int n = Read(buffer, size - 1);
  if (n < 0) return -1;
  int line = hx::net::LineLengthInBlock(buffer, n);
  buffer[line] = '\0';
  // Read took up to size - 1 bytes; of 12 read with a line of 5, the position goes back 7 so that
  // the next call starts after the line.
  m_iPosition -= n - line;
  return line;
}

int VMSocketBufferDataSource::WriteLine(const char* text) {
  if (text == nullptr) return -1;
  int length = static_cast<int>(std::strlen(text));
  int written = Write(text, length);
  // The added CR LF is not in the returned count, and a text ending in a lone CR or LF gets none.
  if (length == 0 || (text[length - 1] != '\r' && text[length - 1] != '\n')) Write("\r\n", 2);
  return written;
}

int64_t VMSocketBufferDataSource::Seek(int64_t offset, int origin) {
  int64_t target;
  switch (origin) {
    case kSeekBegin: target = offset; break;
    case kSeekCurrent: target = m_iPosition + offset; break;
    case kSeekEnd: target = m_iLength - offset; break;  // counted back from the end
    default: return -1;
  }
  // The end itself is a valid target, and a refused seek leaves the position alone.
  if (target < 0 || target > m_iLength) return -1;
  m_iPosition = static_cast<int>(target);
  return target;
}
