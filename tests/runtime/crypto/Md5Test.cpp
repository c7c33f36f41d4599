/*
 * Checks two MD5 interfaces, MD5Text with VMMD5Checksum and the VMmd5 object, against RFC 1321
 * values, against each other and against the system's md5sum tool, and then the conversions
 * between bytes and 0x-prefixed hex text. A VMmd5 object goes through Update, Finalize and Reset
 * in that order: its digest is empty until Finalize and then stays fixed until Reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMMD5Checksum.h"
#include "runtime/crypto/VMmd5.h"

namespace {

struct Rfc1321Case {
  const char* message;
  const char* digest;
};
// The last two messages are 62 and 80 bytes: the first leaves no room for the padding in its
// 64-byte block, the second is longer than a block.
const Rfc1321Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string ChecksumText(const std::vector<uint8_t>& data) {
  VMString out;
  MD5Text(out, data.data(), data.size());
  return out.GetText();
}

std::string Md5Text(const std::vector<uint8_t>& data) {
  VMmd5 md5;
  md5.Update(data.data(), data.size());
  md5.Finalize();
  return md5.GetHexDigest().GetText();
}

}  // namespace

TEST(Md5Test, Rfc1321SuiteThroughBothInterfaces) {
  for (const auto& c : kRfc1321Suite) {
    SCOPED_TRACE(c.message);
    std::vector<uint8_t> data(c.message, c.message + strlen(c.message));
    VMString out;
    VMString returned = MD5Text(out, c.message, strlen(c.message));
    EXPECT_STREQ(out.GetText(), c.digest);
    EXPECT_STREQ(returned.GetText(), c.digest);
    EXPECT_EQ(Md5Text(data), c.digest);

    VMmd5 md5;
    md5.Update(c.message, strlen(c.message));
    md5.Finalize();
    EXPECT_EQ(crypto_test::Hex(md5.GetDigest()), c.digest);
  }
}

TEST(Md5Test, AnySplitGivesTheSameDigest) {
  std::mt19937_64 rng(1321);
  auto data = crypto_test::RandomBytes(rng, 200);
  const std::string whole = ChecksumText(data);
  for (size_t first = 0; first <= data.size(); first += 7)
    for (size_t second = first; second <= data.size(); second += 13) {
      VMMD5Checksum checksum;
      VMmd5 md5;
      // The three ranges cover the data exactly once: first 7 and second 20 give pieces of 7, 13
      // and 180 bytes. Pieces may be empty, as when first is 0.
      for (auto [from, to] : {std::pair{size_t{0}, first}, {first, second}, {second, data.size()}}) {
        checksum.Update(data.data() + from, to - from);
        md5.Update(data.data() + from, to - from);
      }
      VMString out;
      checksum.Final(out);
      md5.Finalize();
      ASSERT_EQ(std::string(out.GetText()), whole) << first << "/" << second;
      ASSERT_EQ(std::string(md5.GetHexDigest().GetText()), whole) << first << "/" << second;
    }
}

TEST(Md5Test, AgreesWithMd5sumAroundEveryPaddingBoundary) {
  std::mt19937_64 rng(99);
  crypto_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  // MD5 adds a marker byte and an 8-byte length: 55 + 9 = 64 just fills a block while 56 needs
  // another, and 119 and 120 repeat this one block later.
  const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 1000, 102407, 1 << 20};
  std::map<std::string, std::string> expected;
  std::string command = "md5sum";
  for (size_t n : lengths) {
    auto data = crypto_test::RandomBytes(rng, n);
    std::string path = dir.Write("m" + std::to_string(n), data);
    expected[path] = ChecksumText(data);
    EXPECT_EQ(Md5Text(data), expected[path]) << n;
    command += " '" + path + "'";
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  size_t seen = 0;
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    ASSERT_GT(text.size(), 34u) << text;
    // md5sum prints 32 digits, two separator characters and the path, so the path starts at index
    // 34.
    std::string digest = text.substr(0, 32), path = text.substr(34);
    // Checked first because operator[] would add an empty entry for an unknown path.
    ASSERT_TRUE(expected.count(path)) << text;
    EXPECT_EQ(expected[path], digest) << path;
    ++seen;
  }
  EXPECT_EQ(pclose(pipe), 0);
  // Without this count, a file that md5sum left out would go unnoticed.
  EXPECT_EQ(seen, std::size(lengths));
}

TEST(Md5Test, FinalisedDigestIgnoresInputUntilReset) {
  VMmd5 md5;
  EXPECT_STREQ(md5.GetHexDigest().GetText(), "");
  EXPECT_TRUE(md5.GetDigest().empty());
  EXPECT_EQ(md5.Update("ab", 2), 0);
  EXPECT_EQ(md5.Finalize(), 0);
  // A result of 1 means refused: the object is already finalised, and the digest below shows that
  // the "c" had no effect.
  EXPECT_EQ(md5.Update("c", 1), 1);
  EXPECT_EQ(md5.Finalize(), 1);
  EXPECT_STREQ(md5.GetHexDigest().GetText(), "187ef4436122d1cc2f40dc2b92f0eba0");  // "ab"
  EXPECT_EQ(md5.GetDigest().size(), 16u);
  md5.Reset();
  EXPECT_STREQ(md5.GetHexDigest().GetText(), "");
  md5.Update("abc", 3);
  md5.Finalize();
  EXPECT_STREQ(md5.GetHexDigest().GetText(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, TransformCompressesOneBlockIntoTheState) {
  // Feeding the padded block of "abc" straight to the compression function gives the
  // digest of "abc" as the state.
  uint8_t block[64] = {'a', 'b', 'c', 0x80};
  // The message length in bits, 3 * 8 = 24, goes low byte first into the last eight bytes; the
  // 0x80 above is the padding marker.
  block[56] = 24;
  VMMD5Checksum checksum;
  checksum.Transform(block);
  VMMd5Core core;
  core.TransformBlock(block);
  uint8_t digest[16];
  // State words are written out low byte first: digest[5] is word 1 shifted right by 8.
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(core.GetState()[i / 4] >> (8 * (i % 4)));
  EXPECT_EQ(crypto_test::Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, BytesToHexText) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x9C};
  struct Case {
    int n;
    int size;
    int result;
    const char* text;
  };
  // The text takes 2 + 2n characters plus a terminator, so two bytes need room for 7 and no bytes
  // need 3. The result leaves the terminator out, and a smaller buffer gives 0.
  const Case cases[] = {
      {2, 7, 6, "0x0AFF"},       {2, 8, 6, "0x0AFF"},     {2, 6, 0, ""},  // no room for the terminator
      {2, 5, 0, ""},             {4, 11, 10, "0x0AFF009C"}, {0, 3, 2, "0x"},
      {0, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " bytes into " << c.size);
    char text[16];
    memset(text, '#', sizeof text);
    EXPECT_EQ(BytesToHexText(bytes, c.n, text, c.size), c.result);
    if (c.result) {
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text[0], '#');  // nothing written
    }
  }
}

TEST(Md5Test, HexTextToBytes) {
  struct Case {
    const char* text;
    int size;
    int result;
    const char* bytes;
  };
  // The prefix is required, the digits must be upper case and even in number, and conversion stops
  // at the first bad pair or once size bytes are stored: 0x0AZZFF gives one byte, and five bytes
  // of text with room for two give two.
  const Case cases[] = {
      {"0x0AFF", 8, 2, "0aff"},        {"0x0aff", 8, 0, ""},         {"0AFF", 8, 0, ""},
      {"0x0AF", 8, 0, ""},             {"0x0AZZFF", 8, 1, "0a"},     {"0x0102030405", 2, 2, "0102"},
      {"0x", 8, 0, ""},                {"0x00FF7E", 8, 3, "00ff7e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[8];
    memset(out, 0xEE, sizeof out);
    int result = HexTextToBytes(c.text, out, c.size);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(crypto_test::Hex(out, static_cast<size_t>(result)), c.bytes);
    // Limited to text with the prefix and an even length, here 0x0aff and 0x; the test says
    // nothing about the buffer after the other refusals.
    if (result == 0 && c.text[0] == '0' && c.text[1] == 'x' && strlen(c.text) % 2 == 0) {
      EXPECT_EQ(out[0], 0) << "the output is cleared first";
    }
  }
}
