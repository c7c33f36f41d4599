// Loading MIME messages that Python's email package wrote (CR LF and LF line ends, nested
// alternative and related parts, quoted file names, QP soft breaks) and hand-made ones.
#include <gtest/gtest.h>

#include <string>

#include "mail/MailPython.h"
#include "mail/MailSources.h"
#include "net/mail/VMSocketMimeEncode.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

using nettest::Contents;
using nettest::Source;

// Writes a mixed message: an alternative of plain text and a related HTML with an image,
// then a binary attachment. argv[2] chooses the line ends.
const char* const kWriteNested = R"PY(
import sys, email.policy, random
from email.message import EmailMessage
random.seed(4)
image = bytes(random.randrange(256) for _ in range(2000))
data = bytes(random.randrange(256) for _ in range(7000))
message = EmailMessage()
message["Subject"] = "nested"
message["From"] = "a@example.test"
message["To"] = "b@example.test"
message.set_content("Plain caf\u00e9 text, long enough to need a soft break in quoted-printable: " + "w" * 90 + "\n")
message.add_alternative("<p>Html <img src=\"cid:pic\"></p>\n", subtype="html")
message.get_payload()[1].add_related(image, maintype="image", subtype="png", cid="<pic>")
message.add_attachment(data, maintype="application", subtype="octet-stream", filename='report "q".bin')
policy = email.policy.SMTP if sys.argv[2] == "crlf" else email.policy.default
open(sys.argv[1], "wb").write(message.as_bytes(policy=policy))
open(sys.argv[1] + ".image", "wb").write(image)
open(sys.argv[1] + ".data", "wb").write(data)
)PY";

// The parameter is the line-end argument for the script, so the same checks run on a CR LF and on
// an LF message.
class MimeLoadFromPython : public ::testing::TestWithParam<const char*> {};

