#pragma once
// An FTP client (RFC 959 commands) on the blocking socket client: its own socket is the
// control connection; an owned VMFtpSocketDataClient makes the data connection of one
// transfer or listing, actively (this side listens and sends PORT) or passively (PASV). It
// logs in directly or through one of nine proxy step tables, moves files and data sources up
// and down (resuming downloads with REST), lists directories into parsed entries and runs the
// small commands. Every operation blocks the caller and returns its code through OnResult.
//
// Rules that keep the control connection in step and the peer honest:
// - Reply and listing lines are read whole whatever their length: lastReply and an entry's
//   name keep their sizes and may be cut, the rest of the line is read and dropped.
// - No caller text (name, path, user, password, account, host) holding CR or LF is sent: 106.
// - A transfer whose command was accepted reads its final reply before it returns, also when
//   it ends early (error, cancel, no data connection).
// - Data connections go to and come from the control connection's peer only, whatever a
//   PASV reply names; the active listener binds the control connection's local address.
// One object is used by one thread at a time.
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "net/ftp/FtpListEntry.h"
#include "net/ftp/VMFtpSocketDataClient.h"
#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketStringList.h"

class VMSocketDataSource;

// Result codes of the FTP client, in the socket layer's number space.
inline constexpr int kFtpGreetingRefused = 1;
inline constexpr int kFtpTransferFailed = 3;       // final reply not 2xx, or a passive port out of range
inline constexpr int kFtpListPortFailed = 7;
inline constexpr int kFtpCommandRefused = 9;
inline constexpr int kFtpNoDataConnection = 13;
inline constexpr int kFtpNoReply = 37;
inline constexpr int kFtpBadListIndex = 38;
inline constexpr int kFtpRetrRefused = 47;
inline constexpr int kFtpPortRefused = 48;
inline constexpr int kFtpListNotConfirmed = 49;
inline constexpr int kFtpStorRefused = 50;
inline constexpr int kFtpUserRefused = 61;
inline constexpr int kFtpPassRefused = 62;
inline constexpr int kFtpAcctRefused = 63;
inline constexpr int kFtpRnfrRefused = 64;
inline constexpr int kFtpRntoRefused = 65;
inline constexpr int kFtpBadArgument = 105;
inline constexpr int kFtpEmptyCommand = 113;
inline constexpr int kFtpRestRefused = 114;

class VMSocketFtpClient : public VMSocketClient {
 public:
  static constexpr int kLastReplySize = 260;
  static constexpr int kCommandBufferSize = 261;
  static constexpr int kFirstDataPort = 10000;
  static constexpr int kLastDataPort = 32000;

  // tickMilliseconds picks the first active data port (a steady clock when empty); now gives
  // the local time that dates of Unix listings without a year are placed by (time() when
  // empty).
  explicit VMSocketFtpClient(std::function<long long()> tickMilliseconds = {}, std::function<time_t()> now = {});
  ~VMSocketFtpClient() override;

  virtual int PassiveUploadFile(const char* localPath, const char* remoteName);
  virtual int PassiveUpload(VMSocketDataSource* source, const char* remoteName);
  virtual int PassiveDownloadFile(const char* remoteName, const char* localPath);
  virtual int PassiveDownload(VMSocketDataSource* source, const char* remoteName);
  virtual int PassiveResumeDownload(VMSocketDataSource* source, const char* remoteName);
  virtual int PassiveList();
  // Parse the line held in the command buffer into the entry.
  virtual int ParseUnixListLine(FtpListEntry* entry);
  virtual int ParseDosListLine(FtpListEntry* entry);
  virtual int Login(const char* host, const char* user, const char* password, const char* account);
  virtual int Logout();
  virtual int DownloadFile(const char* remoteName, const char* localPath);
  virtual int Download(VMSocketDataSource* source, const char* remoteName);
  virtual int ResumeDownloadFile(const char* remoteName, const char* localPath);
  virtual int ResumeDownload(VMSocketDataSource* source, const char* remoteName);
  virtual int UploadFile(const char* localPath, const char* remoteName);
  virtual int Upload(VMSocketDataSource* source, const char* remoteName);
  virtual int Rename(const char* oldName, const char* newName);
  virtual int Delete(const char* name);
  virtual int GetCurrentDirectory(char* buffer, int size);
  virtual int ChangeDirectory(const char* path);
  virtual int ChangeToParent();
  virtual int MakeDirectory(const char* path);
  virtual int RemoveDirectory(const char* path);
  virtual int Noop();
  virtual int List();
  virtual int Help(const char* topic);
  // Sends the caller's own text as it stands (that is its job), in pieces of 256 bytes each
  // followed by CR LF, and reads one reply: 0 whatever its code, 37 without one.
  virtual int SendCommand(const char* text);
  virtual int GetReplyLineCount();
  virtual const char* GetReplyLine(int index);

  // Reads the greeting.
  int OnConnected(VMSocketHandle socket, const char* host) override;
  bool OnReceiveProgress(int64_t totalBytes) override;
  bool OnSendProgress(int64_t totalBytes) override;

