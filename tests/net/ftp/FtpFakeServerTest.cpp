// The FTP client against canned servers: login and proxy step tables, reply reading, the
// listing parsers, PASV handling and the data connection's peer check.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "ftp/FakeFtpPeer.h"
#include "net/ftp/VMSocketFtpClient.h"
#include "net/socket/VMSocketBufferDataSource.h"

namespace {

using nettest::FakeFtpPeer;

// Runs the FTP client against scripted peers on loopback and checks both what the client returns
// and which command lines it sent. A peer answers strictly by position, so the reply table of a
// test must match the client's command order one for one. Logout comes before Commands(), because
// the peer's thread ends only when the client closes. The parser tests need no connection, while
// the passive and active ones add a second socket for data.
const std::string kGreeting = "220 ready\r\n";
const std::string kOk = "200 ok\r\n";

// The replies Login's closing TYPE, MODE and STRU get.
std::vector<std::string> WithSettings(std::vector<std::string> replies) {
  // One 200 each for TYPE, MODE and STRU. Without them the peer would reach the end of its table
  // and leave those commands unanswered.
  replies.insert(replies.end(), {kOk, kOk, kOk});
  return replies;
}

// A session logged in by 230 to USER, then the given replies.
std::vector<std::string> LoggedIn(std::vector<std::string> rest) {
  // Login uses up replies 0 to 3 (USER, TYPE, MODE, STRU), so rest[0] answers command index 4. The
  // index checks in the peer callbacks below count on this.
  std::vector<std::string> replies = WithSettings({"230 in\r\n"});
  replies.insert(replies.end(), rest.begin(), rest.end());
  return replies;
}

// One login dialogue: the peer's replies in order, the commands they should draw out, and Login's
// return value.
struct LoginCase {
  const char* name;
  std::vector<std::string> replies;
  std::vector<std::string> commands;  // before TYPE, MODE and STRU
  int result;
};

TEST(FtpFakeLogin, ReplyCodesDecideWhetherPassAndAcctFollow) {
  // 332 and 300 after PASS part ways here: 332 ends the login with success and no ACCT goes out,
  // while 300 makes the client send ACCT. A refusal has its own result for each of the three
  // steps.
  const LoginCase cases[] = {
      {"230 after USER", WithSettings({"230 in\r\n"}), {"USER u"}, 0},
      {"332 after PASS", WithSettings({"331 pass\r\n", "332 in\r\n"}), {"USER u", "PASS p"}, 0},
      {"300 after PASS", WithSettings({"331 pass\r\n", "300 acct\r\n", "230 in\r\n"}), {"USER u", "PASS p", "ACCT a"}, 0},
      {"USER refused", {"530 no\r\n"}, {"USER u"}, kFtpUserRefused},
      {"PASS refused", {"331 pass\r\n", "530 no\r\n"}, {"USER u", "PASS p"}, kFtpPassRefused},
      {"ACCT refused", {"331 pass\r\n", "300 acct\r\n", "530 no\r\n"}, {"USER u", "PASS p", "ACCT a"}, kFtpAcctRefused},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFtpPeer peer(kGreeting, c.replies);
    VMSocketFtpClient client;
    client.SetControlPort(peer.Port());
    EXPECT_EQ(client.Login("127.0.0.1", "u", "p", "a"), c.result);
    client.Logout();
    std::vector<std::string> expected = c.commands;
    // A refused login stops before the settings, yet Logout still sends Quit, so Quit is expected
    // in both outcomes.
    if (c.result == 0) expected.insert(expected.end(), {"TYPE A", "MODE S", "STRU F"});
    expected.push_back("Quit");
    EXPECT_EQ(peer.Commands(), expected);
  }
}

TEST(FtpFakeLogin, MultiLineGreetingIsOneReply) {
  FakeFtpPeer peer("220-Welcome\r\n220-more\r\n220 ready\r\n", WithSettings({"230 in\r\n"}));
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  // The greeting's three lines, then each later single-line reply is appended.
  ASSERT_GE(client.GetReplyLineCount(), 3);
  EXPECT_STREQ(client.GetReplyLine(0), "220-Welcome");
  EXPECT_STREQ(client.GetReplyLine(1), "220-more");
  EXPECT_STREQ(client.GetReplyLine(2), "220 ready");
}

TEST(FtpFakeLogin, GreetingRefusedOrMissing) {
  {
    // The reply table is empty because the client must give up on the 421 before sending USER.
    FakeFtpPeer peer("421 busy\r\n", {});
    VMSocketFtpClient client;
    client.SetControlPort(peer.Port());
    EXPECT_EQ(client.Login("127.0.0.1", "u", "p", ""), kFtpGreetingRefused);
  }
}

// Holds command and reply side by side, so one list gives both the peer's table and the expected
// record. Replies lack their line end, which the loop adds.
struct ProxyCase {
  int kind;
  std::vector<std::pair<std::string, std::string>> steps;  // command, reply
  int result;
};

TEST(FtpFakeLogin, EveryProxyKindSendsItsSequence) {
  // In the commands, u, p, a and h belong to the target host, pu and pp to the proxy. A 230 is not
  // success everywhere: after the final USER of kind 4 it ends the login with 0, but after SITE h
  // in kind 1 or the combined USER of kind 7 it gives 2. No row expects TYPE, MODE or STRU, since
  // this login does not send them.
  const ProxyCase cases[] = {
      {0, {{"USER u", "331 x"}, {"PASS p", "230 x"}}, 0},
      {1, {{"USER pu", "331 x"}, {"PASS pp", "230 x"}, {"SITE h", "331 x"}, {"USER u", "331 x"}, {"PASS p", "230 x"}}, 0},
      {1, {{"USER pu", "230 x"}, {"SITE h", "230 x"}}, 2},
      {2, {{"USER pu", "230 x"}, {"USER u@h", "331 x"}, {"PASS p", "230 x"}}, 0},
      {3, {{"OPEN h", "220 x"}, {"USER u", "331 x"}, {"PASS p", "332 x"}, {"ACCT a", "230 x"}}, 0},
      {4, {{"USER pu", "331 x"}, {"PASS pp", "230 x"}, {"USER u", "230 x"}}, 0},
      {5, {{"USER u@h", "331 x"}, {"PASS p", "230 x"}}, 0},
      {6, {{"USER pu@h", "230 x"}, {"USER u", "331 x"}, {"PASS p", "230 x"}}, 0},
      {7, {{"USER u@h pu", "331 x"}, {"PASS p", "230 x"}}, 0},
      {7, {{"USER u@h pu", "230 x"}}, 2},
      {8, {{"USER u@pu@h", "331 x"}, {"PASS p@pp", "332 x"}, {"ACCT a", "230 x"}}, 0},
      {0, {{"USER u", "530 x"}}, 6},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> replies, commands;
    for (const auto& step : c.steps) {
      commands.push_back(step.first);
      replies.push_back(step.second + "\r\n");
    }
    FakeFtpPeer peer(kGreeting, replies);
    VMSocketFtpClient client;
    // Kind 0 goes to the host itself, every other kind to the proxy.
    const char* host = c.kind == 0 ? "127.0.0.1" : "h";
    // Both port arguments name the same peer, so the direct kind 0 and the proxy kinds reach it
    // alike.
    EXPECT_EQ(client.LoginThroughProxy(host, "u", "p", "a", "127.0.0.1", "pu", "pp", c.kind, peer.Port(), peer.Port()),
              c.result);
    client.Logout();
    commands.push_back("Quit");
    EXPECT_EQ(peer.Commands(), commands);
  }
  VMSocketFtpClient client;
  // The table covers kinds 0 to 8; 9 is the first value past them and returns 4.
  EXPECT_EQ(client.LoginThroughProxy("h", "u", "p", "a", "127.0.0.1", "pu", "pp", 9, 21, 21), 4);
}

TEST(FtpFakeSafety, LineBreaksInCallerTextSendNothing) {
  // This client has no peer, so the results must come from checks on the arguments that run before
  // a connection is needed.
  VMSocketFtpClient offline;
  EXPECT_EQ(offline.Login("127.0.0.1", "u\r\nDELE x", "p", ""), kSocketUnsafeText);
  EXPECT_EQ(offline.LoginThroughProxy("h", "u", "p\nx", "", "127.0.0.1", "pu", "pp", 1, 21, 21), kSocketUnsafeText);
  EXPECT_EQ(offline.SetTransferMode(3), kFtpBadArgument);
  EXPECT_EQ(offline.SetStructure(-1), kFtpBadArgument);
  EXPECT_EQ(offline.SetTransferType(2), kFtpBadArgument);

  // A single reply follows the login, meant for NOOP. A refused command that still reached the
  // wire would take that reply and appear in the recorded list.
  FakeFtpPeer peer(kGreeting, LoggedIn({kOk}));
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  EXPECT_EQ(client.Delete("a\r\nRMD /"), kSocketUnsafeText);
  // The break is in the second name only. As no RNFR is recorded either, both names must be
  // checked before the first of the two commands goes out.
  EXPECT_EQ(client.Rename("a", "b\nDELE c"), kSocketUnsafeText);
  EXPECT_EQ(client.ChangeDirectory("x\r"), kSocketUnsafeText);
  EXPECT_EQ(client.SetTransferMode(3), kFtpBadArgument);
  EXPECT_EQ(client.Noop(), 0);
  client.Logout();
  EXPECT_EQ(peer.Commands(), (std::vector<std::string>{"USER u", "TYPE A", "MODE S", "STRU F", "NOOP", "Quit"}));
}

TEST(FtpFakeReplies, LongReplyIsReadWholeAndTheNextReplyStaysInStep) {
  // The line is 404 characters long without its line end, well beyond what the client keeps of a
  // reply.
  std::string longReply = "200 " + std::string(400, 'x') + "\r\n";
  FakeFtpPeer peer(kGreeting, LoggedIn({longReply, "257 \"/dir\" is current\r\n"}));
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  EXPECT_EQ(client.Noop(), 0);
  // The stored text is cut at 259 characters, but the rest must still be read off the socket.
  // Otherwise the tail would be taken as the answer to the next command and every later reply
  // would be one step behind.
  EXPECT_EQ(std::strlen(client.GetLastReply()), 259u);
  char directory[64];
  ASSERT_EQ(client.GetCurrentDirectory(directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "/dir");
}

TEST(FtpFakeReplies, SendCommandReportsAnyReplyAndHelpCollectsLines) {
  FakeFtpPeer peer(kGreeting, LoggedIn({"500 what\r\n", "214-Help\r\n214-USER PASS\r\n214 end\r\n"}));
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  // A null command is turned down without using a reply: the 500 is still there for the SITE line
  // that follows.
  EXPECT_EQ(client.SendCommand(nullptr), kFtpEmptyCommand);
  // 0 means that a reply arrived, not that the server agreed. The caller has to look at
  // GetLastReply for the code.
  EXPECT_EQ(client.SendCommand("SITE CHMOD 644 x"), 0);
  EXPECT_STREQ(client.GetLastReply(), "500 what");
  EXPECT_EQ(client.Help(""), 0);
  // Exactly the three lines of this reply, with none left over from the login.
  ASSERT_EQ(client.GetReplyLineCount(), 3);
  EXPECT_STREQ(client.GetReplyLine(1), "214-USER PASS");
}

// Expected fields of one listing line. Hour and minute are 0 when a Unix line gives a year in
// place of a time.
struct ListLineCase {
  const char* line;
  const char* name;
  int64_t size;
  int year, month, day, hour, minute, isDirectory;
};

TEST(FtpListParsers, DosAndUnixLines) {
  // A fixed "now" (2024-06-15 12:00 local) places Unix dates shown without a year.
  struct tm now = {};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 5 mean June 2024. An isdst of -1 lets
  // mktime work out daylight saving for the local zone.
  now.tm_year = 124;
  now.tm_mon = 5;
  now.tm_mday = 15;
  now.tm_hour = 12;
  now.tm_isdst = -1;
  time_t stamp = mktime(&now);
  // The second argument replaces the client's clock, which keeps the guessed years the same
  // whenever the test runs.
  VMSocketFtpClient client({}, [stamp]() { return stamp; });
  // Two-digit DOS years fall in either century: 04 is 2004, 99 is 1999. 12:05PM is hour 12 and
  // 12:05AM hour 0. The size 6000000000 does not fit 32 bits, and one line lacks the group column.
  // Jun 16 08:00 is 20 hours ahead of now, inside the one-day margin, so it stays in 2024. The
  // unknown month Xyz becomes 1.
  const ListLineCase cases[] = {
      {"03-05-04  11:15PM       1234 report.txt", "report.txt", 1234, 2004, 3, 5, 23, 15, 0},
      {"12-31-99  10:30AM  <DIR>  old dir", "old dir", 0, 1999, 12, 31, 10, 30, 1},
      {"01-02-03  12:05PM  7 noon", "noon", 7, 2003, 1, 2, 12, 5, 0},
      {"01-02-03  12:05AM  7 midnight", "midnight", 7, 2003, 1, 2, 0, 5, 0},
      {"-rw-r--r-- 1 owner group 6000000000 Jan 31 10:30 big file.iso", "big file.iso", 6000000000LL, 2024, 1, 31, 10,
       30, 0},
      {"-rw-r--r-- 1 owner 6000000000 Jan 31 10:30 big", "big", 6000000000LL, 2024, 1, 31, 10, 30, 0},
      {"drwxr-xr-x 2 owner group 512 Dec 24 2019 archive", "archive", 512, 2019, 12, 24, 0, 0, 1},
      // More than a day ahead of now: last year's December.
      {"-rw-r--r-- 1 owner group 5 Dec 24 08:00 present", "present", 5, 2023, 12, 24, 8, 0, 0},
      {"-rw-r--r-- 1 owner group 5 Jun 16 08:00 tomorrow", "tomorrow", 5, 2024, 6, 16, 8, 0, 0},
      {"-rw-r--r-- 1 owner group 5 Xyz 1 2001 odd", "odd", 5, 2001, 1, 1, 0, 0, 0},
  };
  for (const ListLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    FtpListEntry entry;
    client.ParseListLine(c.line, &entry);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.size, c.size);
    EXPECT_EQ(entry.year, c.year);
    EXPECT_EQ(entry.month, c.month);
    EXPECT_EQ(entry.day, c.day);
    EXPECT_EQ(entry.hour, c.hour);
    EXPECT_EQ(entry.minute, c.minute);
    EXPECT_EQ(entry.isDirectory, c.isDirectory);
  }
}

TEST(FtpPassive, ReplyParserTable) {
  // The port is the fifth number times 256 plus the sixth: 4,1 gives 1025. Without parentheses
  // nothing is extracted (1). A non-numeric address part gives 2 and a zero port 3, yet in both
  // the address text and the port are still written out.
  struct Case {
    const char* text;
    int result;
    const char* address;
    int port;
  } cases[] = {
      {"Entering Passive Mode (192,168,0,5,4,1)", 0, "192.168.0.5", 1025},
      {"Entering Passive Mode (127,0,0,1,255,255).", 0, "127.0.0.1", 65535},
      {"Entering Passive Mode 127,0,0,1,4,1", 1, "", 0},
      {"(1,2,3,4,0,0)", 3, "1.2.3.4", 0},
      {"(1,2,x,4,1,1)", 2, "1.2.x.4", 257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char address[32];
    // Starting from -1 shows that the parser itself stores the 0 expected in the failing cases.
    int port = -1;
    EXPECT_EQ(VMSocketFtpClient::ParsePassiveReply(c.text, address, sizeof address, &port), c.result);
    EXPECT_STREQ(address, c.address);
    EXPECT_EQ(port, c.port);
  }
}

// The PASV reply names a third host: the data connection still goes to the control peer.
TEST(FtpPassive, DataConnectionGoesToTheControlPeerWhateverPasvNames) {
  // Built outside the peer's function, which captures it by reference and runs on another thread,
  // so it must outlive the transfer.
  std::string longLine = "-rw-r--r-- 1 o g 9 Jan 1 2020 " + std::string(400, 'n');
  nettest::LoopbackPeer data([&](nettest::PeerConnection& connection) {
    connection.Send(longLine + "\r\n-rw-r--r-- 1 o g 3 Feb 2 2021 short\r\n");
  });
  char pasv[128];
  std::snprintf(pasv, sizeof pasv, "227 Entering Passive Mode (127,0,0,2,%d,%d)\r\n", data.Port() >> 8,
                data.Port() & 0xFF);
  FakeFtpPeer peer(kGreeting, LoggedIn({pasv, "150 here\r\n"}),
                   [&](nettest::PeerConnection& connection, int index, const std::string&) {
                     // Index 4 is PASV and 5 is LIST. The callback runs after the 150 has gone
                     // out, waits until the data peer has finished, then sends the 226, which has
                     // no table entry because it answers no command.
                     if (index == 5) {
                       data.Join();
                       connection.Send("226 done\r\n");
                     }
                   });
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  client.SetPassive(true);
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  ASSERT_EQ(client.List(), 0) << client.GetLastReply();
  EXPECT_TRUE(data.Accepted());
  // The 400-character line is one entry (its name cut), the next line the next entry.
  ASSERT_EQ(client.GetListingCount(), 2);
  FtpListEntry entry;
  ASSERT_EQ(client.GetListingEntry(1, &entry), 0);
  EXPECT_STREQ(entry.name, "short");
  EXPECT_EQ(entry.year, 2021);
  char name[8];
  // Eight bytes hold seven characters and the terminator, so the name is cut to fit the caller's
  // buffer.
  client.GetListingName(0, name, sizeof name);
  EXPECT_STREQ(name, "nnnnnnn");
}

// Parses "PORT h1,h2,h3,h4,p1,p2" into a port number.
int PortOf(const std::string& command) {
  int a, b, c, d, hi, lo;
  // All six numbers must be read; anything else yields -1, which cannot equal a real port.
  if (std::sscanf(command.c_str(), "PORT %d,%d,%d,%d,%d,%d", &a, &b, &c, &d, &hi, &lo) != 6) return -1;
  return hi * 256 + lo;
}

TEST(FtpActive, DataPortWrapsAfterTheLastPort) {
  FakeFtpPeer peer(kGreeting, LoggedIn({"500 no\r\n", "500 no\r\n"}));
  VMSocketFtpClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  // 32000 is the last port of the range, so the following one is 10000. The port moves on even
  // though the server refused PORT.
  client.SetDataPort(32000);
  EXPECT_EQ(client.List(), kFtpPortRefused);
  EXPECT_EQ(client.GetDataPort(), 10000);
  EXPECT_EQ(client.List(), kFtpPortRefused);
  client.Logout();
  const auto& commands = peer.Commands();
  // Four login commands, two PORTs and Quit. LIST is absent, since a refused PORT ends the
  // attempt.
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[4].rfind("PORT 127,0,0,1,", 0), 0u);
  EXPECT_EQ(PortOf(commands[4]), 32000);
  EXPECT_EQ(PortOf(commands[5]), 10000);
}

// A client that believes its control peer is another loopback address: the connection that
// 127.0.0.1 makes to the data port is then a stranger's.
class MisplacedPeerClient : public VMSocketFtpClient {
 protected:
  // Replaces only the address that incoming data connections are compared with; the control
  // connection still goes to 127.0.0.1.
  std::string ControlPeerAddress() override { return "127.0.0.9"; }
};

TEST(FtpActive, AStrangerOnTheDataPortIsRefused) {
  // Written on the peer's thread, so it may be read only after Commands() has joined that thread.
  bool strangerClosed = false;
  int dataPort = -1;
  FakeFtpPeer peer(kGreeting, LoggedIn({kOk, "150 sending\r\n"}),
                   [&](nettest::PeerConnection& connection, int index, const std::string& command) {
                     // Index 4 is the PORT command, from which the data port is taken; index 5 is
                     // the transfer command, when the client is expecting a connection.
                     if (index == 4) dataPort = PortOf(command);
                     if (index == 5) {
                       // Connect to the data port named by PORT, as a server would.
                       int port = dataPort;
                       int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                       struct sockaddr_in address = {};
                       address.sin_family = AF_INET;
                       address.sin_port = htons(static_cast<uint16_t>(port));
                       address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                       if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                         nettest::PeerConnection data(fd);
                         data.Send("intruder bytes");
                         // True only if the client drops this connection itself, which is how the
                         // refusal shows from the outside.
                         strangerClosed = data.WaitForClientClose(8000);
                       } else {
                         ::close(fd);
                       }
                     }
                     // Sent after the stranger has been dealt with, so the control connection has
                     // a final reply for the transfer.
                     if (index == 5) connection.Send("425 no data connection\r\n");
                   });
  MisplacedPeerClient client;
  client.SetControlPort(peer.Port());
  ASSERT_EQ(client.Login("127.0.0.1", "u", "p", ""), 0);
  VMSocketBufferDataSource sink(nullptr, 64);
  EXPECT_EQ(client.Download(&sink, "file"), kFtpNoDataConnection);
  client.Logout();
  // Called for its join alone; the recorded commands are not looked at.
  peer.Commands();
  EXPECT_TRUE(strangerClosed);
}

}  // namespace
