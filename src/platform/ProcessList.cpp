/*
 * Names processes from /proc by trying three sources in turn and taking the first that gives a
 * non-empty name, and lists the numeric folders of /proc through that same lookup. A process can
 * end between two reads, so a failed read counts as no answer and the next source is tried.
 * Entries are appended, so what the caller's vector already held stays.
 */
#include "platform/ProcessList.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace hx {
namespace {

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ReadSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string out;
  char buffer[4096];
  while (out.size() < 65536) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

}  // namespace

std::string ProcessNameOf(pid_t pid) {
  std::string base = "/proc/" + std::to_string(pid) + "/";
  char target[4096];
  ssize_t n = readlink((base + "exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string_view path(target, static_cast<size_t>(n));
    // Linux adds this to the link's target once the program file is unlinked: "/usr/bin/foo
    // (deleted)" must still give "foo".
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
      path.remove_suffix(kDeleted.size());
    std::string name = BaseName(path);
    if (!name.empty()) return name;
  }
  std::string cmdline = ReadSmallFile(base + "cmdline");
  // NUL bytes separate the arguments, so the text before the first one is argv[0]. A kernel thread
  // has no arguments and falls through to comm.
  size_t end = cmdline.find('\0');
  if (end != std::string::npos) cmdline.resize(end);
  if (!cmdline.empty()) {
    std::string name = BaseName(cmdline);
    if (!name.empty()) return name;
  }
  std::string comm = ReadSmallFile(base + "comm");
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
  return comm;
}

bool ListLocalProcesses(std::vector<ProcessEntry>* out) {
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return false;
  while (dirent* e = readdir(dir)) {
    const char* p = e->d_name;
    if (*p < '1' || *p > '9') continue;
    char* end = nullptr;
    long pid = strtol(p, &end, 10);
    if (end == nullptr || *end != 0) continue;
    std::string name = ProcessNameOf(static_cast<pid_t>(pid));
    if (name.empty()) continue;  // ended meanwhile
    out->push_back({static_cast<pid_t>(pid), std::move(name)});
  }
  closedir(dir);
  return true;
}

}  // namespace hx
