/*
 * Speaks SMTP as a client: it connects, greets the server, logs in when asked to, and delivers a
 * message in one complete mail transaction per recipient. ConnectServer has to succeed before a
 * message can go out, and user name and password must be set before it when authentication is on.
 * SendMail builds a message from plain arguments and passes it to SendMessage, which encodes
 * attachments once, prepares the extra header lines and then calls SendToRecipient for one address
 * after another. That list of header lines is shared state, filled by SendMessage and read by
 * SendToRecipient. Final results pass through OnResult, mostly by way of Fail.
 */
#include "net/smtp/VMSocketSMTPClient.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "net/mail/VMSocketMsg.h"
#include "net/mail/VMSocketStringSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketMapFileDataSource.h"
#include "net/socket/VMSocketText.h"
#include "runtime/crypto/SecureWipe.h"
#include "runtime/crypto/VMBase64.h"
#include "runtime/crypto/VMChallengeResponseMd5.h"

namespace {

// Room for one address or header text, and for one read of the mail data. A longer data line is
// not cut: it goes out in several pieces.
constexpr int kTextLimit = 1000;

std::string Base64(const std::string& text) {
  // Base64 turns each started group of 3 bytes into 4 characters, plus one for the terminator: 5
  // bytes give 4 * 2 + 1 = 9. The buffer is wiped afterwards because the text is a user name or
  // password.
  std::vector<char> out(4 * ((text.size() + 2) / 3) + 1);
  VMBase64::Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), out.data(),
                   static_cast<int>(out.size()));
  std::string result = out.data();
  hx::SecureWipe(out.data(), out.size());
  return result;
}

void Wipe(std::string* text) {
  // The bytes are overwritten before clear(), which only sets the length to zero and would leave
  // them in memory.
  if (!text->empty()) hx::SecureWipe(text->data(), text->size());
  text->clear();
}

// True when the address holds a blank, a control character or DEL. Such an address must not reach
// MAIL FROM or RCPT TO, where a line break would start a new command. The unsigned type lets bytes
// from 0x80 up pass instead of comparing as negative.
bool UnsafeAddress(const std::string& address) {
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7F) return true;
  }
  return false;
}

// The addresses of header values: pieces between CR, LF, tab and comma, blanks trimmed.
std::vector<std::string> SplitAddresses(const VMSocketMsg& message, int field) {
  std::vector<std::string> addresses;
  for (int i = 0; const char* value = message.GetHeader(field, i); ++i) {
    std::string piece;
    auto flush = [&]() {
      size_t a = piece.find_first_not_of(' ');
      size_t b = piece.find_last_not_of(' ');
      if (a != std::string::npos) addresses.push_back(piece.substr(a, b - a + 1));
      piece.clear();
    };
    for (const char* p = value; *p != '\0'; ++p) {
      if (std::strchr("\r\n\t,", *p) != nullptr) {
        flush();
      } else {
        piece += *p;
      }
    }
    flush();
  }
  return addresses;
}

}  // namespace

VMSocketSMTPClient::VMSocketSMTPClient(std::function<time_t()> clock)
    : m_iPort(25), m_iConnectTimeout(5), m_iReplyTimeout(10), m_iUseAuth(0), m_fnClock(std::move(clock)) {}

VMSocketSMTPClient::~VMSocketSMTPClient() {
  m_oExtraHeaders.RemoveAll();
  Wipe(&m_sPassword);
  Wipe(&m_sUserName);
}

void VMSocketSMTPClient::SetUserName(const char* text) {
  // Null or empty text leaves the earlier name in place, so a name cannot be cleared this way.
  // SetPassword keeps the same rule.
  if (text == nullptr || *text == '\0') return;
  Wipe(&m_sUserName);
  m_sUserName = text;
}

void VMSocketSMTPClient::SetPassword(const char* text) {
  if (text == nullptr || *text == '\0') return;
  Wipe(&m_sPassword);
  m_sPassword = text;
}

// Called after each piece of mail data; returning false makes SendToRecipient close the connection
// and report a cancel.
bool VMSocketSMTPClient::OnProgress(int64_t, int64_t) { return !IsCancelled(); }

