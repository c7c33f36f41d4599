/*
 * Turns each path into a folder descriptor and a name through PathAt, then makes the matching *at
 * system call with the pair. Listing, copying and moving are built on the same pairs, so they too
 * work beyond the system's path limit. Copies are prepared under a temporary name in the target's
 * folder and only then given the target's name. Cleanup calls can overwrite errno, so failure
 * paths save it first and put it back for the caller.
 */
#include "platform/LongPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/FileIo.h"

namespace hx {
namespace {

// PATH_MAX counts the terminating null: with 4096, a path of 4095 characters is still passed on
// whole.
constexpr size_t kDirectLimit = PATH_MAX - 1;

int OpenDirFd(int dir, const char* name, bool noFollow) {
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
}

std::string RandomSuffix() {
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&bytes)) ^ static_cast<uint64_t>(getpid());
    memcpy(bytes, &v, sizeof bytes);
  }
  std::string s;
  // One character for each random byte: a byte of 37 gives 37 % 36 = 1, which is 'b'.
  for (unsigned char b : bytes) s += kDigits[b % 36];
  return s;
}

// Copies every byte from in to out.
bool CopyBytes(int in, int out) {
  while (true) {
    // Null offsets make the call use and advance both descriptors' own positions, so if a later
    // call breaks out to the read loop, that loop goes on where this one stopped.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
    return false;
  }
  char buffer[65536];
  while (true) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

}  // namespace

