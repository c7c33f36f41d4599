/*
 * Checks keyed MD5 at two levels: HmacMd5 on its own against the published RFC 2202 vectors, then
 * the Base64 challenge and answer exchange of VMChallengeResponseMd5. With HmacMd5 pinned by the
 * vectors, the long-challenge test uses it to work out the expected answer for itself. A name and
 * a password must both be set before ComputeResponse returns anything but null, and the object
 * keeps them from one challenge to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMBase64.h"
#include "runtime/crypto/VMChallengeResponseMd5.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Allows four characters per started group of three bytes plus a terminator: 36 bytes need 49 and
// get 53, 37 bytes need 53 and get exactly that. The vector starts zeroed, so the conversion to
// std::string finds an end.
std::string Base64(const std::string& text) {
  std::vector<char> out(4 * (text.size() / 3 + 1) + 1);
  VMBase64::Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), out.data(),
                   static_cast<int>(out.size()));
  return out.data();
}

}  // namespace

TEST(ChallengeResponseTest, Rfc2202HmacMd5) {
  struct Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    const char* digest;
  };
  std::vector<uint8_t> key25;
  for (int i = 1; i <= 25; ++i) key25.push_back(static_cast<uint8_t>(i));
  // The last two keys are 80 bytes, longer than MD5's 64-byte block, so HMAC must hash them down
  // to 16 bytes before padding; the shorter keys are padded directly.
  const Case cases[] = {
      {std::vector<uint8_t>(16, 0x0b), Bytes("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {std::vector<uint8_t>(16, 0xaa), std::vector<uint8_t>(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
      {key25, std::vector<uint8_t>(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::vector<uint8_t>(16, 0x0c), Bytes("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  int number = 1;
  for (const Case& c : cases) {
    uint8_t digest[16];
    HmacMd5(c.key.data(), c.key.size(), c.data.data(), c.data.size(), digest);
    EXPECT_EQ(crypto_test::Hex(digest, 16), c.digest) << "case " << number++;
  }
}

TEST(ChallengeResponseTest, Rfc2195Example) {
  VMChallengeResponseMd5 cram;
  cram.SetUserName("tim");
  cram.SetPassword("tanstaaftanstaaf");
  const char* response = cram.ComputeResponse("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+");
  ASSERT_NE(response, nullptr);
  // The answer is Base64 of the name, a space and 32 lowercase hex digits: 3 + 1 + 32 = 36 bytes,
  // hence 48 characters.
  EXPECT_STREQ(response, "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
  EXPECT_STREQ(cram.GetUserName(), "tim");
  EXPECT_STREQ(cram.GetPassword(), "tanstaaftanstaaf");
}

TEST(ChallengeResponseTest, NoAnswerWithoutChallengeNameOrPassword) {
  VMChallengeResponseMd5 cram;
  EXPECT_EQ(cram.ComputeResponse("PDE4OT4="), nullptr);  // neither name nor password
  cram.SetUserName("tim");
  EXPECT_EQ(cram.ComputeResponse("PDE4OT4="), nullptr);  // no password
  cram.SetPassword("secret");
  // Proves that the object is now complete, so the nulls below can only come from the challenge.
  ASSERT_NE(cram.ComputeResponse("PDE4OT4="), nullptr);
  EXPECT_EQ(cram.ComputeResponse(""), nullptr);  // the earlier response is gone too
  EXPECT_EQ(cram.ComputeResponse(nullptr), nullptr);

  // An empty name or password leaves the stored one.
  cram.SetUserName("");
  cram.SetPassword("");
  EXPECT_STREQ(cram.GetUserName(), "tim");
  EXPECT_STREQ(cram.GetPassword(), "secret");
}

TEST(ChallengeResponseTest, TooLongChallengesAndNamesGiveNoAnswer) {
  VMChallengeResponseMd5 cram;
  cram.SetPassword("tanstaaftanstaaf");
  cram.SetUserName("tim");
  // The challenge buffer holds up to 496 decoded bytes.
  for (size_t length : {300u, 495u}) {
    std::string challenge(length, 'c');
    const char* response = cram.ComputeResponse(Base64(challenge).c_str());
    ASSERT_NE(response, nullptr) << length;
    uint8_t digest[16];
    HmacMd5(reinterpret_cast<const uint8_t*>("tanstaaftanstaaf"), 16, reinterpret_cast<const uint8_t*>(challenge.data()),
            challenge.size(), digest);
    EXPECT_EQ(std::string(response), Base64("tim " + crypto_test::Hex(digest, 16))) << length;
  }
  EXPECT_EQ(cram.ComputeResponse(Base64(std::string(600, 'c')).c_str()), nullptr);

  // The encoded answer must fit in 500 bytes with its terminator: names up to 339 bytes.
  cram.SetUserName(std::string(339, 'u').c_str());
  // 339 + 1 + 32 = 372 bytes make 124 groups of three, so 496 characters and a terminator, 497 in
  // all.
  EXPECT_NE(cram.ComputeResponse("PDE4OT4="), nullptr);
  cram.SetUserName(std::string(340, 'u').c_str());
  // One byte more starts a 125th group: 500 characters and a terminator are 501, one too many.
  EXPECT_EQ(cram.ComputeResponse("PDE4OT4="), nullptr);
}
