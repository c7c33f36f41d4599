#pragma once
// File operations on paths of any length: a path longer than the system takes in one
// call is opened component by component and the call made relative to its folder.
// Nothing here changes the current directory. Results are POSIX style (0 or true for
// success, -1 or false with errno set).
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hx {

// A path as a folder descriptor and a name in it, for the *at calls. The descriptor is
// AT_FDCWD for a path short enough to be used as it is.
class PathAt {
 public:
  explicit PathAt(const std::string& path);
  ~PathAt();
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  bool Ok() const { return m_bOk; }
  int Dir() const { return m_iDir; }
  const char* Name() const { return m_sName.c_str(); }

 private:
  int m_iDir;
  bool m_bOk = true;
  bool m_bOwned = false;
  std::string m_sName;
};

struct TreeEntry {
  std::string name;
  bool isDirectory;  // a real folder (a link to one is not)
  bool isLink;
  uint64_t size;  // of the entry itself (a link's own size)
};

// The entries of a folder other than "." and "..", sorted by name. The folder itself is
// reached through links unless noFollow is set.
bool ListDirectory(const std::string& path, bool noFollow, std::vector<TreeEntry>* out);

int PathLstat(const std::string& path, struct stat* st);
int PathStat(const std::string& path, struct stat* st);
int PathMkdir(const std::string& path, mode_t mode);
int PathRmdir(const std::string& path);
int PathUnlink(const std::string& path);
int PathRename(const std::string& from, const std::string& to);
int PathOpen(const std::string& path, int flags, mode_t mode = 0);
int PathSymlink(const std::string& target, const std::string& linkPath);
bool PathReadlink(const std::string& path, std::string* target);

// Copies a file's bytes, permission bits and modification time. The copy is written
// beside the target and then renamed onto it, so a link at the target is replaced, never
// written through. overwrite false fails with EEXIST when the target exists. With
// noFollowSource a link as source fails (ELOOP).
bool CopyFileContents(const std::string& source, const std::string& target, bool overwrite,
                      bool noFollowSource);

// Moves a file or link: a rename, or across file systems a copy and removal of the
// source (a link is made anew). Fails with EEXIST when the target exists.
bool MoveEntryNoReplace(const std::string& from, const std::string& to);

}  // namespace hx
