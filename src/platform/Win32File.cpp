/*
 * Maps Win32 file calls onto POSIX descriptors through one process-wide table from handle to open
 * file. CreateFile tests an open against the table and adds an entry; the calls that take a handle
 * copy that entry out with Find and make their system call outside the lock; CloseFile removes it.
 * A failed file operation leaves a Win32 code in the last error. The rest converts between
 * FILETIME and calendar fields and builds attribute words from a stat result.
 */
#include "platform/Win32File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/FindFile.h"
#include "platform/LongPaths.h"
#include "platform/Win32Error.h"

namespace hx {

namespace {

// device and inode identify the file itself, so two paths or hard links to one file meet in the
// sharing check. access and share keep the bits given at open time, for later opens to be tested
// against.
struct OpenFile {
  int fd;
  dev_t device;
  ino_t inode;
  uint32_t access;
  uint32_t share;
};

// The table of file handles. One lock guards it; an operation on a handle holds it only
// to find the descriptor, which stays valid because only CloseFile removes it and a
// script machine closes a handle from its own thread.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
// Allocated once and not deleted, so the table stays usable while other static objects are
// destroyed at exit. Callers hold TableLock() while they use it.
std::unordered_map<Handle, OpenFile>& Table() {
  static auto* table = new std::unordered_map<Handle, OpenFile>;
  return *table;
}

// Copies the entry out under the lock, so a caller can block in a system call without holding up
// other handles. For an unknown handle it sets the last error itself, and callers just return
// false.
bool Find(Handle file, OpenFile* out) {
  std::lock_guard<std::mutex> lock(TableLock());
  auto it = Table().find(file);
  if (it == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *out = it->second;
  return true;
}

// A wanted access is shared by an open handle when its share bits allow it, and the
// other way round.
bool Compatible(const OpenFile& open, uint32_t access, uint32_t share) {
  // With one handle open for read that shares only read, a second open for write fails on the
  // second test, while a second open for read that also shares read passes all four.
  if ((access & kGenericRead) && !(open.share & kFileShareRead)) return false;
  if ((access & kGenericWrite) && !(open.share & kFileShareWrite)) return false;
  if ((open.access & kGenericRead) && !(share & kFileShareRead)) return false;
  if ((open.access & kGenericWrite) && !(share & kFileShareWrite)) return false;
  return true;
}

FILETIME ToFileTime(const struct timespec& ts) {
  return UnixNanosToFileTime(static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
}

struct timespec ToTimespec(const FILETIME& ft) {
  int64_t nanos = FileTimeToUnixNanos(ft);
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(nanos / 1000000000LL);
  ts.tv_nsec = static_cast<long>(nanos % 1000000000LL);
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000L;
    --ts.tv_sec;
  }
  return ts;
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

}  // namespace

Handle CreateFile(const std::string& path, uint32_t access, uint32_t share, uint32_t disposition) {
  bool wantsWrite = (access & kGenericWrite) != 0;
  bool wantsRead = (access & kGenericRead) != 0;
  if (disposition == kTruncateExisting && !wantsWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kInvalidHandleValue;
  }
  int flags = wantsRead && wantsWrite ? O_RDWR : wantsWrite ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: case kOpenAlways: flags |= O_CREAT; break;
    case kOpenExisting: case kTruncateExisting: break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return kInvalidHandleValue;
  }
  // The whole open is one step under the table lock, so that two opens of one file
  // cannot both pass the sharing check; truncation comes only after it.
  std::lock_guard<std::mutex> lock(TableLock());
  struct stat before;
  // Looked up before the open, since O_CREAT gives no sign afterwards of whether the file was
  // already there.
  bool existed = PathStat(path, &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidHandleValue;
  }
  // The mode is tested by hand because the kernel lets a privileged user open a file without write
  // bits for writing.
  if (existed && wantsWrite && (before.st_mode & 0222) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidHandleValue;
  }
  int fd = PathOpen(path, flags | O_NOCTTY, 0666);
  if (fd < 0) {
    int err = errno;
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : err == EISDIR ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(err));
    return kInvalidHandleValue;
  }
  // Device and inode come from the open descriptor, because the path could name another file by
  // now.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidHandleValue;
  }
  for (const auto& [h, open] : Table()) {
    if (open.device == st.st_dev && open.inode == st.st_ino && !Compatible(open, access, share)) {
      close(fd);
      SetLastError(ERROR_SHARING_VIOLATION);
      return kInvalidHandleValue;
    }
  }
  // O_TRUNC is not among the open flags, as it would empty the file even when sharing is then
  // refused. A file that create-always has just made is empty already and skips the call.
  bool truncate = disposition == kTruncateExisting || (disposition == kCreateAlways && existed);
  if (truncate && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    SetLastErrorFromErrno(err);
    return kInvalidHandleValue;
  }
  Handle h = NewHandleValue();
  Table().emplace(h, OpenFile{fd, st.st_dev, st.st_ino, access, share});
  // Windows reports an existing file for these two dispositions in the last error.
  SetLastError((disposition == kCreateAlways || disposition == kOpenAlways) && existed ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return h;
}

bool IsFileHandle(Handle file) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Table().count(file) != 0;
}

// Loops because one read may return less than asked. End of file is a success with a short count:
// 16 bytes wanted from a 10-byte file give a read of 10, then 0, and *read is 10. After an error
// *read still holds what arrived before it.
bool ReadFile(Handle file, void* buffer, size_t size, size_t* read) {
  *read = 0;
  OpenFile f;
  if (!Find(file, &f)) return false;
  if (!(f.access & kGenericRead)) return Fail(ERROR_ACCESS_DENIED);
  auto* p = static_cast<char*>(buffer);
  while (*read < size) {
    ssize_t got = ::read(f.fd, p + *read, size - *read);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (got == 0) break;
    *read += static_cast<size_t>(got);
  }
  return true;
}

