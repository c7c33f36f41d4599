#pragma once
// A file opened by path with the access and creation rules of the socket classes' file
// wrapper: the same access bits, dispositions and seek origins, on a POSIX descriptor.
#include <cstdint>

class VMSocketFile {
 public:
  // Desired access.
  static constexpr uint32_t kGenericRead = 0x80000000u;
  static constexpr uint32_t kGenericWrite = 0x40000000u;
  // Creation dispositions.
  static constexpr uint32_t kCreateNew = 1;        // fails when the file exists
  static constexpr uint32_t kCreateAlways = 2;     // created or truncated
  static constexpr uint32_t kOpenExisting = 3;     // fails when the file is missing
  static constexpr uint32_t kOpenAlways = 4;       // opened, created when missing
  static constexpr uint32_t kTruncateExisting = 5; // an existing file, truncated
  // Seek origins.
  static constexpr uint32_t kFileBegin = 0;
  static constexpr uint32_t kFileCurrent = 1;
  static constexpr uint32_t kFileEnd = 2;

  VMSocketFile();
  VMSocketFile(const char* path, uint32_t access, uint32_t disposition, bool append);
  VMSocketFile(const VMSocketFile&) = delete;
  VMSocketFile& operator=(const VMSocketFile&) = delete;
  virtual ~VMSocketFile();

  // Closes an open file first. The path is taken as it stands: file names may begin or end
  // with blanks. A directory is refused. 0 on success, -1 on failure.
  virtual int Open(const char* path, uint32_t access, uint32_t disposition, bool append);
  virtual void Close();
  // The bytes read (fewer only at the end of the file), -1 on failure or when closed.
  virtual int Read(void* buffer, int count);
  // The bytes written, -1 on failure or when closed. With the append flag every write goes
  // to the end of the file.
  virtual int Write(const void* data, int count);
  // The new position, -1 on failure or when closed.
  virtual int64_t Seek(int64_t distance, uint32_t method);
  // The size in bytes, -1 on failure or when closed.
  virtual int64_t GetSize();

  bool IsOpen() const { return m_iHandle != -1; }
  int GetHandle() const { return m_iHandle; }

 private:
  int m_iHandle;
  bool m_bAppend;
};
