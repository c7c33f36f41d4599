#pragma once
// A byte source and sink of the socket classes: opened in one of three modes, read and written
// by blocks or by lines, positioned and searched. Every operation reports -1 on failure (0 for
// nothing read) and none throws; a null buffer, text or data pointer is always -1.
#include <cstdint>
#include <memory>

class VMSocketDataSource {
 public:
  // Open modes.
  static constexpr int kModeRead = 0;    // existing data from its start
  static constexpr int kModeCreate = 1;  // starts empty, read and write
  static constexpr int kModeAppend = 2;  // keeps the data, positioned at its end, read and write
  // Seek origins.
  static constexpr int kSeekBegin = 0;
  static constexpr int kSeekCurrent = 1;
  static constexpr int kSeekEnd = 2;

  virtual ~VMSocketDataSource();
  // A new source of the same kind; the caller owns it.
  virtual std::unique_ptr<VMSocketDataSource> Clone() const = 0;
  // 0 on success, -1 on failure.
  virtual int Open(int mode) = 0;
  virtual int Close() = 0;
  // The next line, with its line end, into buffer (size counts the terminator): its length,
  // 0 at the end, -1 for a null buffer.
  virtual int ReadLine(char* buffer, int size) = 0;
  // The text, then CR LF unless the text already ends with CR or LF: the count of text bytes
  // written, -1 on failure.
  virtual int WriteLine(const char* text) = 0;
  // Up to size bytes into buffer; the count, -1 on failure. Nothing is written past size
  // bytes: a terminator follows the data only when there is room for it.
  virtual int Read(void* buffer, int size) = 0;
  // The count written, -1 on failure.
  virtual int Write(const void* data, int length) = 0;
  // The new position, -1 on failure.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  // The position of the first occurrence of text at or after start (searched within limit
  // bytes of start when limit > 0), -1 when there is none. Works through Seek and Read.
  virtual int64_t Find(const char* text, int64_t start, bool caseSensitive, int64_t limit);
};

namespace hx::net {
// The shared line rule of the in-memory sources: a line ends after the first CR (and an LF
// that follows it directly) or after the first LF. Returns the line's length in block, or
// length when the block holds no line end.
int LineLengthInBlock(const char* block, int length);
}  // namespace hx::net
