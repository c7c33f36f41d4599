// The mail message: header entries, Write and Read, checked against Python's email package.
#include <gtest/gtest.h>

#include <string>

#include "mail/MailPython.h"
#include "mail/MailSources.h"
#include "net/mail/VMSocketMsg.h"
#include "net/mail/VMSocketStringSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

// Writes the message into an in-memory sink and returns the collected bytes. A failed Write is
// recorded as a test failure, but EXPECT_EQ does not stop the helper, so the caller still gets
// whatever the sink holds.
std::string Written(VMSocketMsg& message) {
  VMSocketStringSource sink;
  EXPECT_EQ(message.Write(&sink), 0);
  return sink.Bytes();
}

TEST(MailMessage, EntriesOfOneFieldBecomeContinuationLines) {
  VMSocketMsg message;
  EXPECT_EQ(message.AddHeader("first", VMSocketMsg::kSubject), 1);
  EXPECT_EQ(message.AddHeader("second", VMSocketMsg::kSubject), 1);
  // A custom name with a space or a line break inside it, or no name at all, is refused with 0.
  // The exact comparison of the written text below also shows that none of the three left a trace.
  EXPECT_EQ(message.AddHeader("v", VMSocketMsg::kCustom, "X-Bad Name:"), 0);
  EXPECT_EQ(message.AddHeader("v", VMSocketMsg::kCustom, "X-Bad\r\nBcc:"), 0);
  EXPECT_EQ(message.AddHeader("v", VMSocketMsg::kCustom, nullptr), 0);
  EXPECT_EQ(message.AddHeader("1", VMSocketMsg::kCustom, "X-One:"), 1);
  EXPECT_EQ(message.AddHeader("2", VMSocketMsg::kCustom, "X-One:"), 1);
  message.SetBody("text\r\n");
  // The field name is written once, with the first entry. Each later entry goes on its own line
  // after a single space, which makes it a continuation of the same field.
  EXPECT_EQ(Written(message), "Subject: first\r\n second\r\nX-One: 1\r\n 2\r\n\r\ntext\r\n");
  EXPECT_STREQ(message.GetHeader(VMSocketMsg::kSubject, 1), "second");
  char joined[16];
  // The entries are joined without a separator: "first" and "second" give 11 characters, which fit
  // in 16 bytes with the terminator. A size of 5 has no room for even "first" and its terminator,
  // so that call returns 0.
  EXPECT_EQ(message.GetHeaderText(VMSocketMsg::kSubject, joined, sizeof joined), 1);
  EXPECT_STREQ(joined, "firstsecond");
  EXPECT_EQ(message.GetHeaderText(VMSocketMsg::kSubject, joined, 5), 0);
  // The lower-case name removes the entries that were added as kSubject, although the call says
  // kCustom. The match therefore goes by the header's name, without regard to case.
  message.RemoveHeaders(VMSocketMsg::kCustom, "subject:");
  EXPECT_EQ(message.GetHeaderCount(VMSocketMsg::kSubject), 0);
}

