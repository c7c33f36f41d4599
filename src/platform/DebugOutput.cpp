/*
 * Opens, appends and closes the file on each call, under one lock so that texts from different
 * threads do not mix.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace hx {

void OutputDebugString(const char* text) {
  static std::mutex lock;
  const char* path = getenv("HALVEX_DEBUG_OUTPUT");
  if (!path || !*path || !text) return;
  std::lock_guard<std::mutex> guard(lock);
  if (FILE* f = fopen(path, "ae")) {
    fputs(text, f);
    fclose(f);
  }
}

}  // namespace hx
