#pragma once
// The Park-Miller "minimal standard" generator (multiplier 16807, modulus 2^31 - 1),
// computed by Schrage's method so no step overflows 32 bits. One object, one sequence.
#include <cstdint>

class VMMinimalRandom {
 public:
  explicit VMMinimalRandom(int32_t seed = 1) : m_iSeed(seed) {}
  void SetSeed(int32_t seed) { m_iSeed = seed; }
  int32_t GetSeed() const { return m_iSeed; }
  // Advances the sequence and returns the new seed (1 .. 2^31 - 2 for a seed in that range).
  int32_t Next();

 private:
  int32_t m_iSeed;
};
