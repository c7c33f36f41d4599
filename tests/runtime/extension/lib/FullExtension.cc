// A test extension library with all three entries. It logs each call into a text that the
// test reads through "CallLog" while it keeps the library loaded itself.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/VMValueCell.h"

namespace {
std::string g_log;
bool g_initialized = false;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t Init(void) {
  g_initialized = true;
  g_log += "Init;";
  return 11;
}

// Returns the three integers as one number plus what the cell holds; doubles an integer
// cell in place.
__attribute__((visibility("default"))) int32_t RunCmd(int32_t a, int32_t b, int32_t c, VMValueCell* cell) {
  char entry[64];
  std::snprintf(entry, sizeof entry, "RunCmd(%d,%d,%d,%d);", a, b, c, cell != nullptr ? cell->v_type : -1);
  g_log += entry;
  if (!g_initialized) return -100;
  int32_t result = a * 10000 + b * 100 + c;
  if (cell == nullptr) return result;
  switch (cell->v_type) {
    case DT_INTEGER: {
      int32_t value = cell->v.iValue;
      cell->v.iValue = value * 2;
      return result + value;
    }
    case DT_DOUBLE:
      return result + static_cast<int32_t>(cell->v.dValue * 10);
    case DT_BYTE:
      return result + cell->v.bValue;
    default:
      return result + static_cast<int32_t>(cell->v.hHandle);
  }
}

__attribute__((visibility("default"))) int32_t Cleanup(void) {
  g_initialized = false;
  g_log += "Cleanup;";
  return 22;
}

__attribute__((visibility("default"))) const char* CallLog(void) { return g_log.c_str(); }
__attribute__((visibility("default"))) void ClearCallLog(void) { g_log.clear(); }
}
