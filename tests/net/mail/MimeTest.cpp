// MIME attachments: the part writers, loading and decoding, and round trips through Python's
// email package (policy default) in both directions.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mail/MailPython.h"
#include "mail/MailSources.h"
#include "net/mail/VMSocketMimeEncode.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketStringList.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

using nettest::Contents;
using nettest::Source;

using nettest::RandomBytes;

// A fixed clock and seed make the boundaries, and so the whole output, repeatable.
VMSocketMimeEncode::Clock FixedClock() {
  // The 123 milliseconds are there to be seen: they form the last three digits of the time stamp
  // that the boundary test expects.
  return [] { return std::chrono::system_clock::from_time_t(1700000000) + std::chrono::milliseconds(123); };
}

// The message a sender would put together: the encoder's header lines, a blank line, the output.
std::string EncodeMessage(VMSocketMimeEncode& encoder, const std::string& body) {
  // Encode runs first and the header lines are collected afterwards. Each of those lines already
  // ends in CR LF, so only the blank line before the output has to be added.
  auto bodySource = Source(body);
  VMSocketBufferDataSource sink(nullptr, 1 << 24);
  EXPECT_EQ(encoder.Encode(bodySource.get(), &sink, false), 0);
  std::string message = "From: a@example.test\r\nSubject: test\r\n";
  for (int i = 0; i < encoder.GetHeaderLineCount(); ++i) message += encoder.GetHeaderLine(i);
  return message + "\r\n" + Contents(sink);
}

