/*
 * Links the data connection to the FTP client that owns it: progress and cancel questions go to
 * the owner, or mean "go on" without one, and a peer must match the expected address text if one
 * is set.
 */
#include "net/ftp/VMFtpSocketDataClient.h"

#include "net/ftp/VMSocketFtpClient.h"

bool VMFtpSocketDataClient::OnReceiveProgress(int64_t totalBytes) {
  return m_pOwner != nullptr ? m_pOwner->OnReceiveProgress(totalBytes) : true;
}

bool VMFtpSocketDataClient::OnSendProgress(int64_t totalBytes) {
  return m_pOwner != nullptr ? m_pOwner->OnSendProgress(totalBytes) : true;
}

bool VMFtpSocketDataClient::IsCancelled() { return m_pOwner != nullptr && m_pOwner->IsCancelled(); }

int VMFtpSocketDataClient::OnConnected(VMSocketHandle, const char* host) {
  if (m_sExpectedPeer.empty() || (host != nullptr && m_sExpectedPeer == host)) return kSocketOk;
  return kSocketNotConnected;
}
