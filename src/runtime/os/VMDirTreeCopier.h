#pragma once
// Copies or moves a directory tree into another, keeping every file it replaces in a
// third, backup tree at the same relative place. A run that fails leaves the target as it
// was: the files it copied and the folders it made are removed and the replaced files
// come back from the backup tree. Links are copied as links and never followed into.
// The current directory is never changed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/VMStringList.h"

class VMDirTreeCopier {
 public:
  enum Status : int16_t { FAILED = 0, OK = 1, NO_MEMORY = VMStringList::NO_MEMORY };

  VMDirTreeCopier() = default;
  VMDirTreeCopier(const VMDirTreeCopier&) = delete;
  VMDirTreeCopier& operator=(const VMDirTreeCopier&) = delete;

  // returnTo is the caller's current directory, which stays current (nothing changes
  // it). A target or backup tree inside the source is refused. With move, the source's
  // files and folders are deleted after a copy that went well.
  void Run(const char* source, const char* target, const char* returnTo, const char* backup, bool move);

  // 1 success, 0 failure, 4 when a list ran out of memory.
  int16_t GetStatus() const { return m_iStatus; }

 private:
  void Walk(const std::string& source, const std::string& target, const std::string& backup, int depth);
  bool EnsureFolder(const std::string& path);
  bool CreateDirectoryChain(const std::string& path);
  bool Record(VMStringList& list, const std::string& text);
  void Undo();
  void DeleteSources();

  VMStringList m_oCopiedFiles;
  VMStringList m_oCreatedDirectories;
  VMStringList m_oSourceDirectories;
  VMStringList m_oSourceFiles;
  // Each target entry moved aside: (backup path, target path), in the order moved.
  std::vector<std::pair<std::string, std::string>> m_oBackedUp;
  int16_t m_iStatus = FAILED;
};
