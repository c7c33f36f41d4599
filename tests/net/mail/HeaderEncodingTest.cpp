// Encoded header words: the edge cases of the format and round trips through Python's
// email.header.
#include <gtest/gtest.h>

#include <string>

#include "mail/MailPython.h"
#include "net/mail/VMSocketHeaderEncoding.h"

namespace {

TEST(HeaderEncoding, BWordsNeverEmptyNorSplitInsideACharacter) {
  VMSocketHeaderEncoding coder;
  // 82 letters fill two words of 41 exactly, the case in which an empty third word could appear.
  // The search for a second fold below rules that out.
  std::string ascii(82, 'a');
  std::string words = coder.Encode(ascii.c_str(), "US-ASCII", 0);
  size_t fold = words.find("\r\n ");
  ASSERT_NE(fold, std::string::npos);
  EXPECT_EQ(words.find("\r\n ", fold + 1), std::string::npos) << words;
  VMSocketHeaderEncoding half;
  // Decoding only the part before the fold shows where the text was cut.
  EXPECT_EQ(std::string(half.Decode(words.substr(0, fold).c_str(), nullptr)), std::string(41, 'a'));
  std::string decoded = coder.Decode(words.c_str(), nullptr);
  EXPECT_EQ(decoded, ascii);
  // 44 bytes a word for UTF-8: "é" (two bytes) across the cut moves to the next word whole.
  std::string accented = std::string(43, 'x') + "\xC3\xA9" + "yz";
  // The 43 letters leave room for one more byte, but the accented character needs two, so the
  // first word stops at 43.
  words = coder.Encode(accented.c_str(), "UTF-8", 0);
  fold = words.find("\r\n ");
  ASSERT_NE(fold, std::string::npos);
  VMSocketHeaderEncoding first;
  EXPECT_EQ(std::string(first.Decode(words.substr(0, fold).c_str(), nullptr)), std::string(43, 'x'));
  EXPECT_EQ(std::string(coder.Decode(words.c_str(), nullptr)), accented);
}

TEST(HeaderEncoding, QWordsEscapeSpecialsAndFoldLongTexts) {
  VMSocketHeaderEncoding coder;
  // The last argument selects the form: 1 gives Q words, 0 gives B words. The underscore has to be
  // escaped, because a bare one in a Q word stands for a blank. Bytes outside ASCII are escaped
  // one at a time.
  EXPECT_STREQ(coder.Encode("a b=c?_\xC3\xA9", "UTF-8", 1), "=?UTF-8?Q?a=20b=3Dc=3F=5F=C3=A9?=");
  std::string longText(120, 'q');
  std::string words = coder.Encode(longText.c_str(), "UTF-8", 1);
  // The pattern is the end of one word, the fold and the start of the next, which repeats charset
  // and encoding.
  size_t fold = words.find("?=\r\n =?UTF-8?Q?");
  ASSERT_NE(fold, std::string::npos);
  // The match begins at the closing ?=, so adding its 2 characters gives the length of the first
  // line.
  EXPECT_LE(fold + 2, 76u);
  EXPECT_EQ(std::string(coder.Decode(words.c_str(), nullptr)), longText);
}

TEST(HeaderEncoding, DecodeJoinsFoldsKeepsBlanksAndTakesLowerCaseHex) {
  VMSocketHeaderEncoding coder;
  std::string charset;
  // The fold between two words disappears from the text. When the words differ in charset, the
  // last one is reported.
  EXPECT_STREQ(coder.Decode("=?UTF-8?Q?ab?=\r\n =?ISO-8859-1?Q?cd?=", &charset), "abcd");
  EXPECT_EQ(charset, "ISO-8859-1");
  // A blank without a line break is kept, unlike the fold above.
  EXPECT_STREQ(coder.Decode("=?UTF-8?Q?ab?= =?UTF-8?Q?cd?=", nullptr), "ab cd");
  EXPECT_STREQ(coder.Decode("=?utf-8?q?=c3=a9_x?=", nullptr), "\xC3\xA9 x");
  EXPECT_STREQ(coder.Decode("plain text", &charset), "plain text");
  // Decoding plain text clears the ISO-8859-1 left in the string by the first call.
  EXPECT_EQ(charset, "");
  // One-character texts round-trip in both encodings.
  for (int q : {0, 1}) {
    VMSocketHeaderEncoding one;
    std::string word = one.Encode("x", "US-ASCII", q);
    EXPECT_STREQ(one.Decode(word.c_str(), nullptr), "x") << word;
  }
}

TEST(HeaderEncoding, ErrorsAndRecognition) {
  // The table keeps a pointer into this string, so it has to outlive the table.
  static const std::string kLongCharset(31, 'c');
  struct Case {
    const char* text;
    const char* charset;
    int error;
  } encodeCases[] = {
      {"", "UTF-8", 105}, {"x", "", 105}, {"x", "UTF.8", 148}, {"x", "a(b", 148}, {"x", kLongCharset.c_str(), 149},
  };
  for (const Case& c : encodeCases) {
    // A new coder for each case, so the error read below cannot be left over from the case before.
    VMSocketHeaderEncoding coder;
    EXPECT_EQ(coder.Encode(c.text, c.charset, 0), nullptr);
    EXPECT_EQ(coder.GetLastError(), c.error) << c.charset;
  }
  struct DecodeCase {
    const char* text;
    int error;
  } decodeCases[] = {
      {"", 105},
      {"=?UTF-8?X?abc?=", 147},
      {"=?UTF-8?Qabc?=", 150},
      {"=?UTF-8?Q?abc", 150},
      {"=?UTF-8?Q?" "?=", 150},
  };
  for (const DecodeCase& c : decodeCases) {
    VMSocketHeaderEncoding coder;
    EXPECT_EQ(coder.Decode(c.text, nullptr), nullptr) << c.text;
    EXPECT_EQ(coder.GetLastError(), c.error) << c.text;
  }
  // Well formed apart from its 76-character charset, so the length is what gets it refused, with
  // the same 149 as in Encode.
  std::string longCharset = "=?" + std::string(76, 'c') + "?Q?a?=";
  VMSocketHeaderEncoding coder;
  EXPECT_EQ(coder.Decode(longCharset.c_str(), nullptr), nullptr);
  EXPECT_EQ(coder.GetLastError(), 149);
  EXPECT_EQ(coder.IsEncodedWord("=?" "?="), 1);
  // The opening and closing marks may not share a single question mark.
  EXPECT_EQ(coder.IsEncodedWord("=?="), 0);
  EXPECT_EQ(coder.IsEncodedWord("=?UTF-8?B?YQ==?="), 1);
  EXPECT_EQ(coder.IsEncodedWord("abc"), 0);
}

// Python decodes our words back to the text; our Decode reads Python's words.
TEST(HeaderEncoding, RoundTripsThroughPythonEmailHeader) {
  const std::string texts[] = {
      "Grüße aus Köln – ein längerer Betreff, der über mehrere Wörter geht und weiter und weiter",
      "Plain subject with = signs and ? marks",
      "日本語のメールの件名です、かなり長いテキストで複数の単語に分かれます",
  };
  std::string input;
  for (const std::string& text : texts) {
    for (int q : {0, 1}) {
      VMSocketHeaderEncoding coder;
      const char* words = coder.Encode(text.c_str(), "UTF-8", q);
      ASSERT_NE(words, nullptr);
      // Unfolded, as a reader sees the header line.
      std::string line;
      for (const char* p = words; *p != '\0'; ++p) {
        // Moves on to the blank, which the next line then appends, so only CR and LF are dropped.
        // The tests run left to right and stop at the terminating zero, so nothing is read beyond
        // it.
        if (p[0] == '\r' && p[1] == '\n' && p[2] == ' ') p += 2;
        line += *p;
      }
      input += line + "\n";
    }
  }
  const char* script = R"PY(
import sys
from email.header import decode_header, make_header, Header
for line in open(sys.argv[1], encoding="ascii").read().split("\n"):
    if line:
        print(str(make_header(decode_header(line))))
)PY";
  std::string output = nettest::RunPython(script, input);
  std::string expected;
  // Each text is expected twice, since it went in once as B words and once as Q words.
  for (const std::string& text : texts) expected += text + "\n" + text + "\n";
  EXPECT_EQ(output, expected);

