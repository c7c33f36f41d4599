/*
 * Does arithmetic on little-endian arrays of 32-bit words, mostly through 64-bit intermediates
 * whose upper half yields the carry or borrow. The plain word loops feed the multiplication and
 * the long division, and the modular product, power, inverse and gcd are built by combining those
 * two. Routines that need several steps work in local arrays and copy to the caller's array last,
 * so an output may share storage with an input. Nothing is kept between calls, and the single-word
 * functions mirror the modular routines with ordinary 64-bit operators.
 */
#include "runtime/crypto/BigNum.h"

#include <cstdio>
#include <cstring>

#include "runtime/crypto/SecureWipe.h"

namespace {

constexpr int kMax = kBigNumMaxDigits;
// The product of two full-size numbers needs this many words, and BigNumDiv takes a dividend this
// long so that such a product can be reduced directly.
constexpr int kMaxDouble = 2 * kBigNumMaxDigits;

// Guards the fixed local arrays: a larger n would run past their end.
inline bool InRange(int n) { return n > 0 && n <= kMax; }

// Wipes a fixed temporary when the scope ends, whichever way it is left.
template <typename T>
struct WipeOnExit {
  // Held by reference, so the array must be declared before its guard: locals are destroyed in
  // reverse order, and the wipe then runs while the array still exists.
  T& t;
  ~WipeOnExit() { hx::SecureWipe(&t, sizeof(T)); }
};

// Index of the highest set bit; w must not be 0, for which __builtin_clz is undefined. For w =
// 0x10 there are 27 leading zeros, so the result is 4.
int TopBit(uint32_t w) { return 31 - __builtin_clz(w); }

}  // namespace

// ---- assignment and comparison -----------------------------------------------------------

void BigNumAssign(uint32_t* a, const uint32_t* b, int n) {
  // memmove keeps partly overlapping ranges correct.
  if (n > 0 && a != b) memmove(a, b, sizeof(uint32_t) * static_cast<size_t>(n));
}

void BigNumAssignDigit(uint32_t* a, uint32_t d, int n) {
  if (n <= 0) return;
  a[0] = d;
  for (int i = 1; i < n; ++i) a[i] = 0;
}

void BigNumZeroize(uint32_t* a, int n) {
  for (int i = 0; i < n; ++i) a[i] = 0;
}

int BigNumDigits(const uint32_t* a, int n) {
  while (n > 0 && a[n - 1] == 0) --n;
  // A negative n skips the loop above and would otherwise be returned as it is.
  return n < 0 ? 0 : n;
}

int BigNumIsZero(const uint32_t* a, int n) {
  // The -1 counts as true in a condition, so code that tests the result directly must have checked
  // n first.
  if (n <= 0) return -1;
  for (int i = 0; i < n; ++i)
    if (a[i]) return 0;
  return 1;
}