  // One reply from client (see the header): its code, 0 when nothing was read. With a
  // buffer, the text after the code goes there (at most size - 2 characters).
  int ReadReply(VMSocketClient* client, char* buffer, int size);
  // Logs in through a proxy of kind 0 to 8; codes 0 to 6 of its own, and 106.
  int LoginThroughProxy(const char* host, const char* user, const char* password, const char* account,
                        const char* proxyHost, const char* proxyUser, const char* proxyPassword, int proxyKind,
                        unsigned int hostPort, unsigned int proxyPort);

  int SetTransferType(int type);
  int GetTransferType() const { return m_iTransferType; }
  int SetTransferMode(int mode);
  int GetTransferMode() const { return m_iTransferMode; }
  int SetStructure(int structure);
  int GetStructure() const { return m_iStructure; }
  void SetControlPort(int port) { m_iControlPort = port; }
  int GetControlPort() const { return m_iControlPort; }
  void SetDataPort(int port) { m_iNextDataPort = port; }
  int GetDataPort() const { return m_iNextDataPort; }
  void SetPassive(bool passive) { m_iPassive = passive ? 1 : 0; }
  bool IsPassive() const { return m_iPassive != 0; }
  void SetDataTimeout(int seconds) {
    if (seconds > 0) m_iDataTimeout = seconds;
  }
  int GetDataTimeout() const { return m_iDataTimeout; }
  const char* GetLastReply() const { return m_achLastReply; }

  int GetListingCount() const { return m_iListingCount; }
  int GetListingEntry(int index, FtpListEntry* entry);
  int GetListingName(int index, char* buffer, int size);
  void ClearListing();

  // Parses one listing line as the listing loop does (a leading digit: DOS form, else Unix);
  // the line is cut to the command buffer.
  int ParseListLine(const char* line, FtpListEntry* entry);
  // The address and port of a PASV reply text: 0, or 1 without "(", 2 for an address that is
  // not dotted, 3 for a port outside 1 to 65535. address gets at most size - 1 characters.
  static int ParsePassiveReply(const char* text, char* address, int size, int* port);

  VMFtpSocketDataClient& GetDataClient() { return *m_poDataClient; }

 protected:
  // The address data connections must reach and come from: the control connection's peer.
  // Tests name another one to see a stranger refused.
  virtual std::string ControlPeerAddress();

 private:
  // Sends a command formed by the caller; false when not all of it went out.
  bool SendCommandText(const std::string& text);
  // Sends the command and reads one reply (the code, 0 for none).
  int Exchange(const std::string& command, char* buffer = nullptr, int size = 0);
  int SimpleCommand(const std::string& command);
  // Listens and sends PORT: 0, the no-port code, or 48.
  int OpenActivePort(int noPortCode);
  // PASV and its reply: 0 with address and port, or the code for the given kind.
  int OpenPassivePort(int noParenCode, int badAddressCode, int badPortCode, std::string* address, int* port);
  // Waits up to seconds for the control peer to connect to the active listener.
  int AcceptDataClient(int seconds);
  // REST with the source's size: 0 or 114 (mode becomes 2).
  int SendRest(VMSocketDataSource* source);
  // Reads the reply that ends an aborted or finished transfer, also after a cancel.
  int ReadFinalReply();
  int FinishTransfer(int transferResult);
  int SettingCommand(const char* const* commands, int count, int value, int* field);
  // Active: the command, its 1xx or 2xx reply (else refusedCode) and the control peer's data
  // connection accepted (else 13, after the command's final reply).
  int StartActive(const std::string& command, int refusedCode, int acceptSeconds);
  // Passive: the command, the data connection to the control peer (else the connect code,
  // after the command's final reply) and the command's 1xx or 2xx reply (else refusedCode).
  int StartPassive(const std::string& command, int refusedCode, const std::string& address, int port,
                   int* replyCode);
  int DownloadCore(VMSocketDataSource* source, const char* remoteName, bool resume, bool passive);
  int UploadCore(VMSocketDataSource* source, const char* remoteName, bool passive);
  int ListCore(bool passive);
  int ReadListing(bool passive);
  int FileTransfer(const char* localPath, const std::function<int(VMSocketDataSource*)>& run);
  void AdvanceDataPort();
  int ReplyTimeoutSeconds();

  std::unique_ptr<VMFtpSocketDataClient> m_poDataClient;
  char m_achLastReply[kLastReplySize];
  int m_iTransferType;
  int m_iTransferMode;
  int m_iStructure;
  int m_iNextDataPort;
  int m_iControlPort;
  int m_iDataTimeout;
  int m_iPassive;
  VMSocketStringList m_oReplyLines;
  FtpListEntry* m_pListing;
  int m_iListingCount;
  char m_achCommandBuffer[kCommandBufferSize];
  std::function<time_t()> m_fnNow;
  int m_iReplyTimeoutOverride = 0;  // seconds; 0: the data client's receive time-out
};
