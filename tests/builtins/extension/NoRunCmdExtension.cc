// A test extension without "RunCmd".
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Init(void) { return 0; }
extern "C" __attribute__((visibility("default"))) int32_t Cleanup(void) { return 0; }
