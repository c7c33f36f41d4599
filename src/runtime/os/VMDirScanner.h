#pragma once
// Lists the files (and, recursively, the folders) of a tree. A link is listed as a file
// and never followed into, so deleting what was listed never leaves the tree. A failed
// step keeps the system error ("Error: '%d' reported. " and its text) and what was
// listed so far.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/os/VMSysLastError.h"

class VMDirScanner : public VMSysLastError {
 public:
  // Scans at once. Files whose names match the mask are listed; recursive also lists
  // the root and every folder below it (a folder before what it holds).
  VMDirScanner(const char* root, const char* mask, bool recursive);
  ~VMDirScanner() override;

  VMString GetFirstFile();
  VMString GetNextFile();
  VMString GetFirstDirectory();
  VMString GetNextDirectory();
  // Whether a listed file's path equals the name.
  bool IsListed(const char* name) const;

  const std::vector<std::string>& GetFiles() const { return m_oFiles; }
  const std::vector<std::string>& GetDirectories() const { return m_oDirectories; }

 private:
  void FlatScan();
  bool RecursiveScan(const std::string& folder, int depth);
  bool Fail();

  std::vector<std::string> m_oFiles;
  size_t m_iFilePosition = 0;
  std::vector<std::string> m_oDirectories;
  size_t m_iDirectoryPosition = 0;
  uint8_t m_bRecursive = 0;
  std::string m_sMask;
  std::string m_sRoot;
  uint8_t m_bStarted = 0;
};
