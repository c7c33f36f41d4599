// The multi-precision routines, checked against GMP on random operands (fixed seeds) and on
// the cases that break such code: all-ones words, zero top words, divisors that need the
// quotient estimate corrected, aliasing of outputs and inputs.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/crypto/BigNum.h"
#include "runtime/crypto/BigNumObject.h"
#include "runtime/crypto/BigNumPrime.h"
#include "runtime/crypto/VMKeyAgreement.h"
#include "runtime/crypto/VMMinimalRandom.h"

namespace {

using Words = std::vector<uint32_t>;

// Owns one GMP integer and converts it to and from word arrays, least significant word first,
// which is the order the tested routines use. It supplies the expected values, so a mistake in Set
// or Get would show up as a failure in nearly any differential test.
class Mpz {
 public:
  Mpz() { mpz_init(m_v); }
  explicit Mpz(const Words& w) : Mpz() { Set(w.data(), static_cast<int>(w.size())); }
  // Initialises m_v itself instead of delegating to Mpz(), since mpz_init_set_str already does the
  // initialisation and a second one would leak the first.
  explicit Mpz(const char* text, int base = 10) { mpz_init_set_str(m_v, text, base); }
  ~Mpz() { mpz_clear(m_v); }
  // A copied mpz_t would share its limb memory with the source, and both destructors would then
  // clear it. Helpers therefore take Mpz by reference.
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  void Set(const uint32_t* w, int n) { mpz_import(m_v, static_cast<size_t>(n), -1, 4, 0, 0, w); }
  // The low n words (the value taken modulo 2^(32n)).
  Words Get(int n) const {
    // mpz_export writes the whole value whatever n is, so the buffer has room for two 32-bit words
    // per limb besides the n zero words that pad a short value. The resize below then cuts to n:
    // 2^32 + 5 with n = 1 gives {5}. The sign is not exported, so a negative value must be reduced
    // with mpz_mod first.
    Words w(static_cast<size_t>(n) + mpz_size(m_v) * 2 + 1, 0);
    size_t count = 0;
    mpz_export(w.data(), &count, -1, 4, 0, 0, m_v);
    w.resize(static_cast<size_t>(n));
    return w;
  }
  std::string Text() const {
    // With a null buffer GMP allocates the string through its own allocator, which is malloc by
    // default, hence the free below.
    char* s = mpz_get_str(nullptr, 10, m_v);
    std::string text(s);
    free(s);
    return text;
  }
  mpz_ptr v() { return m_v; }
  mpz_srcptr v() const { return m_v; }

 private:
  mpz_t m_v;
};

// A random number of n words: 0 to n significant words of random, all-ones, sparse or
// single-bit patterns.
Words RandomNumber(std::mt19937_64& rng, int n, int minDigits = 0) {
  Words w(static_cast<size_t>(n), 0);
  // Picks a length from minDigits to n inclusive: n = 5 with minDigits = 1 gives 1 + (0 to 4).
  // Words above that length stay zero, which exercises operands with zero top words.
  int digits = minDigits + static_cast<int>(rng() % static_cast<uint64_t>(n - minDigits + 1));
  // Values 3 to 7 fall to the default case, so five numbers in eight are plain random and each
  // special pattern gets one in eight.
  int pattern = static_cast<int>(rng() % 8);
  for (int i = 0; i < digits; ++i) {
    uint32_t r = static_cast<uint32_t>(rng());
    switch (pattern) {
      case 0: w[static_cast<size_t>(i)] = 0xFFFFFFFFu; break;
      case 1: w[static_cast<size_t>(i)] = (r % 3 == 0) ? 0 : (r % 3 == 1 ? 0xFFFFFFFFu : r); break;
      case 2: w[static_cast<size_t>(i)] = (r & 1) ? 0x80000000u : r >> 16; break;
      default: w[static_cast<size_t>(i)] = r; break;
    }
  }
  // Keeps the chosen length exact when the pattern left the top word zero. It also means that
  // minDigits = 1 guarantees a nonzero number, which callers need for a divisor or modulus.
  if (digits > 0 && w[static_cast<size_t>(digits - 1)] == 0) w[static_cast<size_t>(digits - 1)] = 1;
  return w;
}

std::string Text(const Words& w) { return Mpz(w).Text(); }

int RandomSize(std::mt19937_64& rng, int max = kBigNumMaxDigits) { return 1 + static_cast<int>(rng() % static_cast<uint64_t>(max)); }

// Mixes divisors of at most 16 bits, the all-ones word, words of varying length and full random
// words, because the word divisions may take different paths by divisor size. Zero is replaced by
// 1, so a caller can divide by the result without a check.
uint32_t RandomDivisorWord(std::mt19937_64& rng) {
  uint32_t d = static_cast<uint32_t>(rng());
  switch (rng() % 4) {
    case 0: d &= 0xFFFF; break;
    case 1: d = 0xFFFFFFFFu; break;
    case 2: d >>= rng() % 32; break;
    default: break;
  }
  return d ? d : 1;
}

}  // namespace

// ---- the cases the routines must get right by construction ---------------------------------

