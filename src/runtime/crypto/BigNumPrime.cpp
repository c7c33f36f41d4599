/*
 * Tests numbers for primality with the Miller-Rabin method and supplies the random bases it needs.
 * Small primes settle the easy cases first; what remains is split as p - 1 = odd part * 2^s, and
 * each trial raises a random base to the odd part and squares it up to s - 1 times. One failed
 * trial proves p composite, while passing them makes it only probably prime. The random generator
 * is the shared state, one per thread.
 */
#include "runtime/crypto/BigNumPrime.h"

#include <chrono>
#include <iterator>
#include <random>
#include <utility>

#include "runtime/crypto/BigNum.h"
#include "runtime/crypto/SecureWipe.h"

namespace {

constexpr uint32_t kSmallPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41, 43,
                                     47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107};
constexpr int kDigitSmallPrimes = 8;  // 2 .. 19

std::mt19937_64& Generator() {
  // Being thread_local, it needs no lock, and BigNumRandomSeed affects only the calling thread.
  thread_local std::mt19937_64 generator([] {
    std::random_device device;
    uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    return seed ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }());
  return generator;
}

// 1 prime, 0 composite, -1 undecided by the small primes (first `count` of them).
int SmallPrimeVerdict(uint32_t p, int count) {
  if (p < 2) return 0;
  for (int i = 0; i < count; ++i) {
    // Equality comes before divisibility, or 7 would be called composite for dividing itself.
    if (p == kSmallPrimes[i]) return 1;
    if (p % kSmallPrimes[i] == 0) return 0;
  }
  return -1;
}

}  // namespace

uint32_t BigNumRandomDigit(uint32_t a, uint32_t b) {
  // The distribution requires a <= b; both ends are included.
  if (a > b) std::swap(a, b);
  std::uniform_int_distribution<uint32_t> distribution(a, b);
  return distribution(Generator());
}

void BigNumRandomSeed(uint64_t seed) { Generator().seed(seed); }

int DigitIsProbablePrime(uint32_t p, int trials) {
  int verdict = SmallPrimeVerdict(p, kDigitSmallPrimes);
  if (verdict >= 0) return verdict;
  // p is odd and at least 23 here, so p - 1 is even and the base range 2 to p - 2 is not empty.
  uint32_t d = p - 1;
  int s = 0;
  while (!(d & 1)) {
    d >>= 1;
    ++s;
  }
  for (int t = 0; t < trials; ++t) {
    uint32_t x;
    DigitModExp(&x, BigNumRandomDigit(2, p - 2), d, p);
    if (x == 1 || x == p - 1) continue;
    bool passed = false;
    // For p = 25, d = 3 and s = 3: base 2 gives 8, then 14 and 21, never 24, so 25 is composite.
    for (int j = 1; j < s && !passed; ++j) {
      DigitModMult(&x, x, x, p);
      if (x == p - 1) passed = true;
      else if (x == 1) return 0;
    }
    if (!passed) return 0;
  }
  return 1;
}

int BigNumIsProbablePrime(const uint32_t* p, int n, int trials) {
  if (n <= 0 || n > kBigNumMaxDigits) return -1;
  const int pd = BigNumDigits(p, n);
  if (pd == 0) return 0;
  if (pd == 1) {
    int verdict = SmallPrimeVerdict(p[0], static_cast<int>(std::size(kSmallPrimes)));
    if (verdict >= 0) return verdict;
  } else {
    if (!(p[0] & 1)) return 0;
    for (uint32_t q : kSmallPrimes)
      if (q != 2 && BigNumModDigit(p, q, pd) == 0) return 0;
  }

  uint32_t pm1[kBigNumMaxDigits] = {}, r[kBigNumMaxDigits] = {}, base[kBigNumMaxDigits] = {},
           x[kBigNumMaxDigits] = {};
  BigNumSubDigit(pm1, p, 1, pd);
  // p - 1 = r * 2^s with r odd.
  int s = 0;
  int zeroWords = 0;
  while (pm1[zeroWords] == 0) ++zeroWords;
  // p is odd and above 1, so a non-zero word exists. For p = 2^32 + 1, pm1 is {0, 1}, giving s =
  // 32 and r = 1.
  s = 32 * zeroWords + __builtin_ctz(pm1[zeroWords]);
  BigNumAssign(r, pm1 + zeroWords, pd - zeroWords);
  BigNumRShift(r, r, s % 32, pd);

  int result = 1;
  for (int t = 0; t < trials && result; ++t) {
    // A single-word base below p: for a one-word p in [2, p - 2].
    base[0] = BigNumRandomDigit(2, pd == 1 ? p[0] - 2 : 0xFFFFFFFFu);
    BigNumModExp(x, base, r, p, pd);
    if (BigNumCmpDigit(x, 1, pd) == 0 || BigNumCmp(x, pm1, pd) == 0) continue;
    bool passed = false;
    for (int j = 1; j < s && !passed; ++j) {
      BigNumModMult(x, x, x, p, pd);
      if (BigNumCmp(x, pm1, pd) == 0) passed = true;
      else if (BigNumCmpDigit(x, 1, pd) == 0) break;
    }
    // Recorded rather than returned, so that the wipes below still run.
    if (!passed) result = 0;
  }
  hx::SecureWipe(pm1, sizeof pm1);
  hx::SecureWipe(r, sizeof r);
  hx::SecureWipe(base, sizeof base);
  hx::SecureWipe(x, sizeof x);
  return result;
}
