#pragma once
// Path helpers. Paths are POSIX: '/' separates and a path is absolute when it begins with
// '/'. Texts that came from scripts written for the original system may use '\\': the
// splitting helpers treat both characters as separators.
#include <string>
#include <string_view>

namespace hx {

constexpr char kPathSeparator = '/';

// True for '/' and '\\'.
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
// A leading '/'.
inline bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The parts of a path: directory (with its trailing separator), file name without the
// extension, extension (with its dot). Splits on both separators. A dot that begins the
// file name (".profile") starts no extension.
struct PathParts {
  std::string directory;
  std::string name;
  std::string extension;
};
PathParts SplitPath(std::string_view path);

// The file name with its extension ("c.txt" of "/a/b/c.txt" or "a\\b\\c.txt").
std::string FileNameOf(std::string_view path);
// The extension with its dot, or empty.
std::string ExtensionOf(std::string_view path);
// The directory with its trailing separator, or empty.
std::string DirectoryOf(std::string_view path);

// Joins two parts with one '/' between them; an absolute second part stands alone.
std::string JoinPath(std::string_view first, std::string_view second);
// Turns every '\\' into '/'.
std::string ToPosixSeparators(std::string_view path);

// The folder for temporary files with a trailing '/': $TMPDIR when it names a directory,
// else "/tmp/".
std::string TempFolder();

// The user's runtime directory (no trailing '/'): $XDG_RUNTIME_DIR when it is an absolute
// path of a directory owned by the user, else "/tmp/halvex-<uid>". With create, the
// fallback is made with mode 0700 when missing. Empty when the fallback exists but is not
// a directory owned by the user and closed to everybody else (so nobody else can put a
// socket or file there).
std::string RuntimeDirectory(bool create = false);

// Creates a new temporary file (mkstemp, close-on-exec) in folder (TempFolder() when
// empty) whose name begins with prefix; returns its descriptor and fills path, or -1 with
// errno set.
int CreateTempFile(std::string_view prefix, std::string* path, std::string_view folder = {});

}  // namespace hx
