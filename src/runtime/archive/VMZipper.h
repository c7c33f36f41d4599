#pragma once
// Writing zip archives, behind the script's ZipMaker object: create or append to an
// archive, add files and folder trees below a base folder, or put a file under a chosen
// folder of the archive, counting what was added.
//
// Member names are written with '/' between folders (the zip format's separator, which
// every zip tool on Linux reads), folders as entries whose names end with '/', and names
// that are UTF-8 beyond ASCII carry the format's UTF-8 flag. Every member keeps its
// source's modification time (as a DOS time) and permissions.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

struct VMZipStatistics {
  uint32_t dwFiles = 0;    // files added
  uint32_t dwFolders = 0;  // folders added
  uint64_t qwBytes = 0;    // bytes read from source files
};

class VMZipper : public VMNativeObject {
 public:
  // The script value type of a zipper.
  static constexpr int32_t kTypeCode = DT_ZIPMAKER;

  // With a path the archive is opened at once (see Open).
  explicit VMZipper(const char* archivePath = nullptr, const char* baseFolder = nullptr, bool append = false);
  ~VMZipper() override;

  // Creates the archive, or adds to it when append is set and it exists. The base folder:
  // null gives the archive's own folder, an empty text none.
  bool Open(const char* archivePath, const char* baseFolder = nullptr, bool append = false);
  // Closes the archive (the object stays usable); freeing the object is
  // VMNativeObject::Close, which closes the archive too.
  bool Close();
  bool IsOpen() const { return m_pZip != nullptr; }
  VMZipStatistics GetStatistics() const { return m_oStatistics; }
  const std::string& GetBaseFolder() const { return m_sBaseFolder; }

  // Adds a file: named by its path below the base folder (a relative path is taken below
  // it), or by its file name alone with ignoreFolders.
  bool AddFile(const char* path, bool ignoreFolders);
  // Adds a file under the given folder of the archive.
  bool PutFileAtPath(const char* path, const char* folderInArchive);
  // Adds a folder entry and everything below it whose name does not begin with '.'; false
  // when any part of the tree could not be added.
  bool AddFolder(const char* folder, bool ignoreFolders);

  // A relative path placed below the base folder; an absolute one as it is.
  std::string PrepareSourcePath(const std::string& path) const;

 protected:
  void OnClose() override { Close(); }

 private:
  using FolderStack = std::vector<std::pair<dev_t, ino_t>>;

  bool AddFileEntry(const std::string& source, const std::string& name);
  bool AddFolderEntry(const std::string& source, const std::string& name);
  bool AddFolderTree(const std::string& folder, bool ignoreFolders, FolderStack& stack);
  bool NameBelowBase(const std::string& path, std::string& name) const;
  bool IsArchive(dev_t device, ino_t inode) const {
    return m_bHaveArchiveId && device == m_oArchiveDevice && inode == m_oArchiveInode;
  }

  void* m_pZip = nullptr;  // minizip's writing handle
  std::string m_sBaseFolder;
  VMZipStatistics m_oStatistics;
  // The archive file itself, which is never added to itself.
  bool m_bHaveArchiveId = false;
  dev_t m_oArchiveDevice = 0;
  ino_t m_oArchiveInode = 0;
};

// Zips one file into an archive beside it (its name with the extension "zip").
bool ZipSingleFile(const char* filePath);
// Zips a folder's tree into an archive beside the folder, named after it plus ".zip".
bool ZipWholeFolder(const char* folderPath, bool ignoreFolders);
