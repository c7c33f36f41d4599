/*
 * Hashes a message in 64-byte blocks: Update gathers bytes in the context, Transform folds each
 * full block into the digest words, and Final adds padding and length. The message state lives in
 * the caller's context, so Init must come before the first Update. Transform also works in the
 * object's own registers, so one object must not serve two threads at once, even with separate
 * contexts.
 */
#include "runtime/crypto/VMShaHash.h"

#include <bit>
#include <cstring>

#include "runtime/crypto/SecureWipe.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Puts the block's words, copied from the message bytes, into big-endian value order.
void BlockToWords(uint32_t* words, size_t n) {
  // n counts bytes, not words. A big-endian host already reads the words correctly and needs no
  // swap.
  if constexpr (std::endian::native == std::endian::little) VMShaHash::ByteReverse(words, n);
}

}  // namespace

// The registers still hold the working values of the last block compressed.
VMShaHash::~VMShaHash() { hx::SecureWipe(m_auRegisters, sizeof m_auRegisters); }

void VMShaHash::Init(VMShaContext* context) {
  context->auDigest[0] = 0x67452301;
  context->auDigest[1] = 0xefcdab89;
  context->auDigest[2] = 0x98badcfe;
  context->auDigest[3] = 0x10325476;
  context->auDigest[4] = 0xc3d2e1f0;
  context->uCountLow = 0;
  context->uCountHigh = 0;
  memset(context->auData, 0, sizeof context->auData);
}

void VMShaHash::ByteReverse(uint32_t* buffer, size_t n) {
  for (size_t i = 0; i < n / 4; ++i) buffer[i] = __builtin_bswap32(buffer[i]);
}

void VMShaHash::Transform(VMShaContext* context) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = context->auData[t];
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];  // no rotation
  uint32_t* r = m_auRegisters;
  for (int i = 0; i < 5; ++i) r[i] = context->auDigest[i];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (r[1] & r[2]) | (~r[1] & r[3]);
      k = 0x5a827999;
    } else if (t < 40) {
      f = r[1] ^ r[2] ^ r[3];
      k = 0x6ed9eba1;
    } else if (t < 60) {
      // Majority: each bit takes the value that at least two of the three words have.
      f = (r[1] & r[2]) | (r[1] & r[3]) | (r[2] & r[3]);
      k = 0x8f1bbcdc;
    } else {
      f = r[1] ^ r[2] ^ r[3];
      k = 0xca62c1d6;
    }
    uint32_t temp = Rotl(r[0], 5) + f + r[4] + w[t] + k;
    // Each register takes its neighbour's old value, so the moves run from r[4] down and temp is
    // computed before them.
    r[4] = r[3];
    r[3] = r[2];
    r[2] = Rotl(r[1], 30);
    r[1] = r[0];
    r[0] = temp;
  }
  for (int i = 0; i < 5; ++i) context->auDigest[i] += r[i];
  hx::SecureWipe(w, sizeof w);
}

void VMShaHash::Update(VMShaContext* context, const void* data, size_t n) {
  if (!data || n == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  auto* block = reinterpret_cast<uint8_t*>(context->auData);
  size_t index = (context->uCountLow >> 3) & 63;
  uint64_t bits = ((static_cast<uint64_t>(context->uCountHigh) << 32) | context->uCountLow) + (static_cast<uint64_t>(n) << 3);
  context->uCountLow = static_cast<uint32_t>(bits);
  context->uCountHigh = static_cast<uint32_t>(bits >> 32);
  while (n > 0) {
    // Takes what fits the block or what is left: with index 60 and n = 10, first 4 bytes, then 6.
    size_t take = 64 - index < n ? 64 - index : n;
    memcpy(block + index, p, take);
    p += take;
    n -= take;
    index += take;
    if (index == 64) {
      // Words are swapped only once the block is full; a partial block stays in byte order so that
      // later bytes can be appended.
      BlockToWords(context->auData, 64);
      Transform(context);
      index = 0;
    }
  }
}

void VMShaHash::Final(VMShaContext* context) {
  auto* block = reinterpret_cast<uint8_t*>(context->auData);
  size_t index = (context->uCountLow >> 3) & 63;
  const uint32_t low = context->uCountLow, high = context->uCountHigh;
  block[index] = 0x80;
  // The marker and the 8 length bytes must both fit. Index 55 just does; index 56 pushes the
  // length into an extra block.
  if (index + 1 > 56) {
    memset(block + index + 1, 0, 64 - index - 1);
    BlockToWords(context->auData, 64);
    Transform(context);
    memset(block, 0, 56);
  } else {
    memset(block + index + 1, 0, 56 - index - 1);
  }
  // Only 14 words are swapped, since the two length words are stored as values, high word first.
  BlockToWords(context->auData, 56);
  context->auData[14] = high;
  context->auData[15] = low;
  Transform(context);
  hx::SecureWipe(context->auData, sizeof context->auData);
}

void VMShaHash::Hash(VMShaContext* context, const void* data, size_t n) {
  Init(context);
  Update(context, data, n);
  Final(context);
}
