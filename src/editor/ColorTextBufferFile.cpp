// Loading and saving the text buffer.
//
// Reading takes the line-end style from the first block of the file and splits the bytes
// at that separator only. Writing goes through a "CRE" temporary file in the target's
// folder, which then replaces the target in one rename, so that a failed save never
// leaves the target half written or missing.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "editor/ColorTextBuffer.h"
#include "editor/EditorAssert.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

namespace {

constexpr mode_t kWriteBits = 0222;
constexpr size_t kWriteChunk = 65536;
constexpr int kMaxLinkHops = 40;

std::string_view SeparatorOf(LineEndStyle style) {
  switch (style) {
    case LINE_END_LFCR:
      return "\n\r";
    case LINE_END_LF:
      return "\n";
    default:
      return "\r\n";
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_iFd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int Get() const { return m_iFd; }
  // Closes now; false when the close reported an error.
  bool Close() {
    if (m_iFd < 0) return true;
    int rc = close(m_iFd);
    m_iFd = -1;
    return rc == 0 || errno == EINTR;
  }

 private:
  int m_iFd;
};

// Fills block with up to size bytes; fewer only at the end of the file. -1 on error.
ssize_t ReadBlock(int fd, char* block, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, block + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// The folder part of a POSIX path with its trailing '/', or "./" for a bare name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

// Follows symbolic links from path to the file they finally name (which need not exist
// yet), so that saving replaces that file and leaves the links in place.
bool ResolveLinks(const char* path, std::string& resolved) {
  std::string current(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = current;
      return true;
    }
    char target[PATH_MAX];
    ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
    std::string next(target, static_cast<size_t>(n));
    current = next.front() == '/' ? next : FolderOf(current) + next;
  }
  return false;  // a loop of links
}

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
  if (FILE* f = fopen("/proc/self/status", "re")) {
    char line[256];
    while (fgets(line, sizeof line, f)) {
      unsigned mask = 0;
      if (sscanf(line, "Umask: %o", &mask) == 1) {
        fclose(f);
        return static_cast<mode_t>(mask & 0777);
      }
    }
    fclose(f);
  }
  return 022;
}

// Deletes the temporary file on every path that does not move it into place.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : m_strPath(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() {
    if (!m_strPath.empty()) unlink(m_strPath.c_str());
  }
  const std::string& Path() const { return m_strPath; }
  void Release() { m_strPath.clear(); }

 private:
  std::string m_strPath;
};

}  // namespace

bool CColorTextBuffer::ReadBufferFromFile(const char* path, LineEndStyle style) {
  HX_EDITOR_REQUIRE(!m_bInitialised && m_aLines.empty(), false);
  HX_EDITOR_REQUIRE(style >= LINE_END_AUTO && style <= LINE_END_LF, false);
  if (!path || !*path) return false;
  struct stat st;
  if (stat(path, &st) != 0) return false;
  // Non-blocking, so that a FIFO given by mistake cannot hang the open.
  FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) return false;
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  auto block = std::make_unique_for_overwrite<char[]>(kReadBlockSize);
  ssize_t got = ReadBlock(file.Get(), block.get(), kReadBlockSize);
  if (got < 0) return false;

  if (style == LINE_END_AUTO) {
    const char* lf = static_cast<const char*>(memchr(block.get(), '\n', static_cast<size_t>(got)));
    if (!lf) {
      style = LINE_END_CRLF;
    } else {
      ssize_t at = lf - block.get();
      if (at > 0 && block[at - 1] == '\r') {
        style = LINE_END_CRLF;
      } else if (at + 1 < got && block[at + 1] == '\r') {
        style = LINE_END_LFCR;
      } else {
        style = LINE_END_LF;
      }
    }
  }
  m_nLineEndStyle = style;
  const std::string_view separator = SeparatorOf(style);
  const size_t sepLength = separator.size();
  m_aLines.clear();

  // The bytes of the line being read that lie in earlier blocks (a line, or a separator,
  // that crosses a block edge).
  std::string accumulator;
  accumulator.reserve(256);
  size_t match = 0;  // separator bytes matched so far
  for (;;) {
    const char* data = block.get();
    const size_t size = static_cast<size_t>(got);
    size_t lineStart = 0;
    size_t i = 0;
    while (i < size) {
      if (match == 0) {
        // Fast path: nothing matched, look for the separator's first byte.
        const char* hit = static_cast<const char*>(memchr(data + i, separator[0], size - i));
        if (!hit) break;
        i = static_cast<size_t>(hit - data);
        match = 1;
      } else if (data[i] == separator[match]) {
        ++match;
      } else {
        // The match starts over; this byte is not tested again and stays in the line.
        match = 0;
        ++i;
        continue;
      }
      ++i;
      if (match == sepLength) {
        if (accumulator.empty()) {
          PutLine(data + lineStart, static_cast<int>(i - sepLength - lineStart));
        } else {
          accumulator.append(data + lineStart, i - lineStart);
          PutLine(accumulator.data(), static_cast<int>(accumulator.size() - sepLength));
          accumulator.clear();
        }
        lineStart = i;
        match = 0;
      }
    }
    accumulator.append(data + lineStart, size - lineStart);
    if (got < kReadBlockSize) break;
    got = ReadBlock(file.Get(), block.get(), kReadBlockSize);
    if (got < 0) {
      // Nothing of a failed read stays behind.
      m_aLines.clear();
      m_aLines.shrink_to_fit();
      return false;
    }
  }
  // The rest is the last line, also when it is empty.
  PutLine(accumulator.data(), static_cast<int>(accumulator.size()));

  m_bInitialised = true;
  m_bReadOnly = (st.st_mode & kWriteBits) == 0;
  m_bModified = false;
  ResetHistory();
  NotifyViews(nullptr, nullptr, HINT_RESET, -1);
  return true;
}