TEST(BigNumTest, EdgeCases) {
  const uint32_t a[2] = {5, 7}, b[2] = {5, 7};
  EXPECT_EQ(BigNumCmp(a, b, 2), 0);
  // A length of zero is an error for these two, reported as -1, but BigNumCmpDigit answers 0 for
  // it. A caller that tests the result as a plain truth value would take -1 for a yes.
  EXPECT_EQ(BigNumIsZero(a, 0), -1);
  EXPECT_EQ(BigNumEqual(a, b, 0), -1);
  EXPECT_EQ(BigNumCmpDigit(a, 5, 0), 0);

  uint32_t ones[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, one[4] = {1, 0, 0, 0}, sum[4];
  // 2^128 - 1 plus 1 is 2^128: the carry has to run through four words, leaving them zero and
  // returning 1.
  EXPECT_EQ(BigNumAdd(sum, ones, one, 4), 1u);
  EXPECT_EQ(BigNumIsZero(sum, 4), 1);

  uint32_t base[1] = {3}, e[1] = {5}, m[1] = {7}, out[1];
  // 3^5 = 243 = 34 * 7 + 5.
  ASSERT_EQ(BigNumModExp(out, base, e, m, 1), 0);
  EXPECT_EQ(out[0], 5u);

  uint32_t num[3] = {0x12345678, 0x9abcdef0, 0x0fedcba9}, q1[3], q2[3], r[1], d[1] = {0x10001};
  uint32_t rem = BigNumDivDigit(q1, num, d[0], 3);
  // The long division with a one-word divisor must give the same quotient and remainder as the
  // single-word routine.
  ASSERT_EQ(BigNumDiv(q2, r, num, 3, d, 1), 0);
  EXPECT_EQ(r[0], rem);
  EXPECT_EQ(std::memcmp(q1, q2, sizeof q1), 0);
  uint32_t zero[2] = {0, 0};
  EXPECT_EQ(BigNumDiv(q2, r, num, 3, zero, 2), -1);
  EXPECT_EQ(BigNumMod(r, num, 3, zero, 1), -1);

  // Shifts: k >= 32 does nothing.
  uint32_t s[2] = {0x80000001, 0x40000000};
  EXPECT_EQ(BigNumLShift(s, s, 32, 2), 0u);
  EXPECT_EQ(s[0], 0x80000001u);
  // The low word 0x80000001 shifted by 2 keeps 4 and passes its top bits, binary 10, up as 2. The
  // high word 0x40000000 loses its set bit, which comes back as the return value 1.
  EXPECT_EQ(BigNumLShift(s, s, 2, 2), 1u);
  EXPECT_EQ(s[0], 0x00000004u);
  EXPECT_EQ(s[1], 0x00000002u);
  // The bits shifted out are returned at the top of a word. The low word is now 4, binary 100, so
  // its three lowest bits come back as 4 << 29 = 0x80000000.
  EXPECT_EQ(BigNumRShift(s, s, 3, 2), 0x80000000u);

  // A zero multiplier gives zero, whatever the output held.
  uint32_t product[2] = {0xDEAD, 0xBEEF};
  EXPECT_EQ(BigNumMultDigit(product, a, 0, 2), 0u);
  EXPECT_EQ(BigNumIsZero(product, 2), 1);

  // Division by a zero word gives 0 and leaves the quotient alone.
  uint32_t q[2] = {9, 9};
  EXPECT_EQ(BigNumDivDigit(q, a, 0, 2), 0u);
  EXPECT_EQ(BigNumDivSmall(q, a, 0, 2), 0u);
  EXPECT_EQ(BigNumModDigit(a, 0, 2), 0u);
  EXPECT_EQ(q[0], 9u);
}

TEST(BigNumTest, CompareAssignAndCount) {
  struct Case {
    Words a;
    uint32_t d;
    int cmpDigit;
    int digits;
  };
  // The value {0, 1, 0} is 2^32, one more than the digit 0xFFFFFFFF, so a comparison that looked
  // at the lowest word alone would get it wrong. Zero counts as having no digits.
  const Case cases[] = {
      {{5, 0, 0}, 5, 0, 1},  {{5, 0, 0}, 6, -1, 1}, {{5, 0, 0}, 4, 1, 1},
      {{0, 1, 0}, 0xFFFFFFFF, 1, 2}, {{0, 0, 0}, 0, 0, 0}, {{0, 0, 7}, 9, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BigNumCmpDigit(c.a.data(), c.d, 3), c.cmpDigit) << Text(c.a) << " vs " << c.d;
    EXPECT_EQ(BigNumDigits(c.a.data(), 3), c.digits) << Text(c.a);
  }
  uint32_t x[3] = {1, 2, 3};
  // The upper words must be cleared too; the old 2 and 3 would otherwise remain part of the value.
  BigNumAssignDigit(x, 42, 3);
  EXPECT_EQ(Words(x, x + 3), (Words{42, 0, 0}));
  uint32_t y[3];
  BigNumAssign(y, x, 3);
  EXPECT_EQ(BigNumEqual(x, y, 3), 1);
  // y becomes {42, 0, 1}, which differs from x in the top word alone, so both the equality test
  // and the ordering have to reach the last word.
  y[2] = 1;
  EXPECT_EQ(BigNumEqual(x, y, 3), 0);
  EXPECT_EQ(BigNumCmp(x, y, 3), -1);
  EXPECT_EQ(BigNumCmp(y, x, 3), 1);
  BigNumZeroize(y, 3);
  EXPECT_EQ(BigNumIsZero(y, 3), 1);
}

// ---- differential tests against GMP -------------------------------------------------------

TEST(BigNumTest, AddSubShiftAndDigitProductsMatchGmp) {
  std::mt19937_64 rng(0x5eed01);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = RandomSize(rng);
    Words a = RandomNumber(rng, n), b = RandomNumber(rng, n);
    const uint32_t d = static_cast<uint32_t>(rng() % 3 == 0 ? 0xFFFFFFFFu : rng());
    const int k = static_cast<int>(rng() % 32);
    // When set, the output array is also the first operand, so a routine that stored a word before
    // it had finished reading that word would give a wrong result.
    const bool alias = rng() & 1;
    Mpz A(a), B(b), modulus, expect;
    // modulus is 2^(32n), the first value that no longer fits n words. A true sum at or above it
    // means a carry of 1.
    mpz_ui_pow_ui(modulus.v(), 2, 32u * static_cast<unsigned>(n));
    SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);

    Words out = alias ? a : Words(static_cast<size_t>(n));
    uint32_t carry = BigNumAdd(out.data(), alias ? out.data() : a.data(), b.data(), n);
    mpz_add(expect.v(), A.v(), B.v());
    EXPECT_EQ(out, expect.Get(n));
    EXPECT_EQ(carry, mpz_cmp(expect.v(), modulus.v()) >= 0 ? 1u : 0u);

    out = alias ? a : Words(static_cast<size_t>(n));
    uint32_t borrow = BigNumSub(out.data(), alias ? out.data() : a.data(), b.data(), n);
    mpz_sub(expect.v(), A.v(), B.v());
    EXPECT_EQ(borrow, mpz_sgn(expect.v()) < 0 ? 1u : 0u);
    // A negative difference has to appear wrapped around 2^(32n), and mpz_mod gives a result that
    // is never negative. With n = 1, 3 - 5 = -2 becomes 0xFFFFFFFE with a borrow of 1.
    mpz_mod(expect.v(), expect.v(), modulus.v());
    EXPECT_EQ(out, expect.Get(n));

    out = a;
    carry = BigNumAddDigit(out.data(), out.data(), d, n);
    mpz_add_ui(expect.v(), A.v(), d);
    EXPECT_EQ(out, expect.Get(n));
    EXPECT_EQ(carry, mpz_cmp(expect.v(), modulus.v()) >= 0 ? 1u : 0u);

    out = a;
    borrow = BigNumSubDigit(out.data(), out.data(), d, n);
    mpz_sub_ui(expect.v(), A.v(), d);
    EXPECT_EQ(borrow, mpz_sgn(expect.v()) < 0 ? 1u : 0u);
    mpz_mod(expect.v(), expect.v(), modulus.v());
    EXPECT_EQ(out, expect.Get(n));

    // The filler exposes a routine that adds into the output without clearing it first.
    out = alias ? a : Words(static_cast<size_t>(n), 0x5A5A5A5A);
    uint32_t over = BigNumMultDigit(out.data(), alias ? out.data() : a.data(), d, n);
    mpz_mul_ui(expect.v(), A.v(), d);
    EXPECT_EQ(out, expect.Get(n));
    // The returned word is the one just above the n stored words, which is word n of the exact
    // product. The left shift below is checked the same way.
    EXPECT_EQ(over, expect.Get(n + 1)[static_cast<size_t>(n)]);

    out = a;
    uint32_t shiftedOut = BigNumLShift(out.data(), out.data(), k, n);
    mpz_mul_2exp(expect.v(), A.v(), static_cast<mp_bitcnt_t>(k));
    EXPECT_EQ(out, expect.Get(n));
    EXPECT_EQ(shiftedOut, expect.Get(n + 1)[static_cast<size_t>(n)]);

    out = a;
    shiftedOut = BigNumRShift(out.data(), out.data(), k, n);
    mpz_tdiv_q_2exp(expect.v(), A.v(), static_cast<mp_bitcnt_t>(k));
    EXPECT_EQ(out, expect.Get(n));
    // k = 0 is handled apart because low << (32 - k) would then shift a 32-bit word by 32, which
    // is undefined. For k = 4 and a low word of 0x1F, low is 0xF and the expected return is
    // 0xF0000000.
    uint32_t low = k ? a[0] & ((1u << k) - 1) : 0;
    EXPECT_EQ(shiftedOut, k ? low << (32 - k) : 0u);

    // Stops at the first failing trial, so that one fault does not print thousands of traces.
    if (HasFailure()) return;
  }
}