int BigNumCmp(const uint32_t* a, const uint32_t* b, int n) {
  // The highest differing word decides the order, so the scan starts at the top; with n = 0 the
  // numbers count as equal.
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

int BigNumEqual(const uint32_t* a, const uint32_t* b, int n) {
  if (n <= 0) return -1;
  return BigNumCmp(a, b, n) == 0 ? 1 : 0;
}

int BigNumCmpDigit(const uint32_t* a, uint32_t d, int n) {
  if (n <= 0) return 0;
  for (int i = 1; i < n; ++i)
    if (a[i]) return 1;
  if (a[0] > d) return 1;
  if (a[0] < d) return -1;
  return 0;
}

// ---- addition, subtraction, shifts ------------------------------------------------------

uint32_t BigNumAdd(uint32_t* out, const uint32_t* a, const uint32_t* b, int n) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    // The sum is at most 2^33 - 1, so the carry is 0 or 1. Both inputs are read before out[i] is
    // written, which is what makes in-place use work.
    uint64_t s = static_cast<uint64_t>(a[i]) + b[i] + carry;
    out[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t BigNumSub(uint32_t* out, const uint32_t* a, const uint32_t* b, int n) {
  uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    // When b[i] plus the borrow exceeds a[i], the unsigned result wraps and its upper half becomes
    // non-zero: 0 - 1 stores 0xFFFFFFFF and borrows 1.
    uint64_t d = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    out[i] = static_cast<uint32_t>(d);
    borrow = (d >> 32) ? 1 : 0;
  }
  return static_cast<uint32_t>(borrow);
}

uint32_t BigNumAddDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n) {
  // The digit enters as the first carry; after the first word the carry is 0 or 1. With n = 0 the
  // digit itself is returned.
  uint64_t carry = d;
  for (int i = 0; i < n; ++i) {
    uint64_t s = static_cast<uint64_t>(a[i]) + carry;
    out[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t BigNumSubDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n) {
  uint64_t borrow = d;
  for (int i = 0; i < n; ++i) {
    uint64_t s = static_cast<uint64_t>(a[i]) - borrow;
    out[i] = static_cast<uint32_t>(s);
    borrow = (s >> 32) ? 1 : 0;
  }
  return static_cast<uint32_t>(borrow);
}

uint32_t BigNumLShift(uint32_t* out, const uint32_t* a, int k, int n) {
  if (k < 0 || k >= 32) return 0;
  // Needs its own branch, because the loop would shift a 32-bit word by 32, which is undefined.
  if (k == 0) {
    BigNumAssign(out, a, n);
    return 0;
  }
  uint32_t carry = 0;
  for (int i = 0; i < n; ++i) {
    // The high bits are saved before out[i] may overwrite a[i]. With k = 4, 0xF0000001 contributes
    // 0x00000010 here and hands 0xF to the next word.
    uint32_t next = a[i] >> (32 - k);
    out[i] = (a[i] << k) | carry;
    carry = next;
  }
  return carry;
}

uint32_t BigNumRShift(uint32_t* out, const uint32_t* a, int k, int n) {
  if (k < 0 || k >= 32) return 0;
  if (k == 0) {
    BigNumAssign(out, a, n);
    return 0;
  }
  uint32_t carry = 0;
  // Bits move towards lower words, so the loop runs from the top. With k = 4, a lowest word of
  // 0x12345678 makes the return value 0x80000000.
  for (int i = n - 1; i >= 0; --i) {
    uint32_t next = a[i] << (32 - k);
    out[i] = (a[i] >> k) | carry;
    carry = next;
  }
  return carry;
}

// ---- multiplication ----------------------------------------------------------------------

uint32_t BigNumMultDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n) {
  if (d == 0) {
    BigNumZeroize(out, n);
    return 0;
  }
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t p = static_cast<uint64_t>(a[i]) * d + carry;
    out[i] = static_cast<uint32_t>(p);
    carry = p >> 32;
  }
  return static_cast<uint32_t>(carry);
}

int BigNumMult(uint32_t* out, const uint32_t* a, const uint32_t* b, int n) {
  if (!InRange(n)) return -1;
  // The rows read a and b again and again, so the product cannot be built in out, which may be one
  // of them.
  uint32_t t[kMaxDouble] = {};
  WipeOnExit<decltype(t)> wipe{t};
  for (int j = 0; j < n; ++j) {
    uint32_t bj = b[j];
    if (bj == 0) continue;
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so this sum cannot
      // overflow.
      uint64_t p = static_cast<uint64_t>(a[i]) * bj + t[i + j] + carry;
      t[i + j] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    // Earlier rows reached word j + n - 1 at most, so this word is still zero and can be set
    // instead of added to.
    t[j + n] = static_cast<uint32_t>(carry);
  }
  BigNumAssign(out, t, 2 * n);
  return 0;
}

// ---- division ----------------------------------------------------------------------------

uint32_t BigNumDivDigit(uint32_t* q, const uint32_t* a, uint32_t d, int n) {
  if (n <= 0 || d == 0) return 0;
  uint64_t r = 0;
  for (int i = n - 1; i >= 0; --i) {
    // r is below d, so v / d fits one word. For {0, 1}, which is 2^32, and d = 10, the top word
    // leaves r = 1, then 4294967296 / 10 gives 429496729 with remainder 6.
    uint64_t v = (r << 32) | a[i];
    q[i] = static_cast<uint32_t>(v / d);
    r = v % d;
  }
  return static_cast<uint32_t>(r);
}

uint32_t BigNumModDigit(const uint32_t* a, uint32_t d, int n) {
  if (n <= 0 || d == 0) return 0;
  uint64_t r = 0;
  for (int i = n - 1; i >= 0; --i) r = ((r << 32) | a[i]) % d;
  return static_cast<uint32_t>(r);
}