bool CColorTextBuffer::WriteBufferToFile(const char* path, LineEndStyle style,
                                         bool clearModified) {
  HX_EDITOR_REQUIRE(m_bInitialised, false);
  HX_EDITOR_REQUIRE(style >= LINE_END_AUTO && style <= LINE_END_LF, false);
  if (!path || !*path) return false;
  std::string target;
  if (!ResolveLinks(path, target)) return false;
  const std::string backup = target + kBackupSuffix;

  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  // Without a backup, a file that nobody may write is not replaced (by mode bits, so that
  // the rule holds for root as well).
  if (exists && !m_bCreateBackup && S_ISREG(old.st_mode) && (old.st_mode & kWriteBits) == 0) {
    return false;
  }

  std::string tempPath;
  int fd = hx::CreateTempFile(kTempFilePrefix, &tempPath, FolderOf(target));
  if (fd < 0) return false;
  FileDescriptor file(fd);
  TempFileGuard temp(tempPath);

  // The new file gets the mode (and, where allowed, the owner) of the one it replaces,
  // else the usual mode of a new file.
  if (exists && S_ISREG(old.st_mode)) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner: the file becomes ours, which is what any editor's save gives.
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    fchmod(fd, 0666 & ~CurrentUmask());
  }

  if (style == LINE_END_AUTO) style = m_nLineEndStyle;
  const std::string_view separator = SeparatorOf(style);
  std::string out;
  out.reserve(kWriteChunk + 1024);
  const size_t count = m_aLines.size();
  for (size_t i = 0; i < count; ++i) {
    const SLineInfo& line = m_aLines[i];
    if (line.m_iLength > 0) {
      if (static_cast<size_t>(line.m_iLength) >= kWriteChunk) {
        if (!hx::WriteAll(fd, out.data(), out.size())) return false;
        out.clear();
        if (!hx::WriteAll(fd, line.m_pcText.get(), static_cast<size_t>(line.m_iLength))) return false;
      } else {
        out.append(line.m_pcText.get(), static_cast<size_t>(line.m_iLength));
      }
    }
    if (i + 1 < count) out.append(separator);
    if (out.size() >= kWriteChunk) {
      if (!hx::WriteAll(fd, out.data(), out.size())) return false;
      out.clear();
    }
  }
  if (!hx::WriteAll(fd, out.data(), out.size())) return false;
  if (fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) return false;
  if (!file.Close()) return false;

  bool movedAside = false;
  if (m_bCreateBackup && exists) {
    // Only a plain file is kept as a backup (a folder at the path fails the save).
    if (!S_ISREG(old.st_mode)) return false;
    struct stat oldBackup;
    if (lstat(backup.c_str(), &oldBackup) == 0) {
      if (S_ISDIR(oldBackup.st_mode)) return false;
      if (S_ISREG(oldBackup.st_mode) && (oldBackup.st_mode & kWriteBits) == 0) return false;
      if (unlink(backup.c_str()) != 0 && errno != ENOENT) return false;
    }
    // A second name for the old file keeps the target in place until the rename below
    // replaces it; where hard links are refused, the old file is moved aside instead.
    if (link(target.c_str(), backup.c_str()) != 0) {
      if (rename(target.c_str(), backup.c_str()) != 0) return false;
      movedAside = true;
    }
  }

  if (rename(temp.Path().c_str(), target.c_str()) != 0) {
    if (movedAside) rename(backup.c_str(), target.c_str());
    return false;
  }
  temp.Release();

  if (clearModified) {
    MarkModified(false);
    m_iSavedPosition = m_iUndoPosition;
  }
  return true;
}