TEST(BigNumTest, ProductsMatchGmp) {
  std::mt19937_64 rng(0x5eed02);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = RandomSize(rng);
    Words a = RandomNumber(rng, n), b = RandomNumber(rng, n);
    // A product of two n-word numbers can take 2n words; the filler shows up if the routine leaves
    // a top word unwritten.
    Words out(2 * static_cast<size_t>(n), 0xCCCCCCCC);
    ASSERT_EQ(BigNumMult(out.data(), a.data(), b.data(), n), 0);
    Mpz A(a), B(b), expect;
    mpz_mul(expect.v(), A.v(), B.v());
    ASSERT_EQ(out, expect.Get(2 * n)) << "n " << n;
    // Squaring into an array that also holds the operand.
    Words square(2 * static_cast<size_t>(n), 0);
    std::copy(a.begin(), a.end(), square.begin());
    // The output and both operands are the same array here, so the routine cannot build its
    // product directly in the output without losing operand words.
    BigNumMult(square.data(), square.data(), square.data(), n);
    mpz_mul(expect.v(), A.v(), A.v());
    ASSERT_EQ(square, expect.Get(2 * n));
  }
}

TEST(BigNumTest, WordDivisionsMatchGmp) {
  std::mt19937_64 rng(0x5eed03);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = RandomSize(rng);
    Words a = RandomNumber(rng, n);
    // RandomDivisorWord never returns zero, which keeps GMP from dividing by zero; a zero divisor
    // is covered in EdgeCases.
    const uint32_t d = RandomDivisorWord(rng);
    Mpz A(a), q, r;
    mpz_tdiv_qr_ui(q.v(), r.v(), A.v(), d);
    const Words expectQ = q.Get(n);
    const uint32_t expectR = static_cast<uint32_t>(mpz_get_ui(r.v()));
    SCOPED_TRACE(testing::Message() << Text(a) << " / " << d);

    Words out(static_cast<size_t>(n), 0xAAAAAAAA);
    EXPECT_EQ(BigNumDivDigit(out.data(), a.data(), d, n), expectR);
    EXPECT_EQ(out, expectQ);
    EXPECT_EQ(BigNumModDigit(a.data(), d, n), expectR);
    out = a;
    // Division runs from the top word down, so writing the quotient over the dividend works
    // provided a word is read before it is stored. The next routine is checked in place as well.
    EXPECT_EQ(BigNumDivSmall(out.data(), out.data(), d, n), expectR);
    EXPECT_EQ(out, expectQ);
    out = a;
    EXPECT_EQ(BigNumDivSmallBits(out.data(), out.data(), d, n), expectR);
    EXPECT_EQ(out, expectQ);
    EXPECT_EQ(BigNumModSmall(a.data(), d, n), expectR);
    if (HasFailure()) return;
  }
}

TEST(BigNumTest, LongDivisionMatchesGmp) {
  std::mt19937_64 rng(0x5eed04);
  for (int trial = 0; trial < 4000; ++trial) {
    const int mn = RandomSize(rng);
    // The dividend may be twice as long as the largest modulus, because reducing a full product
    // needs that. It may also be shorter than the divisor, in which case the quotient can be zero
    // and the remainder the dividend itself.
    const int an = RandomSize(rng, 2 * kBigNumMaxDigits);
    Words m = RandomNumber(rng, mn, 1);
    Words a;
    if (trial % 4 == 0 && an >= mn) {
      // a = m * q + r with r close to m, where the quotient estimate needs correcting.
      Words qw = RandomNumber(rng, an - mn + 1);
      Mpz M(m), Q(qw), R, A;
      mpz_mul(A.v(), M.v(), Q.v());
      // r = m - 1 is the largest remainder there is: one more would raise the quotient by 1, so an
      // estimate that is slightly off shows at once.
      mpz_sub_ui(R.v(), M.v(), 1);
      mpz_add(A.v(), A.v(), R.v());
      // q has an - mn + 1 words, so m * q can need one word more than an. Cutting it to an words
      // keeps the dividend in range, and the expected values are computed from the cut number.
      mpz_fdiv_r_2exp(A.v(), A.v(), 32u * static_cast<unsigned>(an));
      a = A.Get(an);
    } else {
      a = RandomNumber(rng, an);
    }
    if (BigNumIsZero(m.data(), mn)) m[0] = 1;
    Mpz A(a), M(m), q, r;
    mpz_tdiv_qr(q.v(), r.v(), A.v(), M.v());
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << Text(a) << " / " << Text(m));

    Words qOut(static_cast<size_t>(an), 0x77777777), rOut(static_cast<size_t>(mn), 0x77777777);
    ASSERT_EQ(BigNumDiv(qOut.data(), rOut.data(), a.data(), an, m.data(), mn), 0);
    // The quotient has as many words as the dividend, so its unused top words must be written as
    // zero and not left at the filler.
    EXPECT_EQ(qOut, q.Get(an));
    EXPECT_EQ(rOut, r.Get(mn));
    // The remainder may be written over the dividend's first words.
    Words inPlace = a;
    // The array serves as the dividend of an words and then as the remainder of mn words, so it
    // needs the larger of the two lengths.
    inPlace.resize(static_cast<size_t>(std::max(an, mn)), 0);
    ASSERT_EQ(BigNumMod(inPlace.data(), inPlace.data(), an, m.data(), mn), 0);
    EXPECT_EQ(Words(inPlace.begin(), inPlace.begin() + mn), r.Get(mn));
    if (HasFailure()) return;
  }
}

