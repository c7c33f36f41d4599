/*
 * Raises 3 to two 16-bit exponents in turn, modulo a fixed number, and writes the result as hex
 * text. The constructor fills both constants once, and SharedKeyText only reads them.
 */
#include "runtime/crypto/VMKeyAgreement.h"

#include "runtime/crypto/SecureWipe.h"

VMKeyAgreement::VMKeyAgreement() {
  // M = 2^1600 + 895, the least prime above 2^1600: top word 1.
  BigNumAssignDigit(m_auModulus, 895, kBigNumMaxDigits);
  // Word 50 has the weight 2^1600, so this relies on kBigNumMaxDigits being 51.
  m_auModulus[kBigNumMaxDigits - 1] = 1;
  BigNumAssignDigit(m_auGenerator, 3, kBigNumMaxDigits);
}

VMKeyAgreement& VMKeyAgreement::Instance() {
  static VMKeyAgreement* instance = new VMKeyAgreement();  // never destroyed
  return *instance;
}

int VMKeyAgreement::SharedKeyText(char* text, int size, uint32_t x, uint32_t y) const {
  // Masking comes before the zero test, so 0x10000 also becomes 1. With x = 2 and y = 3 the steps
  // give 27, then 729.
  x &= 0xFFFF;
  y &= 0xFFFF;
  if (x == 0) x = 1;
  if (y == 0) y = 1;
  uint32_t ex[kBigNumMaxDigits], ey[kBigNumMaxDigits], b[kBigNumMaxDigits], k[kBigNumMaxDigits];
  BigNumAssignDigit(ex, x, kBigNumMaxDigits);
  BigNumAssignDigit(ey, y, kBigNumMaxDigits);
  BigNumModExp(b, m_auGenerator, ey, m_auModulus, kBigNumMaxDigits);
  BigNumModExp(k, b, ex, m_auModulus, kBigNumMaxDigits);
  BigNumMod(k, k, kBigNumMaxDigits, m_auModulus, kBigNumMaxDigits);
  int result = BigNumToHexText(k, kBigNumMaxDigits, text, size);
  hx::SecureWipe(ex, sizeof ex);
  hx::SecureWipe(ey, sizeof ey);
  hx::SecureWipe(b, sizeof b);
  hx::SecureWipe(k, sizeof k);
  return result;
}
