#pragma once
// General-purpose hash functions over byte strings for table look-up: lookup2 with its
// mix, the engine's own string hash, ELF, additive, rotating, Pearson, CRC, universal and
// Zobrist hashes.
#include <cstddef>
#include <cstdint>

namespace VMHash {

constexpr uint32_t kGoldenRatio = 0x9e3779b9u;

inline uint32_t HashSize(uint32_t n) { return 1u << (n % 32); }
inline uint32_t HashMask(uint32_t n) { return HashSize(n) - 1; }
void Mix(uint32_t& a, uint32_t& b, uint32_t& c);

uint32_t Lookup2Hash(const uint8_t* key, uint32_t length, uint32_t initval);
// Lookup2 with the engine's differences: length 0 means the terminated text's length,
// initval 0 counts as 1, bytes are sign-extended. The result is also kept per thread as
// the last string hash.
uint32_t StringHash(const char* key, uint32_t length, uint32_t initval);
uint32_t StringHash(const char* text);
uint32_t LastStringHash();
uint32_t ElfHash(const char* text);
uint32_t AdditiveHash(const uint8_t* key, uint32_t length, uint32_t prime);
uint32_t RotatingHash(const uint8_t* key, uint32_t length, uint32_t prime);
uint32_t PearsonHash(const uint8_t* key, uint32_t length, const uint8_t table[256]);
uint32_t CrcHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t table[256]);
uint32_t UniversalHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t* table);
uint32_t ZobristHash(const uint8_t* key, uint32_t length, uint32_t mask, const uint32_t* table);
inline uint32_t NullHash(const uint8_t*, uint32_t) { return 0; }
// Fills a table of 2,048 entries the way the engine always has (see the definition).
void FillCrcTable(uint32_t table[2048]);

// The table-driven hashes in method form: the object is the table.
struct PearsonTable {
  uint8_t table[256];
  uint32_t Hash(const uint8_t* key, uint32_t length) const { return PearsonHash(key, length, table); }
};
struct CrcTable {
  uint32_t table[256];
  uint32_t Hash(const uint8_t* key, uint32_t length, uint32_t mask) const { return CrcHash(key, length, mask, table); }
};

}  // namespace VMHash