TEST(BigNumTest, ModularArithmeticMatchesGmp) {
  std::mt19937_64 rng(0x5eed05);
  for (int trial = 0; trial < 1500; ++trial) {
    const int n = RandomSize(rng);
    Words a = RandomNumber(rng, n), b = RandomNumber(rng, n), m = RandomNumber(rng, n, 1);
    if (BigNumIsZero(m.data(), n)) m[0] = 1;
    Mpz A(a), B(b), M(m), expect;
    SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n << " m " << Text(m));

    Words out(static_cast<size_t>(n));
    // a and b are not reduced first and may exceed m, so the routine has to cope with operands
    // larger than the modulus.
    ASSERT_EQ(BigNumModMult(out.data(), a.data(), b.data(), m.data(), n), 0);
    mpz_mul(expect.v(), A.v(), B.v());
    mpz_mod(expect.v(), expect.v(), M.v());
    EXPECT_EQ(out, expect.Get(n));

    ASSERT_EQ(BigNumGcd(out.data(), a.data(), b.data(), n), 0);
    mpz_gcd(expect.v(), A.v(), B.v());
    EXPECT_EQ(out, expect.Get(n));

    out = a;
    int inverse = BigNumModInv(out.data(), out.data(), m.data(), n);
    // mpz_invert returns zero when a and m share a factor. The tested routine must then return -1
    // and clear its output, even though the output held the operand.
    if (mpz_invert(expect.v(), A.v(), M.v())) {
      EXPECT_EQ(inverse, 0);
      EXPECT_EQ(out, expect.Get(n));
    } else {
      EXPECT_EQ(inverse, -1);
      EXPECT_EQ(BigNumIsZero(out.data(), n), 1);
    }

    // Exponents of up to three words over every operand size, and a few of full size.
    const int en = trial % 100 == 0 ? n : std::min(n, 1 + static_cast<int>(rng() % 3));
    Words e(static_cast<size_t>(n), 0);
    Words ew = RandomNumber(rng, en);
    std::copy(ew.begin(), ew.end(), e.begin());
    Mpz E(e);
    out = a;
    ASSERT_EQ(BigNumModExp(out.data(), out.data(), e.data(), m.data(), n), 0);
    mpz_powm(expect.v(), A.v(), E.v(), M.v());
    EXPECT_EQ(out, expect.Get(n)) << "e " << Text(e);
    if (HasFailure()) return;
  }
}

TEST(BigNumTest, ModularCornerCases) {
  const uint32_t zero[2] = {0, 0}, one[2] = {1, 0}, seven[2] = {7, 0}, ten[2] = {10, 0}, big[2] = {12, 0};
  uint32_t out[2];
  EXPECT_EQ(BigNumModExp(out, seven, zero, ten, 2), 0);  // x^0 = 1
  EXPECT_EQ(Words(out, out + 2), (Words{1, 0}));
  EXPECT_EQ(BigNumModExp(out, seven, zero, one, 2), 0);  // ... which is 0 modulo 1
  EXPECT_EQ(Words(out, out + 2), (Words{0, 0}));
  EXPECT_EQ(BigNumModExp(out, big, one, ten, 2), 0);  // the base is reduced first
  EXPECT_EQ(Words(out, out + 2), (Words{2, 0}));
  // A zero modulus and a zero length are both errors here, while BigNumModInv below accepts a zero
  // modulus and answers 1.
  EXPECT_EQ(BigNumModExp(out, seven, one, zero, 2), -1);
  EXPECT_EQ(BigNumModExp(out, seven, one, ten, 0), -1);
  EXPECT_EQ(BigNumModMult(out, seven, seven, zero, 2), -1);

  EXPECT_EQ(BigNumModInv(out, seven, zero, 2), 0);  // modulo zero: 1
  EXPECT_EQ(Words(out, out + 2), (Words{1, 0}));
  EXPECT_EQ(BigNumModInv(out, seven, one, 2), 0);  // modulo one: 0
  EXPECT_EQ(Words(out, out + 2), (Words{0, 0}));
  const uint32_t four[2] = {4, 0};
  EXPECT_EQ(BigNumModInv(out, four, ten, 2), -1);  // gcd 2: no inverse
  EXPECT_EQ(BigNumModInv(out, seven, ten, 2), 0);
  // 7 * 3 = 21 = 2 * 10 + 1.
  EXPECT_EQ(out[0], 3u);
  EXPECT_EQ(BigNumGcd(out, zero, zero, 2), 0);
  // The gcd of zero and zero is defined as zero and counts as success.
  EXPECT_EQ(BigNumIsZero(out, 2), 1);
}

