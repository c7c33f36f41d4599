/*
 * Splits and joins paths as plain text, and finds or creates the places where temporary and
 * runtime files go. The text helpers do not touch the disk; the folder functions check what really
 * exists before they settle on a path, and CreateTempFile falls back on TempFolder.
 */
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace hx {

// The last dot is looked for only behind the last separator, so dots in folder names do not count.
// "/a/b.c/file.tar.gz" gives "/a/b.c/", "file.tar" and ".gz".
PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t nameStart = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (IsPathSeparator(path[i])) nameStart = i + 1;
  parts.directory.assign(path.substr(0, nameStart));
  std::string_view file = path.substr(nameStart);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    parts.name.assign(file);
  } else {
    parts.name.assign(file.substr(0, dot));
    parts.extension.assign(file.substr(dot));
  }
  return parts;
}

std::string FileNameOf(std::string_view path) {
  PathParts p = SplitPath(path);
  return p.name + p.extension;
}

std::string ExtensionOf(std::string_view path) { return SplitPath(path).extension; }

std::string DirectoryOf(std::string_view path) { return SplitPath(path).directory; }

std::string JoinPath(std::string_view first, std::string_view second) {
  if (first.empty() || IsAbsolutePath(second)) return std::string(second);
  std::string out(first);
  // A backslash at the end of first counts as the separator and is kept.
  if (!IsPathSeparator(out.back())) out += kPathSeparator;
  // A second part with a leading '/' has already returned, so this drops leading backslashes and
  // what separators follow them: "a" and "\\b" give "a/b".
  size_t skip = 0;
  while (skip < second.size() && IsPathSeparator(second[skip])) ++skip;
  out.append(second.substr(skip));
  return out;
}

std::string ToPosixSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

namespace {

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory owned by the user that nobody else may enter.
bool IsPrivateDirectory(const char* path) {
  struct stat st;
  // lstat, so a link is refused even when it points to a private directory.
  if (lstat(path, &st) != 0) return false;
  // Any permission for group or others rules it out: 0750 & 077 leaves 050.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string TempFolder() {
  const char* dir = getenv("TMPDIR");
  std::string out = (dir && *dir == '/' && IsDirectory(dir)) ? dir : "/tmp";
  if (out.back() != '/') out += '/';
  return out;
}

std::string RuntimeDirectory(bool create) {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/') {
    struct stat st;
    if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
      std::string out(xdg);
      while (out.size() > 1 && out.back() == '/') out.pop_back();
      return out;
    }
  }
  std::string fallback = "/tmp/halvex-" + std::to_string(static_cast<unsigned long>(geteuid()));
  // EEXIST is no failure yet: the check below decides whether what is there can be used.
  if (create && mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  // Without create, a missing directory still yields the path it would have, while an existing one
  // that fails the check yields an empty string.
  if (!IsPrivateDirectory(fallback.c_str())) {
    // Missing (and not asked to create it) or not safe to use.
    return create ? std::string() : (access(fallback.c_str(), F_OK) == 0 ? std::string() : fallback);
  }
  return fallback;
}

int CreateTempFile(std::string_view prefix, std::string* path, std::string_view folder) {
  std::string dir = folder.empty() ? TempFolder() : std::string(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string name = dir;
  name.append(prefix);
  name += "XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (path) path->assign(buffer.data());
  return fd;
}

}  // namespace hx