TEST_P(MimeLoadFromPython, EveryNestedPartIsFoundAndDecoded) {
  nettest::TempDir dir;
  std::string path = dir.File("message.eml");
  {
    // The script has a folder of its own. The message goes to path, and the script saves the
    // original image and data beside it as path + ".image" and path + ".data" for the comparisons
    // below.
    nettest::TempDir scriptDir;
    nettest::WriteFile(scriptDir.File("w.py"), kWriteNested);
    std::string command = "/usr/bin/python3 " + scriptDir.File("w.py") + " " + path + " " + GetParam();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  VMSocketMimeEncode decoder;
  VMSocketFileDataSource source(path.c_str());
  ASSERT_EQ(decoder.Load(&source), 0);
  ASSERT_EQ(decoder.IsMine(), 1);
  ASSERT_EQ(decoder.GetAttachmentCount(), 4);  // plain, html, image, data
  VMSocketFileDataSource bodySink(dir.File("body.txt").c_str());
  // Extracting the body takes the plain text part out of the list. The count falls from 4 to 3 and
  // the other parts move down by one, so HTML is now index 0, the image 1 and the data 2.
  ASSERT_EQ(decoder.ExtractBody(&bodySink, false), 0);
  std::string body = nettest::ReadFile(dir.File("body.txt"));
  EXPECT_EQ(body.rfind("Plain caf\xC3\xA9 text", 0), 0u) << body;
  // A run of 90 letters does not fit on one quoted-printable line of at most 76 characters.
  // Finding it whole shows that the soft break was removed in decoding.
  EXPECT_NE(body.find(std::string(90, 'w')), std::string::npos) << body;
  ASSERT_EQ(decoder.GetAttachmentCount(), 3);
  char name[64], type[64];
  decoder.GetAttachmentInfo(0, name, sizeof name, type, sizeof type, nullptr);
  EXPECT_STREQ(type, "text/html");
  decoder.GetAttachmentInfo(1, name, sizeof name, type, sizeof type, nullptr);
  EXPECT_STREQ(type, "image/png");
  VMSocketFileDataSource imageSink(dir.File("image.out").c_str());
  ASSERT_EQ(decoder.SaveAttachment(1, &imageSink, false), 0);
  EXPECT_TRUE(nettest::ReadFile(dir.File("image.out")) == nettest::ReadFile(path + ".image"));
  decoder.GetAttachmentInfo(2, name, sizeof name, type, sizeof type, nullptr);
  // The quotes are escaped in the header and must come back without their backslashes.
  EXPECT_STREQ(name, "report \"q\".bin");
  EXPECT_STREQ(type, "application/octet-stream");
  VMSocketFileDataSource dataSink(dir.File("data.out").c_str());
  ASSERT_EQ(decoder.SaveAttachment(2, &dataSink, false), 0);
  EXPECT_TRUE(nettest::ReadFile(dir.File("data.out")) == nettest::ReadFile(path + ".data"));
  // With three parts left, 2 is the last valid index, so 3 is refused.
  EXPECT_EQ(decoder.SaveAttachment(3, &dataSink, false), VMSocketEncode::kBadIndex);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MimeLoadFromPython, ::testing::Values("crlf", "lf"));

TEST(MimeLoad, BinaryPartOfACrLfMessageKeepsItsBareLineFeeds) {
  // Twelve bytes that mix bare LF, CR LF and a zero byte. The length is explicit because the
  // literal would otherwise end at the zero.
  const std::string binary = std::string("a\nb\n\nc\r\nd\0e\n", 12);
  // The two attachments name themselves in different ways: the first by an unquoted name in
  // Content-Type, the second by a quoted filename on a continuation line of Content-Disposition.
  // The encoding is written in capitals for one and in small letters for the other, and both must
  // be recognised.
  std::string message =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\npreamble\r\n--XYZ\r\n"
      "Content-Type: text/plain\r\n\r\nthe body\r\n--XYZ\r\nContent-Type: application/x-raw; name=raw.bin\r\n"
      "Content-Transfer-Encoding: BINARY\r\n\r\n" +
      binary + "\r\n--XYZ\r\nContent-Type: application/x-b64\r\nContent-Disposition: attachment;\r\n"
               "\tfilename=\"b64.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      std::string(400, 'A') + "\r\n--XYZ--\r\n";
  auto source = Source(message);
  VMSocketMimeEncode decoder;
  ASSERT_EQ(decoder.Load(source.get()), 0);
  ASSERT_EQ(decoder.GetAttachmentCount(), 3);
  VMSocketBufferDataSource sink(nullptr, 4096);
  // The body has not been extracted, so it still holds index 0 and the raw part is 1. The CR LF
  // before the next boundary belongs to the boundary, so the result ends with the part's own LF.
  ASSERT_EQ(decoder.SaveAttachment(1, &sink, false), 0);
  EXPECT_EQ(std::string(sink.GetData(), sink.GetLength()), binary);
  char name[32], type[32];
  decoder.GetAttachmentInfo(2, name, sizeof name, type, sizeof type, nullptr);
  EXPECT_STREQ(name, "b64.bin");
  EXPECT_STREQ(type, "application/x-b64");
  // Three quarters of the body only for BASE64; the body length for the others.
  EXPECT_EQ(decoder.GetAttachmentSize(2), 300);
  // A BINARY part is stored as it is, so its size is the full 12 bytes. The base64 part above has
  // 400 characters, which give 400 * 3 / 4 = 300.
  EXPECT_EQ(decoder.GetAttachmentSize(1), static_cast<int64_t>(binary.size()));
}

TEST(MimeLoad, WithoutMimeVersionNothingIsLoaded) {
  auto source = Source("Subject: x\r\nContent-Type: text/plain\r\n\r\nbody\r\n");
  VMSocketMimeEncode decoder;
  // Load reports success for a message that is not MIME. IsMine is what tells the two cases apart.
  EXPECT_EQ(decoder.Load(source.get()), 0);
  EXPECT_EQ(decoder.IsMine(), 0);
  EXPECT_EQ(decoder.GetAttachmentCount(), 0);
}

// Twelve alternatives one inside the other: parts deeper than eight levels are not looked at.
TEST(MimeLoad, DeepNestingStopsAtItsLimit) {
  std::string message = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
  std::string tail;
  // Each round opens a part within the current boundary and declares the next one: depth 0 writes
  // --b0 and announces b1, and depth 11 writes --b11 and announces b12.
  for (int depth = 0; depth < 12; ++depth) {
    std::string inner = "b" + std::to_string(depth + 1);
    message += "--b" + std::to_string(depth) + "\r\nContent-Type: multipart/alternative; boundary=\"" + inner +
               "\"\r\n\r\n";
    // The closing line is put in front of the earlier ones, so the innermost boundary closes first
    // and b0 last.
    tail = "\r\n--b" + std::to_string(depth) + "--\r\n" + tail;
  }
  // The only part with text sits inside b12, below all twelve containers.
  message += "--b12\r\nContent-Type: text/plain\r\n\r\ndeep\r\n--b12--\r\n" + tail;
  auto source = Source(message);
  VMSocketMimeEncode decoder;
  // Passing the limit is not an error: Load still returns 0, and the text part is simply absent
  // from the count.
  EXPECT_EQ(decoder.Load(source.get()), 0);
  EXPECT_EQ(decoder.GetAttachmentCount(), 0);
}

}  // namespace