bool VMSocketSMTPClient::SendText(const std::string& text) {
  return SendAll(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

// Passes any code to OnResult and returns what that gives. The login and delivery code also ends
// with it on success, with kSocketOk.
int VMSocketSMTPClient::Fail(int code) { return OnResult(code); }

// Returns the code of the final reply line, or 0 when no usable line arrives. In a multi-line
// reply, lines such as "250-SIZE" have a dash in fourth place and are passed over; "250 OK" ends
// the loop with 250. Callers divide by 100 to test only the class of the reply.
int VMSocketSMTPClient::ReadReply(int timeoutSeconds) {
  char line[261];
  for (;;) {
    int n = ReceiveLine(line, sizeof line, timeoutSeconds);
    // The line filled the buffer, so the rest is dropped; otherwise the next read would take it
    // for a new reply line.
    if (n > 0 && GetLineStop() == LineStop::kRoomUsed) SkipRestOfLine(timeoutSeconds);
    if (n <= 2) return 0;
    if (std::strlen(line) > 2 && line[3] != '-') {
      long code = 0;
      GetTokenNumber(line, " ", 0, &code);
      return static_cast<int>(code);
    }
  }
}

int VMSocketSMTPClient::ExtractAddress(const char* text, char* address, int size) {
  if (address == nullptr || size <= 0) return 0;
  address[0] = '\0';
  if (text == nullptr || std::strlen(text) < 3) return 0;
  bool quoted = false;
  const char* open = nullptr;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == '<' && !quoted) {
      open = p;
      break;
    }
  }
  std::string result;
  if (open != nullptr) {
    const char* close = std::strchr(open + 1, '>');
    result.assign(open + 1, close != nullptr ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1));
  } else {
    std::vector<char> field(std::strlen(text) + 1);
    GetToken(text, " ", 0, field.data(), static_cast<int>(field.size()));
    result = field.data();
  }
  size_t n = std::min(result.size(), static_cast<size_t>(size - 1));
  std::memcpy(address, result.data(), n);
  address[n] = '\0';
  return 0;
}

void VMSocketSMTPClient::FormatDate(char* buffer, int size) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The finished text, such as "Mon, 01 Jan 2024 09:05:00 +0530", has 31 characters, so at least
  // 32 bytes are needed. With less room the buffer stays untouched, which is why the caller sets
  // it to empty first.
  if (buffer == nullptr || size <= 31) return;
  time_t now = m_fnClock ? m_fnClock() : std::time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  // East of UTC is "+"; UTC itself is written "-0000".
  long offset = local.tm_gmtoff;
  char sign = offset > 0 ? '+' : '-';
  // The sign is taken off before dividing, so hours and minutes are both positive: an offset of
  // -12600 seconds gives 210 minutes and "-0330".
  long minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(buffer, static_cast<size_t>(size), "%s, %2.2d %s %d %2.2d:%2.2d:%2.2d %c%2.2ld%2.2ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, minutes / 60, minutes % 60);
}

int VMSocketSMTPClient::Quit() {
  if (GetSocket() != kInvalidSocket) SendText("QUIT\r\n");
  return CloseAll();
}

void VMSocketSMTPClient::Reset() {
  // The reply is read here so that it is not mistaken for the answer to the next command.
  if (SendText("RSET\r\n")) ReadReply(m_iReplyTimeout);
}