TEST(BigNumTest, RefusesOperandsBeyondTheTemporaries) {
  // One word past the limit. The input arrays are large enough for this length, so a refusal comes
  // from the size check and not from a lack of data.
  const int n = kBigNumMaxDigits + 1;
  Words a(2 * n + 2, 3), m(n, 5), e(n, 1);
  Words out(2 * n + 2, 0xABCDABCD);
  // A refused call must not have written to its output, so out is compared with this copy after
  // the whole group of calls.
  const Words untouched = out;
  EXPECT_EQ(BigNumMult(out.data(), a.data(), a.data(), n), -1);
  EXPECT_EQ(BigNumDiv(out.data(), out.data(), a.data(), 4, m.data(), n), -1);
  // The dividend has its own limit, twice kBigNumMaxDigits, so one word beyond that is refused
  // even with a short divisor.
  EXPECT_EQ(BigNumDiv(out.data(), out.data(), a.data(), 2 * kBigNumMaxDigits + 1, m.data(), 3), -1);
  EXPECT_EQ(BigNumMod(out.data(), a.data(), 4, m.data(), n), -1);
  EXPECT_EQ(BigNumModMult(out.data(), a.data(), a.data(), m.data(), n), -1);
  EXPECT_EQ(BigNumModExp(out.data(), a.data(), e.data(), m.data(), n), -1);
  EXPECT_EQ(BigNumModInv(out.data(), a.data(), m.data(), n), -1);
  EXPECT_EQ(BigNumGcd(out.data(), a.data(), m.data(), n), -1);
  EXPECT_EQ(BigNumIsProbablePrime(m.data(), n, 5), -1);
  EXPECT_EQ(out, untouched);
  // The largest accepted sizes work.
  EXPECT_EQ(BigNumMult(out.data(), a.data(), a.data(), kBigNumMaxDigits), 0);
  // A null quotient pointer is allowed when the caller wants just the remainder.
  EXPECT_EQ(BigNumDiv(nullptr, out.data(), a.data(), 2 * kBigNumMaxDigits, m.data(), kBigNumMaxDigits), 0);
}

TEST(BigNumTest, SingleWordHelpers) {
  std::mt19937_64 rng(0x5eed06);
  for (int trial = 0; trial < 20000; ++trial) {
    uint32_t a = static_cast<uint32_t>(rng()), b = static_cast<uint32_t>(rng()), m = RandomDivisorWord(rng);
    uint32_t e = static_cast<uint32_t>(rng() >> (rng() % 33));
    // Makes a + b wrap to zero in 32 bits, a case that random pairs would hardly ever hit and that
    // DigitGcd must handle.
    if (trial % 7 == 0) b = static_cast<uint32_t>(0u - a);
    uint32_t pair[2];
    DigitMult(pair, a, b);
    // pair holds the low word first. The 64-bit product is an exact reference, since (2^32 - 1)^2
    // is less than 2^64.
    ASSERT_EQ((static_cast<uint64_t>(pair[1]) << 32) | pair[0], static_cast<uint64_t>(a) * b);
    uint32_t out = 0;
    ASSERT_EQ(DigitModMult(&out, a, b, m), 0);
    ASSERT_EQ(out, static_cast<uint64_t>(a) * b % m);

    Mpz expect, base, modulus;
    mpz_set_ui(base.v(), a);
    mpz_set_ui(modulus.v(), m);
    mpz_powm_ui(expect.v(), base.v(), e, modulus.v());
    ASSERT_EQ(DigitModExp(&out, a, e, m), 0);
    ASSERT_EQ(out, mpz_get_ui(expect.v())) << a << "^" << e << " mod " << m;
    // Both exponentiation routines take the same arguments and must agree with GMP.
    ASSERT_EQ(DigitModExpLeft(&out, a, e, m), 0);
    ASSERT_EQ(out, mpz_get_ui(expect.v())) << a << "^" << e << " mod " << m;

    int inverse = DigitModInv(&out, a, m);
    if (mpz_invert(expect.v(), base.v(), modulus.v())) {
      ASSERT_EQ(inverse, 0);
      ASSERT_EQ(out, mpz_get_ui(expect.v())) << a << " mod " << m;
    } else {
      ASSERT_EQ(inverse, -1) << a << " mod " << m;
    }

    Mpz g, x, y;
    mpz_set_ui(x.v(), a);
    mpz_set_ui(y.v(), b);
    mpz_gcd(g.v(), x.v(), y.v());
    ASSERT_EQ(DigitGcd(a, b), mpz_get_ui(g.v())) << a << ", " << b;

    // The divisor needs its top bit set. The quotient is then below 2^64 / 2^31 = 2^33, so its bit
    // above the low word is 0 or 1, and that bit is the return value. Dividing 2^63 by 2^31 gives
    // 2^32: return 1, quotient 0.
    uint32_t d = static_cast<uint32_t>(rng()) | 0x80000000u, v[2] = {a, b}, quotient, remainder;
    uint64_t value = (static_cast<uint64_t>(b) << 32) | a;
    int high = DigitDivPair(&quotient, &remainder, v, d);
    ASSERT_EQ((static_cast<uint64_t>(high) << 32) | quotient, value / d);
    ASSERT_EQ(remainder, value % d);
  }
  uint32_t out = 9, rem = 9;
  const uint32_t v[2] = {1, 1};
  // Without the top bit set the divisor is refused with -1 and both outputs are cleared, which the
  // starting value 9 makes visible.
  EXPECT_EQ(DigitDivPair(&out, &rem, v, 0x7FFFFFFF), -1);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(rem, 0u);
  EXPECT_EQ(DigitModExp(&out, 5, 0, 7), 0);
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(DigitModMult(&out, 5, 3, 0), -1);
  EXPECT_EQ(DigitModInv(&out, 5, 0), 0);
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(DigitGcd(1, 0xFFFFFFFF), 1u);  // b = -a
  // 0u - 6 is 4294967290, which leaves 4 when divided by 6, so the gcd is 2 and not 6.
  EXPECT_EQ(DigitGcd(6, 0u - 6), 2u);
  EXPECT_EQ(DigitGcd(0, 0), 0u);
}

// ---- prime tests --------------------------------------------------------------------------

namespace {

// Sieve of Eratosthenes; n must be at least 2, since entries 0 and 1 are written without a check.
// Crossing out starts at i * i because a smaller multiple of i has a smaller prime factor and is
// already marked.
std::vector<bool> Sieve(size_t n) {
  std::vector<bool> prime(n, true);
  prime[0] = prime[1] = false;
  for (size_t i = 2; i * i < n; ++i)
    if (prime[i])
      for (size_t j = i * i; j < n; j += i) prime[j] = false;
  return prime;
}

// n has to be large enough for the value: Get drops higher words without notice, and a different
// number would then be tested.
int IsPrime(const Mpz& value, int n, int trials = 20) {
  Words w = value.Get(n);
  return BigNumIsProbablePrime(w.data(), n, trials);
}

}  // namespace

