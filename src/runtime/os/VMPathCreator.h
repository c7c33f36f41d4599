#pragma once
// Creates every missing folder of a path, or of a file's path. Paths must be absolute.
#include <cstdint>

#include "engine/VMString.h"

class VMPathCreator {
 public:
  VMPathCreator() = default;

  // 1 when every folder of the path exists afterwards, else 0.
  int CreateDirectoryPath(const char* path);
  // The folders of the file's path, then the file itself when it is missing (an existing
  // file is left as it is); 1 or 0.
  int CreateFilePath(const char* path);
  // 1 when every folder of the path exists or was made, else 0.
  int CreateDirectoryChain(const char* path);

  const VMString& GetPath() const { return m_sPath; }

 private:
  uint8_t m_bResult = 0;
  VMString m_sPath;
};