  const char* encodeScript = R"PY(
import sys
from email.header import Header
for text in open(sys.argv[1], encoding="utf-8").read().split("\n"):
    if text:
        print(Header(text, "utf-8").encode(linesep="\r\n"))
)PY";
  std::string plain;
  for (const std::string& text : texts) plain += text + "\n";
  std::string encoded = nettest::RunPython(encodeScript, plain);
  size_t start = 0;
  for (const std::string& text : texts) {
    // A header ends at the first LF that is not followed by a blank; the loop below skips the LFs
    // that belong to folds.
    size_t end = encoded.find('\n', start);
    // Continuation lines of a folded header start with a blank after CR LF.
    while (end != std::string::npos && end + 1 < encoded.size() && encoded[end + 1] == ' ') {
      end = encoded.find('\n', end + 1);
    }
    ASSERT_NE(end, std::string::npos);
    // Leaves out the final LF but keeps the folds inside, which Decode has to join.
    std::string words = encoded.substr(start, end - start);
    VMSocketHeaderEncoding coder;
    const char* decoded = coder.Decode(words.c_str(), nullptr);
    ASSERT_NE(decoded, nullptr) << words;
    EXPECT_EQ(std::string(decoded), text) << words;
    start = end + 1;
  }
}

}  // namespace
