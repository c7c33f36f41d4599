/*
 * Makes the missing folders of an absolute path and, for a file path, the file as well, keeping
 * the path and the outcome in the object. The folder work is done by CreateDirectoryChainCoded,
 * whose result 1 is the one taken as success.
 */
#include "runtime/os/VMPathCreator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/LongPaths.h"
#include "platform/Paths.h"
#include "platform/Win32Error.h"
#include "runtime/os/DirTreePaths.h"

int VMPathCreator::CreateDirectoryChain(const char* path) { return CreateDirectoryChainCoded(path) == 1 ? 1 : 0; }

int VMPathCreator::CreateDirectoryPath(const char* path) {
  m_sPath = path ? path : "";
  m_bResult = CreateDirectoryChain(path) == 1 && IsDirectory(path) ? 1 : 0;
  return m_bResult;
}

int VMPathCreator::CreateFilePath(const char* path) {
  m_sPath = path ? path : "";
  m_bResult = 0;
  if (path == nullptr || *path != '/') return 0;
  std::string folder = hx::DirectoryOf(path);
  if (CreateDirectoryChain(folder.c_str()) != 1 || !IsDirectory(folder.c_str())) return 0;
  // With neither O_TRUNC nor O_EXCL an existing file keeps its content, but it must be writable to
  // give 1.
  int fd = hx::PathOpen(path, O_RDWR | O_CREAT, 0666);
  if (fd < 0) {
    hx::SetLastErrorFromErrno(errno);
    return 0;
  }
  close(fd);
  m_bResult = 1;
  return 1;
}
