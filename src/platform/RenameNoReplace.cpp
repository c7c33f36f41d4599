/*
 * Moves an entry by the kernel's no-replace rename and falls back to other means only on EINVAL or
 * ENOSYS, choosing them by the source's own type, with links not followed.
 */
#include "platform/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/LongPaths.h"

namespace hx {

namespace {

std::atomic<bool> g_refused{false};

std::mutex& DirectoryRenameLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void SetRenameNoReplaceRefused(bool refused) { g_refused = refused; }

bool RenameNoReplace(const std::string& from, const std::string& to) {
  PathAt a(from);
  PathAt b(to);
  if (!a.Ok() || !b.Ok()) return false;
  if (!g_refused) {
    if (renameat2(a.Dir(), a.Name(), b.Dir(), b.Name(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EXDEV) return MoveEntryNoReplace(from, to);
    // An existing target (EEXIST) ends here too, so it never reaches the fallback.
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
  struct stat st;
  if (fstatat(a.Dir(), a.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // A new name for the same inode fails on an existing target, whoever made it.
    if (linkat(a.Dir(), a.Name(), b.Dir(), b.Name(), 0) != 0) {
      if (errno == EXDEV) return MoveEntryNoReplace(from, to);
      return false;
    }
    if (unlinkat(a.Dir(), a.Name(), 0) != 0) {
      // The new name is taken back so a failed move leaves just the source; errno is saved because
      // this second unlinkat may overwrite it.
      int saved = errno;
      unlinkat(b.Dir(), b.Name(), 0);
      errno = saved;
      return false;
    }
    return true;
  }
  // Held from check to rename, so two threads cannot both find the target absent.
  std::lock_guard<std::mutex> lock(DirectoryRenameLock());
  struct stat target;
  if (fstatat(b.Dir(), b.Name(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(a.Dir(), a.Name(), b.Dir(), b.Name()) == 0;
}

}  // namespace hx
