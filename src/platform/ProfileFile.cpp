/*
 * Reads and edits ini text as a list of lines, each holding its text apart from its line end, so
 * that joining the list gives untouched lines back unchanged. Readers load the whole file without
 * a lock, find the section's range of lines and scan it. The writer edits the same kind of list
 * under the lock and puts a complete new file in place by rename. A lookup takes the first
 * matching section and, in it, the first matching key, in reading and writing alike; later
 * duplicates are left alone.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "platform/Environment.h"
#include "platform/FileIo.h"
#include "platform/LongPaths.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/Win32Error.h"

namespace hx {

namespace {

const char kBlanks[] = " \t";

std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(kBlanks);
  return text.substr(start, end - start + 1);
}

// The sizes must match first: strncasecmp over three bytes alone would take "Run" for "Runner".
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One line of the file: its text without the line end, and the line end as found.
struct Line {
  std::string text;
  std::string end;
};

// A last line without a line end keeps an empty end, which the writer checks before it adds a line
// after it. "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; a final line end yields no extra empty
// line.
std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < content.size()) {
    size_t lf = content.find('\n', at);
    Line line;
    if (lf == std::string::npos) {
      line.text = content.substr(at);
      at = content.size();
    } else {
      line.text = content.substr(at, lf - at);
      line.end = "\n";
      at = lf + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = "\r" + line.end;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The section name of a "[name]" line.
bool SectionOf(const std::string& text, std::string* name) {
  std::string t = Trim(text);
  if (t.size() < 2 || t.front() != '[') return false;
  // Text after the closing bracket is ignored: "[ Fonts ] x" names the section "Fonts".
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line (not a comment).
bool EntryOf(const std::string& text, std::string* key, std::string* value) {
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';') return false;
  // The first equals sign divides the line, so a value may hold more of them: "a=b=c" gives "a"
  // and "b=c".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) *value = Trim(t.substr(eq + 1));
  return true;
}

// Both ends must be the same quote character; a lone quote stays as it is.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A file that does not exist is a success with *exists false, so a first write starts from no
// lines. Other failures to open return false, which keeps the writer from replacing a file it
// could not read.
bool ReadWhole(const std::string& path, std::string* content, bool* exists) {
  content->clear();
  int fd = PathOpen(path, O_RDONLY);
  *exists = fd >= 0;
  if (fd < 0) return errno == ENOENT;
  bool ok = ReadToEnd(fd, content);
  close(fd);
  return ok;
}

// [first, last) of the lines of the section's body, or false when it is missing.
bool FindSection(const std::vector<Line>& lines, const std::string& section, size_t* header, size_t* last) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionOf(lines[i].text, &name) || !SameName(name, section)) continue;
    *header = i;
    // The body runs to the next header or the end of the file; an empty section gives *last ==
    // *header + 1.
    size_t j = i + 1;
    while (j < lines.size() && !SectionOf(lines[j].text, &name)) ++j;
    *last = j;
    return true;
  }
  return false;
}

// The file a write replaces: a link's target (followed to the end), else the path.
std::string ReplacedFile(const std::string& path) {
  std::string current = path;
  // The bound ends a cycle of links; after 40 hops the path reached so far is used.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (PathLstat(current, &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target;
    if (!PathReadlink(current, &target)) return current;
    // A relative target counts from the link's own folder, not from the working folder.
    current = IsAbsolutePath(target) ? target : JoinPath(DirectoryOf(current), target);
  }
  return current;
}

}  // namespace

std::string WindowsFolder() {
  std::string folder;
  if (GetEnvironmentValue("HX_WINDOWS_FOLDER", &folder) && !folder.empty()) return folder;
  return JoinPath(DirectoryOf(RegistryStore::StorePath()), "windows");
}

std::string WindowsSystemFolder() { return JoinPath(WindowsFolder(), "system"); }

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path) {
  std::string content;
  bool exists = false;
  if (!ReadWhole(path, &content, &exists) || !exists) return fallback;
  std::vector<Line> lines = SplitLines(content);
  size_t header = 0, last = 0;
  if (!FindSection(lines, section, &header, &last)) return fallback;
  std::string k, v;
  std::string wanted = Trim(key);
  for (size_t i = header + 1; i < last; ++i) {
    if (EntryOf(lines[i].text, &k, &v) && SameName(k, wanted)) return Unquoted(v);
  }
  return fallback;
}

std::string GetPrivateProfileSection(const std::string& section, const std::string& path, size_t* count) {
  std::string out;
  std::string content;
  bool exists = false;
  size_t header = 0, last = 0;
  if (ReadWhole(path, &content, &exists) && exists) {
    std::vector<Line> lines = SplitLines(content);
    if (FindSection(lines, section, &header, &last)) {
      for (size_t i = header + 1; i < last; ++i) {
        // Lines go out trimmed but otherwise raw: quotes stay, and a line without '=' is included,
        // unlike in GetPrivateProfileString.
        std::string t = Trim(lines[i].text);
        if (t.empty() || t[0] == ';') continue;
        out += t;
        out.push_back('\0');
      }
    }
  }
  *count = out.size();
  out.push_back('\0');
  return out;
}

bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& path) {
  // Links are resolved before the lock is chosen, so writers who reach the file through different
  // links share one lock file.
  std::string target = ReplacedFile(path);
  std::string folder = DirectoryOf(target);
  if (folder.empty()) folder = ".";
  // The lock is a file of its own, never replaced by the rename, opened by each writer.
  int lock = PathOpen(target + ".lock", O_RDWR | O_CREAT, 0644);
  if (lock < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = false;
  std::string content;
  bool exists = false;
  if (ReadWhole(target, &content, &exists)) {
    std::vector<Line> lines = SplitLines(content);
    size_t header = 0, last = 0;
    bool found = FindSection(lines, section, &header, &last);
    std::string k;
    if (!key) {
      // Header and body go together, with the comments and blank lines among them.
      if (found) lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(last));
    } else if (found) {
      std::string wanted = Trim(key);
      size_t at = last;
      for (size_t i = header + 1; i < last; ++i) {
        if (EntryOf(lines[i].text, &k, nullptr) && SameName(k, wanted)) {
          at = i;
          break;
        }
      }
      if (at < last) {
        // k holds the key as the file spells it, so writing 2 to "color" over "Color = 1" gives
        // "Color=2" with the line's old end.
        if (value) lines[at].text = k + "=" + value;
        else lines.erase(lines.begin() + static_cast<long>(at));
      } else if (value) {
        // After the section's last line that is not blank.
        size_t insert = last;
        while (insert > header + 1 && Trim(lines[insert - 1].text).empty()) --insert;
        // Without this, an entry added after an unended last line would be glued to it. insert
        // stays above header, so insert - 1 is at least the header line.
        if (lines[insert - 1].end.empty()) lines[insert - 1].end = "\r\n";
        lines.insert(lines.begin() + static_cast<long>(insert), Line{wanted + "=" + value, "\r\n"});
      }
    } else if (value) {
      if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
      lines.push_back(Line{"[" + section + "]", "\r\n"});
      lines.push_back(Line{Trim(key) + "=" + value, "\r\n"});
    }
    std::string updated;
    for (const Line& line : lines) updated += line.text + line.end;

    struct stat old;
    mode_t mode = exists && PathStat(target, &old) == 0 ? (old.st_mode & 07777) : 0644;
    std::string made;
    int fd = CreateTempFile(FileNameOf(target) + ".", &made, folder);
    if (fd >= 0) {
      // fsync comes before the rename, so that the target's name does not point to content that
      // has not reached the disk. errno is saved right after, because close may change it.
      ok = WriteAll(fd, updated.data(), updated.size()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
      int err = errno;
      close(fd);
      if (ok && PathRename(made, target) != 0) {
        err = errno;
        ok = false;
      }
      if (!ok) {
        PathUnlink(made);
        SetLastErrorFromErrno(err);
      }
    } else {
      SetLastErrorFromErrno(errno);
    }
  } else {
    SetLastErrorFromErrno(errno);
  }
  // Closing the descriptor releases the flock. The lock file stays: removing it could let two
  // writers lock different files under one name.
  close(lock);
  return ok;
}

}  // namespace hx
