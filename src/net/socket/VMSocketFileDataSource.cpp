/*
 * Serves line reads from a buffer filled ahead of need and passes block reads and writes straight
 * to the file. While bytes are held, the file position lies that many bytes past what the caller
 * has seen. Block reads, writes and relative seeks therefore step the file back first, while
 * absolute seeks and closing just discard the held bytes.
 */
#include "net/socket/VMSocketFileDataSource.h"

#include <cstring>

namespace {
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
}  // namespace

// The buffer has at least 2 bytes, since ReadLine leaves one unused and with 1 could never read
// anything.
VMSocketFileDataSource::VMSocketFileDataSource(const char* path, int bufferSize)
    : m_iBufferSize(bufferSize < 2 ? 2 : bufferSize), m_iBuffered(0), m_sPath(path) {
  m_pLineBuffer = std::make_unique<char[]>(m_iBufferSize);
}

VMSocketFileDataSource::~VMSocketFileDataSource() { Close(); }

// The clone starts closed, with a descriptor and line buffer of its own.
std::unique_ptr<VMSocketDataSource> VMSocketFileDataSource::Clone() const {
  return std::make_unique<VMSocketFileDataSource>(m_sPath.GetText(), m_iBufferSize);
}

int VMSocketFileDataSource::Open(int mode) {
  m_iBuffered = 0;
  if (m_sPath.IsEmpty()) return -1;
  const uint32_t readWrite = VMSocketFile::kGenericRead | VMSocketFile::kGenericWrite;
  switch (mode) {
    case kModeRead:
      return m_oFile.Open(m_sPath.GetText(), VMSocketFile::kGenericRead, VMSocketFile::kOpenExisting, false);
    case kModeCreate:
      return m_oFile.Open(m_sPath.GetText(), readWrite, VMSocketFile::kCreateAlways, false);
    case kModeAppend:
      return m_oFile.Open(m_sPath.GetText(), readWrite, VMSocketFile::kOpenAlways, true);
    default:
      return -1;
  }
}

int VMSocketFileDataSource::Close() {
  m_oFile.Close();
  m_iBuffered = 0;
  return 0;
}

void VMSocketFileDataSource::DropReadAhead() {
  // After 100 bytes are read and a 30-byte line is handed out, 70 are held; stepping back 70 puts
  // the file at 30.
  if (m_iBuffered > 0) m_oFile.Seek(-static_cast<int64_t>(m_iBuffered), VMSocketFile::kFileCurrent);
  m_iBuffered = 0;
}

int VMSocketFileDataSource::ReadLine(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  char* held = m_pLineBuffer.get();
  auto findBreak = [&]() -> char* { return static_cast<char*>(std::memchr(held, '\n', m_iBuffered)); };

  char* lineFeed = findBreak();
  // The file is read at most once per call, and only when no LF is held, so several short lines
  // can come from one read. A line too long for the buffer is handed out in pieces.
  if (lineFeed == nullptr && m_oFile.IsOpen()) {
    int room = m_iBufferSize - m_iBuffered - 1;
    if (room > 0) {
      int n = m_oFile.Read(held + m_iBuffered, room);
      if (n > 0) m_iBuffered += n;
    }
    lineFeed = findBreak();
  }
  if (m_iBuffered == 0) {
    buffer[0] = '\0';
    return 0;
  }

  int count;
  if (lineFeed != nullptr) {
    int lineEnd = static_cast<int>(lineFeed - held) + 1;  // through the LF
    int textLength = lineEnd - 1;
    if (textLength > 0 && held[textLength - 1] == '\r') --textLength;
    count = (textLength < size - 3) ? lineEnd : size - 1;
  } else {
    count = size - 1;
  }
  // Gives a last line without a line end its true length.
  if (count > m_iBuffered) count = m_iBuffered;
  std::memcpy(buffer, held, count);
  buffer[count] = '\0';
  m_iBuffered -= count;
  // Searching and filling both assume the held bytes start at 0. The ranges may overlap, hence
  // memmove.
  std::memmove(held, held + count, m_iBuffered);
  return count;
}

int VMSocketFileDataSource::WriteLine(const char* text) {
  if (text == nullptr) return -1;
  int length = static_cast<int>(std::strlen(text));
  int written = 0;
  if (length > 0) {
    written = Write(text, length);
    if (written < 0) return -1;
  }
  // "abc" goes out with CR LF added and gives 3; "abc\n" goes out unchanged and gives 4. An empty
  // text writes just the CR LF and gives 0.
  if (length == 0 || !IsLineBreak(text[length - 1])) {
    if (Write("\r\n", 2) != 2) return -1;
  }
  return written;
}

int VMSocketFileDataSource::Read(void* buffer, int size) {
  if (buffer == nullptr || size < 0) return -1;
  DropReadAhead();
  int count = m_oFile.Read(buffer, size);
  // A count of -1 must not become an index, and a full buffer has no room for the terminator.
  if (count >= 0 && count < size) static_cast<char*>(buffer)[count] = '\0';
  return count;
}

int VMSocketFileDataSource::Write(const void* data, int length) {
  if (data == nullptr || length < 0) return -1;
  DropReadAhead();
  return m_oFile.Write(data, length);
}

int64_t VMSocketFileDataSource::Seek(int64_t offset, int origin) {
  if (origin < kSeekBegin || origin > kSeekEnd) return -1;
  if (origin == kSeekCurrent) {
    DropReadAhead();
  } else {
    // An absolute origin does not depend on the current file position, so no step back is needed.
    m_iBuffered = 0;
  }
  // The cast works because both sets of origins use 0, 1 and 2 in the same order.
  return m_oFile.Seek(offset, static_cast<uint32_t>(origin));
}
