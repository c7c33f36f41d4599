/*
 * Builds zip archives through minizip. Open creates or reopens the archive and fixes the base
 * folder. Each add call then derives two things from its path: where to read on disk and what to
 * call the member. AddFile and PutFileAtPath meet in AddFileEntry, while AddFolder walks a tree
 * and sends its files back through AddFile. The handle, the base folder and the archive's device
 * and inode are shared state set by Open and dropped by Close, which also writes the archive's
 * directory, so its result matters as much as those of the adds.
 */
#include "runtime/archive/VMZipper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "runtime/archive/ZipPath.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
// The high byte 3 tells readers that the upper half of external_fa holds a Unix mode, which
// FillTime puts there; with another system number they could ignore the permissions.
constexpr uLong kVersionMadeBy = (3u << 8) | 20;  // Unix, zip format 2.0
constexpr uLong kUtf8NameFlag = 0x800;
constexpr uLong kDosFolder = 0x10, kDosArchive = 0x20, kDosReadOnly = 0x01;

zipFile Handle(void* p) { return static_cast<zipFile>(p); }

// The member's time: the source's modification time, local, within what DOS times hold.
void FillTime(const struct stat& st, zip_fileinfo& info) {
  std::memset(&info, 0, sizeof info);
  struct tm local {};
  time_t mtime = st.st_mtime;
  localtime_r(&mtime, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    // The fields run second, minute, hour, day, month, year with months from 0, so this is 1
    // January 1980, 00:00:00.
    info.tmz_date = {0, 0, 0, 1, 0, 1980};
  } else if (year > 2107) {
    // The year field has 7 bits, so 1980 + 127 = 2107 is the last one; seconds are kept in steps
    // of two, hence 58.
    info.tmz_date = {58, 59, 23, 31, 11, 2107};
  } else {
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(year);
  }
  // Zero makes minizip compute the DOS time from tmz_date.
  info.dosDate = 0;
  info.internal_fa = 0;
  uLong dos = S_ISDIR(st.st_mode) ? kDosFolder : kDosArchive;
  if ((st.st_mode & S_IWUSR) == 0) dos |= kDosReadOnly;
  // A writable file of mode 0100644 (0x81A4) gives 0x81A40020: the Unix mode above, the DOS
  // attributes below.
  info.external_fa = (static_cast<uLong>(st.st_mode & 0xFFFF) << 16) | dos;
}

// The member name with '/' between its parts; false for a name that could not be
// extracted safely again (empty, absolute, with a drive or a ".." part).
bool ArchiveName(const std::string& name, std::string& out) {
  std::vector<std::string> parts;
  // A name such as "." splits without error but leaves no parts, so it is refused here too.
  if (!VMZipPath::SplitMemberName(name, parts) || parts.empty()) return false;
  out.clear();
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return true;
}

// Looks only at the start, so "..data/x" passes; a ".." part further in is refused by ArchiveName.
bool StartsWithParent(const std::string& path) { return path == ".." || path.rfind("../", 0) == 0; }

}  // namespace

VMZipper::VMZipper(const char* archivePath, const char* baseFolder, bool append) : VMNativeObject(kTypeCode) {
  if (archivePath != nullptr) Open(archivePath, baseFolder, append);
}

VMZipper::~VMZipper() { Close(); }

