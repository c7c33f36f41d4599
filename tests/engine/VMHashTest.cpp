/*
 * Pins the hash functions to fixed values and to one another, so that a change in seeding, masking
 * or byte signedness fails a case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/VMHash.h"

using namespace VMHash;

// A bit count of 32 gives size 1 and mask 0, as a shift count taken modulo 32 would.
TEST(VMHash, SizesAndMasks) {
  EXPECT_EQ(HashSize(32), 1u);
  EXPECT_EQ(HashMask(32), 0u);
  EXPECT_EQ(HashSize(10), 1024u);
}

// Seed 0 and the default must both act as seed 1. Bytes above 0x7F must make the two functions
// differ, so they are not interchangeable.
TEST(VMHash, StringHashFollowsLookup2) {
  const char* text = "abcdefghijkl";
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  EXPECT_EQ(StringHash(text, 12, 1), Lookup2Hash(bytes, 12, 1));
  EXPECT_EQ(StringHash(text, 12, 0), Lookup2Hash(bytes, 12, 1));
  EXPECT_EQ(StringHash(text), Lookup2Hash(bytes, 12, 1));
  EXPECT_EQ(LastStringHash(), StringHash(text));
  const char* high = "caf\xc3\xa9";
  EXPECT_NE(StringHash(high, 5, 1), Lookup2Hash(reinterpret_cast<const uint8_t*>(high), 5, 1));
  // Published lookup2 value for the empty key with initval 0.
  EXPECT_EQ(Lookup2Hash(nullptr, 0, 0), 0xbd49d10du);
}

// The additive hash counts the length too: 3 + 1 + 2 + 3 = 9, and 9 % 7 = 2.
TEST(VMHash, SmallHashes) {
  const uint8_t key[] = {1, 2, 3};
  EXPECT_EQ(AdditiveHash(key, 3, 7), 2u);
  uint32_t crc[256] = {};
  uint8_t pearson[256];
  for (int i = 0; i < 256; ++i) pearson[i] = static_cast<uint8_t>(255 - i);
  uint32_t big[256 * 8] = {};
  EXPECT_EQ(CrcHash(key, 0, 0xFFFF, crc), 0u);
  EXPECT_EQ(UniversalHash(key, 0, 0xFFFF, big), 0u);
  EXPECT_EQ(ZobristHash(key, 0, 0xFFFF, big), 0u);
  EXPECT_EQ(PearsonHash(key, 0, pearson), 0u);
  EXPECT_EQ(ElfHash("a"), 97u);
  EXPECT_EQ(NullHash(key, 3), 0u);
}

// Clearing the table first matters: the fill skips some entries, and table[1] would otherwise be
// indeterminate.
TEST(VMHash, FillCrcTableWritesTheStandardSteps) {
  uint32_t table[2048];
  memset(table, 0, sizeof table);
  FillCrcTable(table);
  // Row 1, column 1 is last written by 1 + 1792; row 0, column 1 is never addressed.
  EXPECT_EQ(table[256 + 1], 1996959889u);
  EXPECT_EQ(table[1], 0u);
}