TEST(BigNumPrimeTest, SmallNumbersMatchASieve) {
  // The prime tests draw random bases, so a fixed seed makes a failure repeatable.
  BigNumRandomSeed(1);
  const size_t limit = 20000;
  auto prime = Sieve(limit);
  for (uint32_t p = 0; p < limit; ++p) {
    ASSERT_EQ(DigitIsProbablePrime(p, 10), prime[p] ? 1 : 0) << p;
    // The zero top word checks that the multi-word test gives the same answer for a number shorter
    // than its array.
    uint32_t w[2] = {p, 0};
    ASSERT_EQ(BigNumIsProbablePrime(w, 2, 10), prime[p] ? 1 : 0) << p;
  }
  // The primes of the trial divisions are prime themselves, with or without trials.
  for (uint32_t p : {2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 97u, 101u, 103u, 107u}) {
    uint32_t w[1] = {p};
    // With zero trials no random base is tried, so the answer must not depend on the rounds.
    EXPECT_EQ(BigNumIsProbablePrime(w, 1, 0), 1) << p;
    if (p <= 19) {
      EXPECT_EQ(DigitIsProbablePrime(p, 0), 1) << p;
    }
  }
  EXPECT_EQ(DigitIsProbablePrime(9, 1), 0);
}

TEST(BigNumPrimeTest, MersenneNumbers) {
  BigNumRandomSeed(2);
  struct Case {
    unsigned exponent;
    int prime;
  };
  // The exponents are themselves prime, which is necessary but not sufficient for 2^p - 1 to be
  // prime, so the table mixes both outcomes. In binary these numbers are all ones, which strains
  // carries and quotient estimates.
  const Case cases[] = {{31, 1}, {59, 0}, {61, 1}, {67, 0}, {89, 1}, {101, 0}, {107, 1}, {127, 1}, {521, 1}, {523, 0}};
  for (const Case& c : cases) {
    Mpz m;
    mpz_ui_pow_ui(m.v(), 2, c.exponent);
    mpz_sub_ui(m.v(), m.v(), 1);
    EXPECT_EQ(IsPrime(m, kBigNumMaxDigits), c.prime) << "2^" << c.exponent << " - 1";
  }
  EXPECT_EQ(DigitIsProbablePrime(0x7FFFFFFF, 20), 1);
}

TEST(BigNumPrimeTest, CarmichaelNumbersAndStrongPseudoprimesAreComposite) {
  BigNumRandomSeed(3);
  // Each has no factor up to 107, so the Miller-Rabin rounds have to find it.
  const char* multiWord[] = {
      "3215031751",                 // 151 * 751 * 28351: strong pseudoprime to 2, 3, 5, 7; Carmichael
      "3825123056546413051",        // strong pseudoprime to every prime base up to 23
      "318665857834031151167461",   // strong pseudoprime to every prime base up to 37
      "1494567203952363107041",     // Carmichael (6k+1)(12k+1)(18k+1), k = 1048665
      "56052361",                   // Carmichael 211 * 421 * 631
      "25326001",                   // 2251 * 11251: strong pseudoprime to 2, 3, 5
  };
  for (const char* text : multiWord) EXPECT_EQ(IsPrime(Mpz(text), 4), 0) << text;
  // These fit one word, so both routines can be asked. 2047 = 23 * 89 passes the strong test to
  // base 2: 2^11 = 2048 leaves 1, and 11 divides the odd part 1023 of 2046. Other bases are needed
  // to reject it.
  const uint32_t singleWord[] = {2047, 3277, 4033, 4681, 8321, 252601, 1152271, 1373653, 25326001, 56052361,
                                 118901521, 172947529, 216821881, 3215031751u};
  for (uint32_t p : singleWord) {
    EXPECT_EQ(DigitIsProbablePrime(p, 20), 0) << p;
    EXPECT_EQ(BigNumIsProbablePrime(&p, 1, 20), 0) << p;
  }
}

TEST(BigNumPrimeTest, MatchesGmpOnRandomNumbersPrimesAndSemiprimes) {
  BigNumRandomSeed(4);
  std::mt19937_64 rng(0x5eed07);
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 77);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 6);
    Words w = RandomNumber(rng, n);
    // Even numbers would be rejected at once, so the low bit is forced. A zero from RandomNumber
    // becomes 1, which is not prime.
    w[0] |= 1;
    Mpz value(w);
    // GMP returns 2 for certainly prime and 1 for probably prime, so both are mapped to 1 below.
    int gmp = mpz_probab_prime_p(value.v(), 30);
    ASSERT_EQ(BigNumIsProbablePrime(w.data(), n, 20), gmp ? 1 : 0) << Text(w);
    if (n == 1) {
      ASSERT_EQ(DigitIsProbablePrime(w[0], 20), gmp ? 1 : 0) << w[0];
    }
  }
  for (int trial = 0; trial < 150; ++trial) {
    // bits runs from 2 to 513, so a prime can need 17 words and a product of two 33. The calls
    // below pass 17 and 34.
    const unsigned bits = 2 + static_cast<unsigned>(rng() % 512);
    Mpz p, q, pq;
    mpz_urandomb(p.v(), state, bits);
    mpz_nextprime(p.v(), p.v());
    mpz_urandomb(q.v(), state, bits);
    mpz_nextprime(q.v(), q.v());
    mpz_mul(pq.v(), p.v(), q.v());
    EXPECT_EQ(IsPrime(p, 17), 1) << p.Text();
    // For large p and q the product has no small factor, so trial division cannot find it
    // composite and the random rounds must.
    EXPECT_EQ(IsPrime(pq, 34), 0) << pq.Text();
  }
  gmp_randclear(state);
}

TEST(BigNumPrimeTest, RandomDigitsStayInRangeAndRepeatWhenSeeded) {
  BigNumRandomSeed(99);
  std::vector<uint32_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(BigNumRandomDigit(2, 0xFFFFFFFF));
  BigNumRandomSeed(99);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(BigNumRandomDigit(2, 0xFFFFFFFF), first[static_cast<size_t>(i)]);
  bool large = false;
  for (uint32_t d : first) {
    EXPECT_GE(d, 2u);
    // Values up to 0x10000000 make up a sixteenth of the range, so a hundred even draws that all
    // stay below it are practically impossible. A generator that fills fewer bits would fail here.
    large = large || d > 0x10000000u;  // the whole word range is reached
  }
  EXPECT_TRUE(large);
  for (int i = 0; i < 1000; ++i) {
    // The bounds may come in either order, and both ends belong to the range.
    uint32_t d = BigNumRandomDigit(100, 90);
    ASSERT_GE(d, 90u);
    ASSERT_LE(d, 100u);
  }
  EXPECT_EQ(BigNumRandomDigit(7, 7), 7u);
}

