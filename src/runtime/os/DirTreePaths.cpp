/*
 * Helpers for working on directory trees: joining, shortening and resolving paths, matching names
 * against masks, copying a file with error messages and creating directory chains. Both "/" and
 * "\" are accepted as separators in most path text, while separators added here are "/".
 * CanonicalTreePath falls back on itself and JoinTreePath for paths that cannot be resolved whole,
 * and IsInsideTree compares plain text, so it needs paths in one canonical form. Copying and
 * directory creation report failures through the last error code.
 */
#include "runtime/os/DirTreePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/host/HostServices.h"
#include "platform/LongPaths.h"
#include "platform/Win32Error.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Appends "/", not a backslash. The result is the length only if a separator was already there; it
// is 0 for empty text and after appending.
int AddTrailingBackslash(std::string& text) {
  if (text.empty()) return 0;
  if (IsSeparator(text.back())) return static_cast<int>(text.size());
  text += '/';
  return 0;
}

// "/a/b" becomes "/a", but "/a" stays, since cutting at the root's separator would leave nothing.
// Text without a separator stays too.
void StripLastComponent(std::string& text) {
  size_t at = text.find_last_of("/\\");
  if (at != std::string::npos && at > 0) text.resize(at);
}

bool IsDirectory(const char* path) {
  if (path == nullptr || *path == 0) return false;
  struct stat st;
  return hx::PathStat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Leaves one separator at the joint: "/a//" and "/b" give "/a/b". An empty folder gets none, so
// the result is then name without its leading separators.
std::string JoinTreePath(const std::string& folder, const std::string& name) {
  std::string out = folder;
  while (out.size() > 1 && IsSeparator(out.back()) && IsSeparator(out[out.size() - 2])) out.pop_back();
  size_t start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  AddTrailingBackslash(out);
  if (!out.empty() && out.back() == '\\') out.back() = '/';
  out.append(name, start, std::string::npos);
  return out;
}

void FormatThousands(VMString& out, uint64_t value) {
  char digits[32];
  snprintf(digits, sizeof digits, "%1lu", static_cast<unsigned long>(value));
  std::string text = digits;
  // Works from the right so that earlier positions stay valid: "1234567" becomes "1234,567" at 4,
  // then "1,234,567" at 1.
  for (int i = static_cast<int>(text.size()) - 3; i > 0; i -= 3) text.insert(static_cast<size_t>(i), ",");
  out = text.c_str();
}

bool MatchesMask(const char* mask, const char* name) {
  if (mask == nullptr || name == nullptr) return false;
  std::string m = mask;
  // "*.*" matches names without a dot as well, which the general matching below would refuse.
  if (m.empty() || m == "*" || m == "*.*") return true;
  // Iterative glob with one back-track point.
  const char* p = m.c_str();
  const char* s = name;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p != '*' && *p == *s)) {
      ++p;
      ++s;
    } else if (*p == '*') {
      // The star first takes no characters. A later star replaces an earlier one as the point to
      // return to.
      star = p++;
      resume = s;
    } else if (star) {
      // On a mismatch the last star takes one more character. With "*ab" and "aab" the first try
      // fails at the second "a", and the retry from there matches.
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

bool CopyFileWithReport(const char* source, const char* target, bool overwrite, bool noFollowSource) {
  if (source != nullptr && target != nullptr && hx::CopyFileContents(source, target, overwrite, noFollowSource))
    return true;
  // errno is used only when the copy was really tried; with a null path it would hold an unrelated
  // error.
  uint32_t code = source == nullptr || target == nullptr ? hx::ERROR_INVALID_PARAMETER : hx::Win32ErrorFromErrno(errno);
  hx::SetLastError(code);
  if (code != 0) {
    char text[64];
    snprintf(text, sizeof text, "Error: '%d' was returned from the system", static_cast<int>(code));
    hx::Host().MessageBox(text, "Lumbrin", hx::MB_OK | hx::MB_ICONERROR);
    const char* system = hx::SystemErrorText(code);
    if (*system) hx::Host().MessageBox(system, "Lumbrin", hx::MB_OK | hx::MB_ICONERROR);
    // Set again so the caller finds the copy's code even if showing the messages changed it.
    hx::SetLastError(code);
  }
  return false;
}

bool CopyFileWithReport(const char* source, const char* target) {
  return CopyFileWithReport(source, target, true, false);
}

// Returns 1 when the whole chain exists, 0 on failure, and 2 when a directory was made but cannot
// be found afterwards. The path must start with "/". Directories made before a failure remain.
int CreateDirectoryChainCoded(const char* path) {
  if (path == nullptr || path[0] != '/') return 0;
  std::string prefix;
  std::string text = path;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("/\\", i);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(i, end - i);
    i = end + 1;
    // Skips the empty parts from the leading separator and from doubled ones, as in "/a//b".
    if (part.empty()) continue;
    prefix += '/';
    prefix += part;
    if (IsDirectory(prefix.c_str())) continue;
    bool existed = false;
    if (hx::PathMkdir(prefix, 0777) != 0) {
      if (errno != EEXIST) {
        hx::SetLastErrorFromErrno(errno);
        return 0;
      }
      existed = true;  // made meanwhile, or a file of that name
    }
    if (!IsDirectory(prefix.c_str())) {
      hx::SetLastError(existed ? hx::ERROR_ALREADY_EXISTS : hx::ERROR_PATH_NOT_FOUND);
      return existed ? 0 : 2;
    }
  }
  return 1;
}

// realpath needs the path to exist. Otherwise the parent is resolved the same way and the last
// name appended, so a new entry "new" in an existing "/a/b" still gets its links resolved up to
// "/a/b". Overlong paths lose a component per call until the rest fits.
std::string CanonicalTreePath(const std::string& path) {
  if (path.empty()) return path;
  if (path.size() < PATH_MAX) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string out = real;
      free(real);
      return out;
    }
  }
  std::string parent = path;
  while (parent.size() > 1 && IsSeparator(parent.back())) parent.pop_back();
  size_t at = parent.find_last_of("/\\");
  if (at == std::string::npos) {
    char* cwd = getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "/";
    free(cwd);
    return JoinTreePath(base, parent);
  }
  std::string name = parent.substr(at + 1);
  std::string head = at == 0 ? std::string("/") : parent.substr(0, at);
  std::string resolved = CanonicalTreePath(head);
  if (name == "." || name.empty()) return resolved;
  // Applied after the head is resolved, so it goes up from a link's target, not from the link:
  // "/a/b" gives "/a", and "/" stays.
  if (name == "..") {
    size_t slash = resolved.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : resolved.substr(0, slash);
  }
  return JoinTreePath(resolved, name);
}

bool IsInsideTree(const std::string& child, const std::string& parent) {
  // The root already ends with the separator that the last test looks for after the parent, so it
  // needs its own case.
  if (parent == "/") return true;
  if (child.size() < parent.size() || child.compare(0, parent.size(), parent) != 0) return false;
  // The separator test keeps "/a/bc" out of "/a/b". A path counts as inside itself.
  return child.size() == parent.size() || child[parent.size()] == '/';
}
