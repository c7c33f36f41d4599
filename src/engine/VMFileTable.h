#pragma once
// The engine-wide file table: file id (numbered from 0 in order of registration, never
// reused) to script path. One table per process, shared by every compiler, guarded so
// that engines on several threads may register and look up at once.
#include <cstdint>
#include <string>

class VMFileTable {
 public:
  // Adds a path; returns its file id.
  static int32_t Register(const char* path);
  // The path of a file id; false (and out untouched) when the id is not there.
  static bool Lookup(int32_t id, std::string& out);
  static int32_t GetCount();
};
