/*
 * Turns script paths into ids that are simply positions in one append-only deque, with every
 * access made under a single mutex.
 */
#include "engine/VMFileTable.h"

#include <deque>
#include <mutex>

namespace {
std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}
std::deque<std::string>& Table() {
  static std::deque<std::string> table;
  return table;
}
}  // namespace

int32_t VMFileTable::Register(const char* path) {
  std::lock_guard<std::mutex> lock(TableMutex());
  // No search is made first, so registering a path twice gives it two ids.
  Table().emplace_back(path ? path : "");
  return static_cast<int32_t>(Table().size() - 1);
}

bool VMFileTable::Lookup(int32_t id, std::string& out) {
  std::lock_guard<std::mutex> lock(TableMutex());
  if (id < 0 || static_cast<size_t>(id) >= Table().size()) return false;
  out = Table()[static_cast<size_t>(id)];
  return true;
}

int32_t VMFileTable::GetCount() {
  std::lock_guard<std::mutex> lock(TableMutex());
  return static_cast<int32_t>(Table().size());
}