int VMSocketSMTPClient::ConnectServer(const char* server, const char* localName) {
  // The mechanisms belong to the previous server, and Quit ends a session that is still open
  // before the new one starts.
  m_oAuthMechanisms.RemoveAll();
  Quit();
  if (server == nullptr) return Fail(kSocketCannotResolve);
  const std::string name = localName != nullptr ? localName : "";
  // The name is written into the EHLO and HELO lines, where a line break would begin another
  // command.
  if (std::strpbrk(name.c_str(), "\r\n") != nullptr) return Fail(kSocketUnsafeText);
  char address[kHostAddressSize];
  if (IsDottedAddress(server)) {
    std::snprintf(address, sizeof address, "%s", server);
  } else if (ResolveHost(server, address, sizeof address) != 0) {
    return Fail(kSocketCannotResolve);
  }
  int result = Connect(static_cast<unsigned int>(m_iPort), address, m_iConnectTimeout, AF_INET, SOCK_STREAM);
  // Tested before the connect result, so that a cancelled attempt is reported as cancelled and not
  // as a connection error.
  if (IsCancelled()) return Fail(kSocketCancelled);
  if (result != 0) return result;
  if (ReadReply(m_iReplyTimeout) / 100 != 2) return Fail(kSmtpGreetingRefused);
  SendText("EHLO " + name + "\r\n");
  char line[261];
  int n = ReceiveLine(line, sizeof line, m_iReplyTimeout);
  if (n > 0 && GetLineStop() == LineStop::kRoomUsed) SkipRestOfLine(m_iReplyTimeout);
  if (n < 3) return Fail(kSmtpHelloFailed);
  bool hello = false;
  if (line[3] == '-') {
    if (line[0] != '2') return Fail(kSmtpHelloFailed);
    // Every line of the answer is read, to the one whose fourth character is a blank.
    for (;;) {
      char second[64];
      GetToken(line, "- \r\n", 1, second, sizeof second);
      // For "250-AUTH LOGIN CRAM-MD5" the second token, split at dashes and blanks, is AUTH. The
      // inner loop then splits from the fifth character at blanks only, which keeps the dash in
      // CRAM-MD5, and starts at index 1 to pass over AUTH itself.
      if (std::strcmp(second, "AUTH") == 0) {
        char field[64];
        for (int i = 1;; ++i) {
          GetToken(line + 4, " \r\n", i, field, sizeof field);
          if (field[0] == '\0') break;
          m_oAuthMechanisms.Add(field);
        }
      }
      if (line[3] != '-') break;
      n = ReceiveLine(line, sizeof line, m_iReplyTimeout);
      if (n > 0 && GetLineStop() == LineStop::kRoomUsed) SkipRestOfLine(m_iReplyTimeout);
      if (n < 4) return Fail(kSmtpHelloFailed);
    }
    hello = true;
  } else if (line[0] == '2') {
    hello = true;
  } else {
    // A one-line refusal of EHLO means the server may know only the older greeting, so HELO is
    // tried on the same connection. No mechanisms are recorded in this case.
    SendText("HELO " + name + "\r\n");
    hello = ReadReply(m_iReplyTimeout) / 100 == 2;
  }
  if (!hello) return Fail(kSmtpHelloFailed);
  return m_iUseAuth ? Authenticate() : OnResult(kSocketOk);
}

int VMSocketSMTPClient::Authenticate() {
  bool cram = false, login = false;
  for (int i = 0; i < m_oAuthMechanisms.GetCount(); ++i) {
    cram = cram || strcasecmp(m_oAuthMechanisms.GetAt(i), "CRAM-MD5") == 0;
    login = login || strcasecmp(m_oAuthMechanisms.GetAt(i), "LOGIN") == 0;
  }
  // CRAM-MD5 comes first because it sends a digest keyed with the password, while LOGIN sends the
  // password itself in Base64. When neither was offered, the result is kSocketOk and no login
  // takes place.
  if (cram) return AuthCramMd5();
  if (login) return AuthLogin();
  return OnResult(kSocketOk);
}

int VMSocketSMTPClient::AuthLogin() {
  if (m_sUserName.empty()) return Fail(kSmtpUserRefused);
  if (m_sPassword.empty()) return Fail(kSmtpPasswordRefused);
  SendText("AUTH LOGIN\r\n");
  int code = ReadReply(m_iReplyTimeout);
  if (code == 504) return Fail(kSmtpMechanismUnsupported);
  // 334 asks for the next part of the login. The user name and the password each answer one such
  // prompt, and 235 confirms the login.
  if (code != 334) return Fail(kSmtpAuthRefused);
  std::string line = Base64(m_sUserName) + "\r\n";
  SendText(line);
  Wipe(&line);
  if (ReadReply(m_iReplyTimeout) != 334) return Fail(kSmtpUserRefused);
  line = Base64(m_sPassword) + "\r\n";
  SendText(line);
  Wipe(&line);
  return Fail(ReadReply(m_iReplyTimeout) == 235 ? kSocketOk : kSmtpPasswordRefused);
}

