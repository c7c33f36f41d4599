#pragma once
// An SMTP client on the blocking socket client: EHLO (falling back to HELO), optional AUTH
// CRAM-MD5 or LOGIN, and a VMSocketMsg sent to each To, Cc and Bcc address in a transaction
// of its own, attachments encoded by the message's current encoder. Every operation blocks
// the caller and returns its code through OnResult.
//
// What keeps the dialogue in step and the data whole:
// - Every DATA line ends in CR LF (a bare LF or CR becomes CR LF) and a line starting with
//   "." gets one more, so no body ends the data early or smuggles commands.
// - An envelope address with a blank or control character gives 106 and nothing is sent.
// - A transaction failing between MAIL FROM and the 354 reply is reset (RSET); one failing or
//   cancelled after it closes the connection (no QUIT, which would be data), so no later
//   "\r\n.\r\n" completes half a mail; a refused end of data is reset as well.
// - A CRAM-MD5 answer that cannot be computed gives 85 and the connection is quit.
// - Credentials travel in clear (no STARTTLS); with useAuth and no usable AUTH offered the
//   mail goes out unauthenticated (Authenticate gives 0).
// - The date comes from an injectable clock in the local time zone, English names always.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketStringList.h"

class VMSocketMsg;
class VMSocketDataSource;

inline constexpr int kSmtpGreetingRefused = 4;
inline constexpr int kSmtpNotConnected = 5;
inline constexpr int kSmtpMechanismUnsupported = 10;
inline constexpr int kSmtpRefused = 11;
inline constexpr int kSmtpLineNotSent = 21;
inline constexpr int kSmtpTextTooLong = 34;
inline constexpr int kSmtpNoCramAnswer = 36;
inline constexpr int kSmtpUserRefused = 39;
inline constexpr int kSmtpPasswordRefused = 40;
inline constexpr int kSmtpDataRefused = 51;
inline constexpr int kSmtpHelloFailed = 53;
inline constexpr int kSmtpRecipientRefused = 66;
inline constexpr int kSmtpBodyTooLarge = 78;
inline constexpr int kSmtpAttachmentFailed = 79;
inline constexpr int kSmtpSourceFailed = 80;
inline constexpr int kSmtpAuthRefused = 85;
inline constexpr int kSmtpMissingArgument = 105;

class VMSocketSMTPClient : public VMSocketClient {
 public:
  explicit VMSocketSMTPClient(std::function<time_t()> clock = {});
  ~VMSocketSMTPClient() override;

  virtual int SendToRecipient(const char* recipient, VMSocketMsg* message, const std::vector<std::string>& to,
                              const std::vector<std::string>& cc, int recipientCount, int64_t* bytesSent,
                              VMSocketDataSource* bodySource, VMSocketDataSource* encodedSource, int attachmentCount);
  // False stops the sending with 97.
  virtual bool OnProgress(int64_t bytesSent, int64_t bytesTotal);
  virtual int ConnectServer(const char* server, const char* localName);
  virtual int Quit();
  virtual int SendMail(const char* to, const char* from, const char* subject, const char* body, const char* cc,
                       const char* bcc, const char* const* attachmentPaths, int attachmentCount);
  virtual int SendMessage(VMSocketMsg* message);

  void SetPort(int port) { m_iPort = port; }
  int GetPort() const { return m_iPort; }
  void SetConnectTimeout(int seconds) {
    if (seconds > 0) m_iConnectTimeout = seconds;
  }
  int GetConnectTimeout() const { return m_iConnectTimeout; }
  void SetReplyTimeout(int seconds) {
    if (seconds > 0) m_iReplyTimeout = seconds;
  }
  int GetReplyTimeout() const { return m_iReplyTimeout; }
  void SetUseAuth(bool useAuth) { m_iUseAuth = useAuth ? 1 : 0; }
  void SetUserName(const char* text);
  void SetPassword(const char* text);
  void ClearExtraHeaders() { m_oExtraHeaders.RemoveAll(); }
  const VMSocketStringList& GetAuthMechanisms() const { return m_oAuthMechanisms; }

  // Reads reply lines to the last one; its code, 0 when a read gives two characters or fewer.
  int ReadReply(int timeoutSeconds);
  static int ExtractAddress(const char* text, char* address, int size);
  // "Sun, 05 Jan 2025 10:00:00 +0100" for the clock's local time; nothing when size <= 31.
  void FormatDate(char* buffer, int size);
  int Authenticate();
  int AuthLogin();
  int AuthCramMd5();

 private:
  bool SendText(const std::string& text);
  // Sends RSET and reads its reply, after a transaction the server still holds.
  void Reset();
  int Fail(int code);

  VMSocketStringList m_oExtraHeaders;
  int m_iPort;
  int m_iConnectTimeout;
  int m_iReplyTimeout;
  int m_iUseAuth;
  std::string m_sPassword;
  std::string m_sUserName;
  VMSocketStringList m_oAuthMechanisms;
  std::function<time_t()> m_fnClock;
};
