/*
 * Reads zip archives through minizip: it moves a cursor over the members, reports their details,
 * and extracts them to disk or into memory. Work on a member applies to the one under the cursor,
 * so a Goto call comes first, and m_iCurrent mirrors the cursor's index, with -1 for unknown.
 * Extraction walks down from an open target folder by descriptors and removes a file that did not
 * arrive whole. An archive without members counts as open although it has no minizip handle, so
 * methods test the handle and not just IsOpen.
 */
#include "runtime/archive/VMUnzipper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/FileIo.h"
#include "runtime/archive/ZipPath.h"

namespace {

// Size of one read; it also keeps each request within the unsigned length that minizip takes.
constexpr size_t kChunk = 64 * 1024;

unzFile Handle(void* p) { return static_cast<unzFile>(p); }

// Folds only ASCII letters and treats both separators as one, so "Data\A.TXT" equals "data/a.txt".
// Other bytes must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (x != y) return false;
  }
  return true;
}

// Opens (creating when missing) the folder part below dirFd without following a link.
int OpenFolderBelow(int dirFd, const std::string& part) {
  // Something already there under this name is no error yet; the open below accepts it only if it
  // is a real folder, and fails on a file or a link. The caller owns the returned descriptor.
  if (mkdirat(dirFd, part.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// An archive of nothing but its end record (with its comment): no member at all.
bool IsEmptyArchive(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char record[22];
  struct stat st {};
  // Checks the 22-byte end record at the very start of the file: its signature, zero in both
  // member counts, and a file size that leaves room for the comment alone. The comment length is
  // little-endian in bytes 20 and 21: 5 and 1 mean 261, so the file must be 283 bytes long.
  bool empty = fstat(fd, &st) == 0 && pread(fd, record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
               std::memcmp(record, "PK\x05\x06", 4) == 0 && record[8] == 0 && record[9] == 0 && record[10] == 0 &&
               record[11] == 0 && st.st_size == 22 + (record[20] | record[21] << 8);
  close(fd);
  return empty;
}

}  // namespace

VMUnzipper::VMUnzipper(const char* archivePath) : VMNativeObject(kTypeCode) {
  if (archivePath != nullptr) Open(archivePath);
}

VMUnzipper::~VMUnzipper() { Close(); }

bool VMUnzipper::Open(const char* archivePath) {
  // The previous archive is closed even when the new one then fails to open.
  Close();
  if (IsClosed() || archivePath == nullptr) return false;
  std::string full;
  if (!VMZipPath::FullPath(archivePath, full)) return false;
  struct stat st {};
  if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  m_pUnzip = unzOpen64(full.c_str());
  // Tried only after minizip has refused the file, so that an archive without members still opens.
  if (m_pUnzip == nullptr) m_bEmptyArchive = IsEmptyArchive(full);
  if (!IsOpen()) return false;
  // The default target is only named here; the folder is made when something is extracted.
  m_sOutputFolder = VMZipPath::ParentOf(full) + "/" + VMZipPath::StemOf(full);
  m_iCurrent = m_pUnzip != nullptr && unzGoToFirstFile(Handle(m_pUnzip)) == UNZ_OK ? 0 : -1;
  return true;
}

// Returns false when nothing was open. An empty archive has only its flag to reset.
bool VMUnzipper::Close() {
  m_sOutputFolder.clear();
  m_iCurrent = -1;
  if (m_bEmptyArchive) {
    m_bEmptyArchive = false;
    return true;
  }
  if (m_pUnzip == nullptr) return false;
  // Ends a member read that may still be open; its result is ignored because usually there is
  // none.
  unzCloseCurrentFile(Handle(m_pUnzip));
  int result = unzClose(Handle(m_pUnzip));
  m_pUnzip = nullptr;
  return result == UNZ_OK;
}

bool VMUnzipper::SetOutputFolder(const char* folder) {
  if (IsClosed() || folder == nullptr) return false;
  std::string local = VMZipPath::ToLocal(folder);
  struct stat st {};
  // A path that exists but is no folder is refused before the current setting changes.
  if (stat(local.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;
  m_sOutputFolder = local;
  return VMZipPath::CreateFolder(local);
}

uint32_t VMUnzipper::GetFileCount() {
  if (m_pUnzip == nullptr) return 0;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(Handle(m_pUnzip), &global) != UNZ_OK) return 0;
  // Holds the 64-bit count at the largest value the return type can carry.
  return global.number_entry > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(global.number_entry);
}

bool VMUnzipper::GetFileInfo(int32_t index, VMUnzipFileInfo& info) {
  // Moves the cursor to the member and leaves it there.
  return GotoFile(index) && GetCurrentFileInfo(info);
}

// Gives the name as stored, separators unchanged, where GetCurrentFileInfo turns them into
// backslashes. The first call learns the length, the second fetches the bytes.
bool VMUnzipper::GetRawName(std::string& name) {
  name.clear();
  if (m_pUnzip == nullptr) return false;
  unz_file_info64 raw{};
  if (unzGetCurrentFileInfo64(Handle(m_pUnzip), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::vector<char> buffer(raw.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(Handle(m_pUnzip), &raw, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  name.assign(buffer.data(), raw.size_filename);
  return true;
}

bool VMUnzipper::GetCurrentFileInfo(VMUnzipFileInfo& info) {
  info = VMUnzipFileInfo();
  if (m_pUnzip == nullptr) return false;
  unz_file_info64 raw{};
  if (unzGetCurrentFileInfo64(Handle(m_pUnzip), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // Buffers of the exact lengths: names are whole and always terminated.
  std::vector<char> name(raw.size_filename + 1, '\0'), comment(raw.size_file_comment + 1, '\0');
  if (unzGetCurrentFileInfo64(Handle(m_pUnzip), &raw, name.data(), name.size(), nullptr, 0, comment.data(),
                              comment.size()) != UNZ_OK)
    return false;
  info.sName.assign(name.data(), raw.size_filename);
  for (char& c : info.sName) {
    if (c == '/') c = '\\';
  }
  info.sComment.assign(comment.data(), raw.size_file_comment);
  info.dwVersion = static_cast<uint32_t>(raw.version);
  info.dwVersionNeeded = static_cast<uint32_t>(raw.version_needed);
  info.dwFlags = static_cast<uint32_t>(raw.flag);
  info.dwCompressionMethod = static_cast<uint32_t>(raw.compression_method);
  info.dwDosDate = static_cast<uint32_t>(raw.dosDate);
  info.dwCRC = static_cast<uint32_t>(raw.crc);
  info.qwCompressedSize = raw.compressed_size;
  info.qwUncompressedSize = raw.uncompressed_size;
  info.dwInternalAttrib = static_cast<uint32_t>(raw.internal_fa);
  info.dwExternalAttrib = static_cast<uint32_t>(raw.external_fa);
  // A folder is known by bit 0x10 of its external attributes or by a closing separator; "docs/"
  // has become "docs\" by now.
  info.bFolder = (info.dwExternalAttrib & 0x10) != 0 || (!info.sName.empty() && info.sName.back() == '\\');
  return true;
}

bool VMUnzipper::GotoFile(int32_t index) {
  if (m_pUnzip == nullptr || index < 0 || static_cast<uint32_t>(index) >= GetFileCount()) return false;
  // minizip steps only forwards, so a lower index or an unknown position starts again at the first
  // member. From 5, index 7 takes two steps, while index 3 rewinds and takes three.
  if (m_iCurrent < 0 || index < m_iCurrent) {
    if (unzGoToFirstFile(Handle(m_pUnzip)) != UNZ_OK) {
      m_iCurrent = -1;
      return false;
    }
    m_iCurrent = 0;
  }
  while (m_iCurrent < index) {
    if (unzGoToNextFile(Handle(m_pUnzip)) != UNZ_OK) {
      // After a failed step the position is uncertain; -1 makes the next call rewind.
      m_iCurrent = -1;
      return false;
    }
    ++m_iCurrent;
  }
  return true;
}

bool VMUnzipper::GotoFile(const char* name, bool ignoreFolders) {
  if (m_pUnzip == nullptr || name == nullptr) return false;
  const std::string wanted(name);
  // Two passes over the members: the whole name (either separator, any case), then, with
  // ignoreFolders, the file name alone.
  for (int pass = 0; pass < (ignoreFolders ? 2 : 1); ++pass) {
    if (!GotoFirstFile(nullptr)) return false;
    do {
      std::string member;
      if (!GetRawName(member)) break;
      // The first match wins when names repeat, and the cursor stays on it. In the second pass
      // only the member's name is cut, so a wanted name that contains a folder finds nothing
      // there.
      if (EqualNoCase(pass == 0 ? member : VMZipPath::FileNameOf(member), wanted)) return true;
    } while (GotoNextFile(nullptr));
  }
  return false;
}

bool VMUnzipper::MatchesExtension(const char* extension) {
  std::string name;
  return GetRawName(name) && EqualNoCase(VMZipPath::ExtensionOf(name), extension);
}

bool VMUnzipper::GotoFirstFile(const char* extension) {
  if (m_pUnzip == nullptr) return false;
  if (unzGoToFirstFile(Handle(m_pUnzip)) != UNZ_OK) {
    m_iCurrent = -1;
    return false;
  }
  m_iCurrent = 0;
  if (extension == nullptr || *extension == '\0') return true;
  // When the first member does not fit, the search goes on from it to the next one that does.
  return MatchesExtension(extension) || GotoNextFile(extension);
}

bool VMUnzipper::GotoNextFile(const char* extension) {
  if (m_pUnzip == nullptr) return false;
  for (;;) {
    if (unzGoToNextFile(Handle(m_pUnzip)) != UNZ_OK) return false;
    // An unknown position stays unknown, so a later GotoFile by index still rewinds.
    if (m_iCurrent >= 0) ++m_iCurrent;
    if (extension == nullptr || *extension == '\0' || MatchesExtension(extension)) return true;
  }
}

bool VMUnzipper::ExtractFile(int32_t index, const char* folder, bool ignoreFolders) {
  return GotoFile(index) && ExtractCurrentFile(folder, ignoreFolders);
}

bool VMUnzipper::ExtractCurrentFile(const char* folder, bool ignoreFolders) {
  if (m_pUnzip == nullptr) return false;
  // A null or empty folder means the output folder set for this archive.
  std::string target = folder != nullptr && *folder != '\0' ? VMZipPath::ToLocal(folder) : m_sOutputFolder;
  if (!VMZipPath::CreateFolder(target)) return false;
  VMUnzipFileInfo info;
  std::string rawName;
  if (!GetCurrentFileInfo(info) || !GetRawName(rawName)) return false;
  VMZipPath::TrimPathEnd(target);
  // Trimming leaves nothing of the root folder's path, hence "/". This descriptor is the starting
  // point for the walk in ExtractTo.
  int rootFd = open(target.empty() ? "/" : target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return false;
  bool ok = ExtractTo(rootFd, info, rawName, ignoreFolders);
  close(rootFd);
  return ok;
}

// Writes the member under the cursor below rootFd, which stays the caller's to close. The info and
// raw name must belong to that same member.
bool VMUnzipper::ExtractTo(int rootFd, const VMUnzipFileInfo& info, const std::string& rawName, bool ignoreFolders) {
  std::vector<std::string> parts;
  if (!VMZipPath::SplitMemberName(rawName, parts)) return false;
  if (info.bFolder) {
    if (ignoreFolders) return true;  // folders are not made
  } else {
    if (parts.empty()) return false;
    // Keeps only the last part: a, b, c.txt becomes c.txt. Members with equal file names then land
    // on the same file, and the later one replaces the earlier.
    if (ignoreFolders) parts.erase(parts.begin(), parts.end() - 1);
  }

  // Walk down from the target folder, part by part, never through a symbolic link.
  int dirFd = dup(rootFd);
  if (dirFd < 0) return false;
  // For a folder every part is made; for a file the last part is the file itself.
  size_t folderParts = info.bFolder ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < folderParts; ++i) {
    int next = OpenFolderBelow(dirFd, parts[i]);
    close(dirFd);
    if (next < 0) return false;
    dirFd = next;
  }
  if (info.bFolder) {
    close(dirFd);
    return true;
  }

  const std::string& fileName = parts.back();
  // An existing file is emptied at once, so its old content is gone even if the extraction then
  // fails. A symbolic link in its place makes the open fail.
  int fd = openat(dirFd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    close(dirFd);
    return false;
  }
  bool ok = unzOpenCurrentFile(Handle(m_pUnzip)) == UNZ_OK;
  if (ok) {
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    for (;;) {
      int n = unzReadCurrentFile(Handle(m_pUnzip), buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      if (!hx::WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
        ok = false;
        break;
      }
    }
    // The member must deliver all its bytes, and closing it checks their CRC.
    if (unzCloseCurrentFile(Handle(m_pUnzip)) != UNZ_OK || total != info.qwUncompressedSize) ok = false;
  }
  if (ok) {
    time_t when;
    // Set after the last write, which would otherwise replace the time. UTIME_OMIT leaves the
    // access time alone, and a failure here does not fail the extraction.
    if (VMZipPath::DosDateTimeToTime(info.dwDosDate, when)) {
      struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
      futimens(fd, times);
    }
  }
  // A late write error can surface only at close, so it counts as a failure too.
  if (close(fd) != 0) ok = false;
  if (!ok) unlinkat(dirFd, fileName.c_str(), 0);  // no half-written or corrupt file stays behind
  close(dirFd);
  return ok;
}

// Stops at the first member that fails; those already extracted stay on disk. An archive without
// members gives false.
bool VMUnzipper::ExtractAll(const char* folder, bool ignoreFolders) {
  if (!IsOpen() || folder == nullptr || *folder == '\0') return false;
  if (!VMZipPath::CreateFolder(folder)) return false;
  if (GetFileCount() == 0 || !GotoFirstFile(nullptr)) return false;
  do {
    if (!ExtractCurrentFile(folder, ignoreFolders)) return false;
  } while (GotoNextFile(nullptr));
  return true;
}

bool VMUnzipper::ExtractAllToDefault(bool ignoreFolders) {
  // Empty when no archive is open, which ExtractAll refuses.
  std::string folder = m_sOutputFolder;
  return ExtractAll(folder.c_str(), ignoreFolders);
}

// Fills exactly length bytes from the member's start; asking for more than it holds fails. For
// 150000 bytes the reads ask for at most 65536, 65536 and 18928. With a shorter length minizip has
// not seen the whole member, so it does not compare the CRC.
bool VMUnzipper::ReadCurrentFile(void* buffer, uint64_t length) {
  if (m_pUnzip == nullptr || (buffer == nullptr && length > 0)) return false;
  if (unzOpenCurrentFile(Handle(m_pUnzip)) != UNZ_OK) return false;
  uint64_t done = 0;
  bool ok = true;
  while (done < length) {
    uint64_t want = std::min<uint64_t>(length - done, kChunk);
    int n = unzReadCurrentFile(Handle(m_pUnzip), static_cast<char*>(buffer) + done, static_cast<unsigned>(want));
    if (n <= 0) {  // a short read or a read error
      ok = false;
      break;
    }
    done += static_cast<uint64_t>(n);
  }
  if (unzCloseCurrentFile(Handle(m_pUnzip)) != UNZ_OK) ok = false;  // CRC checked at the end
  return ok && done == length;
}

// Returns the whole member, or an empty string with the reason. The cursor must be on a member.
VMUnzipper::ReadStatus VMUnzipper::ReadCurrentFileData(std::string& data) {
  data.clear();
  VMUnzipFileInfo info;
  if (!GetCurrentFileInfo(info)) return kReadFailed;
  // The declared size is checked before any memory is reserved for it. The loop checks again,
  // because the data can turn out longer than declared.
  if (info.qwUncompressedSize > m_qwReadLimit) return kReadTooLarge;
  if (unzOpenCurrentFile(Handle(m_pUnzip)) != UNZ_OK) return kReadFailed;
  ReadStatus status = kReadOk;
  // Running out of memory is caught here so that the member is still closed below.
  try {
    data.reserve(static_cast<size_t>(info.qwUncompressedSize));
    std::vector<char> buffer(kChunk);
    for (;;) {
      int n = unzReadCurrentFile(Handle(m_pUnzip), buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n < 0) {
        status = kReadFailed;
        break;
      }
      if (n == 0) break;
      if (data.size() + static_cast<size_t>(n) > m_qwReadLimit) {
        status = kReadTooLarge;
        break;
      }
      data.append(buffer.data(), static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    status = kReadFailed;
  }
  // The close runs in every case, but its error is reported only if nothing failed earlier.
  if (unzCloseCurrentFile(Handle(m_pUnzip)) != UNZ_OK && status == kReadOk) status = kReadFailed;
  if (status == kReadOk && data.size() != info.qwUncompressedSize) status = kReadFailed;
  if (status != kReadOk) data.clear();
  return status;
}

// An archive that does not open shows up as false from ExtractAll, and the destructor closes it on
// return.
bool UnzipToFolder(const char* archivePath, const char* folder, bool ignoreFolders) {
  VMUnzipper unzipper(archivePath);
  return unzipper.ExtractAll(folder, ignoreFolders);
}
