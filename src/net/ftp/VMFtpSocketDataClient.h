#pragma once
// The data connection of an FTP client: a socket client whose progress reports go to its
// owner, so that a transfer's progress and cancel requests reach the FTP client's hooks.
//
// An accepted (active) data connection is taken only from the expected peer, the control
// connection's peer: another client that reaches the listening port first is closed again,
// so that nobody else can feed a download or read an upload.
#include <string>

#include "net/socket/VMSocketClient.h"

class VMSocketFtpClient;

class VMFtpSocketDataClient : public VMSocketClient {
 public:
  explicit VMFtpSocketDataClient(VMSocketFtpClient* owner) : m_pOwner(owner) {}

  bool OnReceiveProgress(int64_t totalBytes) override;
  bool OnSendProgress(int64_t totalBytes) override;
  bool IsCancelled() override;
  // Refuses (14) an accepted client whose address is not the expected peer.
  int OnConnected(VMSocketHandle socket, const char* host) override;

  // The dotted address an accepted client must come from; empty accepts any.
  void SetExpectedPeer(const char* dotted) { m_sExpectedPeer = dotted != nullptr ? dotted : ""; }

 private:
  VMSocketFtpClient* m_pOwner;
  std::string m_sExpectedPeer;
};
