/*
 * Runs the client side of FTP: the object itself is the control connection, and m_poDataClient is
 * a second socket that carries files and listings. Exchange sends a command and reads its reply
 * through ReadReply; the hundreds digit of the code decides the outcome, and 0 means that no reply
 * came. A transfer opens a data port, sends its command, moves the bytes, closes the data
 * connection and then reads the final reply. That order matters, because a reply left unread would
 * be taken for the answer to the next command. Listing lines become a linked list that the object
 * owns until ClearListing.
 */
#include "net/ftp/VMSocketFtpClient.h"

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketText.h"

namespace {

// How many ports OpenActivePort tries, one after the other, before it gives up.
constexpr int kPortTries = 128;
constexpr int kAcceptSeconds = 5;
// A listing gives the server longer to open the active data connection than a file transfer does:
// 15 seconds instead of 5.
constexpr int kListAcceptSeconds = 15;

// FTP commands end at a line break, so an argument that contains one would be sent as two
// commands. Callers test their arguments with this before they build a command; null counts as
// having none.
bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

const char* Text(const char* text) { return text != nullptr ? text : ""; }

// 226 gives 2 (done), 350 gives 3 (more input expected) and 150 gives 1 (transfer starting). The 0
// of a missing reply gives 0, so it fails each test for a wanted class.
int ReplyClass(int code) { return code / 100; }

// Copies at most size - 1 characters and terminates the result; null text is copied as an empty
// string. A null or zero-sized target is left alone.
void CopyCut(char* out, int size, const char* text) {
  if (out == nullptr || size <= 0) return;
  size_t n = std::min(std::strlen(Text(text)), static_cast<size_t>(size - 1));
  std::memcpy(out, Text(text), n);
  out[n] = '\0';
}

// Start of field index (runs of non-blanks separated by runs of blanks); null when absent.
const char* FieldStart(const char* line, int index) {
  const char* p = line;
  for (int i = 0;; ++i) {
    while (*p == ' ') ++p;
    // Checked after the blanks are skipped, so trailing blanks do not count as one more field.
    if (*p == '\0') return nullptr;
    // The result points into the line and runs to its end, so a file name with blanks, taken as
    // the last field, stays whole.
    if (i == index) return p;
    while (*p != '\0' && *p != ' ') ++p;
  }
}

long FieldNumber(const char* line, int index) {
  long value = 0;
  GetTokenNumber(line, " ", index, &value);
  return value;
}

std::string Field(const char* line, int index) {
  char field[FtpListEntry::kNameSize];
  GetToken(line, " ", index, field, sizeof field);
  return field;
}

}  // namespace

VMSocketFtpClient::VMSocketFtpClient(std::function<long long()> tickMilliseconds, std::function<time_t()> now)
    : m_poDataClient(std::make_unique<VMFtpSocketDataClient>(this)),
      m_achLastReply(),
      m_iTransferType(1),
      m_iTransferMode(0),
      m_iStructure(0),
      m_iNextDataPort(0),
      m_iControlPort(21),
      m_iDataTimeout(5),
      m_iPassive(0),
      m_pListing(nullptr),
      m_iListingCount(0),
      m_achCommandBuffer(),
      m_fnNow(std::move(now)) {
  long long tick = tickMilliseconds ? tickMilliseconds()
                                    : std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count();
  // The clock picks an offset of 0 to 19999 above kFirstDataPort, so clients created at different
  // moments tend to start at different ports. The second modulo keeps a negative tick in range: -1
  // gives -1 + 20000 = 19999.
  m_iNextDataPort = kFirstDataPort + static_cast<int>(((tick % 20000) + 20000) % 20000);
}

VMSocketFtpClient::~VMSocketFtpClient() {
  m_oReplyLines.RemoveAll();
  ClearListing();
  // Logout uses m_poDataClient, so the data client may be released only after it.
  Logout();
  m_poDataClient.reset();
}

// ---- replies and commands --------------------------------------------------------------------

int VMSocketFtpClient::ReplyTimeoutSeconds() {
  // StartActive sets the override for one late reply. Otherwise the data client's receive time-out
  // also governs control replies, in whole seconds and at least 1: 2500 ms gives 2, 500 ms gives
  // 1.
  if (m_iReplyTimeoutOverride > 0) return m_iReplyTimeoutOverride;
  int seconds = m_poDataClient->GetReceiveTimeout() / 1000;
  return seconds > 0 ? seconds : 1;
}

// Reads one complete reply and returns its code, or 0 when nothing arrives. The lines go to
// m_oReplyLines, the last line to m_achLastReply, and the last line's text after the code to the
// optional buffer.
int VMSocketFtpClient::ReadReply(VMSocketClient* client, char* buffer, int size) {
  if (client == nullptr) return 0;
  const int timeout = ReplyTimeoutSeconds();
  char line[kCommandBufferSize];
  // A line longer than the buffer is read to its end and the rest dropped, so that the next
  // read starts at the next line.
  auto readLine = [&]() {
    int n = client->ReceiveLine(line, sizeof line, timeout);
    if (n > 0 && client->GetLineStop() == VMSocketClient::LineStop::kRoomUsed) client->SkipRestOfLine(timeout);
    if (n > 0) StripLineEnd(line);
    return n;
  };
  if (readLine() <= 0) return 0;
  // Four zeroed bytes take at most three characters, so the text is terminated even for a short
  // line. A line that does not start with digits gives code 0, which callers treat like a missing
  // reply.
  char digits[4] = {};
  std::memcpy(digits, line, std::min<size_t>(3, std::strlen(line)));
  int code = std::atoi(digits);
  // A hyphen after the code opens a multi-line reply. The tests of the first three characters keep
  // line[3] from being looked at beyond the end of a shorter line.
  if (line[0] != '\0' && line[1] != '\0' && line[2] != '\0' && line[3] == '-') {
    // A multi-line reply replaces the stored lines, while a single-line reply is added to those
    // already there. Callers that want one command's lines alone clear the list first.
    m_oReplyLines.RemoveAll();
    m_oReplyLines.Add(line);
    for (;;) {
      if (readLine() <= 0) break;
      // The block that "214-" opens ends at a line starting with "214 ". Lines with other digits,
      // or with the same code and another hyphen, belong to its text.
      if (std::strncmp(line, digits, 3) == 0 && line[3] == ' ') break;
      m_oReplyLines.Add(line);
    }
  }
  m_oReplyLines.Add(line);
  CopyCut(m_achLastReply, kLastReplySize, line);
  if (buffer != nullptr && size > 0) {
    // The code and its separator take four characters; a line with nothing after them gives an
    // empty text.
    const char* text = std::strlen(line) > 4 ? line + 4 : "";
    // Passing size - 1 keeps one character less than would fit: a buffer of 100 receives at most
    // 98 characters. A buffer of 1 still gets its terminator.
    CopyCut(buffer, size - 1 > 0 ? size - 1 : 1, text);
  }
  return code;
}