bool WriteFile(Handle file, const void* data, size_t size, size_t* written) {
  *written = 0;
  OpenFile f;
  if (!Find(file, &f)) return false;
  if (!(f.access & kGenericWrite)) return Fail(ERROR_ACCESS_DENIED);
  const auto* p = static_cast<const char*>(data);
  while (*written < size) {
    ssize_t put = ::write(f.fd, p + *written, size - *written);
    if (put < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (put == 0) break;
    *written += static_cast<size_t>(put);
  }
  return true;
}

// Moves the offset kept by the descriptor, which the next ReadFile or WriteFile starts from. With
// kFileEnd and a distance of -4, a 10-byte file gives position 6.
bool SetFilePointer(Handle file, int64_t distance, uint32_t method, int64_t* position) {
  OpenFile f;
  if (!Find(file, &f)) return false;
  int whence = method == kFileCurrent ? SEEK_CUR : method == kFileEnd ? SEEK_END : SEEK_SET;
  if (method > kFileEnd) return Fail(ERROR_INVALID_PARAMETER);
  off_t at = lseek(f.fd, static_cast<off_t>(distance), whence);
  if (at < 0) {
    // A position before the start of the file.
    return Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
  }
  if (position) *position = at;
  return true;
}

bool GetFileSize(Handle file, uint64_t* size) {
  OpenFile f;
  if (!Find(file, &f)) return false;
  struct stat st;
  if (fstat(f.fd, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FlushFileBuffers(Handle file) {
  OpenFile f;
  if (!Find(file, &f)) return false;
  if (!(f.access & kGenericWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool GetFileTime(Handle file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  OpenFile f;
  if (!Find(file, &f)) return false;
  struct statx sx;
  if (statx(f.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  auto toTs = [](const struct statx_timestamp& t) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return ts;
  };
  if (creation) *creation = ToFileTime(toTs((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
  if (access) *access = ToFileTime(toTs(sx.stx_atime));
  if (write) *write = ToFileTime(toTs(sx.stx_mtime));
  return true;
}

bool SetFileTime(Handle file, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  OpenFile f;
  if (!Find(file, &f)) return false;
  if (!(f.access & kGenericWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (creation) return Fail(ERROR_NOT_SUPPORTED);
  struct timespec times[2];
  // UTIME_OMIT tells futimens to leave that time alone; tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (access) times[0] = ToTimespec(*access);
  if (write) times[1] = ToTimespec(*write);
  if (!access && !write) return true;
  if (futimens(f.fd, times) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool CloseFile(Handle file) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = Table().find(file);
    if (it == Table().end()) return Fail(ERROR_INVALID_HANDLE);
    fd = it->second.fd;
    // The entry goes before the descriptor is closed. In the other order a concurrent open could
    // be given the same descriptor number while the old handle still led to it.
    Table().erase(it);
  }
  close(fd);
  return true;
}

bool CloseAnyHandle(Handle handle) {
  if (IsFileHandle(handle)) return CloseFile(handle);
  if (IsFindHandle(handle)) return FindCloseSearch(handle);
  return CloseHandle(handle);
}

SYSTEMTIME FileTimeToSystemTime(const FILETIME& ft) {
  int64_t nanos = FileTimeToUnixNanos(ft);
  int64_t seconds = nanos / 1000000000LL;
  int64_t rest = nanos % 1000000000LL;
  // Rounds down so the fraction is not negative: -1 ms gives seconds 0 and rest -1000000, which
  // become -1 and 999000000, the last millisecond before the Unix epoch.
  if (rest < 0) {
    rest += 1000000000LL;
    --seconds;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  SYSTEMTIME st{};
  if (!gmtime_r(&t, &tm)) return st;
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  st.wSecond = static_cast<uint16_t>(tm.tm_sec);
  st.wMilliseconds = static_cast<uint16_t>(rest / 1000000LL);
  return st;
}

// Validates first, because timegm would quietly roll an impossible day into the next month.
// wDayOfWeek is not looked at.
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > kDays[st.wMonth - 1] || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
    return false;
  // The table lets February have 29 days, so common years are refused here: 1900 is divisible by
  // 100 but not by 400 and fails, 2000 passes.
  bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
  if (st.wMonth == 2 && st.wDay == 29 && !leap) return false;
  struct tm tm {};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  int64_t seconds = static_cast<int64_t>(timegm(&tm));
  *ft = UnixNanosToFileTime(seconds * 1000000000LL + static_cast<int64_t>(st.wMilliseconds) * 1000000LL);
  return true;
}

// A directory named .git gives 0x10 + 0x02 = 0x12; a file named .rc with mode 0444 gives 0x20 +
// 0x01 + 0x02 = 0x23.
uint32_t FileAttributesOf(const struct stat& st, const std::string& name) {
  uint32_t word;
  if (S_ISDIR(st.st_mode)) {
    word = kFileAttributeDirectory;
  } else {
    word = kFileAttributeArchive;
    if ((st.st_mode & 0222) == 0) word |= kFileAttributeReadOnly;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") word |= kFileAttributeHidden;
  return word;
}

uint32_t GetFileAttributes(const std::string& path) {
  struct stat st;
  if (PathStat(path, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return kInvalidFileAttributes;
  }
  // Trailing slashes go first, or "/home/.cache/" would yield an empty name and lose its hidden
  // bit. "/" keeps its one slash, ends up with an empty name and is not hidden.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return FileAttributesOf(st, name);
}

}  // namespace hx
