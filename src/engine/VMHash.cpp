/*
 * Computes 32-bit hashes of byte strings, keeping no state but each thread's last string hash. One
 * template body serves both the plain lookup2 hash and the engine's string hash, which differ in
 * how a byte is widened. The hashes from AdditiveHash on start from the length and fold in one
 * byte at a time, with any table supplied by the caller.
 */
#include "engine/VMHash.h"

#include <cstring>

namespace VMHash {
namespace {
thread_local uint32_t t_lastStringHash = 0;

// The lookup2 body over bytes that the caller reads as unsigned (sign = false) or as
// sign-extended characters (sign = true).
template <bool Sign>
uint32_t Lookup2(const uint8_t* k, uint32_t length, uint32_t initval) {
  // Byte 0xE9 counts as 233 when read unsigned but as 0xFFFFFFE9 when sign-extended, so the two
  // forms differ only for bytes from 0x80 up.
  auto B = [](uint8_t byte) -> uint32_t {
    return Sign ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte))) : byte;
  };
  uint32_t a = kGoldenRatio, b = kGoldenRatio, c = initval;
  uint32_t len = length;
  while (len >= 12) {
    a += B(k[0]) + (B(k[1]) << 8) + (B(k[2]) << 16) + (B(k[3]) << 24);
    b += B(k[4]) + (B(k[5]) << 8) + (B(k[6]) << 16) + (B(k[7]) << 24);
    c += B(k[8]) + (B(k[9]) << 8) + (B(k[10]) << 16) + (B(k[11]) << 24);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The length enters at c's low end, so leftover bytes 8 to 10 start at bit 8. For 14 bytes, one
  // round takes 12, and cases 2 and 1 take the rest.
  c += length;
  switch (len) {
    case 11: c += B(k[10]) << 24; [[fallthrough]];
    case 10: c += B(k[9]) << 16; [[fallthrough]];
    case 9: c += B(k[8]) << 8; [[fallthrough]];
    case 8: b += B(k[7]) << 24; [[fallthrough]];
    case 7: b += B(k[6]) << 16; [[fallthrough]];
    case 6: b += B(k[5]) << 8; [[fallthrough]];
    case 5: b += B(k[4]); [[fallthrough]];
    case 4: a += B(k[3]) << 24; [[fallthrough]];
    case 3: a += B(k[2]) << 16; [[fallthrough]];
    case 2: a += B(k[1]) << 8; [[fallthrough]];
    case 1: a += B(k[0]); break;
    default: break;
  }
  Mix(a, b, c);
  return c;
}
}  // namespace

void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

uint32_t Lookup2Hash(const uint8_t* key, uint32_t length, uint32_t initval) {
  return Lookup2<false>(key, length, initval);
}

uint32_t StringHash(const char* key, uint32_t length, uint32_t initval) {
  if (!key) key = "";
  if (length == 0) length = static_cast<uint32_t>(strlen(key));
  if (initval == 0) initval = 1;
  uint32_t h = Lookup2<true>(reinterpret_cast<const uint8_t*>(key), length, initval);
  t_lastStringHash = h;
  return h;
}

uint32_t StringHash(const char* text) { return StringHash(text, 0, 0); }

uint32_t LastStringHash() { return t_lastStringHash; }

uint32_t ElfHash(const char* text) {
  uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    h = (h << 4) + *p;
    uint32_t g = h & 0xF0000000u;
    // The top four bits are folded into bits 4 to 7, then cleared: 0x30000041 becomes 0x71.
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

uint32_t AdditiveHash(const uint8_t* key, uint32_t length, uint32_t prime) {
  uint32_t h = length;
  for (uint32_t i = 0; i < length; ++i) h += key[i];
  // A prime of 0 returns the raw sum instead of dividing by zero.
  return prime ? h % prime : h;
}

uint32_t RotatingHash(const uint8_t* key, uint32_t length, uint32_t prime) {
  uint32_t h = length;
  // Rotates h left by 5 bits, then mixes in the byte.
  for (uint32_t i = 0; i < length; ++i) h = (h << 5) ^ (h >> 27) ^ key[i];
  return prime ? h % prime : h;
}

uint32_t PearsonHash(const uint8_t* key, uint32_t length, const uint8_t table[256]) {
  uint32_t h = length & 0xFF;
  for (uint32_t i = 0; i < length; ++i) h = table[(h ^ key[i]) & 0xFF];
  return h;
}

uint32_t CrcHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t table[256]) {
  uint32_t h = length;
  for (uint32_t i = 0; i < length; ++i) h = (h << 8) ^ table[((h >> 24) ^ key[i]) & 0xFF];
  return h & mask;
}

uint32_t UniversalHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t* table) {
  uint32_t h = length;
  // Each byte position has eight table words, one per bit, so the table needs 8 * length entries.
  for (uint32_t i = 0; i < length; ++i)
    for (uint32_t j = 0; j < 8; ++j)
      if (key[i] & (1u << j)) h ^= table[8 * i + j];
  return h & mask;
}

uint32_t ZobristHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t* table) {
  uint32_t h = length;
  // Position i has its own 256 words, so a 3-byte key needs 768 entries.
  for (uint32_t i = 0; i < length; ++i) h ^= table[256 * i + key[i]];
  return h & mask;
}

void FillCrcTable(uint32_t table[2048]) {
  for (uint32_t i = 0; i < 2048; ++i) {
    uint32_t r = i;
    // Eight steps, low bit first: the constant is folded in whenever the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
    table[(i % 8) * 256 + (i % 256)] = r;
  }
}

}  // namespace VMHash
