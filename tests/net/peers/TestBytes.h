#pragma once
// Repeatable pseudo-random bytes for transfer and encoding tests.
#include <random>
#include <string>

namespace nettest {

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace nettest
