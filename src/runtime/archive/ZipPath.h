#pragma once
// Path helpers of the zip objects.
//
// Paths on disk are POSIX; a backslash that a script writes is read as a separator too.
// Names inside an archive are written with '/' (what the zip format and every zip tool on
// Linux use) and read with either separator; scripts see them with backslashes.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace VMZipPath {

// The path with every backslash turned into '/'.
std::string ToLocal(const std::string& path);
// The absolute form of a path (made from the current folder when relative, "." and ".."
// resolved by name); false for an empty path or one longer than the system accepts.
bool FullPath(const std::string& path, std::string& full);
// The part before the last separator ("" when there is none), and the part after it.
std::string ParentOf(const std::string& path);
std::string FileNameOf(const std::string& path);
// The file name without its extension (from its last '.'), and the extension without dot.
std::string StemOf(const std::string& path);
std::string ExtensionOf(const std::string& path);

// Removes trailing white space, then trailing separators, in place.
void TrimPathEnd(std::string& path);
// TrimPathEnd, then removes leading white space and leading separators.
void CleanZipName(std::string& name);

// Creates a folder and every missing parent; true when the folder exists afterwards.
bool CreateFolder(const std::string& path);
// Creates the folder a file path lies in.
bool CreateFilePath(const std::string& filePath);

// The local time of a file's last change (zeroed first); false when the path does not exist.
bool GetFileLocalTime(const std::string& path, SYSTEMTIME& local);
// DOS date (high 16 bits) and time (low 16 bits), read as local time.
bool DosDateTimeToTime(uint32_t dosDateTime, time_t& result);
// Sets a file's modification time (the access time stays) from a DOS date and time.
bool SetFileDate(const std::string& path, uint32_t dosDateTime);

// Splits a member name at '/' and '\\' into the parts that name folders and the file.
// False for a name that could write outside the folder it is extracted to: a leading
// separator, a drive prefix ("C:") or a ".." part. "." and empty parts are dropped.
bool SplitMemberName(const std::string& name, std::vector<std::string>& parts);
// True when the text is well-formed UTF-8 with at least one byte above 0x7F.
bool IsNonAsciiUtf8(const std::string& text);

}  // namespace VMZipPath