int VMSocketSMTPClient::AuthCramMd5() {
  if (m_sUserName.empty()) return Fail(kSmtpUserRefused);
  if (m_sPassword.empty()) return Fail(kSmtpPasswordRefused);
  SendText("AUTH CRAM-MD5\r\n");
  char line[500];
  int n = ReceiveLine(line, sizeof line, m_iReplyTimeout);
  if (n > 0 && GetLineStop() == LineStop::kRoomUsed) SkipRestOfLine(m_iReplyTimeout);
  if (n <= 2) return Fail(kSmtpNoCramAnswer);
  long code = 0;
  GetTokenNumber(line, " \r\n", 0, &code);
  if (code == 504) return Fail(kSmtpMechanismUnsupported);
  if (code != 334) return Fail(kSmtpAuthRefused);
  char challenge[500];
  // The second word of the 334 line is the server's Base64 challenge, from which the response is
  // computed.
  GetToken(line, " \r\n", 1, challenge, sizeof challenge);
  VMChallengeResponseMd5 answer;
  answer.SetPassword(m_sPassword.c_str());
  answer.SetUserName(m_sUserName.c_str());
  const char* response = answer.ComputeResponse(challenge);
  if (response == nullptr) {
    // The server still waits for an answer: the session cannot go on.
    Quit();
    return Fail(kSmtpAuthRefused);
  }
  SendText(std::string(response) + "\r\n");
  return Fail(ReadReply(m_iReplyTimeout) == 235 ? kSocketOk : kSmtpAuthRefused);
}

int VMSocketSMTPClient::SendMail(const char* to, const char* from, const char* subject, const char* body,
                                 const char* cc, const char* bcc, const char* const* attachmentPaths,
                                 int attachmentCount) {
  if (to == nullptr || from == nullptr || subject == nullptr || body == nullptr) return Fail(kSmtpMissingArgument);
  VMSocketMsg message;
  // The header numbers are 2 for To, 3 for Cc, 4 for Bcc, 5 for From and 6 for Subject;
  // SendMessage and SendToRecipient read the fields back by the same numbers.
  message.AddHeader(to, 2);
  message.AddHeader(from, 5);
  message.AddHeader(subject, 6);
  if (cc != nullptr && *cc != '\0') message.AddHeader(cc, 3);
  if (bcc != nullptr && *bcc != '\0') message.AddHeader(bcc, 4);
  if (!message.SetBody(body)) return Fail(kSmtpBodyTooLarge);
  for (int i = 0; attachmentPaths != nullptr && i < attachmentCount; ++i) {
    // Null entries in the path list are skipped, but one file that cannot be added stops the mail
    // before anything is sent.
    if (attachmentPaths[i] == nullptr) continue;
    if (message.AddAttachmentFile(attachmentPaths[i], nullptr) != 0) return Fail(kSmtpAttachmentFailed);
  }
  return SendMessage(&message);
}

