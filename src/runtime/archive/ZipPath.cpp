/*
 * Turns paths and member names into the forms the zip code needs, and makes the few disk calls
 * around them: creating folders, reading and setting file times. The text helpers work on
 * characters alone and accept either separator, while the disk helpers pass paths through ToLocal
 * before the system sees them. No state is kept between calls, so they can be used in any order.
 */
#include "runtime/archive/ZipPath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Utf8.h"

namespace VMZipPath {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string ToLocal(const std::string& path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// Works on the text, so the path need not exist and links are not resolved. From "/srv",
// "a/../b\c" gives "/srv/b/c".
bool FullPath(const std::string& path, std::string& full) {
  if (path.empty()) return false;
  std::string local = ToLocal(path);
  if (local[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    local = std::string(cwd) + "/" + local;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= local.size()) {
    size_t end = local.find('/', start);
    if (end == std::string::npos) end = local.size();
    std::string part = local.substr(start, end - start);
    if (part == "..") {
      // At the root ".." has nothing to remove, so "/../a" is "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  full.clear();
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty()) full = "/";
  // Strictly less, because PATH_MAX includes the closing zero byte. The output is filled even when
  // this is false.
  return full.size() < PATH_MAX;
}

// A path directly below the root, such as "/a", also gives an empty text, not "/".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path) {
  std::string name = FileNameOf(path);
  // The last dot counts: "a.tar.gz" gives "a.tar", and ".profile" an empty stem.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  // Searching the file name alone keeps folder dots out: "v1.2/readme" has no extension.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The order matters: "a/ " becomes "a", but "a /" keeps its space. A lone "/" becomes empty.
void TrimPathEnd(std::string& path) {
  while (!path.empty() && IsSpace(path.back())) path.pop_back();
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
}

void CleanZipName(std::string& name) {
  TrimPathEnd(name);
  size_t start = 0;
  while (start < name.size() && IsSpace(name[start])) ++start;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  name.erase(0, start);
}

// Calls itself on the parent until it meets an existing folder or runs out of path, then creates
// the missing ones from the top down.
bool CreateFolder(const std::string& path) {
  std::string folder = ToLocal(path);
  TrimPathEnd(folder);
  if (folder.empty()) return false;
  struct stat st {};
  // An existing file in the folder's place is a failure.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentOf(folder);
  if (!parent.empty() && !CreateFolder(parent)) return false;
  if (mkdir(folder.c_str(), 0777) == 0) return true;
  // Another process may have created the folder since the first stat; that still counts as success
  // if it is a folder.
  return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFilePath(const std::string& filePath) {
  std::string parent = ParentOf(ToLocal(filePath));
  return !parent.empty() && CreateFolder(parent);
}

bool GetFileLocalTime(const std::string& path, SYSTEMTIME& local) {
  std::memset(&local, 0, sizeof local);
  struct stat st {};
  if (stat(ToLocal(path).c_str(), &st) != 0) return false;
  time_t mtime = st.st_mtime;
  struct tm t {};
  if (localtime_r(&mtime, &t) == nullptr) return false;
  local.wYear = static_cast<uint16_t>(t.tm_year + 1900);
  // struct tm counts months from 0, SYSTEMTIME from 1.
  local.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  local.wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
  local.wDay = static_cast<uint16_t>(t.tm_mday);
  local.wHour = static_cast<uint16_t>(t.tm_hour);
  local.wMinute = static_cast<uint16_t>(t.tm_min);
  local.wSecond = static_cast<uint16_t>(t.tm_sec);
  local.wMilliseconds = static_cast<uint16_t>(st.st_mtim.tv_nsec / 1000000);
  return true;
}

// Date 0x5A21 holds 45, 1, 1, that is 1 January 2025 (1980 + 45); time 0x6C40 holds 13, 34, 0,
// that is 13:34:00.
bool DosDateTimeToTime(uint32_t dosDateTime, time_t& result) {
  uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  struct tm local {};
  local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>((time & 0x1F) * 2);
  // Lets mktime decide whether daylight saving applied on that date.
  local.tm_isdst = -1;
  // mktime would quietly roll such values over into another date. An all-zero date fails here, as
  // its month becomes -1.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
      local.tm_sec > 59)
    return false;
  result = mktime(&local);
  return result != static_cast<time_t>(-1);
}

bool SetFileDate(const std::string& path, uint32_t dosDateTime) {
  time_t when;
  if (!DosDateTimeToTime(dosDateTime, when)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // The first entry is the access time, which this leaves untouched.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, ToLocal(path).c_str(), times, 0) == 0;
}

// Callers must check for empty parts as well: "./" returns true with none. On false, parts may
// hold those found before the "..".
bool SplitMemberName(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || IsSeparator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return true;
}

// Plain ASCII and malformed text both give false, so the archive's UTF-8 flag is set only where it
// is needed and true. The bytes C3 A9 decode to 0xE9 and give true.
bool IsNonAsciiUtf8(const std::string& text) {
  bool high = false;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t length = 1;
    if (!hx::DecodeUtf8Sequence(text, i, &cp, &length)) return false;
    if (cp >= 0x80) high = true;
    i += length;
  }
  return high;
}

}  // namespace VMZipPath
