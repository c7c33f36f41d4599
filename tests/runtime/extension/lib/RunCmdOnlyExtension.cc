// A test extension library that exports only "RunCmd".
#include <cstdint>

class VMValueCell;

extern "C" __attribute__((visibility("default"))) int32_t RunCmd(int32_t a, int32_t b, int32_t c, VMValueCell* cell) {
  return a + b + c + (cell != nullptr ? 1000 : 0);
}