int VMSocketSMTPClient::SendMessage(VMSocketMsg* message) {
  if (message == nullptr) return Fail(kSmtpMissingArgument);
  // The body goes out whatever the HTML flag: an HTML message's text is its body.
  message->RefreshHtmlType();
  VMSocketStringSource bodySource(message->IsHtml() ? message->GetHtmlText() : message->GetPlainText());
  const int attachments = message->GetAttachmentCount();
  int64_t initial = message->GetAttachmentSize(-1) + 4096;
  // The 64-bit size is passed as high and low halves: 5368709120 becomes 1 and 1073741824.
  VMSocketMapFileDataSource encodedSource(static_cast<uint32_t>(static_cast<uint64_t>(initial) >> 32),
                                          static_cast<uint32_t>(initial), "Attachments", nullptr);
  m_oExtraHeaders.RemoveAll();
  if (attachments > 0) {
    int encoded = message->EncodeBody(&bodySource, &encodedSource);
    if (encoded != 0) return Fail(encoded);
  }
  // Custom entries that the encoder's own lines would repeat are left out.
  std::vector<std::string> encoderNames;
  for (int i = 0; attachments > 0 && i < message->GetEncoderHeaderLineCount(); ++i) {
    std::string line = message->GetEncoderHeaderLine(i);
    // Lines that begin with a blank or tab continue the header above and have no name. From the
    // others the name is kept with its colon, "Content-Type:" for example, because the custom
    // entry names are compared in that form.
    if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
    encoderNames.push_back(line.substr(0, line.find(':')) + ":");
  }
  std::string previous;
  for (const auto& [name, value] : message->GetCustomEntries()) {
    bool repeated = false;
    for (const std::string& encoderName : encoderNames) repeated = repeated || strcasecmp(name.c_str(), encoderName.c_str()) == 0;
    // Entries with the same name in a row form one header: the first carries the name, the later
    // ones only their value. previous is updated before the skip, so it follows the left-out
    // entries too.
    std::string start = strcasecmp(name.c_str(), previous.c_str()) != 0 ? name : std::string();
    previous = name;
    if (repeated) continue;
    std::string folded = VMSocketMsg::FoldValue(value);
    if (!start.empty() && (folded.empty() || (folded[0] != ' ' && folded[0] != '\t'))) start += ' ';
    m_oExtraHeaders.Add((start + folded).c_str());
  }
  for (int i = 0; attachments > 0 && i < message->GetEncoderHeaderLineCount(); ++i) {
    m_oExtraHeaders.Add(message->GetEncoderHeaderLine(i));
  }
  std::vector<std::string> to = SplitAddresses(*message, 2), cc = SplitAddresses(*message, 3),
                           bcc = SplitAddresses(*message, 4);
  const int count = static_cast<int>(to.size() + cc.size() + bcc.size());
  int64_t sent = 0;
  int result = 0;
  for (const std::vector<std::string>* list : {&to, &cc, &bcc}) {
    for (const std::string& recipient : *list) {
      // The break leaves only the inner loop, but the same test stops the remaining lists at their
      // first entry. Recipients served before a failure have already received their mail.
      if (result != 0 || IsCancelled()) break;
      result = SendToRecipient(recipient.c_str(), message, to, cc, count, &sent, &bodySource,
                               attachments > 0 ? &encodedSource : nullptr, attachments);
    }
  }
  return OnResult(result);
}

