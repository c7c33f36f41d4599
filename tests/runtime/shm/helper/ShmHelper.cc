// The second process of the shared-memory tests: joins the named area and reports on
// standard output. Usage: shm_helper NAME SIZE (join|alloc)
//   join:  "created=<0|1> first=<id of the first header>"
//   alloc: the result of AllocBlock(9, 4, 2, 77) (-2 while another holds the guards)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/shm/MemMappedFile.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  VMDataTransferBlock block(argv[1], static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  if (!std::strcmp(argv[3], "join")) {
    const uint8_t* base = block.GetBase();
    std::printf("created=%d first=%d\n", block.CreatedNew() ? 1 : 0, base ? static_cast<int8_t>(base[1]) : -100);
  } else if (!std::strcmp(argv[3], "alloc")) {
    std::printf("%d\n", block.AllocBlock(9, 4, 2, 77));
  }
  return 0;
}
