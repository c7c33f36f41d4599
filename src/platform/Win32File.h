#pragma once
// Win32-style file handles over POSIX descriptors, for the file built-ins.
//
// Handle values come from the waitable layer's counter (NewHandleValue), so a file handle
// never equals a kernel-object or process handle and CloseAnyHandle closes either kind.
// Paths go through LongPaths (any length); descriptors are close-on-exec, so no child
// inherits a handle.
//
// Sharing is enforced among the handles of this process, matched by device and inode:
// an open that asks for an access another open handle does not share, or that does not
// share an access another handle holds, fails with 32 (ERROR_SHARING_VIOLATION). Other
// processes are not stopped.
//
// Windows rules kept: a directory is not a file (5); a file whose mode has no write bit
// is read-only for a write open, whatever the caller's rights (5); truncate-existing needs
// write access (87); creation of an existing file with create-new fails with 80.
//
// Every call may be made from any thread; failures set the thread's last error.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "platform/Waitable.h"

namespace hx {

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kFileShareWrite = 2;

constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

constexpr uint32_t kFileBegin = 0;
constexpr uint32_t kFileCurrent = 1;
constexpr uint32_t kFileEnd = 2;

constexpr uint32_t kFileAttributeReadOnly = 0x01;
constexpr uint32_t kFileAttributeHidden = 0x02;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// The handle of the opened file, or kInvalidHandleValue.
Handle CreateFile(const std::string& path, uint32_t access, uint32_t share, uint32_t disposition);
bool IsFileHandle(Handle file);
bool ReadFile(Handle file, void* buffer, size_t size, size_t* read);
bool WriteFile(Handle file, const void* data, size_t size, size_t* written);
// The new position goes to *position when it is not null.
bool SetFilePointer(Handle file, int64_t distance, uint32_t method, int64_t* position = nullptr);
bool GetFileSize(Handle file, uint64_t* size);
bool FlushFileBuffers(Handle file);
// Creation is the birth time where the file system keeps one, else the last-write time.
bool GetFileTime(Handle file, FILETIME* creation, FILETIME* access, FILETIME* write);
// Null leaves a time as it is. A creation time cannot be set on Linux: a non-null one
// fails with 50. Needs write access (else 5).
bool SetFileTime(Handle file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
// Closes a file handle (6 for any other value).
bool CloseFile(Handle file);
// Closes a file handle, a directory search (FindFile.h), else any handle of the
// waitable layer.
bool CloseAnyHandle(Handle handle);

// File times in UTC as calendar times and back; the second fails for a date no
// calendar holds (month 13, February 30, a year before 1601).
SYSTEMTIME FileTimeToSystemTime(const FILETIME& ft);
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft);

// The attribute word of a path (links followed), or kInvalidFileAttributes.
uint32_t GetFileAttributes(const std::string& path);
// The attribute word of an entry named name with status st: 0x10 for a directory (never
// with 0x01), else 0x20 plus 0x01 when no write bit is set; 0x02 for a name starting with
// '.' other than "." and "..".
uint32_t FileAttributesOf(const struct stat& st, const std::string& name);

}  // namespace hx
