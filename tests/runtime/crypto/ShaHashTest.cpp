/*
 * Checks VMShaHash against fixed digests of the 1993 form of the hash, which differs from SHA-1,
 * and then against itself by feeding the same data in pieces. The one-call path goes through Hash,
 * the piecewise path through Init, Update and Final in that order, and both leave five words in a
 * context that is turned into hex text for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMShaHash.h"

namespace {

std::string DigestText(const VMShaContext& context) {
  // 40 digits and a terminator. Each snprintf may write 9 bytes, and its terminator is overwritten
  // by the next word; the last one ends the string at index 40.
  char text[41];
  for (int i = 0; i < 5; ++i) snprintf(text + 8 * i, 9, "%08x", context.auDigest[i]);
  return text;
}

std::string Sha(const std::vector<uint8_t>& data) {
  VMShaHash sha;
  VMShaContext context;
  sha.Hash(&context, data.data(), data.size());
  return DigestText(context);
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  // The values wrap to 0 after 255.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

}  // namespace

TEST(ShaHashTest, Fips180TestMessages) {
  // The 1993 standard's messages; SHA-1 gives a9993e36... for "abc".
  EXPECT_EQ(Sha(Bytes("abc")), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
  EXPECT_EQ(Sha(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "d2516ee1acfa5baf33dfc1c471e438449ef134c8");
  // One million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
  EXPECT_EQ(Sha(std::vector<uint8_t>(1000000, 'a')), "3232affa48628a26653b5aaa44541fd90d690603");
}

TEST(ShaHashTest, LengthsAroundTheLastBlock) {
  // 55 bytes leave room for the length in the final block, 56 need a second one.
  struct Case {
    size_t n;
    const char* digest;
  };
  // The padding takes one marker byte and 8 length bytes: 55 + 9 = 64 just fits, 56 + 9 = 65 does
  // not.
  const Case cases[] = {
      {0, "f96cea198ad1dd5617ac084a3d92c6107708c0ef"},   {55, "4f3309f0134bbff2b3c9e24411fe896353ca6e72"},
      {56, "c2a39c635a688d3759182f4d352fbe744e5567b8"},  {64, "bbe543eb4fe1d3f84daf70535919f20647e8959e"},
      {100, "27c746b675bbafe6a42467b59b7da2d3e2d7e023"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha(Counting(c.n)), c.digest) << c.n << " bytes";
}

TEST(ShaHashTest, AnySplitOfTheDataGivesTheSameDigest) {
  std::mt19937_64 rng(180);
  auto data = crypto_test::RandomBytes(rng, 300);
  const std::string whole = Sha(data);
  VMShaHash sha;
  // Both cut points include the ends of the data, so empty pieces are passed to Update as well.
  // One hasher serves all passes, since Init restarts the context.
  for (size_t first = 0; first <= data.size(); first += 5)
    for (size_t second = first; second <= data.size(); second += 17) {
      VMShaContext context;
      sha.Init(&context);
      sha.Update(&context, data.data(), first);
      sha.Update(&context, data.data() + first, second - first);
      sha.Update(&context, data.data() + second, data.size() - second);
      sha.Final(&context);
      ASSERT_EQ(DigestText(context), whole) << first << "/" << second;
    }
  // The case the standard's interface was made for: 64 bytes, then 36.
  auto hundred = Counting(100);
  VMShaContext context;
  sha.Init(&context);
  sha.Update(&context, hundred.data(), 64);
  sha.Update(&context, hundred.data() + 64, 36);
  sha.Final(&context);
  EXPECT_EQ(DigestText(context), Sha(hundred));
}

TEST(ShaHashTest, ByteReverseSwapsEachWholeWord) {
  uint32_t words[3] = {0x01020304, 0xA0B0C0D0, 0x11223344};
  // The length is in bytes: 9 / 4 gives two words, and the odd byte must leave the third word
  // untouched.
  VMShaHash::ByteReverse(words, 9);  // two whole words
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0xD0C0B0A0u);
  EXPECT_EQ(words[2], 0x11223344u);
}