uint32_t BigNumDivSmall(uint32_t* q, const uint32_t* a, uint32_t d, int n) {
  if (n <= 0 || d == 0) return 0;
  uint64_t r = 0;
  for (int i = n - 1; i >= 0; --i) {
    uint32_t w = a[i];
    // With r below d, v stays under 2^48 and each partial quotient under 2^16, so hi and lo join
    // without overlap. For 0x10000 / 3, hi is 0 with r = 1, then 65536 / 3 gives lo = 21845 and r
    // = 1.
    uint64_t v = (r << 16) | (w >> 16);
    uint32_t hi = static_cast<uint32_t>(v / d);
    r = v % d;
    v = (r << 16) | (w & 0xFFFF);
    uint32_t lo = static_cast<uint32_t>(v / d);
    r = v % d;
    q[i] = (hi << 16) | lo;
  }
  return static_cast<uint32_t>(r);
}

uint32_t BigNumDivSmallBits(uint32_t* q, const uint32_t* a, uint32_t d, int n) {
  if (n <= 0 || d == 0) return 0;
  uint64_t r = 0;
  for (int i = n - 1; i >= 0; --i) {
    uint32_t w = a[i];
    uint32_t qw = 0;
    for (int bit = 31; bit >= 0; --bit) {
      // r was below d, so it is now below 2d and one subtraction is enough. It can need 33 bits,
      // hence the 64-bit type.
      r = (r << 1) | ((w >> bit) & 1);
      qw <<= 1;
      if (r >= d) {
        r -= d;
        qw |= 1;
      }
    }
    q[i] = qw;
  }
  return static_cast<uint32_t>(r);
}

uint32_t BigNumModSmall(const uint32_t* a, uint32_t d, int n) {
  if (n <= 0 || d == 0) return 0;
  uint64_t r = 0;
  for (int i = n - 1; i >= 0; --i)
    for (int bit = 31; bit >= 0; --bit) {
      r = (r << 1) | ((a[i] >> bit) & 1);
      if (r >= d) r -= d;
    }
  return static_cast<uint32_t>(r);
}

