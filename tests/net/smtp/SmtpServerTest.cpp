// The SMTP client against aiosmtpd on 127.0.0.1: transactions per recipient, HTML mail,
// refused recipients, AUTH LOGIN and CRAM-MD5, and a server offering no AUTH.
#include <gtest/gtest.h>

#include <string>

#include "net/mail/VMSocketMsg.h"
#include "net/smtp/VMSocketSMTPClient.h"
#include "mail/MailPython.h"
#include "peers/PythonServer.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

// argv: log file, "auth" (LOGIN through an authenticator, CRAM-MD5 through the handler) or
// "plain" (no AUTH: TLS is required for it and there is none). Each message is logged as
// one JSON line; RCPT TO for refused@example.test is refused.
const char* const kSmtpServer = R"PY(
import sys, json, socket, time, hmac, hashlib
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
log, mode = sys.argv[1], sys.argv[2]
class Handler:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address == "refused@example.test":
            return "550 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_DATA(self, server, session, envelope):
        with open(log, "a") as out:
            out.write(json.dumps({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                                  "content": envelope.original_content.decode("latin-1"),
                                  "login": str(session.login_data)}) + "\n")
        return "250 Message accepted"
    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<1896.697170952@example.test>"
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=False)
        user, _, digest = answer.partition(b" ")
        expected = hmac.new(b"s3cret", challenge, hashlib.md5).hexdigest().encode()
        return AuthResult(success=user == b"tester" and digest == expected, handled=False)
def authenticator(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=auth_data.login == b"tester" and auth_data.password == b"s3cret")
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
kwargs = dict(hostname="127.0.0.1", port=port)
if mode == "auth":
    kwargs.update(authenticator=authenticator, auth_require_tls=False)
controller = Controller(Handler(), **kwargs)
controller.start()
print(port, flush=True)
while True:
    time.sleep(1)
)PY";