// ---- dynamically sized numbers ------------------------------------------------------------

namespace {

// Builds an object with w's value, which the caller must release with BigNumObjectFree. capacity
// has to cover the significant words, because the loop writes them without a check. Leading zero
// words are not counted as used: {5, 6, 0, 0} gets iUsed = 2.
BigNumObject MakeObject(const Words& w, int capacity) {
  BigNumObject x;
  EXPECT_EQ(BigNumObjectAlloc(&x, capacity), 0);
  int used = BigNumDigits(w.data(), static_cast<int>(w.size()));
  for (int i = 0; i < used; ++i) x.puWords[i] = w[static_cast<size_t>(i)];
  x.iUsed = used;
  return x;
}

Words Used(const BigNumObject& x) { return Words(x.puWords, x.puWords + x.iUsed); }

// Checks the rule that words between iUsed and iCapacity are zero. Stale words there would become
// part of the value once the used count grew over them.
bool ZeroAboveUsed(const BigNumObject& x) {
  for (int i = x.iUsed; i < x.iCapacity; ++i)
    if (x.puWords[i]) return false;
  return true;
}

}  // namespace

TEST(BigNumObjectTest, AllocGrowAndFree) {
  BigNumObject x;
  ASSERT_EQ(BigNumObjectAlloc(&x, 4), 0);
  EXPECT_EQ(x.iUsed, 0);
  EXPECT_EQ(x.iCapacity, 4);
  EXPECT_TRUE(ZeroAboveUsed(x));
  x.puWords[0] = 7;
  x.puWords[1] = 9;
  x.iUsed = 2;
  ASSERT_EQ(BigNumObjectGrow(&x, 10), 0);
  EXPECT_EQ(x.iCapacity, 10);
  EXPECT_EQ(Used(x), (Words{7, 9}));
  EXPECT_TRUE(ZeroAboveUsed(x));
  // Shrinking to one word would lose the 9, so the call fails and leaves the object as it was. A
  // null object, two lines on, counts as success.
  EXPECT_EQ(BigNumObjectGrow(&x, 1), -1);  // would cut used words
  EXPECT_EQ(x.iCapacity, 10);
  EXPECT_EQ(BigNumObjectGrow(nullptr, 5), 0);
  BigNumObjectFree(&x);
  EXPECT_EQ(x.puWords, nullptr);
  EXPECT_EQ(x.iUsed, 0);
  EXPECT_EQ(x.iCapacity, 0);
  EXPECT_EQ(BigNumObjectAlloc(&x, -1), -1);
}

TEST(BigNumObjectTest, AddSubAndEqualMatchGmp) {
  std::mt19937_64 rng(0x5eed08);
  for (int trial = 0; trial < 2000; ++trial) {
    Words aw = RandomNumber(rng, RandomSize(rng, 20)), bw = RandomNumber(rng, RandomSize(rng, 20));
    // The capacity is just the operand's own length, so the in-place sum further down may have to
    // grow the array to take a carry.
    BigNumObject a = MakeObject(aw, static_cast<int>(aw.size()));
    BigNumObject b = MakeObject(bw, static_cast<int>(bw.size()));
    // The output starts with an unrelated value, whose words must not survive in the result.
    BigNumObject out = MakeObject(RandomNumber(rng, 5), 5);
    Mpz A(aw), B(bw), expect;
    SCOPED_TRACE(testing::Message() << Text(aw) << ", " << Text(bw));

    ASSERT_EQ(BigNumObjectAdd(&out, &a, &b), 0);
    mpz_add(expect.v(), A.v(), B.v());
    EXPECT_EQ(Mpz(Used(out)).Text(), expect.Text());
    EXPECT_TRUE(ZeroAboveUsed(out));

    // The difference wraps at the longer used length, not at the capacity. It is read here because
    // the in-place sum later changes a. For one-word values 3 and 5 the result is 2^32 - 2 with a
    // borrow of 1.
    const int n = std::max(a.iUsed, b.iUsed);
    int borrow = BigNumObjectSub(&out, &a, &b);
    ASSERT_GE(borrow, 0);
    mpz_sub(expect.v(), A.v(), B.v());
    EXPECT_EQ(borrow, mpz_sgn(expect.v()) < 0 ? 1 : 0);
    Mpz modulus;
    mpz_ui_pow_ui(modulus.v(), 2, 32u * static_cast<unsigned>(n));
    mpz_mod(expect.v(), expect.v(), modulus.v());
    EXPECT_EQ(Mpz(Used(out)).Text(), expect.Text());
    // The used count must be trimmed to the significant words even when the subtraction cancels
    // the top ones.
    EXPECT_EQ(out.iUsed, BigNumDigits(out.puWords, out.iCapacity));
    EXPECT_TRUE(ZeroAboveUsed(out));

    // In place: a = a + b.
    ASSERT_EQ(BigNumObjectAdd(&a, &a, &b), 0);
    mpz_add(expect.v(), A.v(), B.v());
    EXPECT_EQ(Mpz(Used(a)).Text(), expect.Text());

    int equal = BigNumObjectEqual(&out, &b);
    // A number with no used words cannot be compared and gives -1, even against another zero.
    if (out.iUsed == 0 || b.iUsed == 0) {
      EXPECT_EQ(equal, -1);
    } else {
      EXPECT_EQ(equal, Mpz(Used(out)).Text() == Mpz(Used(b)).Text() ? 1 : 0);
    }

    BigNumObjectFree(&a);
    BigNumObjectFree(&b);
    BigNumObjectFree(&out);
    if (HasFailure()) return;
  }
}

TEST(BigNumObjectTest, EqualityIgnoresMissingTopWords) {
  BigNumObject a = MakeObject({5, 6}, 2), b = MakeObject({5, 6, 0, 0}, 4), c = MakeObject({5, 7}, 2), empty;
  BigNumObjectAlloc(&empty, 3);
  EXPECT_EQ(BigNumObjectEqual(&a, &b), 1);
  b.iUsed = 4;  // used count past the significant words
  EXPECT_EQ(BigNumObjectEqual(&a, &b), 1);
  EXPECT_EQ(BigNumObjectEqual(&a, &c), 0);
  EXPECT_EQ(BigNumObjectEqual(&a, &empty), -1);
  for (BigNumObject* x : {&a, &b, &c, &empty}) BigNumObjectFree(x);
}

