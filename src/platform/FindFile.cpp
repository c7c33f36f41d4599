/*
 * Opening a search stores a snapshot of the directory, names and attributes together, in a table
 * keyed by handle; reading it only moves an index through that snapshot. Changes made to the
 * directory later therefore do not show in an open search. The disk work is done before the
 * table's lock is taken, so a slow directory does not hold up other searches.
 */
#include "platform/FindFile.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/LongPaths.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"

namespace hx {

namespace {

struct Entry {
  std::string name;
  uint32_t attributes;
};

struct Search {
  std::vector<Entry> entries;
  // Index of the entry to look at next; equal to entries.size() when the search is exhausted.
  size_t next = 0;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<Handle, Search>& Searches() {
  static auto* table = new std::unordered_map<Handle, Search>;
  return *table;
}

// The attribute word of an entry; a link is described by what it points to, a dangling
// one by itself.
uint32_t AttributesIn(const std::string& directory, const std::string& name) {
  std::string path = directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
  struct stat st;
  // The second call serves dangling links. If both fail, for example because the entry has gone
  // since the listing, it still gets an attribute word.
  if (PathStat(path, &st) != 0 && PathLstat(path, &st) != 0) return kFileAttributeArchive;
  return FileAttributesOf(st, name);
}

}  // namespace

Handle FindOpenDirectory(const std::string& directory) {
  std::vector<TreeEntry> listed;
  if (!ListDirectory(directory, false, &listed)) {
    SetLastErrorFromErrno(errno);
    return kInvalidHandleValue;
  }
  Search search;
  for (const char* dot : {".", ".."}) search.entries.push_back({dot, AttributesIn(directory, dot)});
  for (const TreeEntry& e : listed) search.entries.push_back({e.name, AttributesIn(directory, e.name)});
  // Opening a search finds its first entry (the dot entry), which no later call gives.
  search.next = 1;
  Handle h = NewHandleValue();
  std::lock_guard<std::mutex> lock(Lock());
  Searches().emplace(h, std::move(search));
  return h;
}

bool FindNextEntry(Handle search, uint32_t mask, std::string* name, uint32_t* attributes) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Searches().find(search);
  if (it == Searches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Search& s = it->second;
  while (s.next < s.entries.size()) {
    // The index moves on before the mask is tested, so an entry skipped here is not offered to a
    // later call with another mask.
    const Entry& e = s.entries[s.next++];
    // A mask of 0 matches nothing and runs the search to its end.
    if (e.attributes & mask) {
      *name = e.name;
      if (attributes) *attributes = e.attributes;
      return true;
    }
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return false;
}

bool IsFindHandle(Handle search) {
  std::lock_guard<std::mutex> lock(Lock());
  return Searches().count(search) != 0;
}

bool FindCloseSearch(Handle search) {
  std::lock_guard<std::mutex> lock(Lock());
  if (Searches().erase(search) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

}  // namespace hx
