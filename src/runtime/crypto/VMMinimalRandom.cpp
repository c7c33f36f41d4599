/*
 * Multiplies the seed by kA modulo kM: 1 gives 16807, and 127773 gives -2836 + kM = 2147480811.
 */
#include "runtime/crypto/VMMinimalRandom.h"

int32_t VMMinimalRandom::Next() {
  constexpr int32_t kA = 16807, kM = 2147483647, kQ = 127773, kR = 2836;  // kM = kA * kQ + kR
  int32_t seed = kA * (m_iSeed % kQ) - kR * (m_iSeed / kQ);
  if (seed <= 0) seed += kM;
  m_iSeed = seed;
  return seed;
}
