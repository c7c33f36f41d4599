#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

// The length of a broken sequence is what the readers skip: the Windows-1252 converter
// turns those bytes into one '?', the zip and console readers stop or replace one byte.
TEST(Utf8, DecodesOneSequenceOrMeasuresTheBrokenOne) {
  struct Case {
    std::string text;
    bool ok;
    uint32_t cp;
    size_t length;
  };
  const Case cases[] = {
      {"A", true, 'A', 1},
      {"\xc3\xa9x", true, 0xE9, 2},
      {"\xe2\x82\xac", true, 0x20AC, 3},
      {"\xf0\x9f\x98\x80", true, 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", true, 0x10FFFF, 4},
      {"\x80", false, 0, 1},                  // a continuation byte cannot lead
      {"\xf5\x80\x80\x80", false, 0, 1},      // nor can a byte past U+10FFFF's lead
      {"\xc0\xaf", false, 0, 1},              // overlong two-byte lead
      {"\xe0\x80\xaf", false, 0, 3},          // overlong three-byte form
      {"\xed\xa0\x80", false, 0, 3},          // a surrogate
      {"\xf4\x90\x80\x80", false, 0, 4},      // past U+10FFFF
      {"\xe2\x82", false, 0, 2},              // cut short by the end
      {"\xe2\x82" "A", false, 0, 2},          // cut short by a byte that is no continuation
  };
  for (const Case& c : cases) {
    uint32_t cp = 0;
    size_t length = 0;
    EXPECT_EQ(hx::DecodeUtf8Sequence(c.text, 0, &cp, &length), c.ok) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    if (c.ok) {
      EXPECT_EQ(cp, c.cp) << c.text;
    }
  }
  uint32_t cp = 0;
  size_t length = 0;
  EXPECT_TRUE(hx::DecodeUtf8Sequence("ab\xc3\xa9", 2, &cp, &length));
  EXPECT_EQ(cp, 0xE9u);
}

TEST(Utf8, SequenceStartBacksOverContinuationBytes) {
  const std::string text = "a\xe2\x82\xac";
  EXPECT_EQ(hx::Utf8SequenceStart(text.data(), 3), 1u);
  EXPECT_EQ(hx::Utf8SequenceStart(text.data(), 1), 1u);
  EXPECT_EQ(hx::Utf8SequenceStart(text.data(), 0), 0u);
  EXPECT_EQ(hx::Utf8SequenceStart("\x80\x80", 1), 0u);  // never before the text
}
