// The SMTP client against canned servers: the EHLO answer's forms, AUTH failures, resets, the
// wire bytes of the data and a cancelled send; and the date line in several time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "ftp/FakeFtpPeer.h"
#include "net/mail/VMSocketMsg.h"
#include "net/smtp/VMSocketSMTPClient.h"
#include "socket/LoopbackPeer.h"

namespace {

using nettest::PeerConnection;
using nettest::ReadCommand;

// Sets one sender and one recipient. Tests that need other addresses remove the header first and
// then add their own.
void FillMessage(VMSocketMsg& message, const char* body) {
  message.AddHeader("sender@example.test", VMSocketMsg::kFrom);
  message.AddHeader("one@example.test", VMSocketMsg::kTo);
  message.AddHeader("subject", VMSocketMsg::kSubject);
  message.SetBody(body);
}

// Answers one transaction's commands; the data it received (through the lone dot line).
std::string ServeTransaction(PeerConnection& connection, std::vector<std::string>* commands) {
  // The three replies answer MAIL, RCPT and DATA in that order, so one transaction here has room
  // for exactly one recipient.
  for (const char* reply : {"250 sender ok\r\n", "250 rcpt ok\r\n", "354 go\r\n"}) {
    commands->push_back(ReadCommand(connection));
    connection.Send(reply);
  }
  std::string data;
  // The end mark may be split over two reads, so all the data so far is searched each time. An
  // empty read ends the loop, so a client that falls silent cannot hang the peer.
  while (data.find("\r\n.\r\n") == std::string::npos) {
    std::string more = connection.Receive(1, 3000);
    if (more.empty()) break;
    data += more;
  }
  connection.Send("250 queued\r\n");
  return data;
}

TEST(SmtpFake, OneLineEhloIsAcceptedAndRefusedEhloFallsBackToHelo) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    std::vector<std::string> commands;
    nettest::LoopbackPeer peer([&](PeerConnection& connection) {
      connection.Send("220 ready\r\n");
      commands.push_back(ReadCommand(connection));
      // A space after the code marks the last line of a reply, so "250 hello" is a complete EHLO
      // answer. The 500 makes the client try HELO on the same connection.
      connection.Send(refuse ? "500 what\r\n" : "250 hello\r\n");
      if (refuse) {
        commands.push_back(ReadCommand(connection));
        connection.Send("250 hello\r\n");
      }
      commands.push_back(ReadCommand(connection));
    });
    VMSocketSMTPClient client;
    client.SetPort(peer.Port());
    EXPECT_EQ(client.ConnectServer("127.0.0.1", "me.test"), 0);
    client.Quit();
    // The peer runs the lambda on its own thread, so commands is compared only after Join.
    peer.Join();
    std::vector<std::string> expected = {"EHLO me.test"};
    if (refuse) expected.push_back("HELO me.test");
    expected.push_back("QUIT");
    EXPECT_EQ(commands, expected);
  }
}

TEST(SmtpFake, EhloLinesWithPausesAreReadToTheLastAndDataArrivesWhole) {
  std::vector<std::string> commands;
  std::string data;
  nettest::LoopbackPeer peer([&](PeerConnection& connection) {
    connection.Send("220 ready\r\n");
    commands.push_back(ReadCommand(connection));
    // A hyphen after the code announces further lines. The pauses make the lines arrive
    // separately, so a client that takes one read for the whole answer would miss AUTH or send
    // MAIL too early.
    connection.Send("250-server.test\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    connection.Send("250-AUTH LOGIN CRAM-MD5\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    connection.Send("250 SIZE 1000\r\n");
    data = ServeTransaction(connection, &commands);
    commands.push_back(ReadCommand(connection));
  });
  VMSocketSMTPClient client([] { return static_cast<time_t>(1700000000); });
  client.SetPort(peer.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "me.test"), 0);
  ASSERT_EQ(client.GetAuthMechanisms().GetCount(), 2);
  EXPECT_STREQ(client.GetAuthMechanisms().GetAt(1), "CRAM-MD5");
  VMSocketMsg message;
  // Each part of this body tests one rule. The bare line feed and the bare carriage return must
  // both become CRLF. A line that starts with a dot gets one more, so "." becomes ".." and "..x"
  // becomes "...x"; a lone dot would otherwise end the mail. The last line has no end of its own
  // and must still be closed before the end mark.
  FillMessage(message, ".\nbare\rcr\r\n..x\r\nlast without end");
  ASSERT_EQ(client.SendMessage(&message), 0);
  client.Quit();
  peer.Join();
  EXPECT_EQ(commands, (std::vector<std::string>{"EHLO me.test", "MAIL FROM:<sender@example.test>",
                                                "RCPT TO:<one@example.test>", "DATA", "QUIT"}));
  // The first empty line parts the headers from the body.
  size_t body = data.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(data.substr(body + 4), "..\r\nbare\r\ncr\r\n...x\r\nlast without end\r\n\r\n.\r\n");
  EXPECT_NE(data.find("From: sender@example.test\r\nTo: one@example.test\r\nSubject: subject\r\nDate: "),
            std::string::npos)
      << data;
}