TEST(MimeWriting, QuotedPrintableAndBase64Lines) {
  // The equals sign is escaped, and so is a line break in the data: it becomes =0D=0A instead of a
  // real line end. Real line ends in the result are therefore soft breaks only.
  EXPECT_EQ(VMSocketMimeEncode::QuotedPrintable("a=b\r\nc"), "a=3Db=0D=0Ac");
  std::string longLine(200, 'x');
  std::string qp = VMSocketMimeEncode::QuotedPrintable(longLine);
  size_t at = 0;
  // Walks over the encoded text line by line. The length checked includes the "=" of a soft break,
  // and a last line without CR LF ends the loop by moving the position to the end.
  while (at < qp.size()) {
    size_t end = qp.find("\r\n", at);
    std::string line = qp.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_LE(line.size(), 76u);
    at = end == std::string::npos ? qp.size() : end + 2;
  }
  EXPECT_EQ(VMSocketMimeEncode::DecodeQuotedPrintable(qp), longLine);
  // Lower-case hex digits are accepted. The soft break vanishes, while the space in front of it
  // stays.
  EXPECT_EQ(VMSocketMimeEncode::DecodeQuotedPrintable("caf=c3=a9 =\r\nend"), "caf\xC3\xA9 end");

  VMSocketMimeEncode encoder(FixedClock(), 7);
  // 57 bytes are 19 groups of three, which give 19 * 4 = 76 characters: exactly one full base64
  // line.
  auto attachment = Source(std::string(57, 'z'));
  VMSocketStringList options;
  // The first option is the encoding kind and the second the content type. Kind "9" is not kept:
  // the info list below reports "1", and the part is written as BASE64.
  options.Add("9");
  options.Add("image/png");
  ASSERT_EQ(encoder.AddAttachment(attachment.get(), "dir/pic \"1\".png", &options, false), 0);
  char name[64], type[64];
  VMSocketStringList info;
  encoder.GetAttachmentInfo(0, name, sizeof name, type, sizeof type, &info);
  EXPECT_STREQ(type, "image/png");
  EXPECT_STREQ(info.GetAt(0), "1");
  std::string message = EncodeMessage(encoder, "body");
  // The folder is cut from the name, and the quotes inside it are escaped with backslashes.
  EXPECT_NE(message.find("Content-Type: image/png; name=\"pic \\\"1\\\".png\"; type=Unknown\r\n"
                         "Content-Transfer-Encoding: BASE64\r\n\r\n"),
            std::string::npos)
      << message;
  size_t body = message.find("BASE64\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  // The marker "BASE64\r\n\r\n" is 10 characters long, so the first data line starts at body + 10.
  std::string line = message.substr(body + 10, message.find("\r\n", body + 10) - body - 10);
  EXPECT_EQ(line.size(), 76u);
  // A name with a line feed could break the header line it is written into, so it is refused when
  // the part is added.
  EXPECT_EQ(encoder.AddAttachment(attachment.get(), "bad\nname", nullptr, false), VMSocketEncode::kUnsafeName);
}

TEST(MimeWriting, NoPartsCopiesTheBodyAndBoundariesRepeatWithTheSameClockAndSeed) {
  VMSocketMimeEncode plain;
  auto body = Source("just text\r\n");
  VMSocketBufferDataSource sink(nullptr, 1024);
  // Without parts the body passes through unchanged, and no MIME header lines are offered.
  ASSERT_EQ(plain.Encode(body.get(), &sink, false), 0);
  EXPECT_EQ(Contents(sink), "just text\r\n");
  EXPECT_EQ(plain.GetHeaderLineCount(), 0);

  // The first two encoders share clock and seed, while the third differs in the seed alone. A
  // difference in its boundary can therefore come only from the generator.
  VMSocketMimeEncode a(FixedClock(), 42), b(FixedClock(), 42), c(FixedClock(), 43);
  EXPECT_EQ(a.GetBoundary(0), b.GetBoundary(0));
  EXPECT_EQ(a.GetBoundary(0).rfind("Mark=_20231114221320123", 0), 0u);
  // "Mark=_" has 6 characters and the time stamp 17, which leaves 6 more to make 29.
  EXPECT_EQ(a.GetBoundary(0).size(), 29u);
  EXPECT_NE(a.GetBoundary(0), c.GetBoundary(0));
  EXPECT_NE(a.GetBoundary(0), a.GetBoundary(1));
}

TEST(MimeWriting, GoldenBytesWithAPinnedClockAndGenerator) {
  VMSocketMimeEncode encoder(FixedClock(), 99);
  auto attachment = Source(std::string("\x00\x01\x02", 3));
  // A backslash also counts as a folder separator, so the name comes out as a.bin.
  ASSERT_EQ(encoder.AddAttachment(attachment.get(), "C:\\dir\\a.bin", nullptr, false), 0);
  auto body = Source("Hi\r\n");
  VMSocketBufferDataSource sink(nullptr, 4096);
  ASSERT_EQ(encoder.Encode(body.get(), &sink, false), 0);
  // The boundary is asked from the encoder, so the expected text need not spell out its generated
  // characters.
  const std::string b = encoder.GetBoundary(0);
  // The body's own line break is encoded as =0D=0A, and the CR LF after it leads into the
  // boundary. The bytes 0, 1 and 2 become AAEC.
  EXPECT_EQ(Contents(sink), "This is a multi-part message in MIME format.\r\n\r\n--" + b +
                                "\r\nContent-Type: text/Plain; charset=US-ASCII\r\nContent-Transfer-Encoding: "
                                "Quoted-Printable\r\n\r\nHi=0D=0A\r\n--" +
                                b +
                                "\r\nContent-Type: Application/Octet-stream; name=\"a.bin\"; type=Unknown\r\n"
                                "Content-Transfer-Encoding: BASE64\r\n\r\nAAEC\r\n\r\n--" +
                                b + "--\r\n");
  ASSERT_EQ(encoder.GetHeaderLineCount(), 2);
  EXPECT_STREQ(encoder.GetHeaderLine(0), "MIME-Version: 1.0\r\n");
  EXPECT_EQ(std::string(encoder.GetHeaderLine(1)), "Content-Type: Multipart/Mixed;\r\n\tboundary=\"" + b + "\"\r\n");
  // The same clock and seed give the same bytes again.
  VMSocketMimeEncode again(FixedClock(), 99);
  EXPECT_EQ(again.GetBoundary(0), b);
}

TEST(MimeWriting, SevenAndEightBitChecksAndRefusedKinds) {
  // Each case pairs an encoding kind and its data with the result of Encode. Kind "0" refuses
  // bytes above 127 and zero bytes, while "3" takes UTF-8 text. A line of 997 characters is too
  // long for "0" but passes for "3", which stops at 998. Kind "4" takes zero bytes and 0xFF alike.
  struct Case {
    const char* kind;
    std::string data;
    int result;
  } cases[] = {
      {"0", "plain ascii\r\n", 0},
      {"0", "caf\xC3\xA9", VMSocketMimeEncode::kBadText},
      {"0", std::string("nul\0byte", 8), VMSocketMimeEncode::kBadText},
      {"0", std::string(997, 'x'), VMSocketMimeEncode::kLineTooLong},
      {"3", std::string(997, 'x'), 0},
      {"3", std::string(998, 'x'), VMSocketMimeEncode::kLineTooLong},
      {"3", "caf\xC3\xA9\r\n", 0},
      {"4", std::string("\0\r\n\xFF", 4), 0},
      {"5", "binhex", -1},
  };
  for (const Case& c : cases) {
    // The size is part of the trace because several cases share a kind.
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.data.size()));
    VMSocketMimeEncode encoder(FixedClock(), 3);
    auto source = Source(c.data);
    VMSocketStringList options;
    options.Add(c.kind);
    // Adding succeeds even for data or kinds that are refused later: the content is judged in
    // Encode, so a caller has to check that result too.
    ASSERT_EQ(encoder.AddAttachment(source.get(), "f", &options, false), 0);
    auto body = Source("b");
    VMSocketBufferDataSource sink(nullptr, 8192);
    EXPECT_EQ(encoder.Encode(body.get(), &sink, false), c.result);
  }
}

