/*
 * Reads, changes and copies the C library's environment, holding one mutex around each access.
 * Names are checked before the lock is taken, and results leave as copies, because a pointer from
 * getenv may go stale once a later change runs.
 */
#include "platform/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/Win32Error.h"

extern char** environ;

namespace hx {
namespace {

std::mutex& EnvironmentLock() {
  // Not destroyed at exit, so calls from static destructors still find a usable lock.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace

bool GetEnvironmentValue(std::string_view name, std::string* value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  // A string_view need not end in a null, which getenv requires.
  std::string key(name);
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  const char* found = getenv(key.c_str());
  if (found == nullptr) return false;
  if (value) *value = found;
  return true;
}

uint32_t SetEnvironmentValue(std::string_view name, const char* value) {
  if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return ERROR_INVALID_PARAMETER;
  std::string key(name);
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  int rc = value ? setenv(key.c_str(), value, 1) : unsetenv(key.c_str());
  return rc == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

std::vector<std::string> EnvironmentSnapshot() {
  std::vector<std::string> out;
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace hx
