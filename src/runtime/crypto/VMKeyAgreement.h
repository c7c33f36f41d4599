#pragma once
// A toy key derivation: a fixed generator raised to the product of two 16-bit numbers
// modulo a fixed 1601-bit modulus, given as hex text.
//
// NOT FOR PROTECTING DATA. The exponents carry at most 32 bits between them and the
// modulus is a published constant, so anyone can recompute the key by exhaustive search.
// Nothing in this system uses it to protect anything; it is kept for scripts and tests
// that need a reproducible large-number workload.
#include <cstdint>

#include "runtime/crypto/BigNum.h"

class VMKeyAgreement {
 public:
  // The process-wide object, built on the first call (thread-safe).
  static VMKeyAgreement& Instance();

  // K = g^(x*y) mod M, computed as (g^y)^x, with x and y taken as 16-bit values and 0
  // becoming 1, written as BigNumToHexText writes it. Returns that routine's result.
  int SharedKeyText(char* text, int size, uint32_t x, uint32_t y) const;

  const uint32_t* GetModulus() const { return m_auModulus; }
  const uint32_t* GetGenerator() const { return m_auGenerator; }

  VMKeyAgreement(const VMKeyAgreement&) = delete;
  VMKeyAgreement& operator=(const VMKeyAgreement&) = delete;

 private:
  VMKeyAgreement();

  uint32_t m_auModulus[kBigNumMaxDigits];
  uint32_t m_auGenerator[kBigNumMaxDigits];
};
