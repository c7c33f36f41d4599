#pragma once
// Reading zip archives, behind the script's UnZipper object: count, list and find members,
// extract one or all of them into a folder (with their times and folders), or read one
// into memory.
//
// Archives come from outside, so extraction never writes outside its target folder: a
// member whose name starts with a separator or a drive prefix, or holds a ".." part, is
// refused, and no symbolic link below the target is followed. A member read into memory
// is capped (SetReadLimit). A CRC mismatch, a short read or a failed write is a failure.
#include <cstdint>
#include <string>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

// What the archive says of its current member. The name carries backslashes between
// folders, whatever the archive used.
struct VMUnzipFileInfo {
  std::string sName;
  std::string sComment;
  uint32_t dwVersion = 0;
  uint32_t dwVersionNeeded = 0;
  uint32_t dwFlags = 0;
  uint32_t dwCompressionMethod = 0;
  uint32_t dwDosDate = 0;  // date in the high 16 bits, time in the low 16 bits
  uint32_t dwCRC = 0;
  uint64_t qwCompressedSize = 0;
  uint64_t qwUncompressedSize = 0;
  uint32_t dwInternalAttrib = 0;
  uint32_t dwExternalAttrib = 0;
  bool bFolder = false;
};

class VMUnzipper : public VMNativeObject {
 public:
  // The script value type of an unzipper.
  static constexpr int32_t kTypeCode = DT_UNZIPPER;
  // The default cap of a member read into memory.
  static constexpr uint64_t kDefaultReadLimit = 256ull << 20;

  enum ReadStatus { kReadOk = 0, kReadFailed = 1, kReadTooLarge = 2 };

  explicit VMUnzipper(const char* archivePath = nullptr);
  ~VMUnzipper() override;

  bool Open(const char* archivePath);
  // Closes the archive (the object stays usable); freeing the object is
  // VMNativeObject::Close, which closes the archive too.
  bool Close();
  bool IsOpen() const { return m_pUnzip != nullptr || m_bEmptyArchive; }
  // Makes the folder the default output folder and creates it; false for an existing file.
  bool SetOutputFolder(const char* folder);
  const std::string& GetOutputFolder() const { return m_sOutputFolder; }

  uint32_t GetFileCount();
  bool GetFileInfo(int32_t index, VMUnzipFileInfo& info);
  bool GetCurrentFileInfo(VMUnzipFileInfo& info);

  bool GotoFile(int32_t index);
  // Finds a member by name, either separator, without regard to case; with ignoreFolders
  // the name may also match a member's file name alone.
  bool GotoFile(const char* name, bool ignoreFolders);
  bool GotoFirstFile(const char* extension = nullptr);
  bool GotoNextFile(const char* extension = nullptr);

  bool ExtractCurrentFile(const char* folder, bool ignoreFolders);
  bool ExtractFile(int32_t index, const char* folder, bool ignoreFolders);
  bool ExtractAll(const char* folder, bool ignoreFolders);
  bool ExtractAllToDefault(bool ignoreFolders);

  // Reads up to length bytes of the current member. True when the member opened and
  // delivered length bytes (a member of 0 bytes reads as empty) with a matching CRC when
  // the read reached its end.
  bool ReadCurrentFile(void* buffer, uint64_t length);
  // Reads the whole current member, at most the read limit; kReadTooLarge past it.
  ReadStatus ReadCurrentFileData(std::string& data);
  void SetReadLimit(uint64_t bytes) { m_qwReadLimit = bytes; }
  uint64_t GetReadLimit() const { return m_qwReadLimit; }

 protected:
  void OnClose() override { Close(); }

 private:
  bool ExtractTo(int rootFd, const VMUnzipFileInfo& info, const std::string& rawName, bool ignoreFolders);
  bool MatchesExtension(const char* extension);
  bool GetRawName(std::string& name);

  void* m_pUnzip = nullptr;  // minizip's reading handle
  bool m_bEmptyArchive = false;  // open on an archive without members (minizip opens none)
  std::string m_sOutputFolder;
  int32_t m_iCurrent = -1;   // index of the current member, -1 when unknown
  uint64_t m_qwReadLimit = kDefaultReadLimit;
};

// Opens the archive and extracts every member into the folder.
bool UnzipToFolder(const char* archivePath, const char* folder, bool ignoreFolders);