TEST(MailMessage, LineBreaksInValuesCannotStartHeaders) {
  VMSocketMsg message;
  // The break inside the value comes out as CR LF and a space, so the text after it stays part of
  // Subject.
  message.AddHeader("hello\r\nBcc: victim@example.test", VMSocketMsg::kSubject);
  message.AddHeader("a\nX-Injected: 1", VMSocketMsg::kCustom, "X-Note:");
  // This value is already folded. Its break must be kept as it is, with one space and not two.
  message.AddHeader("=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", VMSocketMsg::kCustom, "X-Words:");
  message.SetBody("body\r\n");
  std::string text = Written(message);
  EXPECT_NE(text.find("Subject: hello\r\n Bcc: victim@example.test\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("X-Words: =?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=\r\n"), std::string::npos) << text;
  // Python lists the fields it recognises. Text that had left its own field would appear as a
  // further key, such as bcc or x-injected. Sorting and lower-casing keep the check independent of
  // order and case.
  const char* script = R"PY(
import sys, email, email.policy
m = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
print(sorted(k.lower() for k in m.keys()))
)PY";
  EXPECT_EQ(nettest::RunPython(script, text), "['subject', 'x-note', 'x-words']\n");
}

TEST(MailMessage, HtmlFlagKeepsOneContentTypeFollowingTheBody) {
  VMSocketMsg message;
  message.SetHtml(1);
  // Setting the flag again must not add a second Content-Type entry.
  message.SetHtml(1);
  EXPECT_EQ(message.GetHeaderCountByName("Content-Type:"), 1);
  // The literal is split before the "e" because that letter is a hex digit and would otherwise be
  // read as part of the \x9F escape.
  message.SetBody("<p>Gr\xC3\xBC\xC3\x9F" "e</p>");
  EXPECT_STREQ(message.GetPlainText(), "");
  std::string text = Written(message);
  // The flag was set before there was a body, yet the header names UTF-8, the charset of the body
  // set afterwards.
  EXPECT_NE(text.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos) << text;
}

TEST(MailMessage, WrittenMessageWithPartsReadsBackInPython) {
  nettest::TempDir dir;
  VMSocketMsg message;
  message.AddHeader("a@example.test", VMSocketMsg::kFrom);
  message.AddHeader("b@example.test", VMSocketMsg::kTo);
  message.AddHeader("Grüße aus Köln, mit einem Betreff, der in mehrere Wörter geht und weiter geht", VMSocketMsg::kSubject);
  // Entry 0 becomes encoded words. Python must decode them back to the full sentence on one line,
  // so a break between two words may not add or lose a space.
  message.EncodeHeaderWords(VMSocketMsg::kSubject, 0, "UTF-8");
  message.SetBody("Plain body\r\n");
  message.AddHtmlText("<p>Köln</p>");
  std::string binary = nettest::RandomBytes(2000, 8);
  nettest::WriteFile(dir.File("data.bin"), binary);
  // The part is expected to show up as data.bin, without the folder, and as
  // application/octet-stream, although the call gives neither.
  ASSERT_EQ(message.AddAttachmentFile(dir.File("data.bin").c_str(), nullptr), 0);
  nettest::WriteFile(dir.File("message.eml"), Written(message));
  // Each part that is not a container is decoded and saved as p0, p1 and p2 in the message's own
  // folder, where the checks below pick them up. The numbers follow walk order: plain text, HTML,
  // attachment.
  const char* script = R"PY(
import sys, email, email.policy, os
m = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
print(m["subject"])
for i, part in enumerate(p for p in m.walk() if not p.is_multipart()):
    print("%s|%s|%s" % (part.get_content_type(), part.get_content_charset(), part.get_filename()))
    open(os.path.join(os.path.dirname(sys.argv[1]), "p%d" % i), "wb").write(part.get_payload(decode=True))
)PY";
  std::string output = nettest::RunPythonOn(script, dir.File("message.eml"));
  EXPECT_EQ(output,
            "Grüße aus Köln, mit einem Betreff, der in mehrere Wörter geht und weiter geht\n"
            "text/plain|us-ascii|None\ntext/html|utf-8|None\napplication/octet-stream|None|data.bin\n");
  EXPECT_EQ(nettest::ReadFile(dir.File("p0")), "Plain body\r\n");
  EXPECT_EQ(nettest::ReadFile(dir.File("p1")), "<p>Köln</p>");
  // Comparing with == inside EXPECT_TRUE keeps 2000 binary bytes out of the failure output.
  EXPECT_TRUE(nettest::ReadFile(dir.File("p2")) == binary);
}

// Builds a mixed message: an alternative of plain text and HTML, then a small binary attachment.
// The second argument picks the line ends: "crlf" uses the SMTP policy, anything else the default
// policy with LF.
const char* const kPythonMessage = R"PY(
import sys, email.policy
from email.message import EmailMessage
m = EmailMessage()
m["Subject"] = "Grüße"
m["From"] = "a@example.test"
m["X-A-Very-Long-Custom-Header-Name-Indeed"] = "value"
m.set_content("Plain text\n")
m.add_alternative("<p>html</p>\n", subtype="html")
m.add_attachment(b"\x00\x01binary\xff", maintype="application", subtype="octet-stream", filename="b.bin")
policy = email.policy.SMTP if sys.argv[2] == "crlf" else email.policy.default
open(sys.argv[1], "wb").write(m.as_bytes(policy=policy))
)PY";

// The parameter is handed to the script as its line-end argument.
class MailMessageRead : public ::testing::TestWithParam<const char*> {};