TEST(MimeWriting, PartHeadersAndEncodedNamesSurviveARoundTrip) {
  VMSocketMimeEncode encoder(FixedClock(), 5);
  // A header line needs a part to belong to, so the call fails while there is none.
  EXPECT_EQ(encoder.AddAttachmentHeader("X-Early: no part yet"), -1);
  auto attachment = Source("payload");
  ASSERT_EQ(encoder.AddAttachment(attachment.get(), "Gr\xC3\xBC\xC3\x9F" "e.bin", nullptr, false), 0);
  ASSERT_EQ(encoder.AddAttachmentHeader("Content-ID: <part1@example.test>"), 0);
  ASSERT_EQ(encoder.EncodeAttachmentName(0, 0, "UTF-8"), 0);
  std::string message = EncodeMessage(encoder, "body\r\n");
  // The blank line directly after Content-ID shows that the extra header is the last one of its
  // part.
  EXPECT_NE(message.find("Content-ID: <part1@example.test>\r\n\r\n"), std::string::npos) << message;
  auto source = Source(message);
  VMSocketMimeEncode decoder;
  ASSERT_EQ(decoder.Load(source.get()), 0);
  // The written body counts as a part when the message is loaded, so the encoder's attachment 0 is
  // the decoder's index 1.
  ASSERT_EQ(decoder.GetAttachmentCount(), 2);
  char name[64];
  decoder.GetAttachmentInfo(1, name, sizeof name, nullptr, 0, nullptr);
  EXPECT_STREQ(name, "=?UTF-8?B?R3LDvMOfZS5iaW4=?=");
  std::string charset;
  // Loading leaves the encoded word as it stands. This call replaces the stored name with the
  // decoded one and reports its charset, so the same query gives a different answer afterwards.
  ASSERT_EQ(decoder.DecodeAttachmentName(1, &charset), 0);
  decoder.GetAttachmentInfo(1, name, sizeof name, nullptr, 0, nullptr);
  EXPECT_STREQ(name, "Gr\xC3\xBC\xC3\x9F" "e.bin");
  EXPECT_EQ(charset, "UTF-8");
  VMSocketBufferDataSource sink(nullptr, 64);
  ASSERT_EQ(decoder.SaveAttachment(1, &sink, false), 0);
  EXPECT_EQ(Contents(sink), "payload");
}

// Prints the type of the whole message and then one line for each part that is not a container.
// The decoded payloads are saved as part0, part1 and so on next to the message file.
const char* const kDescribe = R"PY(
import sys, email, email.policy, os
message = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
out = os.path.dirname(sys.argv[1])
print(message.get_content_type())
for i, part in enumerate(p for p in message.walk() if not p.is_multipart()):
    payload = part.get_payload(decode=True)
    open(os.path.join(out, "part%d" % i), "wb").write(payload)
    print("%s|%s|%s" % (part.get_content_type(), part.get_content_charset(), part.get_filename()))
)PY";

TEST(MimeWriting, PythonReadsEveryPartBack) {
  VMSocketMimeEncode encoder(FixedClock(), 1);
  const std::string html = "<p>Gr\xC3\xBC\xC3\x9F" "e</p>\r\n";
  const std::string binary = RandomBytes(3001, 2);
  // Aimed at the quoted-printable part: a two-byte character, a literal "=" that needs escaping,
  // and 150 letters that need soft breaks.
  const std::string utf8 = "Caf\xC3\xA9 = good\r\n" + std::string(150, 'w') + "\r\n";
  ASSERT_EQ(encoder.AddHtmlText(html.c_str()), 0);
  auto binarySource = Source(binary);
  ASSERT_EQ(encoder.AddAttachment(binarySource.get(), "/tmp/data \"x\".bin", nullptr, false), 0);
  auto textSource = Source(utf8);
  VMSocketStringList qp;
  qp.Add("2");
  ASSERT_EQ(encoder.AddAttachment(textSource.get(), "notes.txt", &qp, false), 0);
  nettest::TempDir dir;
  const std::string body = "Plain body\r\nwith two lines\r\n";
  nettest::WriteFile(dir.File("message.eml"), EncodeMessage(encoder, body));
  std::string output = nettest::RunPythonOn(kDescribe, dir.File("message.eml"));
  // The first line printed is the type of the message itself.
  EXPECT_EQ(output.substr(0, output.find('\n')), "multipart/mixed") << output;
  EXPECT_NE(output.find("text/plain|us-ascii|None"), std::string::npos) << output;
  EXPECT_NE(output.find("text/html|utf-8|None"), std::string::npos) << output;
  EXPECT_NE(output.find("application/octet-stream|None|data \"x\".bin"), std::string::npos) << output;
  // The part added as notes.txt shows no file name: kind "2" is written as UTF-8 text without one.
  EXPECT_NE(output.find("text/plain|utf-8|None"), std::string::npos) << output;
  // Parts in walk order: body, HTML alternative, binary, text.
  EXPECT_EQ(nettest::ReadFile(dir.File("part0")), body);
  EXPECT_EQ(nettest::ReadFile(dir.File("part1")), html);
  EXPECT_TRUE(nettest::ReadFile(dir.File("part2")) == binary);
  // An exact match means that escapes, soft breaks and the final CR LF all survived Python's
  // decoding.
  EXPECT_EQ(nettest::ReadFile(dir.File("part3")), utf8);
}

}  // namespace
