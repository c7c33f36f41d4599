/*
 * Checks the Base64 encoder and decoder with known vectors, random round trips, buffer limits and
 * irregular text. Encoded and Decoded wrap the raw calls in strings so that a case reads as text
 * in and text out, while tests about sizes and return values call the routines directly. The three
 * decoding modes first get input on which they agree, then input on which they part. The last test
 * passes wrapped text to the streaming decoder piece by piece and calls Finish once the text is
 * used up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMBase64.h"

namespace {

std::string Encoded(const std::string& data) {
  // One group more than data.size() / 3 covers a partial last group, and the extra 1 holds the
  // terminator that the return relies on. Four bytes need 4 * 2 + 1 = 9 characters, an exact fit;
  // three bytes also get 9, where 5 would do.
  std::vector<char> out(4 * (data.size() / 3 + 1) + 1);
  EXPECT_TRUE(VMBase64::Encode(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()),
                               out.data(), static_cast<int>(out.size())));
  return out.data();
}

std::string Decoded(const std::string& text, VMBase64Mode mode) {
  auto bytes = VMBase64::DecodeBuffer(text.data(), text.size(), mode);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Encoded(plain), encoded);
    for (auto mode : {VMBase64Mode::kGroups, VMBase64Mode::kMime, VMBase64Mode::kEncodedWord})
      EXPECT_EQ(Decoded(encoded, mode), plain);
    // The text forms refuse an empty string, so the empty vector goes through the other calls
    // alone.
    if (*plain) {
      char out[16];
      ASSERT_TRUE(VMBase64::DecodeText(encoded, out, sizeof out));
      EXPECT_STREQ(out, plain);
      ASSERT_TRUE(VMBase64::EncodeText(plain, out, sizeof out));
      EXPECT_STREQ(out, encoded);
    }
  }
}

TEST(Base64Test, RoundTripOfRandomBytes) {
  std::mt19937_64 rng(4648);
  for (size_t n = 0; n < 200; ++n) {
    auto bytes = crypto_test::RandomBytes(rng, n);
    std::vector<char> text(4 * (n / 3 + 1) + 1);
    ASSERT_TRUE(VMBase64::Encode(bytes.data(), static_cast<int>(n), text.data(), static_cast<int>(text.size())));
    // Decode wants four bytes free beyond what it has written, so a buffer of exactly n bytes
    // would be refused.
    std::vector<uint8_t> back(n + 8);
    int size = static_cast<int>(back.size());
    ASSERT_TRUE(VMBase64::Decode(text.data(), back.data(), &size));
    ASSERT_EQ(size, static_cast<int>(n));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
  }
}

TEST(Base64Test, GroupsAndCharacterValues) {
  const uint8_t abc[3] = {'a', 'b', 'c'};
  char group[4];
  VMBase64::EncodeGroup(abc, group, 3);
  EXPECT_EQ(std::string(group, 4), "YWJj");
  VMBase64::EncodeGroup(abc, group, 2);
  EXPECT_EQ(std::string(group, 4), "YWI=");
  VMBase64::EncodeGroup(abc, group, 1);
  EXPECT_EQ(std::string(group, 4), "YQ==");

  uint8_t out[3] = {0, 0, 0};
  EXPECT_EQ(VMBase64::DecodeGroup("YQ==", out), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(VMBase64::DecodeGroup("YWI=", out), 2);
  EXPECT_EQ(VMBase64::DecodeGroup("YWJj", out), 3);
  EXPECT_EQ(VMBase64::DecodeGroup("YW=j", out), 1);  // a third "=" decides

  EXPECT_EQ(VMBase64::CharValue('A'), 0);
  EXPECT_EQ(VMBase64::CharValue('/'), 63);
  EXPECT_EQ(VMBase64::CharValue('='), 255);
  EXPECT_EQ(VMBase64::CharValue('\n'), 255);
  // Where char is signed this is -128, so a table lookup indexed by the plain char would read
  // before the table.
  EXPECT_EQ(VMBase64::CharValue('\x80'), 255);
}

TEST(Base64Test, EncoderNeedsRoomForTheTerminator) {
  const uint8_t bytes[3] = {1, 2, 3};
  char out[8];
  // Three bytes make four characters: 4 leaves no room for the terminator and 5 is the smallest
  // size that works. Empty input still needs 1.
  EXPECT_FALSE(VMBase64::Encode(bytes, 3, out, 4));
  EXPECT_TRUE(VMBase64::Encode(bytes, 3, out, 5));
  EXPECT_TRUE(VMBase64::Encode(bytes, 0, out, 1));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(VMBase64::Encode(bytes, 0, out, 0));
  EXPECT_FALSE(VMBase64::Encode(bytes, 3, nullptr, 8));
  // Unlike Encode with length 0, the text form treats an empty string as a failure.
  EXPECT_FALSE(VMBase64::EncodeText("", out, 8));
  EXPECT_FALSE(VMBase64::EncodeText(nullptr, out, 8));
  EXPECT_FALSE(VMBase64::EncodeText("abc", out, 0));
}

TEST(Base64Test, DecoderKeepsFourBytesFree) {
  // After each group four more bytes must still fit: "Zm9vYmFy" (6 bytes) needs 10.
  uint8_t out[16];
  for (int size = 0; size <= 12; ++size) {
    // n carries the capacity in and the byte count out, so it is set afresh for each size.
    int n = size;
    bool ok = VMBase64::Decode("Zm9vYmFy", out, &n);
    EXPECT_EQ(ok, size >= 10) << size;
    if (ok) {
      EXPECT_EQ(n, 6);
    }
  }
  char text[16];
  EXPECT_FALSE(VMBase64::DecodeText("", text, sizeof text));
  EXPECT_FALSE(VMBase64::DecodeText("YQ==", nullptr, 8));
  EXPECT_FALSE(VMBase64::DecodeText("YQ==", text, 0));
  int n = 8;
  EXPECT_TRUE(VMBase64::Decode("", out, &n));
  EXPECT_EQ(n, 0);
}

TEST(Base64Test, TextsEndingInsideAGroupStopAtTheirEnd) {
  // A short tail decodes as though padded; nothing past the text is read (a guard byte
  // after the text would change the result).
  struct Case {
    const char* text;
    const char* plain;
  };
  // Two characters carry 12 bits, enough for one byte, and three carry 18, enough for two. A lone
  // character has 6 bits and yields nothing, so "Zm9vY" gives "foo" and "Z" gives an empty result.
  const Case cases[] = {{"Zm9vYg", "foob"}, {"Zm9vYmE", "fooba"}, {"Zm9vY", "foo"}, {"Zg", "f"}, {"Z", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t n = strlen(c.text);
    std::vector<char> exact(c.text, c.text + n);  // no terminator in the buffer
    for (auto mode : {VMBase64Mode::kGroups, VMBase64Mode::kMime, VMBase64Mode::kEncodedWord})
      EXPECT_EQ(Decoded(std::string(exact.begin(), exact.end()), mode), c.plain);
    uint8_t out[16];
    int size = sizeof out;
    ASSERT_TRUE(VMBase64::Decode(c.text, out, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(size)), c.plain);
  }
}

TEST(Base64Test, ModesDifferWhereTheirRulesDo) {
  // MIME skips line breaks and spaces; the socket rules give them the value 255.
  EXPECT_EQ(Decoded("Zm9v\r\nYmFy", VMBase64Mode::kMime), "foobar");
  EXPECT_EQ(Decoded("Zm 9v YmFy\n", VMBase64Mode::kMime), "foobar");
  EXPECT_NE(Decoded("Zm9v\r\nYmFy", VMBase64Mode::kGroups), "foobar");
  EXPECT_NE(Decoded("Zm9v\r\nYmFy", VMBase64Mode::kEncodedWord), "foobar");

  // "A=B=": a third "=" gives one byte by the socket and MIME rules, while an encoded word
  // counts only the trailing "=".
  uint8_t out[3];
  EXPECT_EQ(VMBase64::DecodeGroup("QU=C", out, VMBase64Mode::kGroups), 1);
  EXPECT_EQ(VMBase64::DecodeGroup("QU=C", out, VMBase64Mode::kMime), 1);
  EXPECT_EQ(VMBase64::DecodeGroup("QU=C", out, VMBase64Mode::kEncodedWord), 3);
  EXPECT_EQ(VMBase64::DecodeGroup("QQ==", out, VMBase64Mode::kEncodedWord), 1);
  EXPECT_EQ(VMBase64::DecodeGroup("QUI=", out, VMBase64Mode::kEncodedWord), 2);

  // Concatenated padded groups go on decoding.
  EXPECT_EQ(Decoded("YQ==Yg==", VMBase64Mode::kMime), "ab");
}

TEST(Base64Test, StreamingDecoderJoinsGroupsSplitAcrossPieces) {
  std::mt19937_64 rng(45);
  auto bytes = crypto_test::RandomBytes(rng, 300);
  std::vector<char> text(4 * 101 + 1);
  ASSERT_TRUE(VMBase64::Encode(bytes.data(), 300, text.data(), static_cast<int>(text.size())));
  std::string wrapped;
  for (size_t i = 0; text[i]; ++i) {
    wrapped += text[i];
    // 300 bytes become 400 characters, so a break after every 76 adds five breaks and none at the
    // very end.
    if (i % 76 == 75) wrapped += "\r\n";
  }
  // Pieces of 1, 3, 5 and 57 characters are not multiples of four, so groups straddle the calls;
  // 1000 passes the whole text of 410 characters at once.
  for (size_t piece : {1u, 3u, 5u, 57u, 1000u}) {
    VMBase64Decoder decoder(VMBase64Mode::kMime);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < wrapped.size(); i += piece) {
      size_t n = std::min(piece, wrapped.size() - i);
      std::vector<uint8_t> chunk(VMBase64Decoder::MaxOutput(n));
      size_t got = decoder.Feed(wrapped.data() + i, n, chunk.data());
      ASSERT_LE(got, chunk.size());
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    }
    uint8_t tail[3];
    // The 400 characters form whole groups, so nothing is left for Finish to emit.
    EXPECT_EQ(decoder.Finish(tail), 0u);
    EXPECT_EQ(out, bytes) << "pieces of " << piece;
  }
}