// A short path is kept whole as the name. A longer one is split at its last slash and its folder
// opened step by step: "/a/b/c" would open "/", then "a", then "b", and keep "c" as the name.
PathAt::PathAt(const std::string& path) : m_iDir(AT_FDCWD) {
  if (path.size() <= kDirectLimit) {
    m_sName = path;
    return;
  }
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  m_sName = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash);
  // O_PATH asks for no read permission on the folders, only the right to pass through them. A
  // relative path starts at the current directory.
  int fd = open(p[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t i = 0;
  while (fd >= 0 && i < folder.size()) {
    size_t end = folder.find('/', i);
    if (end == std::string::npos) end = folder.size();
    std::string part = folder.substr(i, end - i);
    i = end + 1;
    // Doubled slashes, and the one that begins an absolute path, give empty parts.
    if (part.empty()) continue;
    int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // close may change errno, and the caller needs the reason openat failed.
    int saved = errno;
    close(fd);
    errno = saved;
    fd = next;
  }
  // m_bOwned stays false here, so the destructor closes nothing; callers must test Ok() before
  // using Dir().
  if (fd < 0) {
    m_bOk = false;
    return;
  }
  m_iDir = fd;
  m_bOwned = true;
}

PathAt::~PathAt() {
  if (m_bOwned) close(m_iDir);
}

// Declares the PathAt in the calling function's own scope, so its descriptor stays open until the
// system call has returned. It expects a parameter named path.
#define HX_AT_OR_FAIL(at) \
  PathAt at(path);        \
  if (!at.Ok()) return -1

int PathLstat(const std::string& path, struct stat* st) {
  HX_AT_OR_FAIL(at);
  return fstatat(at.Dir(), at.Name(), st, AT_SYMLINK_NOFOLLOW);
}

int PathStat(const std::string& path, struct stat* st) {
  HX_AT_OR_FAIL(at);
  return fstatat(at.Dir(), at.Name(), st, 0);
}

int PathMkdir(const std::string& path, mode_t mode) {
  HX_AT_OR_FAIL(at);
  return mkdirat(at.Dir(), at.Name(), mode);
}

int PathRmdir(const std::string& path) {
  HX_AT_OR_FAIL(at);
  return unlinkat(at.Dir(), at.Name(), AT_REMOVEDIR);
}

int PathUnlink(const std::string& path) {
  HX_AT_OR_FAIL(at);
  return unlinkat(at.Dir(), at.Name(), 0);
}

int PathOpen(const std::string& path, int flags, mode_t mode) {
  HX_AT_OR_FAIL(at);
  return openat(at.Dir(), at.Name(), flags | O_CLOEXEC, mode);
}

int PathSymlink(const std::string& target, const std::string& linkPath) {
  PathAt at(linkPath);
  if (!at.Ok()) return -1;
  // The target text is stored as given; only the place of the link itself goes through PathAt.
  return symlinkat(target.c_str(), at.Dir(), at.Name());
}

#undef HX_AT_OR_FAIL

int PathRename(const std::string& from, const std::string& to) {
  PathAt a(from);
  PathAt b(to);
  if (!a.Ok() || !b.Ok()) return -1;
  return renameat(a.Dir(), a.Name(), b.Dir(), b.Name());
}

bool PathReadlink(const std::string& path, std::string* target) {
  PathAt at(path);
  if (!at.Ok()) return false;
  std::vector<char> buffer(256);
  while (true) {
    ssize_t n = readlinkat(at.Dir(), at.Name(), buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlinkat cuts a long target without saying so, so a completely filled buffer counts as too
    // small. A target of 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool ListDirectory(const std::string& path, bool noFollow, std::vector<TreeEntry>* out) {
  PathAt at(path);
  if (!at.Ok()) return false;
  int fd = OpenDirFd(at.Dir(), at.Name(), noFollow);
  if (fd < 0) return false;
  // On success the stream owns fd and closedir closes it; only on failure must fd be closed by
  // hand.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int saved = errno;
    close(fd);
    errno = saved;
    return false;
  }
  errno = 0;
  while (dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    // Asked relative to the open folder, so the length of the full path does not matter, and links
    // are described by themselves.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      int saved = errno;
      closedir(dir);
      errno = saved;
      return false;
    }
    out->push_back({e->d_name, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode), static_cast<uint64_t>(st.st_size)});
    errno = 0;
  }
  int saved = errno;
  closedir(dir);
  if (saved != 0) {
    errno = saved;
    return false;
  }
  // Sorts the whole vector, including entries the caller had in it before.
  std::sort(out->begin(), out->end(), [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  return true;
}

bool CopyFileContents(const std::string& source, const std::string& target, bool overwrite,
                      bool noFollowSource) {
  int in = PathOpen(source, O_RDONLY | (noFollowSource ? O_NOFOLLOW : 0));
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(in);
    errno = saved;
    return false;
  }
  PathAt at(target);
  if (!at.Ok()) {
    int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    std::string name = at.Name();
    size_t slash = name.rfind('/');
    // For a short path the name still contains its folders: "dir/file" gives the folder "dir/", so
    // the temporary file lands beside the target. Rename and link work only within one file
    // system.
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    temp = folder + ".hxcopy-" + RandomSuffix();
    // O_EXCL fails with EEXIST on a name already taken, which leads to another try with a new
    // suffix. Mode 0600 keeps others out until the final mode is set.
    out = openat(at.Dir(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  bool ok = CopyBytes(in, out);
  int saved = errno;
  if (ok) {
    // The mask drops the file type: 0100644 becomes 0644. Mode and times are set before the
    // target's name appears, and the times after the last write, which would change them again.
    fchmod(out, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    // Some file systems report a failed write only at close, so an error here must stop the copy
    // from reaching the target.
    if (close(out) != 0) {
      ok = false;
      saved = errno;
    }
  } else {
    close(out);
  }
  close(in);
  if (ok) {
    if (overwrite) {
      ok = renameat(at.Dir(), temp.c_str(), at.Dir(), at.Name()) == 0;
    } else {
      // linkat refuses an existing target in a single step, so nothing can slip in between a check
      // and the rename.
      ok = linkat(at.Dir(), temp.c_str(), at.Dir(), at.Name(), 0) == 0;
    }
    saved = errno;
  }
  // After a successful link the temporary name is a second name of the same file; after a
  // successful rename it no longer exists.
  if (!ok || !overwrite) unlinkat(at.Dir(), temp.c_str(), 0);
  if (!ok) errno = saved;
  return ok;
}

bool MoveEntryNoReplace(const std::string& from, const std::string& to) {
  PathAt a(from);
  PathAt b(to);
  if (!a.Ok() || !b.Ok()) return false;
  if (renameat2(a.Dir(), a.Name(), b.Dir(), b.Name(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the flag: refuse an existing target, then rename.
    struct stat st;
    if (fstatat(b.Dir(), b.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
    if (renameat(a.Dir(), a.Name(), b.Dir(), b.Name()) == 0) return true;
  }
  // errno comes from whichever rename ran last. Only a move between file systems goes on to
  // copying.
  if (errno != EXDEV) return false;
  struct stat st;
  if (fstatat(a.Dir(), a.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::string target;
    if (!PathReadlink(from, &target) || PathSymlink(target, to) != 0) return false;
  } else if (S_ISREG(st.st_mode)) {
    // Passing overwrite as false keeps the refusal of an existing target, and noFollowSource makes
    // the copy fail if a link has taken the file's place since the check.
    if (!CopyFileContents(from, to, false, true)) return false;
  } else {
    // Folders, sockets, devices and the like are not copied.
    errno = EXDEV;
    return false;
  }
  // If the source cannot be removed, the new entry is taken away again, so a failed move does not
  // leave two.
  if (unlinkat(a.Dir(), a.Name(), 0) != 0) {
    int saved = errno;
    PathUnlink(to);
    errno = saved;
    return false;
  }
  return true;
}

}  // namespace hx
