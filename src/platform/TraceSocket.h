#pragma once
// The trace viewer's channel: a Unix-domain datagram socket named after the viewer in the
// user's runtime directory (RuntimeDirectory()), mode 0600. Senders never create it and
// never block: a text is sent only when a viewer of the user's own listens there.
#include <cstddef>
#include <string>
#include <string_view>

namespace hx {

// The socket path for a viewer name, or empty when there is no usable runtime directory or
// the path would be too long for a socket address.
std::string TraceSocketPath(std::string_view viewerName);

// Sends one datagram to the viewer; true when a listening viewer took it. The socket must
// be the user's own and closed to others, else nothing is sent.
bool SendToTraceViewer(std::string_view viewerName, const void* data, size_t size);

// The listening side (the viewer, and the tests' fake viewer).
class TraceViewerSocket {
 public:
  TraceViewerSocket() = default;
  ~TraceViewerSocket();
  TraceViewerSocket(const TraceViewerSocket&) = delete;
  TraceViewerSocket& operator=(const TraceViewerSocket&) = delete;

  // Creates the socket for viewerName (making the runtime directory when missing); a stale
  // socket file of the same name is replaced. false with errno set on failure.
  bool Listen(std::string_view viewerName);
  // Receives one datagram within timeoutMs (negative waits for ever); false on time-out.
  bool Receive(std::string* out, int timeoutMs);
  void Close();
  const std::string& GetPath() const { return m_sPath; }

 private:
  int m_iFd = -1;
  std::string m_sPath;
  unsigned long m_ulInode = 0;  // of the socket file we made, so we never remove another's
};

}  // namespace hx