int BigNumDiv(uint32_t* q, uint32_t* r, const uint32_t* a, int an, const uint32_t* m, int mn) {
  if (mn <= 0 || mn > kMax || an < 0 || an > kMaxDouble) return -1;
  const int md = BigNumDigits(m, mn);
  if (md == 0) return -1;
  const int ad = BigNumDigits(a, an);

  uint32_t quot[kMaxDouble] = {};
  uint32_t rem[kMax] = {};
  // The extra word takes the bits that normalising shifts out of the dividend's top.
  uint32_t un[kMaxDouble + 1] = {};
  uint32_t vn[kMax] = {};
  WipeOnExit<decltype(quot)> w1{quot};
  WipeOnExit<decltype(rem)> w2{rem};
  WipeOnExit<decltype(un)> w3{un};
  WipeOnExit<decltype(vn)> w4{vn};

  // The long division reads the divisor's second word, so a one-word divisor has to be handled
  // here.
  if (md == 1) {
    rem[0] = BigNumDivDigit(quot, a, m[0], ad);
  } else if (ad < md || (ad == md && BigNumCmp(a, m, md) < 0)) {
    BigNumAssign(rem, a, ad);
  } else {
    // Normalise so that the divisor's top word has its top bit set.
    const int shift = 31 - TopBit(m[md - 1]);
    // Scaling both numbers by 2^shift leaves the quotient unchanged and scales the remainder,
    // which is shifted back at the end. A top word of 0x00FFFFFF gives shift = 8.
    BigNumLShift(vn, m, shift, md);
    un[ad] = BigNumLShift(un, a, shift, ad);
    const uint64_t vTop = vn[md - 1];
    const uint64_t vNext = vn[md - 2];
    // Each pass produces one quotient word and leaves a partial remainder smaller than vn, which
    // keeps the next estimate close to the true word.
    for (int j = ad - md; j >= 0; --j) {
      uint64_t num = (static_cast<uint64_t>(un[j + md]) << 32) | un[j + md - 1];
      uint64_t qhat = num / vTop;
      uint64_t rhat = num % vTop;
      // An estimate from the top divisor word can be too large but not too small; testing the
      // second word brings it to at most one too large. Once rhat exceeds 32 bits, rhat << 32
      // would lose bits and the test could no longer hold, so the loop stops.
      while (qhat >> 32 || qhat * vNext > ((rhat << 32) | un[j + md - 2])) {
        --qhat;
        rhat += vTop;
        if (rhat >> 32) break;
      }
      // un[j .. j + md] -= qhat * vn.
      uint64_t carry = 0;
      int64_t borrow = 0;
      for (int i = 0; i < md; ++i) {
        uint64_t p = qhat * vn[i] + carry;
        carry = p >> 32;
        // The lowest possible value, 0 - 1 - 0xFFFFFFFF = -2^32, still stores the right word, 0,
        // with a borrow of 1.
        int64_t t = static_cast<int64_t>(un[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
        un[i + j] = static_cast<uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
      }
      int64_t t = static_cast<int64_t>(un[j + md]) - borrow - static_cast<int64_t>(carry);
      un[j + md] = static_cast<uint32_t>(t);
      if (t < 0) {
        // qhat was one too large: add the divisor back.
        --qhat;
        uint64_t c = 0;
        for (int i = 0; i < md; ++i) {
          uint64_t s = static_cast<uint64_t>(un[i + j]) + vn[i] + c;
          un[i + j] = static_cast<uint32_t>(s);
          c = s >> 32;
        }
        // The top word had wrapped to 0xFFFFFFFF; the carry returns it to 0, and the carry beyond
        // that is dropped on purpose.
        un[j + md] = static_cast<uint32_t>(un[j + md] + c);
      }
      quot[j] = static_cast<uint32_t>(qhat);
    }
    BigNumRShift(rem, un, shift, md);
    // Tested because a shift of 0 would turn this into a shift by 32.
    if (shift) rem[md - 1] |= un[md] << (32 - shift);
  }

  // quot and rem started as zeros, so the copies also clear the upper words of q and r.
  if (q) BigNumAssign(q, quot, an);
  if (r) BigNumAssign(r, rem, mn);
  return 0;
}

int BigNumMod(uint32_t* out, const uint32_t* a, int an, const uint32_t* m, int mn) {
  return BigNumDiv(nullptr, out, a, an, m, mn);
}

// ---- modular arithmetic ------------------------------------------------------------------

int BigNumModMult(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint32_t* m, int n) {
  if (!InRange(n) || BigNumIsZero(m, n)) return -1;
  uint32_t t[kMaxDouble];
  WipeOnExit<decltype(t)> wipe{t};
  // Cannot fail, as n was checked, and it fills all 2n words that the reduction reads.
  BigNumMult(t, a, b, n);
  return BigNumMod(out, t, 2 * n, m, n);
}

int BigNumModExp(uint32_t* out, const uint32_t* base, const uint32_t* e, const uint32_t* m, int n) {
  if (!InRange(n) || BigNumIsZero(m, n)) return -1;
  uint32_t b[kMax] = {};
  uint32_t x[kMax] = {};
  uint32_t t[kMaxDouble] = {};
  WipeOnExit<decltype(b)> w1{b};
  WipeOnExit<decltype(x)> w2{x};
  WipeOnExit<decltype(t)> w3{t};
  const int md = BigNumDigits(m, n);
  const int ed = BigNumDigits(e, n);
  if (ed == 0) {
    // base^0 = 1, reduced: 0 modulo 1.
    BigNumAssignDigit(x, BigNumCmpDigit(m, 1, n) == 0 ? 0 : 1, n);
    BigNumAssign(out, x, n);
    return 0;
  }
  // Work on the modulus's significant words; the base is reduced first.
  BigNumMod(b, base, n, m, md);
  BigNumAssign(x, b, md);
  // x already stands for the exponent's top bit, so the scan starts one bit lower; if that was bit
  // 0, the inner loop is skipped for this word. For e = 5 (binary 101), x goes from b to b^2, then
  // b^4, then b^5.
  int bit = TopBit(e[ed - 1]) - 1;
  for (int word = ed - 1; word >= 0; --word, bit = 31) {
    for (; bit >= 0; --bit) {
      BigNumMult(t, x, x, md);
      // Reducing after each product keeps x within md words, so the next product fits in t.
      BigNumMod(x, t, 2 * md, m, md);
      if ((e[word] >> bit) & 1) {
        BigNumMult(t, x, b, md);
        BigNumMod(x, t, 2 * md, m, md);
      }
    }
  }
  BigNumZeroize(x + md, n - md);
  BigNumAssign(out, x, n);
  return 0;
}

int BigNumModInv(uint32_t* out, const uint32_t* a, const uint32_t* m, int n) {
  if (!InRange(n)) return -1;
  if (BigNumIsZero(m, n)) {
    BigNumAssignDigit(out, 1, n);
    return 0;
  }
  // Extended Euclid on non-negative cofactors; the sign alternates with each step.
  uint32_t u1[kMax] = {}, u3[kMax] = {}, v1[kMax] = {}, v3[kMax] = {};
  uint32_t q[kMax] = {}, t3[kMax] = {}, t1[kMaxDouble] = {};
  WipeOnExit<decltype(u1)> w1{u1};
  WipeOnExit<decltype(u3)> w2{u3};
  WipeOnExit<decltype(v1)> w3{v1};
  WipeOnExit<decltype(v3)> w4{v3};
  WipeOnExit<decltype(q)> w5{q};
  WipeOnExit<decltype(t3)> w6{t3};
  WipeOnExit<decltype(t1)> w7{t1};
  // Throughout, u1 * a equals plus or minus u3 modulo m, and likewise v1 and v3. For a = 3, m = 7,
  // (u1, u3) runs (1, 3), (0, 7), (1, 3), (2, 1); after three steps the sign is negative, so the
  // result is 7 - 2 = 5, and 3 * 5 = 15 leaves 1 modulo 7.
  u1[0] = 1;
  BigNumMod(u3, a, n, m, n);
  BigNumAssign(v3, m, n);
  bool negative = false;
  while (!BigNumIsZero(v3, n)) {
    // In the first pass u3 is below v3 = m, so q is 0 and the pairs merely swap.
    BigNumDiv(q, t3, u3, n, v3, n);
    BigNumMult(t1, q, v1, n);
    BigNumAdd(t1, t1, u1, n);  // stays below m: the high words are zero
    BigNumAssign(u1, v1, n);
    BigNumAssign(v1, t1, n);
    BigNumAssign(u3, v3, n);
    BigNumAssign(v3, t3, n);
    negative = !negative;
  }
  // u3 has become gcd(a, m).
  if (BigNumCmpDigit(u3, 1, n) != 0) {
    BigNumZeroize(out, n);
    return -1;
  }
  if (negative) BigNumSub(u1, m, u1, n);
  BigNumMod(out, u1, n, m, n);  // m = 1 gives 0
  return 0;
}

int BigNumGcd(uint32_t* out, const uint32_t* a, const uint32_t* b, int n) {
  if (!InRange(n)) return -1;
  uint32_t x[kMax], y[kMax], r[kMax];
  WipeOnExit<decltype(x)> w1{x};
  WipeOnExit<decltype(y)> w2{y};
  WipeOnExit<decltype(r)> w3{r};
  BigNumAssign(x, a, n);
  BigNumAssign(y, b, n);
  // A smaller x is swapped into place by the first pass: 12 and 18 become (18, 12), (12, 6), (6,
  // 0), giving 6.
  while (!BigNumIsZero(y, n)) {
    BigNumMod(r, x, n, y, n);
    BigNumAssign(x, y, n);
    BigNumAssign(y, r, n);
  }
  BigNumAssign(out, x, n);
  return 0;
}

// ---- single-word helpers -----------------------------------------------------------------

void DigitMult(uint32_t out[2], uint32_t a, uint32_t b) {
  uint64_t p = static_cast<uint64_t>(a) * b;
  out[0] = static_cast<uint32_t>(p);
  out[1] = static_cast<uint32_t>(p >> 32);
}

int DigitModMult(uint32_t* out, uint32_t a, uint32_t b, uint32_t m) {
  if (m == 0) {
    *out = 0;
    return -1;
  }
  *out = static_cast<uint32_t>(static_cast<uint64_t>(a) * b % m);
  return 0;
}

int DigitModExp(uint32_t* out, uint32_t base, uint32_t e, uint32_t m) {
  if (m == 0) {
    *out = 0;
    return -1;
  }
  // Written as 1 % m so that a modulus of 1 yields 0.
  uint64_t x = 1 % m;
  uint64_t b = base % m;
  for (; e; e >>= 1) {
    // Both factors are below m, so the product fits 64 bits. For base 3, e = 5, m = 7, x becomes
    // 3, b passes through 2 and 4, and x ends as 3 * 4 % 7 = 5.
    if (e & 1) x = x * b % m;
    b = b * b % m;
  }
  *out = static_cast<uint32_t>(x);
  return 0;
}

int DigitModExpLeft(uint32_t* out, uint32_t base, uint32_t e, uint32_t m) {
  if (m == 0) {
    *out = 0;
    return -1;
  }
  uint64_t x = 1 % m;
  const uint64_t b = base % m;
  if (e) {
    x = b;
    // The top bit is covered by x = b; e = 0 must not reach TopBit.
    for (int bit = TopBit(e) - 1; bit >= 0; --bit) {
      x = x * x % m;
      if ((e >> bit) & 1) x = x * b % m;
    }
  }
  *out = static_cast<uint32_t>(x);
  return 0;
}

int DigitModInv(uint32_t* out, uint32_t a, uint32_t m) {
  if (m == 0) {
    *out = 1;
    return 0;
  }
  // Same scheme and sign rule as BigNumModInv.
  uint64_t u1 = 1, u3 = a % m, v1 = 0, v3 = m;
  bool negative = false;
  while (v3) {
    uint64_t q = u3 / v3, t3 = u3 % v3, t1 = u1 + q * v1;
    u1 = v1;
    v1 = t1;
    u3 = v3;
    v3 = t3;
    negative = !negative;
  }
  if (u3 != 1) {
    *out = 0;
    return -1;
  }
  *out = static_cast<uint32_t>((negative ? m - u1 : u1) % m);
  return 0;
}

uint32_t DigitGcd(uint32_t a, uint32_t b) {
  while (b) {
    uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int DigitDivPair(uint32_t* quotient, uint32_t* remainder, const uint32_t v[2], uint32_t d) {
  if (!(d & 0x80000000u)) {
    *quotient = 0;
    *remainder = 0;
    return -1;
  }
  uint64_t value = (static_cast<uint64_t>(v[1]) << 32) | v[0];
  uint64_t q = value / d;
  *quotient = static_cast<uint32_t>(q);
  *remainder = static_cast<uint32_t>(value % d);
  // d is at least 2^31, so the quotient is below 2^33 and this is 0 or 1. For v = {0, 0x80000000}
  // and d = 0x80000000 the quotient is 2^32: low word 0, result 1.
  return static_cast<int>(q >> 32);
}

// ---- output ------------------------------------------------------------------------------

namespace {

void PrintWords(const uint32_t* a, int n, bool lines) {
  for (int i = n - 1, k = 0; i >= 0; --i, ++k) {
    if (lines && k > 0 && k % 8 == 0) fputs("\n", stdout);
    printf("%08x ", a[i]);
  }
  if (lines) fputs("\n", stdout);
}

}  // namespace

void BigNumPrint(const uint32_t* a, int n) { PrintWords(a, n, false); }
void BigNumPrintLines(const uint32_t* a, int n) { PrintWords(a, n, true); }
void BigNumPrintSignificant(const uint32_t* a, int n) { PrintWords(a, BigNumDigits(a, n), false); }
void BigNumPrintSignificantLines(const uint32_t* a, int n) { PrintWords(a, BigNumDigits(a, n), true); }

int BigNumToHexText(const uint32_t* a, int n, char* text, int size) {
  if (!text || size <= 0) return -1;
  text[0] = 0;
  const int digits = BigNumDigits(a, n);
  int length = 1;
  // Four bits make one hex digit. For {1, 0xABC} the top bit is 11, giving 11 / 4 + 1 = 3 digits
  // plus 8, and the text is abc00000001.
  if (digits > 0) length = (TopBit(a[digits - 1]) / 4 + 1) + 8 * (digits - 1);
  // Decided before any digit is written, so the snprintf calls below cannot truncate.
  if (length >= size) return -1;
  int pos = 0;
  if (digits == 0) {
    text[pos++] = '0';
  } else {
    pos += snprintf(text, static_cast<size_t>(size), "%x", a[digits - 1]);
    for (int i = digits - 2; i >= 0; --i)
      pos += snprintf(text + pos, static_cast<size_t>(size - pos), "%08x", a[i]);
  }
  text[pos] = 0;
  return pos;
}
