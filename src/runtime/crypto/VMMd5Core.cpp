/*
 * Computes MD5 over a message that arrives in pieces. Bytes collect in a 64-byte buffer, each full
 * block is folded into four chaining words, and the bit count alone tells how many buffered bytes
 * are pending. Final pads by feeding Update, so it moves the count and the state on; a new message
 * needs Reset first.
 */
#include "runtime/crypto/VMMd5Core.h"

#include <cmath>
#include <cstring>

#include "runtime/crypto/SecureWipe.h"

namespace {

struct SineConstants {
  uint32_t k[64];
  SineConstants() {
    // The angle is i + 1 radians because the constants count from 1 while the array counts from 0.
    // |sin| stays below 1, so the product fits 32 bits: k[0] is floor(0.84147... * 2^32) =
    // 0xd76aa478.
    for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  }
};

// c must be 1 to 31, since a shift by 32 is undefined; the rounds use 4 to 23.
inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

inline uint32_t LoadLe(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

const uint32_t* VMMd5Core::SineTable() {
  static const SineConstants constants;
  return constants.k;
}

VMMd5Core::~VMMd5Core() {
  hx::SecureWipe(m_abBuffer, sizeof m_abBuffer);
  hx::SecureWipe(m_auState, sizeof m_auState);
}

void VMMd5Core::Reset() {
  memset(m_abBuffer, 0, sizeof m_abBuffer);
  m_auCount[0] = m_auCount[1] = 0;
  m_auState[0] = 0x67452301;
  m_auState[1] = 0xefcdab89;
  m_auState[2] = 0x98badcfe;
  m_auState[3] = 0x10325476;
}

void VMMd5Core::Transform(uint32_t state[4], const uint8_t block[kBlockSize]) {
  static const uint32_t* const K = SineTable();
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

// The step++ inside makes the order of the uses matter: the 64 steps consume K[0] to K[63] in
// turn.
#define HX_MD5_STEP(f, w, xx, y, z, i, s) \
  w += f(xx, y, z) + x[(i)] + K[step++];  \
  w = Rotl(w, s) + xx;
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
  int step = 0;
  for (int i = 0; i < 16; i += 4) {
    HX_MD5_STEP(F, a, b, c, d, i + 0, 7)
    HX_MD5_STEP(F, d, a, b, c, i + 1, 12)
    HX_MD5_STEP(F, c, d, a, b, i + 2, 17)
    HX_MD5_STEP(F, b, c, d, a, i + 3, 22)
  }
  for (int i = 0; i < 16; i += 4) {
    // Each round visits all 16 words in its own order. Here i = 0 gives 1, 6, 11, 0 and i = 4
    // starts at 21 & 15 = 5.
    HX_MD5_STEP(G, a, b, c, d, (5 * i + 1) & 15, 5)
    HX_MD5_STEP(G, d, a, b, c, (5 * i + 6) & 15, 9)
    HX_MD5_STEP(G, c, d, a, b, (5 * i + 11) & 15, 14)
    HX_MD5_STEP(G, b, c, d, a, (5 * i + 16) & 15, 20)
  }
  for (int i = 0; i < 16; i += 4) {
    HX_MD5_STEP(H, a, b, c, d, (3 * i + 5) & 15, 4)
    HX_MD5_STEP(H, d, a, b, c, (3 * i + 8) & 15, 11)
    HX_MD5_STEP(H, c, d, a, b, (3 * i + 11) & 15, 16)
    HX_MD5_STEP(H, b, c, d, a, (3 * i + 14) & 15, 23)
  }
  for (int i = 0; i < 16; i += 4) {
    HX_MD5_STEP(I, a, b, c, d, (7 * i) & 15, 6)
    HX_MD5_STEP(I, d, a, b, c, (7 * i + 7) & 15, 10)
    HX_MD5_STEP(I, c, d, a, b, (7 * i + 14) & 15, 15)
    HX_MD5_STEP(I, b, c, d, a, (7 * i + 21) & 15, 21)
  }
#undef F
#undef G
#undef H
#undef I
#undef HX_MD5_STEP

  // Adding the input state back keeps the rounds from simply being run backwards.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  hx::SecureWipe(x, sizeof x);
}

void VMMd5Core::Update(const void* data, size_t n) {
  if (!data || n == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  // Pending bytes are the bit count / 8 modulo 64, so this must be read before the count moves on.
  size_t index = (m_auCount[0] >> 3) & 63;
  uint64_t bits = GetBitCount() + (static_cast<uint64_t>(n) << 3);
  m_auCount[0] = static_cast<uint32_t>(bits);
  m_auCount[1] = static_cast<uint32_t>(bits >> 32);
  size_t room = kBlockSize - index;
  size_t i = 0;
  // With 60 bytes pending and n = 70, 4 bytes complete the buffer, one block is taken directly
  // from the data and 2 bytes stay pending.
  if (n >= room) {
    memcpy(m_abBuffer + index, p, room);
    Transform(m_auState, m_abBuffer);
    for (i = room; i + kBlockSize <= n; i += kBlockSize) Transform(m_auState, p + i);
    index = 0;
  }
  memcpy(m_abBuffer + index, p + i, n - i);
}

void VMMd5Core::Final(uint8_t digest[kDigestSize]) {
  static const uint8_t kPadding[kBlockSize] = {0x80};
  uint8_t bits[8];
  // The length is saved first because the padding Update below changes m_auCount.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<uint8_t>(m_auCount[0] >> (8 * i));
    bits[i + 4] = static_cast<uint8_t>(m_auCount[1] >> (8 * i));
  }
  size_t index = (m_auCount[0] >> 3) & 63;
  // The padding leaves exactly 8 bytes of a block for the length. An index of 3 takes 53 bytes; an
  // index of 60 has no room left and takes 60, ending at 56 in the next block. The longest case,
  // index 56, takes all 64 bytes of kPadding.
  Update(kPadding, index < 56 ? 56 - index : 120 - index);
  Update(bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(m_auState[i] >> (8 * j));
}

void VMMd5Core::ToHex(const uint8_t digest[kDigestSize], char text[2 * kDigestSize + 1]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < kDigestSize; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 15];
  }
  text[2 * kDigestSize] = 0;
}