// ---- text, printing, random generator, key derivation ------------------------------------

TEST(BigNumTextTest, HexTextWritesEveryInnerDigit) {
  const uint32_t twoWords[2] = {1, 2};
  char text[64];
  // The value is 2 * 2^32 + 1. The top word prints without leading zeros, but the lower one needs
  // its full eight digits; otherwise the text would be "21".
  EXPECT_EQ(BigNumToHexText(twoWords, 2, text, sizeof text), 9);
  EXPECT_STREQ(text, "200000001");
  const uint32_t zero[3] = {0, 0, 0};
  EXPECT_EQ(BigNumToHexText(zero, 3, text, sizeof text), 1);
  EXPECT_STREQ(text, "0");
  EXPECT_EQ(BigNumToHexText(twoWords, 2, text, 9), -1);  // no room for the terminator
  EXPECT_STREQ(text, "");
  EXPECT_EQ(BigNumToHexText(twoWords, 2, text, 10), 9);

  std::mt19937_64 rng(0x5eed09);
  for (int trial = 0; trial < 1000; ++trial) {
    Words w = RandomNumber(rng, RandomSize(rng));
    // Eight hexadecimal digits per word, plus room for the terminator.
    char big[8 * kBigNumMaxDigits + 2];
    ASSERT_GE(BigNumToHexText(w.data(), static_cast<int>(w.size()), big, sizeof big), 1);
    Mpz value(w);
    char* expected = mpz_get_str(nullptr, 16, value.v());
    EXPECT_STREQ(big, expected);
    free(expected);
  }
}

TEST(BigNumTextTest, PrintForms) {
  uint32_t a[10] = {0xa, 0xb, 0xc, 0xd, 0xe, 0xf, 0x10, 0x11, 0x12, 0};
  testing::internal::CaptureStdout();
  // Words are printed from the most significant down, the reverse of their order in the array.
  BigNumPrint(a, 3);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0000000c 0000000b 0000000a ");
  testing::internal::CaptureStdout();
  // A line holds eight words, so ten words give lines of eight and two. The zero top word is
  // printed here, while the significant forms below skip it.
  BigNumPrintLines(a, 10);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "00000000 00000012 00000011 00000010 0000000f 0000000e 0000000d 0000000c \n0000000b 0000000a \n");
  testing::internal::CaptureStdout();
  BigNumPrintSignificant(a, 10);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "00000012 00000011 00000010 0000000f 0000000e 0000000d 0000000c 0000000b 0000000a ");
  testing::internal::CaptureStdout();
  BigNumPrintSignificantLines(a, 10);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "00000012 00000011 00000010 0000000f 0000000e 0000000d 0000000c 0000000b \n0000000a \n");
  // The object has capacity 4 but two used words, and those two alone are printed.
  BigNumObject x = MakeObject({0x1234, 0xff}, 4);
  testing::internal::CaptureStdout();
  BigNumObjectPrint(&x);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "000000ff 00001234 ");
  BigNumObjectFree(&x);
}

TEST(VMMinimalRandomTest, ParkMillerSequence) {
  VMMinimalRandom random;
  random.SetSeed(1);
  EXPECT_EQ(random.Next(), 16807);
  // The step is x = 16807 * x mod (2^31 - 1). The second value, 16807^2 = 282475249, is still
  // below the modulus, so the reduction first matters on the next step; the 10000th value below
  // covers it.
  EXPECT_EQ(random.Next(), 282475249);
  random.SetSeed(1);
  int32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = random.Next();
  EXPECT_EQ(value, 1043618065);
  // The largest seed, 2^31 - 2, is congruent to -1, so the next value is 2147483647 - 16807 =
  // 2147466840. Arithmetic that overflowed 32 bits could turn negative here.
  random.SetSeed(2147483646);
  EXPECT_GT(random.Next(), 0);
}

TEST(VMKeyAgreementTest, SharedKeyIsTheGeneratorToTheProductModuloTheModulus) {
  VMKeyAgreement& agreement = VMKeyAgreement::Instance();
  EXPECT_EQ(&agreement, &VMKeyAgreement::Instance());
  // The top word is 1, so the modulus has 50 * 32 + 1 = 1601 bits, which the size check below
  // confirms.
  EXPECT_EQ(agreement.GetModulus()[kBigNumMaxDigits - 1], 1u);
  Mpz modulus;
  modulus.Set(agreement.GetModulus(), kBigNumMaxDigits);
  EXPECT_EQ(mpz_sizeinbase(modulus.v(), 2), 1601u);

  struct Case {
    uint32_t x, y;
    unsigned long exponent;
  };
  // The table fixes how the inputs are read: a zero acts as 1, so (0, 5) gives exponent 5 and (0,
  // 0) gives 1, and bits above the low 16 are ignored, so 0x10002 acts as 2 and 2 * 7 = 14. The
  // largest product, 65535 * 65535 = 4294836225, still fits 32 bits.
  const Case cases[] = {{2, 3, 6}, {0, 5, 5}, {0, 0, 1}, {65535, 65535, 65535ul * 65535ul}, {0x10002, 7, 14}, {1234, 4321, 1234ul * 4321ul}};
  for (const Case& c : cases) {
    char text[8 * kBigNumMaxDigits + 2];
    int length = agreement.SharedKeyText(text, sizeof text, c.x, c.y);
    Mpz expect, generator;
    // The expected key is built from generator 3, so the pair (2, 3) gives 3^6 = 729, which is
    // "2d9" in the text.
    mpz_set_ui(generator.v(), 3);
    mpz_powm_ui(expect.v(), generator.v(), c.exponent, modulus.v());
    char* hex = mpz_get_str(nullptr, 16, expect.v());
    EXPECT_STREQ(text, hex) << c.x << ", " << c.y;
    EXPECT_EQ(length, static_cast<int>(strlen(hex)));
    free(hex);
  }
  char small[10];
  // The exponent 1000000 takes the power far past the modulus, and the reduced value needs
  // hundreds of hexadecimal digits, so ten characters must be refused with -1.
  EXPECT_EQ(agreement.SharedKeyText(small, sizeof small, 1000, 1000), -1);
}