// Runs the script above with a log file in a temporary directory of its own, so each test starts
// with an empty log. The mode given to the constructor becomes the script's second argument, after
// the log path. Tests check Ok() before they use Port().
class SmtpServer {
 public:
  explicit SmtpServer(const char* mode)
      : m_sLog(m_oDir.File("mail.log")), m_oServer(kSmtpServer, {m_sLog, mode}) {}
  bool Ok() const { return m_oServer.Ok(); }
  int Port() const { return m_oServer.Port(); }
  // The logged messages, one JSON text each.
  std::vector<std::string> Messages() const {
    // Each call reads the log afresh. The script closes the file before it answers "250 Message
    // accepted", so a message the client has seen accepted is already in it, and no test has to
    // wait or poll.
    std::vector<std::string> lines;
    std::string text = nettest::ReadFile(m_sLog);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a line feed runs to the end of the text. For "a\nb" the second round
      // finds no "\n", takes end = 3, stores "b" and sets at = 4, past the size, which ends the
      // loop.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

 private:
  // The order of these members matters: the directory must exist before the log path is formed
  // from it, and the path before it is passed to the server. Destruction runs the other way, so
  // the server goes before the directory its log is in.
  nettest::TempDir m_oDir;
  std::string m_sLog;
  nettest::PythonServer m_oServer;
};


TEST(SmtpServer, EachRecipientGetsItsOwnTransactionAndBccStaysOutOfTheHeader) {
  SmtpServer server("plain");
  ASSERT_TRUE(server.Ok());
  VMSocketSMTPClient client;
  client.SetPort(server.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "client.test"), 0);
  VMSocketMsg message;
  message.AddHeader("Sender <sender@example.test>", VMSocketMsg::kFrom);
  // One bare address and one with a display name in a single header: the envelope must carry two
  // separate recipients, and just the part between the angle brackets for the second.
  message.AddHeader("one@example.test, Two <two@example.test>", VMSocketMsg::kTo);
  message.AddHeader("hidden@example.test", VMSocketMsg::kBcc);
  message.AddHeader("Three transactions", VMSocketMsg::kSubject);
  // In SMTP a line holding a single dot ends the message, so leading dots have to be doubled on
  // the wire: "." travels as ".." and "..two dots" as "...two dots", and the server takes one dot
  // off each. Sent as it stands, this body would end after "Line one".
  message.SetBody("Line one\r\n.\r\n..two dots\nbare LF line\r\n");
  ASSERT_EQ(client.SendMessage(&message), 0);
  client.Quit();
  std::vector<std::string> messages = server.Messages();
  ASSERT_EQ(messages.size(), 3u);
  // The search includes both brackets, so it matches only if this is the single recipient of that
  // transaction. The messages are expected in the order of the To addresses, then Bcc.
  EXPECT_NE(messages[0].find("\"to\": [\"one@example.test\"]"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("\"to\": [\"two@example.test\"]"), std::string::npos);
  EXPECT_NE(messages[2].find("\"to\": [\"hidden@example.test\"]"), std::string::npos);
  for (const std::string& m : messages) {
    EXPECT_NE(m.find("\"from\": \"sender@example.test\""), std::string::npos);
    // The log is JSON, where a line end is written as the characters \r\n, hence the doubled
    // backslashes. The bare address can't be searched for, because the third record rightly names
    // it as envelope recipient; followed by a line end it could only stand in the message itself.
    EXPECT_EQ(m.find("hidden@example.test\\r\\n"), std::string::npos);
    EXPECT_EQ(m.find("Bcc"), std::string::npos) << m;
    // The lone dot and the dot-stuffed line arrive as they were written, bare LF as CR LF.
    EXPECT_NE(m.find("Line one\\r\\n.\\r\\n..two dots\\r\\nbare LF line\\r\\n"), std::string::npos) << m;
  }
}

TEST(SmtpServer, HtmlMailArrivesWithItsBodyAndARefusedRecipientLeavesTheSessionUsable) {
  SmtpServer server("plain");
  ASSERT_TRUE(server.Ok());
  VMSocketSMTPClient client;
  client.SetPort(server.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "client.test"), 0);
  VMSocketMsg refused;
  refused.AddHeader("sender@example.test", VMSocketMsg::kFrom);
  refused.AddHeader("refused@example.test", VMSocketMsg::kTo);
  refused.AddHeader("x", VMSocketMsg::kSubject);
  refused.SetBody("x\r\n");
  // The refusal must reach the caller as its own code, and the same client then sends the next
  // message without reconnecting. The log must hold just one message at the end, so nothing of
  // this one may have been delivered.
  EXPECT_EQ(client.SendMessage(&refused), kSmtpRecipientRefused);
  VMSocketMsg html;
  html.AddHeader("sender@example.test", VMSocketMsg::kFrom);
  html.AddHeader("one@example.test", VMSocketMsg::kTo);
  html.AddHeader("html", VMSocketMsg::kSubject);
  html.SetHtml(1);
  // The literal is split before "e" because a hex escape takes every hex digit that follows:
  // "\x9Fe" would be read as one escape rather than a byte and a letter.
  html.SetBody("<p>Gr\xC3\xBC\xC3\x9F" "e</p>\r\n");
  ASSERT_EQ(client.SendMessage(&html), 0);
  client.Quit();
  std::vector<std::string> messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Content-Type: text/html; charset=UTF-8"), std::string::npos) << messages[0];
  // Only the ASCII start is looked for: the script decodes the bytes as Latin-1 and JSON then
  // escapes what is not ASCII, so the UTF-8 bytes don't appear in the log as they were sent.
  EXPECT_NE(messages[0].find("<p>Gr"), std::string::npos) << messages[0];
}

TEST(SmtpServer, AttachmentsArriveByteIdentical) {
  SmtpServer server("plain");
  ASSERT_TRUE(server.Ok());
  nettest::TempDir dir;
  // Random bytes include zeros, line ends and values above 127, so an encoding that treated the
  // file as text would show up in the comparison at the end.
  std::string bytes = nettest::RandomBytes(20000, 12);
  nettest::WriteFile(dir.File("data.bin"), bytes);
  VMSocketSMTPClient client;
  client.SetPort(server.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "client.test"), 0);
  // The string needs a name because the array below keeps only its c_str() pointer, which would
  // dangle after the statement if it came from a temporary.
  std::string path = dir.File("data.bin");
  const char* paths[] = {path.c_str()};
  // Two recipients: the encoded data is read again for the second transaction.
  ASSERT_EQ(client.SendMail("one@example.test, two@example.test", "sender@example.test", "with a file",
                            "See the file.\r\n", "", "", paths, 1),
            0);
  client.Quit();
  ASSERT_EQ(server.Messages().size(), 2u);
  // The two transactions carry the same text but for the Date line, whose second may tick
  // between them.
  auto content = [](const std::string& record) {
    // Starting at the "content" key drops the "to" field before it, which rightly differs between
    // the two records.
    std::string text = record.substr(record.find("\"content\""));
    size_t date = text.find("Date: ");
    if (date != std::string::npos) text.erase(date, text.find("\\r\\n", date) - date);
    return text;
  };
  EXPECT_EQ(content(server.Messages()[0]), content(server.Messages()[1]));
  // Encoding as Latin-1 undoes the server script's decoding byte for byte, since that charset maps
  // 0 to 255 onto themselves. The decoded attachment goes to got.bin beside the script's input
  // file, and its name is printed so that the test can check it too.
  const char* script = R"PY(