bool VMZipper::Open(const char* archivePath, const char* baseFolder, bool append) {
  Close();
  // Counting restarts with each Open, even one that fails. Close leaves the numbers alone, so they
  // can still be read afterwards.
  m_oStatistics = VMZipStatistics();
  if (IsClosed() || archivePath == nullptr) return false;
  std::string full;
  if (!VMZipPath::FullPath(archivePath, full)) return false;
  struct stat st {};
  bool exists = stat(full.c_str(), &st) == 0;
  // Without append an existing archive is emptied. Append on a missing file falls back to creating
  // it.
  m_pZip = zipOpen64(full.c_str(), append && exists ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
  if (m_pZip == nullptr) return false;
  // Taken after zipOpen64, because a new archive has no inode before that. Device and inode also
  // recognise the archive when it is reached through a link or another spelling of its path.
  m_bHaveArchiveId = stat(full.c_str(), &st) == 0;
  m_oArchiveDevice = st.st_dev;
  m_oArchiveInode = st.st_ino;
  if (baseFolder == nullptr) {
    m_sBaseFolder = VMZipPath::ParentOf(full);
  } else if (*baseFolder != '\0') {
    if (!VMZipPath::FullPath(baseFolder, m_sBaseFolder)) m_sBaseFolder = VMZipPath::ToLocal(baseFolder);
  } else {
    m_sBaseFolder.clear();
  }
  // NameBelowBase expects a '/' right after the base, so the base must not end with one. A base of
  // "/" becomes empty here, which counts as no base.
  VMZipPath::TrimPathEnd(m_sBaseFolder);
  return true;
}

bool VMZipper::Close() {
  m_sBaseFolder.clear();
  m_bHaveArchiveId = false;
  if (m_pZip == nullptr) return false;
  int result = zipClose(Handle(m_pZip), nullptr);
  m_pZip = nullptr;
  return result == ZIP_OK;
}

std::string VMZipper::PrepareSourcePath(const std::string& path) const {
  std::string local = VMZipPath::ToLocal(path);
  if (!local.empty() && local[0] == '/') return local;
  if (m_sBaseFolder.empty()) return local;
  return m_sBaseFolder + "/" + local;
}

// Both sides are compared in their full form, so ".." cannot fake a place below the base. Without
// a base the name keeps its leading '/', which callers strip with CleanZipName.
bool VMZipper::NameBelowBase(const std::string& path, std::string& name) const {
  std::string full;
  if (!VMZipPath::FullPath(path, full)) return false;
  if (m_sBaseFolder.empty()) {
    name = full;
    return true;
  }
  if (full == m_sBaseFolder) {
    name.clear();
    return true;
  }
  // The separator test keeps siblings out: with base "/data/a", "/data/a/x" gives "x" but
  // "/data/ab/x" is refused.
  if (full.size() > m_sBaseFolder.size() && full.compare(0, m_sBaseFolder.size(), m_sBaseFolder) == 0 &&
      full[m_sBaseFolder.size()] == '/') {
    name = full.substr(m_sBaseFolder.size() + 1);
    return true;
  }
  return false;
}

bool VMZipper::AddFile(const char* path, bool ignoreFolders) {
  if (m_pZip == nullptr || path == nullptr) return false;
  std::string local = VMZipPath::ToLocal(path);
  // With ignoreFolders "../x.txt" is fine, since only "x.txt" reaches the archive.
  if (!ignoreFolders && StartsWithParent(local)) return false;
  std::string source = PrepareSourcePath(local);
  std::string name;
  if (ignoreFolders) {
    name = VMZipPath::FileNameOf(local);
  } else if (!local.empty() && local[0] == '/') {
    if (!NameBelowBase(local, name)) return false;
  } else {
    name = local;
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
  }
  VMZipPath::CleanZipName(name);
  return AddFileEntry(source, name);
}

bool VMZipper::PutFileAtPath(const char* path, const char* folderInArchive) {
  if (m_pZip == nullptr || path == nullptr) return false;
  std::string folder = folderInArchive != nullptr ? folderInArchive : "";
  // A colon anywhere in the folder is refused, before any name is built from it.
  if (folder.find(':') != std::string::npos) return false;
  std::string local = VMZipPath::ToLocal(path);
  // A null or empty folder gives "/name"; CleanZipName drops that separator, which ArchiveName
  // would refuse.
  std::string name = folder + "/" + VMZipPath::FileNameOf(local);
  VMZipPath::CleanZipName(name);
  return AddFileEntry(PrepareSourcePath(local), name);
}

// Everything that can be refused is checked before the entry is opened, so a bad name or source
// leaves no trace in the archive.
bool VMZipper::AddFileEntry(const std::string& source, const std::string& name) {
  std::string member;
  if (!ArchiveName(name, member)) return false;
  // Not blocking on a named pipe: only regular files are read.
  int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Asking the descriptor, not the path, makes sure the file checked is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsArchive(st.st_dev, st.st_ino)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  zip_fileinfo info;
  FillTime(st, info);
  uLong flags = VMZipPath::IsNonAsciiUtf8(member) ? kUtf8NameFlag : 0;
  // The local header is written before the data, so room for 64-bit sizes must be asked for now.
  // 0xFFFFFFFF itself counts as large, because the 32-bit field uses it as the zip64 marker.
  int zip64 = st.st_size >= 0xFFFFFFFFLL ? 1 : 0;
  // Negative window bits select raw deflate without a zlib header, as the zip format requires.
  if (zipOpenNewFileInZip4_64(Handle(m_pZip), member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              kVersionMadeBy, flags, zip64) != ZIP_OK) {
    close(fd);
    return false;
  }
  ++m_oStatistics.dwFiles;
  bool ok = true;
  std::vector<char> buffer(kChunk);
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;  // a read error fails the file
      break;
    }
    if (n == 0) break;
    m_oStatistics.qwBytes += static_cast<uint64_t>(n);
    if (zipWriteInFileInZip(Handle(m_pZip), buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  // Runs after a failed read or write too, so that the entry is ended before another one is added.
  if (zipCloseFileInZip(Handle(m_pZip)) != ZIP_OK) ok = false;
  close(fd);
  return ok;
}

bool VMZipper::AddFolderEntry(const std::string& source, const std::string& name) {
  std::string member;
  struct stat st {};
  if (!ArchiveName(name, member) || stat(source.c_str(), &st) != 0) return false;
  // Added after ArchiveName, which drops trailing separators; the slash is what marks the entry as
  // a folder.
  member += '/';
  zip_fileinfo info;
  FillTime(st, info);
  uLong flags = VMZipPath::IsNonAsciiUtf8(member) ? kUtf8NameFlag : 0;
  if (zipOpenNewFileInZip4_64(Handle(m_pZip), member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flags,
                              0) != ZIP_OK)
    return false;
  return zipCloseFileInZip(Handle(m_pZip)) == ZIP_OK;
}

bool VMZipper::AddFolder(const char* folder, bool ignoreFolders) {
  if (m_pZip == nullptr || folder == nullptr) return false;
  FolderStack stack;
  return AddFolderTree(PrepareSourcePath(folder), ignoreFolders, stack);
}

// One bad entry does not stop the walk: the rest is still added and the result turns false.
// Children are passed on with the folder's path in front, so their names continue the one found
// here.
bool VMZipper::AddFolderTree(const std::string& folder, bool ignoreFolders, FolderStack& stack) {
  ++m_oStatistics.dwFolders;
  std::string source = folder;
  VMZipPath::TrimPathEnd(source);
  struct stat st {};
  // stat follows links, so a link to a folder is walked like a folder. "/" is trimmed to nothing
  // and refused.
  if (source.empty() || stat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

  std::string name;
  if (ignoreFolders) {
    name = VMZipPath::FileNameOf(source);
  } else if (!source.empty() && source[0] == '/') {
    if (!NameBelowBase(source, name)) return false;
  } else {
    name = source;
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
  }
  VMZipPath::CleanZipName(name);
  bool ok = true;
  // The base folder itself has an empty name: it gets no entry, but its contents are added.
  if (!name.empty() && name != "." && !AddFolderEntry(source, name)) ok = false;

  DIR* dir = opendir(source.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> entries;
  while (struct dirent* entry = readdir(dir)) {
    // This also drops "." and "..", which would send the walk in circles or upwards.
    if (entry->d_name[0] != '.') entries.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps the member order repeatable.
  std::sort(entries.begin(), entries.end());

  // Holds just the folders from the start down to this one. A folder linked from two sibling
  // places is therefore added twice, and only a loop is cut. No return may come between this push
  // and the pop.
  stack.emplace_back(st.st_dev, st.st_ino);
  for (const std::string& entry : entries) {
    std::string child = source + "/" + entry;
    struct stat cst {};
    if (stat(child.c_str(), &cst) != 0) {
      ok = false;  // a dangling link or a vanished entry
      continue;
    }
    // Skipped without failing: AddFile would refuse the archive and turn the result false.
    if (IsArchive(cst.st_dev, cst.st_ino)) continue;
    if (S_ISDIR(cst.st_mode)) {
      // A link back to a folder being added would never end.
      if (std::find(stack.begin(), stack.end(), std::make_pair(cst.st_dev, cst.st_ino)) != stack.end()) continue;
      if (!AddFolderTree(child, ignoreFolders, stack)) ok = false;
    } else if (S_ISREG(cst.st_mode)) {
      if (!AddFile(child.c_str(), ignoreFolders)) ok = false;
    }
    // Devices, pipes and sockets hold no file content to add.
  }
  stack.pop_back();
  return ok;
}

bool ZipSingleFile(const char* filePath) {
  std::string full;
  if (filePath == nullptr || !VMZipPath::FullPath(filePath, full)) return false;
  std::string folder = VMZipPath::ParentOf(full);
  std::string archive = folder + "/" + VMZipPath::StemOf(full) + ".zip";
  VMZipper zipper;
  if (!zipper.Open(archive.c_str(), folder.empty() ? "/" : folder.c_str(), false)) return false;
  bool ok = zipper.AddFile(full.c_str(), false);
  // Close comes first so that the archive is finished even when the add failed.
  return zipper.Close() && ok;
}

bool ZipWholeFolder(const char* folderPath, bool ignoreFolders) {
  std::string full;
  if (folderPath == nullptr || !VMZipPath::FullPath(folderPath, full) || full == "/") return false;
  std::string archive = VMZipPath::ParentOf(full) + "/" + VMZipPath::FileNameOf(full) + ".zip";
  VMZipper zipper;
  // With the folder as its own base, "/tmp/d/x" becomes "x" in "/tmp/d.zip", without a leading
  // "d/".
  if (!zipper.Open(archive.c_str(), full.c_str(), false)) return false;
  bool ok = zipper.AddFolder(full.c_str(), ignoreFolders);
  return zipper.Close() && ok;
}