TEST(SmtpFake, LongToListsFoldOntoTabbedLines) {
  std::vector<std::string> addresses;
  std::string to;
  // Ten addresses of 31 characters and two of 32, with 11 separators of 2, make 396 characters.
  // With "To: " that is 400, above the limit of 260 checked below, so the header has to fold.
  for (int i = 0; i < 12; ++i) {
    addresses.push_back("recipient-number-" + std::to_string(i) + "@example.test");
    to += (i > 0 ? ", " : "") + addresses.back();
  }
  std::string first;
  nettest::LoopbackPeer peer([&](PeerConnection& connection) {
    connection.Send("220 ready\r\n");
    ReadCommand(connection);
    connection.Send("250 hi\r\n");
    std::vector<std::string> commands;
    // The client sends the mail once for each address, so the peer serves 12 transactions; the
    // header is checked in the first.
    for (size_t i = 0; i < addresses.size(); ++i) {
      std::string data = ServeTransaction(connection, &commands);
      if (i == 0) first = data;
    }
    ReadCommand(connection);
  });
  VMSocketSMTPClient client;
  client.SetPort(peer.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "me.test"), 0);
  VMSocketMsg message;
  FillMessage(message, "x\r\n");
  message.RemoveHeaders(VMSocketMsg::kTo);
  message.AddHeader(to.c_str(), VMSocketMsg::kTo);
  ASSERT_EQ(client.SendMessage(&message), 0);
  client.Quit();
  peer.Join();
  size_t start = first.find("To: ");
  size_t end = first.find("\r\nSubject: ");
  ASSERT_NE(start, std::string::npos);
  std::string header = first.substr(start, end - start);
  EXPECT_NE(header.find(",\r\n\trecipient-number-"), std::string::npos) << header;
  size_t at = 0;
  while (at < header.size()) {
    size_t next = header.find("\r\n", at);
    if (next == std::string::npos) next = header.size();
    EXPECT_LE(next - at, 260u);
    // Skips the CRLF. After the last line this goes past the end of the header, which ends the
    // loop.
    at = next + 2;
  }
}

TEST(SmtpFake, EmptyCramChallengeQuitsTheSession) {
  std::vector<std::string> commands;
  bool closed = false;
  nettest::LoopbackPeer peer([&](PeerConnection& connection) {
    connection.Send("220 ready\r\n");
    commands.push_back(ReadCommand(connection));
    connection.Send("250-hi\r\n250 AUTH CRAM-MD5\r\n");
    commands.push_back(ReadCommand(connection));
    // In CRAM-MD5 the answer is a digest of the server's challenge, keyed with the password. Here
    // nothing follows the 334, and the client must send QUIT instead of a digest.
    connection.Send("334 \r\n");
    commands.push_back(ReadCommand(connection));
    closed = connection.WaitForClientClose(5000);
  });
  VMSocketSMTPClient client;
  client.SetPort(peer.Port());
  client.SetUseAuth(true);
  client.SetUserName("tester");
  client.SetPassword("s3cret");
  EXPECT_EQ(client.ConnectServer("127.0.0.1", "me.test"), kSmtpAuthRefused);
  peer.Join();
  EXPECT_EQ(commands, (std::vector<std::string>{"EHLO me.test", "AUTH CRAM-MD5", "QUIT"}));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(client.IsConnected());
}

TEST(SmtpFake, RefusedSenderIsResetAndUnsafeAddressesSendNothing) {
  std::vector<std::string> commands;
  nettest::LoopbackPeer peer([&](PeerConnection& connection) {
    connection.Send("220 ready\r\n");
    commands.push_back(ReadCommand(connection));
    connection.Send("250 hi\r\n");
    commands.push_back(ReadCommand(connection));
    connection.Send("550 not you\r\n");
    // After the 550 the client sends RSET, so the connection stays open and free for another mail.
    commands.push_back(ReadCommand(connection));
    connection.Send("250 reset\r\n");
    commands.push_back(ReadCommand(connection));
  });
  VMSocketSMTPClient client;
  client.SetPort(peer.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "me.test"), 0);
  VMSocketMsg message;
  FillMessage(message, "x\r\n");
  EXPECT_EQ(client.SendMessage(&message), kSmtpRefused);
  VMSocketMsg unsafe;
  FillMessage(unsafe, "x\r\n");
  unsafe.RemoveHeaders(VMSocketMsg::kTo);
  // A line break inside an address would end the command early and turn the rest into a command of
  // its own. Such a message is refused before anything is sent, so the log shows nothing between
  // RSET and QUIT.
  unsafe.AddHeader("<a@b.test>\r\nRCPT TO:<c@d.test>", VMSocketMsg::kTo);
  unsafe.RemoveHeaders(VMSocketMsg::kFrom);
  unsafe.AddHeader("<evil@x.test\r\nDATA>", VMSocketMsg::kFrom);
  EXPECT_EQ(client.SendMessage(&unsafe), kSocketUnsafeText);
  client.Quit();
  peer.Join();
  EXPECT_EQ(commands, (std::vector<std::string>{"EHLO me.test", "MAIL FROM:<sender@example.test>", "RSET", "QUIT"}));
}