import sys, json, email, email.policy, os
record = json.loads(open(sys.argv[1]).read().splitlines()[0])
m = email.message_from_bytes(record["content"].encode("latin-1"), policy=email.policy.default)
for part in m.walk():
    if part.get_filename():
        open(os.path.join(os.path.dirname(sys.argv[1]), "got.bin"), "wb").write(part.get_payload(decode=True))
        print(part.get_filename())
)PY";
  nettest::WriteFile(dir.File("log.json"), server.Messages()[0] + "\n");
  EXPECT_EQ(nettest::RunPythonOn(script, dir.File("log.json")), "data.bin\n");
  // Compared with == inside EXPECT_TRUE, so a mismatch doesn't print 20000 binary bytes twice.
  EXPECT_TRUE(nettest::ReadFile(dir.File("got.bin")) == bytes);
}

TEST(SmtpServer, CramMd5AndLoginLogIn) {
  SmtpServer server("auth");
  ASSERT_TRUE(server.Ok());
  // A new client per round, as each connection logs in once. SetUseAuth isn't called here: the
  // connect succeeds without a login, and the mechanism under test is then called directly.
  for (bool cram : {true, false}) {
    SCOPED_TRACE(cram);
    VMSocketSMTPClient client;
    client.SetPort(server.Port());
    client.SetUserName("tester");
    client.SetPassword("s3cret");
    ASSERT_EQ(client.ConnectServer("127.0.0.1", "client.test"), 0);
    // aiosmtpd offers the mechanism because the handler has a method auth_CRAM__MD5, whose double
    // underscore stands for the hyphen.
    bool offersCram = false;
    for (int i = 0; i < client.GetAuthMechanisms().GetCount(); ++i) {
      offersCram = offersCram || std::string(client.GetAuthMechanisms().GetAt(i)) == "CRAM-MD5";
    }
    EXPECT_TRUE(offersCram);
    EXPECT_EQ(cram ? client.AuthCramMd5() : client.AuthLogin(), 0);
    client.Quit();
  }
  VMSocketSMTPClient wrong;
  wrong.SetPort(server.Port());
  wrong.SetUserName("tester");
  wrong.SetPassword("wrong");
  // With this set the login is part of ConnectServer, so a wrong password makes the connect itself
  // fail.
  wrong.SetUseAuth(true);
  EXPECT_EQ(wrong.ConnectServer("127.0.0.1", "client.test"), kSmtpAuthRefused);
}

TEST(SmtpServer, UseAuthWithoutAnOfferedMechanismSendsUnauthenticated) {
  SmtpServer server("plain");
  ASSERT_TRUE(server.Ok());
  VMSocketSMTPClient client;
  client.SetPort(server.Port());
  client.SetUseAuth(true);
  client.SetUserName("tester");
  client.SetPassword("s3cret");
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "client.test"), 0);
  // Asking for a login is no demand for one: the connect above succeeds with credentials set,
  // although the server offers nothing to log in with.
  EXPECT_EQ(client.GetAuthMechanisms().GetCount(), 0);
  // An array needs at least one element, so it holds a null entry, and the count of 0 passed below
  // says that no entry is in use.
  const char* paths[] = {nullptr};
  ASSERT_EQ(client.SendMail("one@example.test", "sender@example.test", "s", "body\r\n", "", "", paths, 0), 0);
  client.Quit();
  EXPECT_EQ(server.Messages().size(), 1u);
}

}  // namespace
