/*
 * Maps access bits and creation dispositions onto open flags, then moves whole blocks through the
 * descriptor, restarting calls that a signal interrupts and continuing after short transfers. One
 * descriptor is owned at a time, with -1 meaning closed. Open closes the old one before checking
 * its arguments, so a failed Open leaves the object closed.
 */
#include "net/socket/VMSocketFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

VMSocketFile::VMSocketFile() : m_iHandle(-1), m_bAppend(false) {}

VMSocketFile::VMSocketFile(const char* path, uint32_t access, uint32_t disposition, bool append)
    : VMSocketFile() {
  // The result is dropped, so a caller learns of a failure from IsOpen. During construction this
  // runs this class's Open, not an override.
  Open(path, access, disposition, append);
}

VMSocketFile::~VMSocketFile() { Close(); }

int VMSocketFile::Open(const char* path, uint32_t access, uint32_t disposition, bool append) {
  Close();
  m_bAppend = append;
  if (path == nullptr || *path == '\0') return -1;

  int flags = O_CLOEXEC;
  bool read = (access & kGenericRead) != 0;
  bool write = (access & kGenericWrite) != 0;
  if (read && write) {
    flags |= O_RDWR;
  } else if (write) {
    flags |= O_WRONLY;
  } else {
    // Also taken when neither access bit is set.
    flags |= O_RDONLY;
  }
  switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: flags |= O_TRUNC; break;
    default: return -1;
  }
  if ((flags & O_TRUNC) != 0 && !write) return -1;  // truncation needs write access

  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  // open accepts a directory for reading, so it can be turned away only here, once there is a
  // descriptor to close again.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  m_iHandle = fd;
  return 0;
}

void VMSocketFile::Close() {
  if (m_iHandle != -1) {
    ::close(m_iHandle);
    m_iHandle = -1;
  }
}

int VMSocketFile::Read(void* buffer, int count) {
  if (m_iHandle == -1 || buffer == nullptr || count < 0) return -1;
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    ssize_t n = ::read(m_iHandle, out + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes is held back: with 300 of 500 read the call returns 300, and a
      // lasting error shows as -1 on the next call.
      return total > 0 ? total : -1;
    }
    if (n == 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

int VMSocketFile::Write(const void* data, int count) {
  if (m_iHandle == -1 || data == nullptr || count < 0) return -1;
  // Repeated for each call because reads and seeks share the position and may have moved it. A
  // descriptor that cannot seek, such as a pipe, therefore gives -1 in append mode.
  if (m_bAppend && ::lseek(m_iHandle, 0, SEEK_END) < 0) return -1;
  const char* in = static_cast<const char*>(data);
  int total = 0;
  while (total < count) {
    ssize_t n = ::write(m_iHandle, in + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    total += static_cast<int>(n);
  }
  return total;
}

int64_t VMSocketFile::Seek(int64_t distance, uint32_t method) {
  if (m_iHandle == -1) return -1;
  int whence;
  switch (method) {
    case kFileBegin: whence = SEEK_SET; break;
    case kFileCurrent: whence = SEEK_CUR; break;
    case kFileEnd: whence = SEEK_END; break;
    default: return -1;
  }
  off_t position = ::lseek(m_iHandle, static_cast<off_t>(distance), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t VMSocketFile::GetSize() {
  if (m_iHandle == -1) return -1;
  struct stat st;
  // Asks the descriptor rather than seeking to the end, so the position stays put.
  if (::fstat(m_iHandle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}