int VMSocketSMTPClient::SendToRecipient(const char* recipient, VMSocketMsg* message, const std::vector<std::string>& to,
                                        const std::vector<std::string>& cc, int recipientCount, int64_t* bytesSent,
                                        VMSocketDataSource* bodySource, VMSocketDataSource* encodedSource,
                                        int attachmentCount) {
  if (!IsConnected()) return Fail(kSmtpNotConnected);
  VMSocketDataSource* data = attachmentCount > 0 ? encodedSource : bodySource;
  if (bodySource == nullptr || data == nullptr || bodySource->Open(VMSocketDataSource::kModeRead) != 0) {
    return Fail(kSmtpSourceFailed);
  }
  int64_t total = bodySource->Seek(0, VMSocketDataSource::kSeekEnd);
  // Without attachments data is this same source, so it must be closed before it is opened again
  // for sending.
  bodySource->Close();
  if (data->Open(VMSocketDataSource::kModeRead) != 0) return Fail(kSmtpSourceFailed);
  if (data != bodySource) total += data->Seek(0, VMSocketDataSource::kSeekEnd);
  // Measuring left the position at the end; without this the send loop would find nothing to read.
  data->Seek(0, VMSocketDataSource::kSeekBegin);
  total *= recipientCount;
  // Every exit after data is opened goes through here, so the source is closed before the next
  // recipient opens it again.
  auto finish = [&](int code) {
    data->Close();
    return Fail(code);
  };

  char address[kTextLimit], from[kTextLimit], fromAddress[kTextLimit], subject[kTextLimit];
  ExtractAddress(recipient, address, sizeof address);
  // Sender, recipient and subject are checked before MAIL FROM, so these failures leave no
  // transaction open on the server and need no Reset.
  if (message->GetHeaderText(5, from, sizeof from) == 0) return finish(kSmtpTextTooLong);
  ExtractAddress(from, fromAddress, sizeof fromAddress);
  if (UnsafeAddress(address) || UnsafeAddress(fromAddress)) return finish(kSocketUnsafeText);
  if (message->GetHeaderText(6, subject, sizeof subject) == 0) return finish(kSmtpTextTooLong);

  SendText(std::string("MAIL FROM:<") + fromAddress + ">\r\n");
  if (ReadReply(m_iReplyTimeout) / 100 != 2) {
    // RSET drops the half-made transaction, so the connection can still be used for another mail.
    Reset();
    return finish(kSmtpRefused);
  }
  SendText(std::string("RCPT TO:<") + address + ">\r\n");
  if (ReadReply(m_iReplyTimeout) / 100 != 2) {
    Reset();
    return finish(kSmtpRecipientRefused);
  }
  SendText("DATA\r\n");
  if (ReadReply(m_iReplyTimeout) != 354) {
    Reset();
    return finish(kSmtpDataRefused);
  }
  // From here on the server takes every byte as mail: a failure can only close the connection.
  auto abandon = [&](int code) {
    CloseAll();
    return finish(code);
  };
  auto addressList = [](const char* head, const std::vector<std::string>& list) {
    std::string line = head;
    size_t run = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) line += ",";
      // Starts a continuation line before an address that would take the current one past 250
      // characters. With addresses of 100 characters the count goes 101, 202, and the third would
      // make 303, so it moves to a new line. The comma stays at the end of the old line.
      if (run + list[i].size() + 1 > 250 && i > 0) {
        line += "\r\n\t";
        run = 0;
      }
      line += list[i];
      run += list[i].size() + 1;
    }
    return line + "\r\n";
  };
  char date[64] = "";
  FormatDate(date, sizeof date);
  std::string head = "From: " + VMSocketMsg::FoldValue(from) + "\r\n" + addressList("To: ", to) + "Subject: " +
                     VMSocketMsg::FoldValue(subject) + "\r\nDate: " + date + "\r\n";
  // Only To and Cc are written. Bcc recipients get their own transaction, but their addresses do
  // not appear in the headers.
  if (!cc.empty()) head += addressList("Cc: ", cc);
  for (int i = 0; i < m_oExtraHeaders.GetCount(); ++i) {
    std::string line = m_oExtraHeaders.GetAt(i);
    head += line;
    if (!EndsWithLineBreak(line.c_str())) head += "\r\n";
  }
  // The empty line separates the headers from the body.
  head += "\r\n";
  if (!SendText(head)) return abandon(kSmtpLineNotSent);

  char line[kTextLimit];
  bool lineStart = true;
  for (;;) {
    if (IsCancelled()) return abandon(kSocketCancelled);
    int n = data->ReadLine(line, sizeof line);
    if (n <= 0) break;
    std::string piece(line, static_cast<size_t>(n));
    bool ended = false;
    // Strips whatever line break the source uses, so that the piece can go out with CRLF. ended
    // stays false when a long line filled the buffer, and then no break is added inside it.
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) {
      piece.pop_back();
      ended = true;
    }
    // A line holding only a dot ends the mail, so a leading dot is doubled and the receiver
    // removes it: ".end" goes out as "..end". A piece that continues a long line is left alone,
    // since its dot is not at a line start.
    if (lineStart && !piece.empty() && piece[0] == '.') piece.insert(0, ".");
    if (ended) piece += "\r\n";
    if (!SendText(piece)) return abandon(kSmtpLineNotSent);
    *bytesSent += static_cast<int64_t>(piece.size());
    if (!OnProgress(*bytesSent, total)) return abandon(kSocketCancelled);
    lineStart = ended;
  }
  // Data that stops in the middle of a line gets its line break first; the dot sent next must
  // stand alone on its line to end the mail.
  if (!lineStart && !SendText("\r\n")) return abandon(kSmtpLineNotSent);
  if (!SendText("\r\n.\r\n")) return abandon(kSmtpLineNotSent);
  if (ReadReply(m_iReplyTimeout) / 100 != 2) {
    // The server has left DATA: the session is reset for the next transaction.
    Reset();
    return finish(kSmtpRefused);
  }
  return finish(kSocketOk);
}
