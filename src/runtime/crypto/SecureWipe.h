#pragma once
// Overwrites memory that held keys, chains, passwords or intermediate digest state, in a
// way the optimiser may not drop.
#include <cstddef>
#include <cstring>

namespace hx {
inline void SecureWipe(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}
}  // namespace hx
