/*
 * Run resolves the three roots, makes the missing target and backup folders and lets Walk copy the
 * tree entry by entry. Completed steps are recorded in lists, and these drive what follows: Undo
 * when the run failed, DeleteSources when a move went well. m_iStatus carries the outcome between
 * the methods; the helpers write it only on failure, so Run sets it to OK before calling the first
 * of them.
 */
#include "runtime/os/VMDirTreeCopier.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/LongPaths.h"
#include "platform/Win32Error.h"
#include "runtime/os/DirTreePaths.h"

bool VMDirTreeCopier::Record(VMStringList& list, const std::string& text) {
  int rc = list.AddTail(text.c_str(), 0);
  if (rc == VMStringList::OK) return true;
  m_iStatus = static_cast<int16_t>(rc);
  return false;
}

// A real folder at path, made (and recorded) when missing. A file or a link in its place
// fails.
bool VMDirTreeCopier::EnsureFolder(const std::string& path) {
  struct stat st;
  // Lstat looks at the entry itself, so a link to a folder does not pass as one. A folder found
  // here is not recorded, which keeps Undo from removing it.
  if (hx::PathLstat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    hx::SetLastError(hx::ERROR_ALREADY_EXISTS);
    m_iStatus = FAILED;
    return false;
  }
  if (hx::PathMkdir(path, 0777) != 0) {
    hx::SetLastErrorFromErrno(errno);
    m_iStatus = FAILED;
    return false;
  }
  return Record(m_oCreatedDirectories, path);
}

// Every missing folder of an absolute path, each one made recorded.
bool VMDirTreeCopier::CreateDirectoryChain(const std::string& path) {
  if (path.empty() || path[0] != '/') {
    m_iStatus = FAILED;
    return false;
  }
  std::string prefix;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    prefix += '/';
    prefix += part;
    // Folders above the trees may be links (as /tmp may be); they are only passed through.
    if (IsDirectory(prefix.c_str())) continue;
    if (!EnsureFolder(prefix)) return false;
  }
  return true;
}

void VMDirTreeCopier::Run(const char* source, const char* target, const char* returnTo, const char* backup,
                          bool move) {
  (void)returnTo;  // the current directory is never changed, so it needs no restoring
  m_iStatus = FAILED;
  if (source == nullptr || target == nullptr || backup == nullptr || !IsDirectory(source)) return;
  // Links and ".." are resolved before the check below; otherwise a target inside the source could
  // be spelled so that the check misses it.
  std::string sourceRoot = CanonicalTreePath(source);
  std::string targetRoot = CanonicalTreePath(target);
  std::string backupRoot = CanonicalTreePath(backup);
  // A tree copied into itself would never end.
  if (IsInsideTree(targetRoot, sourceRoot) || IsInsideTree(backupRoot, sourceRoot)) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return;
  }
  m_iStatus = OK;
  if (CreateDirectoryChain(targetRoot) && CreateDirectoryChain(backupRoot)) Walk(sourceRoot, targetRoot, backupRoot, 0);
  if (m_iStatus != OK)
    Undo();
  else if (move)
    DeleteSources();
  // Undo and DeleteSources have read the lists by now; emptied, they carry no entries into the
  // next Run.
  m_oCopiedFiles.RemoveAll();
  m_oCreatedDirectories.RemoveAll();
  m_oSourceDirectories.RemoveAll();
  m_oSourceFiles.RemoveAll();
  m_oBackedUp.clear();
}

void VMDirTreeCopier::Walk(const std::string& source, const std::string& target, const std::string& backup,
                           int depth) {
  std::vector<hx::TreeEntry> entries;
  if (!hx::ListDirectory(source, depth > 0, &entries)) {
    hx::SetLastErrorFromErrno(errno);
    m_iStatus = FAILED;
    return;
  }
  for (const hx::TreeEntry& e : entries) {
    std::string sourcePath = JoinTreePath(source, e.name);
    std::string targetPath = JoinTreePath(target, e.name);
    std::string backupPath = JoinTreePath(backup, e.name);
    if (e.isDirectory) {
      if (!EnsureFolder(targetPath) || !EnsureFolder(backupPath)) return;
      // A folder is recorded before those inside it, so reading the list backwards gives the
      // innermost first. The source root itself is never recorded, so a move leaves it in place.
      if (!Record(m_oSourceDirectories, sourcePath)) return;
      Walk(sourcePath, targetPath, backupPath, depth + 1);
      if (m_iStatus != OK) return;
      continue;
    }
    struct stat st;
    if (hx::PathLstat(targetPath, &st) == 0) {
      // The file replaced goes to the backup tree first. A backup there already is kept,
      // and the target is never overwritten without one: the run stops.
      if (hx::PathLstat(backupPath, &st) == 0) {
        hx::SetLastError(hx::ERROR_ALREADY_EXISTS);
        m_iStatus = FAILED;
        return;
      }
      if (!hx::MoveEntryNoReplace(targetPath, backupPath)) {
        hx::SetLastErrorFromErrno(errno);
        m_iStatus = FAILED;
        return;
      }
      m_oBackedUp.emplace_back(backupPath, targetPath);
    }
    bool copied;
    if (e.isLink) {
      std::string linkTarget;
      // The link's text is copied unchanged, so a relative link is resolved from its new place.
      copied = hx::PathReadlink(sourcePath, &linkTarget) && hx::PathSymlink(linkTarget, targetPath) == 0;
      if (!copied) hx::SetLastErrorFromErrno(errno);
    } else {
      copied = CopyFileWithReport(sourcePath.c_str(), targetPath.c_str(), false, true);
    }
    if (!copied) {
      m_iStatus = FAILED;
      return;
    }
    if (!Record(m_oCopiedFiles, targetPath) || !Record(m_oSourceFiles, sourcePath)) return;
  }
}

// The order matters: removing the copies frees the names that the replaced files return to, and
// moving those files back empties the backup folders made by this run. Folders then go last made
// first, as rmdir removes only empty ones.
void VMDirTreeCopier::Undo() {
  for (const char* path = m_oCopiedFiles.GetFirst(); path; path = m_oCopiedFiles.GetNext()) hx::PathUnlink(path);
  for (auto it = m_oBackedUp.rbegin(); it != m_oBackedUp.rend(); ++it) hx::MoveEntryNoReplace(it->first, it->second);
  for (const char* path = m_oCreatedDirectories.GetLast(); path; path = m_oCreatedDirectories.GetPrev())
    hx::PathRmdir(path);
}

// Runs only after the whole tree was copied. Files go first so that their folders are empty, and
// the first failure ends the deletion and leaves m_iStatus as it is.
void VMDirTreeCopier::DeleteSources() {
  for (const char* path = m_oSourceFiles.GetFirst(); path; path = m_oSourceFiles.GetNext())
    if (hx::PathUnlink(path) != 0) return;
  for (const char* path = m_oSourceDirectories.GetLast(); path; path = m_oSourceDirectories.GetPrev())
    if (hx::PathRmdir(path) != 0) return;
}