TEST_P(MailMessageRead, PythonMessagesLoadTheirParts) {
  nettest::TempDir dir;
  nettest::WriteFile(dir.File("w.py"), kPythonMessage);
  std::string command = "/usr/bin/python3 " + dir.File("w.py") + " " + dir.File("m.eml") + " " + GetParam();
  ASSERT_EQ(std::system(command.c_str()), 0);
  VMSocketMsg message;
  VMSocketFileDataSource source(dir.File("m.eml").c_str());
  ASSERT_EQ(message.Read(&source), 0);
  std::string charset;
  // The subject arrives as an encoded word and is decoded in place, so this has to come before
  // GetHeader is compared with the readable text.
  message.DecodeHeaderWords(VMSocketMsg::kSubject, &charset);
  EXPECT_STREQ(message.GetHeader(VMSocketMsg::kSubject, 0), "Grüße");
  EXPECT_EQ(message.GetHeaderCountByName("X-A-Very-Long-Custom-Header-Name-Indeed:"), 1);
  // rfind with position 0 tests for a prefix, which leaves the line end after the text open.
  EXPECT_EQ(std::string(message.GetPlainText()).rfind("Plain text", 0), 0u) << message.GetPlainText();
  EXPECT_EQ(std::string(message.GetHtmlText()).rfind("<p>html</p>", 0), 0u) << message.GetHtmlText();
  ASSERT_EQ(message.GetAttachmentCount(), 1);
  VMSocketStringSource sink;
  ASSERT_EQ(message.SaveAttachment(0, &sink), 0);
  // The length is given because the literal starts with a zero byte: 2 + 6 + 1 = 9 bytes.
  EXPECT_EQ(sink.Bytes(), std::string("\x00\x01" "binary\xff", 9));
}

// A read message written again keeps its found parts with their own header lines.
TEST(MailMessage, ReadMessageWrittenAgainKeepsItsParts) {
  nettest::TempDir dir;
  nettest::WriteFile(dir.File("w.py"), kPythonMessage);
  std::string command = "/usr/bin/python3 " + dir.File("w.py") + " " + dir.File("m.eml") + " crlf";
  ASSERT_EQ(std::system(command.c_str()), 0);
  VMSocketMsg message;
  VMSocketFileDataSource source(dir.File("m.eml").c_str());
  ASSERT_EQ(message.Read(&source), 0);
  // The cast is unchecked. It relies on Read having chosen the MIME encoder for this multipart
  // message.
  VMSocketMimeEncode* mime = static_cast<VMSocketMimeEncode*>(message.GetCurrentEncoder());
  // Only b.bin counts here. The plain and HTML texts are not among the attachments after Read.
  ASSERT_EQ(mime->GetAttachmentCount(), 1);
  nettest::WriteFile(dir.File("again.eml"), Written(message));
  const char* script = R"PY(
import sys, email, email.policy
m = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
for part in m.walk():
    if part.get_filename():
        print(part.get_filename(), part.get_payload(decode=True))
)PY";
  // Python prints the payload as a bytes literal, so its backslashes are doubled in the C++
  // string.
  EXPECT_EQ(nettest::RunPythonOn(script, dir.File("again.eml")), "b.bin b'\\x00\\x01binary\\xff'\n")
      << nettest::ReadFile(dir.File("again.eml"));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MailMessageRead, ::testing::Values("crlf", "lf"));

TEST(MailMessage, PlainMessageReadsHeaderAndBody) {
  // The folded header is stored as two entries under one name, and the second keeps its leading
  // tab.
  auto source = nettest::Source("Subject: hi\r\nX-Custom-Name: v\r\n\tmore\r\n\r\nline one\r\nline two\r\n");
  VMSocketMsg message;
  ASSERT_EQ(message.Read(source.get()), 0);
  EXPECT_STREQ(message.GetHeader(VMSocketMsg::kSubject, 0), "hi");
  EXPECT_EQ(message.GetHeaderCountByName("X-Custom-Name:"), 2);
  EXPECT_STREQ(message.GetHeaderByName("X-Custom-Name:", 1), "\tmore");
  EXPECT_STREQ(message.GetPlainText(), "line one\r\nline two\r\n");
  EXPECT_EQ(message.GetAttachmentCount(), 0);
}

}  // namespace
