/*
 * The constructor does all the disk work: it fills the file list and, for a recursive scan, the
 * folder list, with paths joined to the root as given. The GetFirst and GetNext calls only step
 * through these lists, so later changes on disk do not show. A failed listing ends the scan
 * through Fail, and the entries found until then stay listed.
 */
#include "runtime/os/VMDirScanner.h"

#include <cerrno>

#include "engine/VMAssert.h"
#include "platform/LongPaths.h"
#include "platform/Win32Error.h"
#include "runtime/os/DirTreePaths.h"

VMDirScanner::VMDirScanner(const char* root, const char* mask, bool recursive)
    : m_bRecursive(recursive ? 1 : 0) {
  bool given = VM_ASSERT(root != nullptr, "NULL != pchRoot", "VMDirScanner.cpp", __LINE__);
  // The check runs before given is read, so two null arguments are both reported.
  given = VM_ASSERT(mask != nullptr, "NULL != pchMask", "VMDirScanner.cpp", __LINE__) && given;
  if (!given) {
    m_dwErrorCode = hx::ERROR_INVALID_PARAMETER;
    FormatError();
    return;
  }
  m_sRoot = root;
  m_sMask = mask;
  if (recursive) {
    m_oDirectories.push_back(m_sRoot);
    RecursiveScan(m_sRoot, 0);
  } else {
    FlatScan();
  }
}

VMDirScanner::~VMDirScanner() = default;

// Reads the errno left by ListDirectory, so nothing that could change it may run in between. The
// constant false lets RecursiveScan return it directly.
bool VMDirScanner::Fail() {
  hx::SetLastErrorFromErrno(errno);
  CaptureLastError();
  return false;
}

void VMDirScanner::FlatScan() {
  std::vector<hx::TreeEntry> entries;
  if (!hx::ListDirectory(m_sRoot, false, &entries)) {
    Fail();
    return;
  }
  for (const hx::TreeEntry& e : entries)
    if (!e.isDirectory && MatchesMask(m_sMask.c_str(), e.name.c_str()))
      m_oFiles.push_back(JoinTreePath(m_sRoot, e.name));
}

// The mask picks files only; folders are listed and entered whatever their name. False from one
// level stops all the levels above it.
bool VMDirScanner::RecursiveScan(const std::string& folder, int depth) {
  std::vector<hx::TreeEntry> entries;
  // The root may be reached through a link; nothing below it is.
  if (!hx::ListDirectory(folder, depth > 0, &entries)) return Fail();
  for (const hx::TreeEntry& e : entries) {
    std::string path = JoinTreePath(folder, e.name);
    if (e.isDirectory) {
      m_oDirectories.push_back(path);
      if (!RecursiveScan(path, depth + 1)) return false;
    } else if (MatchesMask(m_sMask.c_str(), e.name.c_str())) {
      m_oFiles.push_back(path);
    }
  }
  return true;
}

VMString VMDirScanner::GetFirstFile() {
  m_bStarted = 1;
  m_iFilePosition = 0;
  return m_oFiles.empty() ? VMString() : VMString(m_oFiles[0].c_str());
}

VMString VMDirScanner::GetNextFile() {
  if (!m_bStarted) return GetFirstFile();
  // The position stops at size(): with two files it goes 0, 1, 2 and stays at 2, so each further
  // call returns an empty string.
  if (m_iFilePosition < m_oFiles.size()) ++m_iFilePosition;
  return m_iFilePosition < m_oFiles.size() ? VMString(m_oFiles[m_iFilePosition].c_str()) : VMString();
}

VMString VMDirScanner::GetFirstDirectory() {
  m_bStarted = 1;
  m_iDirectoryPosition = 0;
  return m_oDirectories.empty() ? VMString() : VMString(m_oDirectories[0].c_str());
}

VMString VMDirScanner::GetNextDirectory() {
  if (!m_bStarted) return GetFirstDirectory();
  if (m_iDirectoryPosition < m_oDirectories.size()) ++m_iDirectoryPosition;
  return m_iDirectoryPosition < m_oDirectories.size() ? VMString(m_oDirectories[m_iDirectoryPosition].c_str())
                                                      : VMString();
}

bool VMDirScanner::IsListed(const char* name) const {
  if (name == nullptr) return false;
  for (const std::string& f : m_oFiles)
    if (f == name) return true;
  return false;
}