// True only when the whole text was sent; a partial send counts as failure.
bool VMSocketFtpClient::SendCommandText(const std::string& text) {
  return SendAll(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

// The result of the send is not looked at here: the caller judges the command by its reply alone.
int VMSocketFtpClient::Exchange(const std::string& command, char* buffer, int size) {
  SendCommandText(command);
  return ReadReply(this, buffer, size);
}

// For commands that a single reply completes. Anything but a 2xx counts as refused, a 3xx
// included.
int VMSocketFtpClient::SimpleCommand(const std::string& command) {
  int code = Exchange(command);
  if (code == 0) return OnResult(kFtpNoReply);
  return OnResult(ReplyClass(code) == 2 ? kSocketOk : kFtpCommandRefused);
}

// The server speaks first, so its greeting is read here; otherwise the first command would get it
// as its reply. 220 is accepted, 120 and 421 are refused. LoginThroughProxy finds these result
// codes in what Connect returns.
int VMSocketFtpClient::OnConnected(VMSocketHandle, const char*) {
  int code = ReadReply(this, nullptr, 0);
  if (code == 0) return kFtpNoReply;
  if (ReplyClass(code) == 2 || ReplyClass(code) == 3) return IsCancelled() ? kSocketCancelled : kSocketOk;
  return kFtpGreetingRefused;
}

// The byte count is not used here: the answer is false as soon as a cancel is pending. The data
// client forwards its progress calls to these two hooks.
bool VMSocketFtpClient::OnReceiveProgress(int64_t) { return !IsCancelled(); }
bool VMSocketFtpClient::OnSendProgress(int64_t) { return !IsCancelled(); }

// Both modes rely on this address: active mode accepts a data connection from it, and passive mode
// connects to it.
std::string VMSocketFtpClient::ControlPeerAddress() { return GetHostAddress(); }

// ---- login -----------------------------------------------------------------------------------

int VMSocketFtpClient::Login(const char* host, const char* user, const char* password, const char* account) {
  // Ends any earlier session first, so that both sockets start closed. This happens before the
  // arguments are checked, so a refused argument also leaves the client logged out.
  Logout();
  m_oReplyLines.RemoveAll();
  m_achLastReply[0] = '\0';
  if (HasLineBreak(host) || HasLineBreak(user) || HasLineBreak(password) || HasLineBreak(account)) {
    return OnResult(kSocketUnsafeText);
  }
  // By the time this returns 0, OnConnected has already read the greeting, so the next reply
  // belongs to USER.
  int result = Connect(static_cast<unsigned int>(m_iControlPort), host, m_iDataTimeout, AF_INET, SOCK_STREAM);
  if (result != 0) return result;
  bool loggedIn = false;
  int code = Exchange(std::string("USER ") + Text(user) + "\r\n");
  if (code == 0) return OnResult(kFtpNoReply);
  // A 2xx to USER means that no password is wanted, and PASS is skipped. A 3xx asks for one; any
  // other class refuses the user.
  if (ReplyClass(code) == 2) {
    loggedIn = true;
  } else if (ReplyClass(code) != 3) {
    return OnResult(kFtpUserRefused);
  }
  if (!loggedIn) {
    code = Exchange(std::string("PASS ") + Text(password) + "\r\n");
    if (code == 0) return OnResult(kFtpNoReply);
    if (code != 300 && (ReplyClass(code) == 2 || ReplyClass(code) == 3)) {
      loggedIn = true;
    } else if (code != 300) {
      return OnResult(kFtpPassRefused);
    }
  }
  if (!loggedIn) {
    code = Exchange(std::string("ACCT ") + Text(account) + "\r\n");
    if (code == 0) return OnResult(kFtpNoReply);
    if (ReplyClass(code) != 2 && ReplyClass(code) != 3) return OnResult(kFtpAcctRefused);
  }
  // Brings the server and the three fields to known values: ASCII type, stream mode, file
  // structure. The results are not checked, so a server that refuses one of them is still logged
  // in to, and that field keeps its old value.
  SetTransferType(0);
  SetTransferMode(0);
  SetStructure(0);
  return OnResult(kSocketOk);
}

namespace {

// Short keys for the login commands in the table below; commandText in LoginThroughProxy holds the
// text of each. UH, for example, becomes "USER user@host".
enum ProxyCommand { U, P, A, PU, PP, S, UH, O, PUH, UHP, UPH, PPP };
// Both end marks are negative, so they cannot be mistaken for a step index and they stop the login
// loop.
constexpr int kDone = -1;
constexpr int kFail = -2;

// The targets are indexes into the same row, or an end mark. In row 2, a 331 to PU leads to step 1
// (PP), a 230 there to step 2 (UH), a 331 to step 3 (P), and a 230 ends the login. A 230 to PU
// goes straight to step 2.
struct ProxyStep {
  ProxyCommand command;
  int on2xx;
  int on3xx;
};

// Rows have up to six steps and count says how many are filled. A step index in a row must stay
// below its count, or the login loop ends without kDone and reports failure.
struct ProxyKind {
  int count;
  ProxyStep steps[6];
};

// One row per proxy kind: the command of each step and where a 2xx or 3xx reply leads.
constexpr ProxyKind kProxyKinds[9] = {
    {3, {{U, kDone, 1}, {P, kDone, 2}, {A, kDone, kFail}}},
    {6, {{PU, 2, 1}, {PP, 2, kFail}, {S, kFail, 3}, {U, kDone, 4}, {P, kDone, 5}, {A, kDone, kFail}}},
    {5, {{PU, 2, 1}, {PP, 2, kFail}, {UH, kDone, 3}, {P, kDone, 4}, {A, kDone, kFail}}},
    {4, {{O, 1, 1}, {U, kDone, 2}, {P, kDone, 3}, {A, kDone, kFail}}},
    {5, {{PU, 2, 1}, {PP, 2, kFail}, {U, kDone, 3}, {P, kDone, 4}, {A, kDone, kFail}}},
    {3, {{UH, kDone, 1}, {P, kDone, 2}, {A, kDone, kFail}}},
    {5, {{PUH, 2, 1}, {PP, 2, kFail}, {U, kDone, 3}, {P, kDone, 4}, {A, kDone, kFail}}},
    {3, {{UHP, kFail, 1}, {P, kDone, 2}, {A, kDone, kFail}}},
    {3, {{UPH, kDone, 1}, {PPP, kDone, 2}, {A, kDone, kFail}}},
};

}  // namespace

// Returns numbers of its own: 0 logged in, 1 name not resolved, 2 not connected or a reply that
// the table does not allow, 3 no greeting, 4 greeting refused or unknown kind, 5 no reply to a
// command, 6 command refused. Line breaks in an argument give kSocketUnsafeText. Unlike Login, it
// leaves type, mode and structure as they are.
int VMSocketFtpClient::LoginThroughProxy(const char* host, const char* user, const char* password,
                                         const char* account, const char* proxyHost, const char* proxyUser,
                                         const char* proxyPassword, int proxyKind, unsigned int hostPort,
                                         unsigned int proxyPort) {
  // The kind indexes kProxyKinds, which has nine rows, so this bound must move with the table.
  if (proxyKind < 0 || proxyKind > 8) return OnResult(4);
  if (HasLineBreak(host) || HasLineBreak(user) || HasLineBreak(password) || HasLineBreak(account) ||
      HasLineBreak(proxyHost) || HasLineBreak(proxyUser) || HasLineBreak(proxyPassword)) {
    return OnResult(kSocketUnsafeText);
  }
  Logout();
  m_oReplyLines.RemoveAll();
  // Kind 0 is a direct login to the host. The other kinds connect to the proxy, and the host then
  // appears only in command texts.
  const char* target = proxyKind == 0 ? Text(host) : Text(proxyHost);
  unsigned int port = proxyKind == 0 ? hostPort : proxyPort;
  char dotted[kHostAddressSize];
  // An address already in dotted form skips the name lookup.
  if (IsDottedAddress(target)) {
    CopyCut(dotted, sizeof dotted, target);
  } else if (ResolveHost(target, dotted, sizeof dotted) != 0) {
    return OnResult(1);
  }
  int connected = Connect(port, dotted, -1, AF_INET, SOCK_STREAM);
  // The greeting is read during Connect, so a missing or refused greeting arrives here and is told
  // apart from a connection that failed.
  if (connected == kFtpNoReply) return OnResult(3);
  if (connected == kFtpGreetingRefused) return OnResult(4);
  if (connected != 0) return OnResult(2);

  auto commandText = [&](ProxyCommand command) {
    std::string u = Text(user), p = Text(password), a = Text(account);
    std::string pu = Text(proxyUser), pp = Text(proxyPassword), h = Text(host);
    switch (command) {
      case U: return "USER " + u;
      case P: return "PASS " + p;
      case A: return "ACCT " + a;
      case PU: return "USER " + pu;
      case PP: return "PASS " + pp;
      case S: return "SITE " + h;
      case UH: return "USER " + u + "@" + h;
      case O: return "OPEN " + h;
      case PUH: return "USER " + pu + "@" + h;
      case UHP: return "USER " + u + "@" + h + " " + pu;
      case UPH: return "USER " + u + "@" + pu + "@" + h;
      case PPP: return "PASS " + p + "@" + pp;
    }
    // Each enumerator returns above; this covers the path after the switch.
    return std::string();
  };
  const ProxyKind& kind = kProxyKinds[proxyKind];
  int step = 0;
  // Walks the row from step 0; each reply picks the next step. For row 0, a 331 to USER leads to
  // step 1 (PASS), and a 230 there gives kDone, which ends the loop with result 0.
  while (step >= 0 && step < kind.count) {
    int code = Exchange(commandText(kind.steps[step].command) + "\r\n");
    if (code == 0) return OnResult(5);
    if (ReplyClass(code) == 2) {
      step = kind.steps[step].on2xx;
    } else if (ReplyClass(code) == 3) {
      step = kind.steps[step].on3xx;
    } else {
      return OnResult(6);
    }
  }
  return OnResult(step == kDone ? 0 : 2);
}

// Does not wait for an answer to Quit, since the control socket is closed right after it. The
// result is kSocketOk even when nothing was connected, so other methods can call this as a plain
// reset.
int VMSocketFtpClient::Logout() {
  SendText("Quit\r\n");
  CloseAll();
  m_poDataClient->CloseAll();
  return OnResult(kSocketOk);
}

// ---- settings --------------------------------------------------------------------------------

int VMSocketFtpClient::SettingCommand(const char* const* commands, int count, int value, int* field) {
  // The value is used as an index into the commands, so it must be checked before anything is
  // sent.
  if (value < 0 || value >= count) return OnResult(kFtpBadArgument);
  int code = Exchange(commands[value]);
  if (code == 0) return OnResult(kFtpNoReply);
  // The field changes only after a 2xx, so it holds the last value that the server accepted.
  if (ReplyClass(code) != 2) return OnResult(kFtpCommandRefused);
  *field = value;
  return OnResult(kSocketOk);
}

// 0 selects ASCII and 1 binary (image) transfers.
int VMSocketFtpClient::SetTransferType(int type) {
  static const char* const kCommands[] = {"TYPE A\r\n", "TYPE I\r\n"};
  return SettingCommand(kCommands, 2, type, &m_iTransferType);
}

// 0 selects stream, 1 block and 2 compressed mode.
int VMSocketFtpClient::SetTransferMode(int mode) {
  static const char* const kCommands[] = {"MODE S\r\n", "MODE B\r\n", "MODE C\r\n"};
  return SettingCommand(kCommands, 3, mode, &m_iTransferMode);
}

// 0 selects file, 1 record and 2 page structure.
int VMSocketFtpClient::SetStructure(int structure) {
  static const char* const kCommands[] = {"STRU F\r\n", "STRU R\r\n", "STRU P\r\n"};
  return SettingCommand(kCommands, 3, structure, &m_iStructure);
}

// ---- simple commands -------------------------------------------------------------------------

int VMSocketFtpClient::Delete(const char* name) {
  if (HasLineBreak(name)) return OnResult(kSocketUnsafeText);
  // A null name goes out as an empty argument, and the server's reply decides the result.
  return SimpleCommand(std::string("DELE ") + Text(name) + "\r\n");
}

int VMSocketFtpClient::ChangeDirectory(const char* path) {
  if (HasLineBreak(path)) return OnResult(kSocketUnsafeText);
  return SimpleCommand(std::string("CWD ") + Text(path) + "\r\n");
}

int VMSocketFtpClient::ChangeToParent() { return SimpleCommand("CDUP\r\n"); }

int VMSocketFtpClient::MakeDirectory(const char* path) {
  if (HasLineBreak(path)) return OnResult(kSocketUnsafeText);
  return SimpleCommand(std::string("MKD ") + Text(path) + "\r\n");
}

int VMSocketFtpClient::RemoveDirectory(const char* path) {
  if (HasLineBreak(path)) return OnResult(kSocketUnsafeText);
  return SimpleCommand(std::string("RMD ") + Text(path) + "\r\n");
}

int VMSocketFtpClient::Noop() { return SimpleCommand("NOOP\r\n"); }

// Renaming takes two commands, and the server must answer the first with a 3xx (350) before the
// new name is sent. The separate error codes tell which of the two names was refused.
int VMSocketFtpClient::Rename(const char* oldName, const char* newName) {
  if (HasLineBreak(oldName) || HasLineBreak(newName)) return OnResult(kSocketUnsafeText);
  int code = Exchange(std::string("RNFR ") + Text(oldName) + "\r\n");
  if (code == 0) return OnResult(kFtpNoReply);
  if (ReplyClass(code) != 3) return OnResult(kFtpRnfrRefused);
  code = Exchange(std::string("RNTO ") + Text(newName) + "\r\n");
  if (code == 0) return OnResult(kFtpNoReply);
  return OnResult(ReplyClass(code) == 2 ? kSocketOk : kFtpRntoRefused);
}

int VMSocketFtpClient::Help(const char* topic) {
  if (HasLineBreak(topic)) return OnResult(kSocketUnsafeText);
  // Cleared so that GetReplyLine afterwards gives the help text without lines of earlier replies.
  m_oReplyLines.RemoveAll();
  int code = Exchange(topic == nullptr || *topic == '\0' ? std::string("HELP\r\n")
                                                         : std::string("HELP ") + topic + "\r\n");
  if (code == 0) return OnResult(kFtpNoReply);
  return OnResult(code < 300 ? kSocketOk : kFtpCommandRefused);
}

int VMSocketFtpClient::GetCurrentDirectory(char* buffer, int size) {
  char text[kCommandBufferSize];
  // The reply goes into a local buffer first, so the quotes can be removed before the path is cut
  // to the caller's size.
  int code = Exchange("PWD\r\n", text, sizeof text);
  if (code == 0) return OnResult(kFtpNoReply);
  if (ReplyClass(code) != 2) return OnResult(kFtpCommandRefused);
  // Without a buffer the call still reports whether the server answered PWD.
  if (buffer != nullptr && size > 0) {
    // The directory is the first run without a double quote: "/a b" is current -> /a b.
    char directory[kCommandBufferSize];
    GetToken(text, "\"", 0, directory, sizeof directory);
    CopyCut(buffer, size, directory);
  }
  return OnResult(kSocketOk);
}

int VMSocketFtpClient::SendCommand(const char* text) {
  // Emptied first, so that a failed command does not leave the previous reply to be read as its
  // own.
  m_achLastReply[0] = '\0';
  if (text == nullptr || *text == '\0') return OnResult(kFtpEmptyCommand);
  m_oReplyLines.RemoveAll();
  SendLines(text, static_cast<int>(std::strlen(text)), 256);
  // Any reply counts as success here, even a 550: the caller has to look at the reply itself. One
  // reply is read, so a text that makes the server send several would leave the others waiting.
  return OnResult(ReadReply(this, nullptr, 0) == 0 ? kFtpNoReply : kSocketOk);
}

int VMSocketFtpClient::GetReplyLineCount() { return m_oReplyLines.GetCount(); }

const char* VMSocketFtpClient::GetReplyLine(int index) { return m_oReplyLines.GetAt(index); }

// ---- data connections ------------------------------------------------------------------------

void VMSocketFtpClient::AdvanceDataPort() {
  // Steps through the range as a ring: after kLastDataPort comes kFirstDataPort again.
  ++m_iNextDataPort;
  if (m_iNextDataPort > kLastDataPort) m_iNextDataPort = kFirstDataPort;
}

// Listens on a free port and announces it with PORT. The caller chooses the code for "no port
// found"; on a result other than kSocketOk the data client is closed.
int VMSocketFtpClient::OpenActivePort(int noPortCode) {
  char local[kHostAddressSize];
  GetLocalAddress(local, sizeof local, true);
  m_poDataClient->CloseAll();
  // Must be set before a client is accepted, as the data client's OnConnected compares against it.
  m_poDataClient->SetExpectedPeer(ControlPeerAddress().c_str());
  bool listening = false;
  for (int i = 0; i < kPortTries && !listening; ++i) {
    if (m_poDataClient->Listen(static_cast<unsigned int>(m_iNextDataPort), 1, AF_INET, local) == 0) {
      listening = true;
    } else {
      // A failed attempt is closed before the next port is tried, so each try begins with a closed
      // socket.
      m_poDataClient->CloseAll();
      AdvanceDataPort();
    }
  }
  if (!listening) return noPortCode;
  std::string address = local;
  for (char& c : address) {
    if (c == '.') c = ',';
  }
  int port = m_iNextDataPort;
  // PORT wants commas throughout and the port as two bytes, high byte first: 50000 becomes
  // "195,80", as 195 * 256 + 80 = 50000.
  std::string command = "PORT " + address + "," + std::to_string((port >> 8) & 0xFF) + "," +
                        std::to_string(port & 0xFF) + "\r\n";
  // Moves on after a success too, so that the next transfer does not ask for a port that the
  // system may still be holding from this one.
  AdvanceDataPort();
  int code = Exchange(command);
  // A missing reply has class 0 and therefore counts as a refusal as well.
  if (ReplyClass(code) != 2) {
    m_poDataClient->CloseAll();
    return kFtpPortRefused;
  }
  return kSocketOk;
}

// Returns 0 when the reply is usable, 1 without an opening parenthesis, 2 for a malformed address
// and 3 for a port out of range. Both outputs are optional; they are cleared first, and results 2
// and 3 still fill them with what was found.
int VMSocketFtpClient::ParsePassiveReply(const char* text, char* address, int size, int* port) {
  if (address != nullptr && size > 0) address[0] = '\0';
  if (port != nullptr) *port = 0;
  const char* open = text != nullptr ? std::strchr(text, '(') : nullptr;
  if (open == nullptr) return 1;
  char fields[6][16] = {};
  // The closing parenthesis is a separator too, so the sixth field ends there and not in the text
  // behind it.
  for (int i = 0; i < 6; ++i) GetToken(open + 1, ",)", i, fields[i], sizeof fields[i]);
  std::string dotted = std::string(fields[0]) + "." + fields[1] + "." + fields[2] + "." + fields[3];
  CopyCut(address, size, dotted.c_str());
  // High byte first, the reverse of OpenActivePort: "195,80" gives 195 * 256 + 80 = 50000.
  long value = std::atol(fields[4]) * 256 + std::atol(fields[5]);
  if (port != nullptr) *port = static_cast<int>(value);
  if (!IsDottedAddress(dotted.c_str())) return 2;
  // Fields of 0,0 give 0 and fields of 256,0 give 65536; both are refused.
  if (value < 1 || value > 65535) return 3;
  return 0;
}

// Asks the server for a port to connect to; the connection itself is made later by StartPassive.
// The caller supplies three error codes because downloads, uploads and listings report the same
// parse failures differently.
int VMSocketFtpClient::OpenPassivePort(int noParenCode, int badAddressCode, int badPortCode, std::string* address,
                                       int* port) {
  m_poDataClient->CloseAll();
  char text[100];
  int code = Exchange("PASV\r\n", text, sizeof text);
  if (ReplyClass(code) != 2) return kFtpPortRefused;
  char named[kHostAddressSize];
  // The address in the reply is checked for its form only; the port is the part that is used.
  switch (ParsePassiveReply(text, named, sizeof named, port)) {
    case 1: return noParenCode;
    case 2: return badAddressCode;
    case 3: return badPortCode;
    default: break;
  }
  // The data connection goes to the server we are talking to, never to a third host that a
  // hostile or confused reply names.
  *address = ControlPeerAddress();
  m_poDataClient->SetExpectedPeer(address->c_str());
  return kSocketOk;
}

// One deadline covers the whole wait, so peers that are turned away do not extend it. The steady
// clock keeps it independent of changes to the system time.
int VMSocketFtpClient::AcceptDataClient(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return kFtpNoDataConnection;
    long long ms = left.count();
    // Rounds up to whole seconds: 1400 ms left gives 2 and 400 ms gives 1. Rounding down would
    // turn the last part of a second into a wait of 0.
    if (m_poDataClient->WaitForClient(static_cast<int>((ms + 999) / 1000)) != 0) return kFtpNoDataConnection;
    // A stranger is closed again (OnConnected of the data client) and the wait goes on.
    if (m_poDataClient->AcceptClient() == kSocketOk) return kSocketOk;
  }
}

// The cancel request is muted for this one read. After a cancelled transfer the server's reply
// still has to be taken off the control connection, or the next command would get it.
int VMSocketFtpClient::ReadFinalReply() {
  SetCancelMuted(true);
  int code = ReadReply(this, nullptr, 0);
  SetCancelMuted(false);
  return code;
}

// Closing comes first: in stream mode the end of the connection marks the end of an uploaded file,
// and the server confirms after that. The final reply is read even after a failed transfer to keep
// replies and commands in step, but the transfer's own error is what is returned.
int VMSocketFtpClient::FinishTransfer(int transferResult) {
  m_poDataClient->CloseAll();
  int code = ReadFinalReply();
  if (transferResult != kSocketOk) return OnResult(transferResult);
  return OnResult(ReplyClass(code) == 2 ? kSocketOk : kFtpTransferFailed);
}

// Resumes at the local file's present size: 1000 bytes give "REST 1000". A source that cannot be
// opened for reading counts as nothing to resume, so no REST is sent and the file comes from its
// start.
int VMSocketFtpClient::SendRest(VMSocketDataSource* source) {
  if (source->Open(VMSocketDataSource::kModeRead) != 0) return kSocketOk;
  int64_t size = source->Seek(0, VMSocketDataSource::kSeekEnd);
  source->Close();
  if (size < 0) size = 0;
  int code = Exchange("REST " + std::to_string(static_cast<long long>(size)) + "\r\n");
  // Exactly 350 is required; without it the server would send from the start, and the data would
  // be appended to the part already there.
  if (code != 350) {
    m_poDataClient->CloseAll();
    return kFtpRestRefused;
  }
  return kSocketOk;
}

// Needs the listening port from OpenActivePort. The server first answers the command and then
// connects to that port. On failure the data client is closed here, so the caller has just the
// code to report.
int VMSocketFtpClient::StartActive(const std::string& command, int refusedCode, int acceptSeconds) {
  int code = Exchange(command);
  if (ReplyClass(code) != 1 && ReplyClass(code) != 2) {
    m_poDataClient->CloseAll();
    return refusedCode;
  }
  if (AcceptDataClient(acceptSeconds) != 0) {
    m_poDataClient->CloseAll();
    // The server's answer to a data connection that never came (425 or the like) may be
    // there already or still on its way: it is read, within the data time-out, so that the
    // next command gets its own reply.
    m_iReplyTimeoutOverride = m_iDataTimeout;
    ReadFinalReply();
    // Back to 0, so that later replies use the normal time-out again.
    m_iReplyTimeoutOverride = 0;
    return kFtpNoDataConnection;
  }
  return kSocketOk;
}

// Needs the address and port from OpenPassivePort.
int VMSocketFtpClient::StartPassive(const std::string& command, int refusedCode, const std::string& address, int port,
                                    int* replyCode) {
  // Sent without reading the reply, because a server may hold its 150 back until the data
  // connection is there. Waiting for it before connecting could block both sides.
  SendCommandText(command);
  int connected = m_poDataClient->Connect(static_cast<unsigned int>(port), address.c_str(), m_iDataTimeout);
  if (connected != 0) {
    m_poDataClient->CloseAll();
    // The command is already out, so its reply is read and dropped before the connection error is
    // returned.
    ReadFinalReply();
    return connected;
  }
  *replyCode = ReadReply(this, nullptr, 0);
  if (ReplyClass(*replyCode) != 1 && ReplyClass(*replyCode) != 2) {
    m_poDataClient->CloseAll();
    return refusedCode;
  }
  return kSocketOk;
}

// All downloads end up here. The steps are chained through opened: the first one that fails skips
// the rest, and its code becomes the result.
int VMSocketFtpClient::DownloadCore(VMSocketDataSource* source, const char* remoteName, bool resume, bool passive) {
  if (HasLineBreak(remoteName)) return OnResult(kSocketUnsafeText);
  if (source == nullptr) return OnResult(kSocketSourceOpenFailed);
  const std::string retr = std::string("RETR ") + Text(remoteName) + "\r\n";
  // A resumed download appends to the local data; a new one starts the target afresh.
  const int mode = resume ? VMSocketDataSource::kModeAppend : VMSocketDataSource::kModeCreate;
  if (!passive) {
    int opened = OpenActivePort(kFtpNoDataConnection);
    // REST has to come after PORT or PASV and directly before RETR, as it applies to the command
    // that follows it.
    if (opened == 0 && resume) opened = SendRest(source);
    if (opened == 0) opened = StartActive(retr, kFtpRetrRefused, kAcceptSeconds);
    if (opened != 0) return OnResult(opened);
    return FinishTransfer(m_poDataClient->ReceiveToSource(source, mode, resume ? 0 : kAcceptSeconds, 0));
  }
  std::string address;
  int port = 0, code = 0;
  int opened = OpenPassivePort(kFtpRetrRefused, kFtpNoDataConnection, kFtpTransferFailed, &address, &port);
  // Checked before RETR goes out: at this point closing the data client is enough, and no transfer
  // reply is pending.
  if (opened == 0 && IsCancelled()) {
    m_poDataClient->CloseAll();
    opened = kSocketCancelled;
  }
  if (opened == 0 && resume) opened = SendRest(source);
  if (opened == 0) opened = StartPassive(retr, kFtpRetrRefused, address, port, &code);
  if (opened != 0) return OnResult(opened);
  return FinishTransfer(m_poDataClient->ReceiveToSource(source, mode, 0, 0));
}

// The upload counterpart of DownloadCore, without a resume. A cancel is looked for once the port
// is open in both modes, before STOR could create the file on the server.
int VMSocketFtpClient::UploadCore(VMSocketDataSource* source, const char* remoteName, bool passive) {
  if (HasLineBreak(remoteName)) return OnResult(kSocketUnsafeText);
  if (source == nullptr) return OnResult(kSocketSourceOpenFailed);
  const std::string stor = std::string("STOR ") + Text(remoteName) + "\r\n";
  std::string address;
  int port = 0, code = 0;
  int opened = passive ? OpenPassivePort(kFtpStorRefused, kFtpNoDataConnection, kFtpTransferFailed, &address, &port)
                       : OpenActivePort(kFtpNoDataConnection);
  if (opened == 0 && IsCancelled()) {
    m_poDataClient->CloseAll();
    opened = kSocketCancelled;
  }
  if (opened == 0) {
    opened = passive ? StartPassive(stor, kFtpStorRefused, address, port, &code)
                     : StartActive(stor, kFtpStorRefused, kAcceptSeconds);
  }
  if (opened != 0) return OnResult(opened);
  return FinishTransfer(m_poDataClient->SendSource(source));
}

// The file source lives only while run executes, so run has to finish the transfer before it
// returns and must not keep the pointer.
int VMSocketFtpClient::FileTransfer(const char* localPath, const std::function<int(VMSocketDataSource*)>& run) {
  VMSocketFileDataSource source(localPath, 4096);
  return run(&source);
}

// m_iPassive picks the mode for the plain calls, while the calls with Passive in their names use
// passive mode whatever it says.
int VMSocketFtpClient::Download(VMSocketDataSource* source, const char* remoteName) {
  return m_iPassive ? PassiveDownload(source, remoteName) : DownloadCore(source, remoteName, false, false);
}
int VMSocketFtpClient::ResumeDownload(VMSocketDataSource* source, const char* remoteName) {
  return m_iPassive ? PassiveResumeDownload(source, remoteName) : DownloadCore(source, remoteName, true, false);
}
int VMSocketFtpClient::Upload(VMSocketDataSource* source, const char* remoteName) {
  return m_iPassive ? PassiveUpload(source, remoteName) : UploadCore(source, remoteName, false);
}
int VMSocketFtpClient::PassiveDownload(VMSocketDataSource* source, const char* remoteName) {
  return DownloadCore(source, remoteName, false, true);
}
int VMSocketFtpClient::PassiveResumeDownload(VMSocketDataSource* source, const char* remoteName) {
  return DownloadCore(source, remoteName, true, true);
}
int VMSocketFtpClient::PassiveUpload(VMSocketDataSource* source, const char* remoteName) {
  return UploadCore(source, remoteName, true);
}
int VMSocketFtpClient::DownloadFile(const char* remoteName, const char* localPath) {
  return FileTransfer(localPath, [&](VMSocketDataSource* s) { return Download(s, remoteName); });
}
int VMSocketFtpClient::ResumeDownloadFile(const char* remoteName, const char* localPath) {
  return FileTransfer(localPath, [&](VMSocketDataSource* s) { return ResumeDownload(s, remoteName); });
}
// The argument order follows the direction of the copy: uploads take the local path first,
// downloads the remote name.
int VMSocketFtpClient::UploadFile(const char* localPath, const char* remoteName) {
  return FileTransfer(localPath, [&](VMSocketDataSource* s) { return Upload(s, remoteName); });
}
int VMSocketFtpClient::PassiveDownloadFile(const char* remoteName, const char* localPath) {
  return FileTransfer(localPath, [&](VMSocketDataSource* s) { return PassiveDownload(s, remoteName); });
}
int VMSocketFtpClient::PassiveUploadFile(const char* localPath, const char* remoteName) {
  return FileTransfer(localPath, [&](VMSocketDataSource* s) { return PassiveUpload(s, remoteName); });
}

// ---- listings --------------------------------------------------------------------------------

int VMSocketFtpClient::List() { return m_iPassive ? PassiveList() : ListCore(false); }
int VMSocketFtpClient::PassiveList() { return ListCore(true); }

// Has the same steps as a file transfer but maps failures to codes of its own, so the same fault
// gives other results here than in DownloadCore.
int VMSocketFtpClient::ListCore(bool passive) {
  std::string address;
  int port = 0, code = 0;
  int opened = passive ? OpenPassivePort(kFtpNoDataConnection, kFtpListNotConfirmed, kFtpListPortFailed, &address,
                                         &port)
                       : OpenActivePort(kFtpListPortFailed);
  if (opened == 0) {
    opened = passive ? StartPassive("LIST\r\n", kFtpNoDataConnection, address, port, &code)
                     : StartActive("LIST\r\n", kFtpNoDataConnection, kListAcceptSeconds);
  }
  if (opened != 0) return OnResult(opened);
  return ReadListing(passive);
}

// Reads lines until the data connection has no more, turning each into an entry. The tail pointer
// appends in constant time and keeps the server's order.
int VMSocketFtpClient::ReadListing(bool passive) {
  ClearListing();
  FtpListEntry* tail = nullptr;
  bool first = true;
  const int timeout = passive ? m_poDataClient->GetReceiveTimeout() / 1000 : 0;
  for (;;) {
    // Asked before each line. Entries read up to a cancel stay in the list, and the pending reply
    // is still collected.
    if (IsCancelled()) {
      m_poDataClient->CloseAll();
      ReadFinalReply();
      return OnResult(kSocketCancelled);
    }
    // The line lands in m_achCommandBuffer because both parsers read from there.
    int n = m_poDataClient->ReceiveLine(m_achCommandBuffer, kCommandBufferSize, timeout);
    if (n <= 0) break;
    // Without this, the remainder of an overlong line would be parsed as an entry of its own.
    if (m_poDataClient->GetLineStop() == VMSocketClient::LineStop::kRoomUsed) m_poDataClient->SkipRestOfLine(timeout);
    StripLineEnd(m_achCommandBuffer);
    // Unix listings may open with a line such as "total 48", which is no entry. Only the first
    // line is tested, so a later line that starts this way is kept.
    if (first && strncasecmp(m_achCommandBuffer, "total", 5) == 0) {
      first = false;
      continue;
    }
    first = false;
    auto* entry = new FtpListEntry();
    // DOS lines start with the date, as in "01-31-99"; Unix lines start with a type character such
    // as "d" or "-".
    if (std::isdigit(static_cast<unsigned char>(m_achCommandBuffer[0]))) {
      ParseDosListLine(entry);
    } else {
      ParseUnixListLine(entry);
    }
    if (tail == nullptr) {
      m_pListing = entry;
    } else {
      tail->next = entry;
    }
    tail = entry;
    ++m_iListingCount;
  }
  m_poDataClient->CloseAll();
  int code = ReadFinalReply();
  // An error reply decides at once, and a 2xx confirms the listing. Anything lower, such as a
  // further 1xx, is followed by one more read for the confirmation. The entries are kept in each
  // case.
  if (code >= 300) return OnResult(kFtpListNotConfirmed);
  if (ReplyClass(code) == 2) return OnResult(kSocketOk);
  code = ReadFinalReply();
  return OnResult(ReplyClass(code) == 2 ? kSocketOk : kFtpListNotConfirmed);
}

// Parses a single line without a connection. It works through m_achCommandBuffer, whose contents
// are overwritten. Returns 0 only for a null entry.
int VMSocketFtpClient::ParseListLine(const char* line, FtpListEntry* entry) {
  if (entry == nullptr) return 0;
  CopyCut(m_achCommandBuffer, kCommandBufferSize, line);
  StripLineEnd(m_achCommandBuffer);
  return std::isdigit(static_cast<unsigned char>(m_achCommandBuffer[0])) ? ParseDosListLine(entry)
                                                                        : ParseUnixListLine(entry);
}

// "01-31-99 02:05PM <DIR> docs" gives month 1, day 31, year 1999, 14:05, a directory and the name
// "docs". The entry is reset first, so fields missing from the line do not keep old values.
int VMSocketFtpClient::ParseDosListLine(FtpListEntry* entry) {
  if (entry == nullptr) return 0;
  const char* line = m_achCommandBuffer;
  *entry = FtpListEntry();
  // The name runs from the fourth field to the end of the line, so blanks inside it are kept.
  CopyCut(entry->name, FtpListEntry::kNameSize, FieldStart(line, 3));
  std::string date = Field(line, 0), time = Field(line, 1), third = Field(line, 2);
  // The third field is either "<DIR>" or the size. The second character tells them apart, since a
  // size has a digit there; for "<DIR>" the size conversion below gives 0.
  entry->isDirectory = third.size() > 1 && (third[1] == 'd' || third[1] == 'D');
  entry->size = std::strtoll(third.c_str(), nullptr, 10);
  long month = 0, day = 0;
  GetTokenNumber(date.c_str(), "-", 0, &month);
  GetTokenNumber(date.c_str(), "-", 1, &day);
  entry->month = static_cast<int>(month);
  entry->day = static_cast<int>(day);
  int year = date.size() >= 8 ? std::atoi(date.substr(6, 2).c_str()) : 0;
  // Two-digit years pivot at 70: 99 stays 99 and gives 1999, while 05 becomes 105 and gives 2005.
  if (year < 70) year += 100;
  entry->year = 1900 + year;
  size_t colon = time.find(':');
  if (colon != std::string::npos) {
    int hour = std::atoi(time.substr(0, colon).c_str());
    // The letter comes after the two minute digits: in "02:05PM" the colon is at 2 and the P at 5.
    // Without a letter the hour is taken as it stands.
    char half = colon + 3 < time.size() ? time[colon + 3] : '\0';
    // 12:xxAM is just after midnight and 12:xxPM just after noon.
    if (half == 'P' || half == 'p') {
      if (hour != 12) hour += 12;
    } else if ((half == 'A' || half == 'a') && hour == 12) {
      hour = 0;
    }
    entry->hour = hour;
    // The conversion stops at the first non-digit, so "05PM" gives 5.
    entry->minute = std::atoi(time.c_str() + colon + 1);
  }
  return 1;
}

// Expects nine fields: mode, links, owner, group, size, month, day, year or time, and name. Like
// the DOS parser, it resets the entry first and returns 0 only for a null entry.
int VMSocketFtpClient::ParseUnixListLine(FtpListEntry* entry) {
  if (entry == nullptr) return 0;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* line = m_achCommandBuffer;
  *entry = FtpListEntry();
  // Without a group field every field after the owner moves one place forward.
  const int shift = CountTokens(line, " ") < 9 ? 1 : 0;
  entry->isDirectory = line[0] == 'd' || line[0] == 'D';
  entry->size = std::strtoll(Field(line, 4 - shift).c_str(), nullptr, 10);
  std::string month = Field(line, 5 - shift);
  // Stays at January when the month matches none of the names; the comparison ignores case.
  entry->month = 1;
  for (int i = 0; i < 12; ++i) {
    if (strcasecmp(month.c_str(), kMonths[i]) == 0) entry->month = i + 1;
  }
  entry->day = static_cast<int>(FieldNumber(line, 6 - shift));
  std::string yearOrTime = Field(line, 7 - shift);
  size_t colon = yearOrTime.find(':');
  // A colon means a time without a year, so the year has to be worked out from the present date.
  if (colon != std::string::npos) {
    // The clock given to the constructor has precedence over the system time, so the year can be
    // worked out for a chosen "now".
    time_t now = m_fnNow ? m_fnNow() : std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    entry->hour = std::atoi(yearOrTime.substr(0, colon).c_str());
    entry->minute = std::atoi(yearOrTime.c_str() + colon + 1);
    entry->year = local.tm_year + 1900;
    // Listings show hh:mm for the last months only: a date more than a day ahead of now is
    // of the previous year.
    struct tm stamp = {};
    stamp.tm_year = local.tm_year;
    stamp.tm_mon = entry->month - 1;
    stamp.tm_mday = entry->day;
    stamp.tm_hour = entry->hour;
    stamp.tm_min = entry->minute;
    // -1 lets mktime find out itself whether daylight saving time applies on that date.
    stamp.tm_isdst = -1;
    time_t when = mktime(&stamp);
    // On 10 January, an entry of 20 December would lie months ahead in this year, so it gets the
    // year before. The day of tolerance allows for a server whose clock or time zone is ahead. If
    // mktime fails, the current year stays.
    if (when != static_cast<time_t>(-1) && when > now + 24 * 3600) entry->year -= 1;
  } else {
    // Entries with a year carry no time, so hour and minute stay 0.
    entry->year = std::atoi(yearOrTime.c_str());
  }
  // Takes the rest of the line, so blanks in a name survive, and so does the "-> target" part of a
  // symbolic link.
  CopyCut(entry->name, FtpListEntry::kNameSize, FieldStart(line, 8 - shift));
  return 1;
}

// Hands out a copy, which stays usable after the listing is cleared. Each call walks the list from
// its head, so reading all entries by index takes quadratic time.
int VMSocketFtpClient::GetListingEntry(int index, FtpListEntry* entry) {
  if (index < 0 || index >= m_iListingCount || entry == nullptr) return OnResult(kFtpBadListIndex);
  FtpListEntry* p = m_pListing;
  for (int i = 0; i < index && p != nullptr; ++i) p = p->next;
  if (p == nullptr) return OnResult(kFtpBadListIndex);
  *entry = *p;
  // Cut off, so that the caller's copy does not point into the list that this object owns and
  // deletes.
  entry->next = nullptr;
  return OnResult(kSocketOk);
}

// The name is cut to the buffer. The result is 0 whether or not a name was copied, and a bad index
// leaves the buffer unchanged.
int VMSocketFtpClient::GetListingName(int index, char* buffer, int size) {
  if (index < 0 || index >= m_iListingCount || buffer == nullptr || size <= 0) return 0;
  FtpListEntry* p = m_pListing;
  for (int i = 0; i < index && p != nullptr; ++i) p = p->next;
  if (p != nullptr) CopyCut(buffer, size, p->name);
  return 0;
}

// Frees the entries and leaves an empty list with count 0, so calling it twice does no harm.
void VMSocketFtpClient::ClearListing() {
  while (m_pListing != nullptr) {
    // The link has to be read before its entry is deleted.
    FtpListEntry* next = m_pListing->next;
    delete m_pListing;
    m_pListing = next;
  }
  m_iListingCount = 0;
}