class CancellingSmtp : public VMSocketSMTPClient {
 public:
  // Returning false cancels the send, here at the first call that reports 10 bytes or more.
  bool OnProgress(int64_t sent, int64_t total) override { return sent < 10; }
};

TEST(SmtpFake, CancelMidDataClosesTheConnectionWithoutEndingTheMail) {
  std::string received;
  nettest::LoopbackPeer peer([&](PeerConnection& connection) {
    connection.Send("220 ready\r\n");
    ReadCommand(connection);
    connection.Send("250 hi\r\n");
    for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
      ReadCommand(connection);
      connection.Send(reply);
    }
    received = connection.ReceiveAll(3000);
  });
  CancellingSmtp client;
  client.SetPort(peer.Port());
  ASSERT_EQ(client.ConnectServer("127.0.0.1", "me.test"), 0);
  std::string body;
  // Ten lines of 8 bytes and forty of 9 make 440 bytes, well past the 10 at which the send is
  // cancelled.
  for (int i = 0; i < 50; ++i) body += "line " + std::to_string(i) + "\r\n";
  VMSocketMsg message;
  FillMessage(message, body.c_str());
  EXPECT_EQ(client.SendMessage(&message), kSocketCancelled);
  // The cancel has closed the connection, so a further send needs a new ConnectServer.
  EXPECT_EQ(client.SendMessage(&message), kSmtpNotConnected);
  peer.Join();
  // With the end mark the server would take the cut-off text for a whole mail. A QUIT at this
  // point would only be read as more mail text, so the client just closes.
  EXPECT_EQ(received.find("\r\n.\r\n"), std::string::npos) << received;
  EXPECT_EQ(received.find("QUIT"), std::string::npos);
}

struct ZoneCase {
  const char* zone;
  time_t when;
  const char* expected;
};

TEST(SmtpDate, TimeZonesInWinterAndSummer) {
  const time_t winter = 1705320000;  // 2024-01-15 12:00:00 UTC
  const time_t summer = 1721044800;  // 2024-07-15 12:00:00 UTC
  // Berlin and New York change their offset in summer, while Kolkata tests an offset with minutes.
  // An offset of zero is written as -0000.
  const ZoneCase cases[] = {
      {"UTC", winter, "Mon, 15 Jan 2024 12:00:00 -0000"},
      {"UTC", summer, "Mon, 15 Jul 2024 12:00:00 -0000"},
      {"Europe/Berlin", winter, "Mon, 15 Jan 2024 13:00:00 +0100"},
      {"Europe/Berlin", summer, "Mon, 15 Jul 2024 14:00:00 +0200"},
      {"Asia/Kolkata", winter, "Mon, 15 Jan 2024 17:30:00 +0530"},
      {"Asia/Kolkata", summer, "Mon, 15 Jul 2024 17:30:00 +0530"},
      {"America/New_York", winter, "Mon, 15 Jan 2024 07:00:00 -0500"},
      {"America/New_York", summer, "Mon, 15 Jul 2024 08:00:00 -0400"},
  };
  const char* saved = std::getenv("TZ");
  // The old value is copied, because the text getenv points to may change with setenv. Whether it
  // was set at all is kept apart, as an empty TZ is not the same as none.
  std::string previous = saved != nullptr ? saved : "";
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.when));
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    time_t when = c.when;
    VMSocketSMTPClient client([when] { return when; });
    char date[64] = "unchanged";
    client.FormatDate(date, sizeof date);
    EXPECT_STREQ(date, c.expected);
    // The date is 31 characters long and needs 32 bytes with its terminator. A buffer one byte too
    // small must be left untouched, not filled with a cut-off date.
    char small[31] = "unchanged";
    client.FormatDate(small, sizeof small);
    EXPECT_STREQ(small, "unchanged");
  }
  if (saved != nullptr) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(SmtpAddress, ExtractTable) {
  // Angle brackets inside a quoted name do not count, and a comment in parentheses is dropped.
  // Text without an address gives an empty string.
  struct Case {
    const char* text;
    const char* address;
  } cases[] = {
      {"Name <a@b.test>", "a@b.test"},
      {"\"Odd <x> name\" <a@b.test>", "a@b.test"},
      {"a@b.test (comment)", "a@b.test"},
      {"ab", ""},
  };
  for (const Case& c : cases) {
    // The buffer is not initialised, so ExtractAddress has to write a terminator even when it
    // finds no address, as for "ab".
    char address[64];
    VMSocketSMTPClient::ExtractAddress(c.text, address, sizeof address);
    EXPECT_STREQ(address, c.address) << c.text;
  }
}

}  // namespace
