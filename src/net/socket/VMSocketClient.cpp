/*
 * Runs one connected or datagram socket and one listening socket on top of the virtual calls of
 * VMSocketBase. Connect, ConnectFrom, OpenDatagram or, after Listen, AcceptClient fills m_iSocket;
 * the transfer methods work on it until CloseAll or Reset gives it up. Stream data goes out
 * through SendAll and SendText to SendBytes and comes in through a wait and Recv. Most result
 * codes pass through OnResult, where a subclass can see or replace them. When a notifier exists,
 * reads, blocked writes and accepts re-enable its events.
 */
#include "net/socket/VMSocketClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketEventLoop.h"
#include "net/socket/VMSocketFifoQueue.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketNotifier.h"

namespace {

// AwaitData waits in slices of this length, so a cancellation is noticed about 50 ms after it is
// raised even when no data comes.
constexpr long long kCancelPollMilliseconds = 50;
// The longest text SetHostAddress keeps, without the terminator. A full dotted IPv4 address has at
// most 15 characters and is never cut.
constexpr int kMaxHostAddressLength = 29;

// Expects dotted text, since inet_addr looks up no names; a caller with a host name must resolve
// it first. A null address stands for every local interface, which suits bind and listen.
struct sockaddr_in MakeAddress(int family, unsigned int port, const char* dotted) {
  struct sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = static_cast<sa_family_t>(family);
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = dotted != nullptr ? ::inet_addr(dotted) : htonl(INADDR_ANY);
  return address;
}

// Asks the system for the port because a bind to port 0, or a connect without a bind, leaves the
// choice to it. A failure gives 0.
unsigned int LocalPortOf(VMSocketHandle socket) {
  struct sockaddr_in local;
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<struct sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

// A blocking socket whose SO_RCVTIMEO or SO_SNDTIMEO ran out reports these errors too, which is
// why the receive methods turn them into a time-out.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

VMSocketClient::VMSocketClient()
    : m_uRemotePort(0),
      m_uLocalPort(0),
      m_uListenPort(0),
      m_achHostAddress(),
      m_iProtocol(0),
      m_iFamily(AF_INET),
      m_iSocketType(SOCK_STREAM),
      m_iSocket(kInvalidSocket),
      m_oRemoteAddress(),
      m_iListenSocket(kInvalidSocket),
      m_oListenAddress(),
      m_iNonBlocking(0),
      m_iSendTimeout(kDefaultTimeout),
      m_iReceiveTimeout(kDefaultTimeout),
      m_achHostEntryBuffer() {}

// The sockets are closed while the notifier still exists, so that it can forget them first. The
// subclass part is already gone here, so its overrides of CloseSocket, ShutdownSocket and OnResult
// are not called.
VMSocketClient::~VMSocketClient() {
  CloseAll();
  m_poNotifier.reset();
}

// ---- helpers ---------------------------------------------------------------------------------

void VMSocketClient::SetHostAddress(const char* text) {
  // Text beyond 29 characters is cut, and null leaves an empty address.
  size_t n = text != nullptr ? strnlen(text, kMaxHostAddressLength) : 0;
  std::memcpy(m_achHostAddress, text != nullptr ? text : "", n);
  m_achHostAddress[n] = '\0';
}

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. A value of 0
// means no limit to the system. Each new socket needs this call, as the options belong to the
// descriptor and the members only remember the wish.
void VMSocketClient::ApplyTimeouts(VMSocketHandle socket) {
  struct timeval receive = {m_iReceiveTimeout / 1000, (m_iReceiveTimeout % 1000) * 1000};
  struct timeval send = {m_iSendTimeout / 1000, (m_iSendTimeout % 1000) * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

// The notifier must forget the descriptor before it is closed, because the system may hand the
// same number to the next socket opened. Does nothing without a socket, so it can be called
// repeatedly.
void VMSocketClient::CloseConnected() {
  if (m_iSocket == kInvalidSocket) return;
  if (m_poNotifier) m_poNotifier->Forget(m_iSocket);
  if (m_iSocketType == SOCK_STREAM) ShutdownSocket(m_iSocket, SHUT_RDWR);
  CloseSocket(m_iSocket);
  m_iSocket = kInvalidSocket;
}

// Keeps the same order as CloseConnected: forget, shut down, close. The accepted connection has
// its own descriptor and is not touched.
void VMSocketClient::CloseListening() {
  if (m_iListenSocket == kInvalidSocket) return;
  if (m_poNotifier) m_poNotifier->Forget(m_iListenSocket);
  ShutdownSocket(m_iListenSocket, SHUT_RDWR);
  CloseSocket(m_iListenSocket);
  m_iListenSocket = kInvalidSocket;
}

// Every read goes through here, peeks and failed ones included, so that the notifier reports the
// next arrival. The callers look at errno after a failure, so it is saved around the notifier's
// call.
int VMSocketClient::Recv(char* buffer, int size, int flags) {
  int n = RecvBytes(m_iSocket, buffer, size, flags);
  if (m_poNotifier) {
    int saved = errno;
    m_poNotifier->Reenable(m_iSocket, VMSocketNotifier::kRead | VMSocketNotifier::kOob);
    errno = saved;
  }
  return n;
}

// Waits until the connected socket is readable. A positive timeoutSeconds wins, otherwise the
// receive time-out in milliseconds applies, and when that is 0 there is no limit. The clock starts
// anew with each call, so in a transfer the limit bounds the silence between pieces and not the
// whole duration.
int VMSocketClient::AwaitData(int timeoutSeconds) {
  long long total = timeoutSeconds > 0 ? static_cast<long long>(timeoutSeconds) * 1000
                                       : (m_iReceiveTimeout > 0 ? m_iReceiveTimeout : -1);
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Asked before the wait, so a cancellation wins even over data that has already arrived. With
    // m_bCancelMuted set the wait goes on regardless.
    if (!m_bCancelMuted && IsCancelled()) return kSocketCancelled;
    long long slice = kCancelPollMilliseconds;
    if (total >= 0) {
      long long spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (spent >= total) return kSocketReceiveTimeout;
      // The last slice is shortened to what is left: a limit of 120 ms is waited as about 50, 50
      // and 20.
      slice = std::min(slice, total - spent);
    }
    int r = WaitReadable(m_iSocket, static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000));
    if (r == 0) return kSocketOk;
    if (r < 0) return kSocketReceiveFailed;
  }
}

// Turns a partly sent block into a failure. The length must be positive, since SendAll takes 0 or
// less as a request to measure the text.
bool VMSocketClient::SendBlock(const char* data, int length) { return SendAll(data, length) == length; }

// ---- connections -----------------------------------------------------------------------------

bool VMSocketClient::CreateSocket(VMSocketHandle* socket, int family, int type, int protocol) {
  // SOCK_CLOEXEC below keeps the descriptor from passing to a program started with exec, which
  // would otherwise hold the connection open.
  if (socket == nullptr) return false;
  *socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return *socket != kInvalidSocket;
}

// Resolves the host, connects and then asks OnConnected for approval. A negative timeoutSeconds
// blocks as long as the system does; 0 or more connects in non-blocking mode and waits that many
// seconds, so 0 succeeds only if the connection is ready at once.
int VMSocketClient::Connect(unsigned int port, const char* host, int timeoutSeconds, int family, int type) {
  if (m_iSocket != kInvalidSocket) return OnResult(kSocketAlreadyConnected);
  if (host == nullptr) return OnResult(kSocketCannotResolve);
  // Dotted text needs no resolver; anything else loses what stands before its last "@" and is
  // looked up.
  if (IsDottedAddress(host)) {
    SetHostAddress(host);
  } else {
    char resolved[kHostAddressSize];
    if (hx::net::ResolveToDotted(hx::net::HostPart(host), resolved, sizeof resolved) != 0) {
      return OnResult(kSocketCannotResolve);
    }
    SetHostAddress(resolved);
  }
  m_iFamily = family;
  m_iSocketType = type;
  m_oRemoteAddress = MakeAddress(family, port, m_achHostAddress);
  if (!CreateSocket(&m_iSocket, family, type, 0)) {
    m_iSocket = kInvalidSocket;
    return OnResult(kSocketCreateFailed);
  }
  // Gives the object back its unconnected state, without which the next Connect would be refused
  // with kSocketAlreadyConnected. No notifier call is needed, as no events have been selected on
  // this socket yet.
  auto fail = [this](int code) {
    CloseSocket(m_iSocket);
    m_iSocket = kInvalidSocket;
    m_iNonBlocking = 0;
    return OnResult(code);
  };
  // In non-blocking mode connect returns at once with EINPROGRESS, and the wait below sets the
  // limit.
  if (timeoutSeconds >= 0) SetNonBlocking(true);

  int rc = ::connect(m_iSocket, reinterpret_cast<const struct sockaddr*>(&m_oRemoteAddress), sizeof m_oRemoteAddress);
  if (rc != 0) {
    bool pending = errno == EINPROGRESS || (errno == EINTR);
    if (!pending) return fail(kSocketConnectFailed);
    // An interrupted blocking connect goes on in the background: wait for it without a limit.
    if (timeoutSeconds >= 0 || errno == EINTR) {
      // The wait after an interrupted blocking connect is in fact bounded by 24 * 3600 * 1000 =
      // 86,400,000 ms, one day. A failed wait is reported as kSocketConnectTimeout, just like one
      // that ran out.
      int w = timeoutSeconds >= 0 ? WaitWritable(timeoutSeconds, 0)
                                  : hx::net::PollOne(m_iSocket, POLLOUT, 24LL * 3600 * 1000);
      if (w != 0) return fail(kSocketConnectTimeout);
      // A socket becomes writable when the connect ends, whether it worked or not; only SO_ERROR
      // tells a refused connection from an established one.
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(m_iSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return fail(kSocketConnectFailed);
      }
    }
  }
  // Back to blocking mode before the time-outs are set, because they act only on calls that block.
  if (m_iNonBlocking != 0) SetNonBlocking(false);

  ApplyTimeouts(m_iSocket);
  m_uRemotePort = port;
  m_uLocalPort = LocalPortOf(m_iSocket);
  // The hook runs last, when the ports, the address and the time-outs are in place, so it can
  // already talk to the peer. It gets the host text as the caller gave it, and its non-zero code
  // becomes the result.
  int result = OnConnected(m_iSocket, host);
  if (result != 0) {
    CloseSocket(m_iSocket);
    m_iSocket = kInvalidSocket;
  }
  return OnResult(result);
}

// Connects from a chosen local address and port; local port 0 lets the system choose. Unlike
// Connect it resolves no names, takes no time limit and does not call OnConnected, so
// remoteAddress must be dotted.
int VMSocketClient::ConnectFrom(unsigned int localPort, unsigned int remotePort, const char* localAddress,
                                const char* remoteAddress, int family, int type) {
  if (m_iSocket != kInvalidSocket) return OnResult(kSocketAlreadyConnected);
  SetHostAddress(remoteAddress);
  m_iFamily = family;
  m_iSocketType = type;
  if (!CreateSocket(&m_iSocket, family, type, 0)) {
    m_iSocket = kInvalidSocket;
    return OnResult(kSocketCreateFailed);
  }
  struct sockaddr_in local = MakeAddress(family, localPort, localAddress);
  if (::bind(m_iSocket, reinterpret_cast<const struct sockaddr*>(&local), sizeof local) != 0) {
    return OnResult(kSocketBindFailed);
  }
  m_oRemoteAddress = MakeAddress(family, remotePort, m_achHostAddress);
  if (::connect(m_iSocket, reinterpret_cast<const struct sockaddr*>(&m_oRemoteAddress), sizeof m_oRemoteAddress) != 0) {
    return OnResult(kSocketConnectFailed);
  }
  m_uRemotePort = remotePort;
  m_uLocalPort = LocalPortOf(m_iSocket);
  ApplyTimeouts(m_iSocket);
  return OnResult(kSocketOk);
}

// Binds the local end and only remembers the peer, as the address SendDatagram sends to. The
// socket is not connected, so ReceiveDatagram also takes datagrams from other senders.
int VMSocketClient::OpenDatagram(unsigned int localPort, unsigned int peerPort, const char* peerAddress,
                                 const char* localAddress) {
  if (m_iSocket != kInvalidSocket) return OnResult(kSocketAlreadyConnected);
  SetHostAddress(peerAddress);
  m_iFamily = AF_INET;
  m_iSocketType = SOCK_DGRAM;
  if (!CreateSocket(&m_iSocket, AF_INET, SOCK_DGRAM, 0)) {
    m_iSocket = kInvalidSocket;
    return OnResult(kSocketCreateFailed);
  }
  struct sockaddr_in local = MakeAddress(AF_INET, localPort, localAddress);
  if (::bind(m_iSocket, reinterpret_cast<const struct sockaddr*>(&local), sizeof local) != 0) {
    CloseSocket(m_iSocket);
    m_iSocket = kInvalidSocket;
    return OnResult(kSocketBindFailed);
  }
  m_uLocalPort = LocalPortOf(m_iSocket);
  m_uRemotePort = peerPort;
  m_oRemoteAddress = MakeAddress(AF_INET, peerPort, m_achHostAddress);
  ApplyTimeouts(m_iSocket);
  return OnResult(kSocketOk);
}

// Can be called in any state, also twice. The time-outs stay as they are and apply to the next
// connection.
int VMSocketClient::CloseAll() {
  CloseConnected();
  CloseListening();
  m_uRemotePort = m_uLocalPort = m_uListenPort = 0;
  m_achHostAddress[0] = '\0';
  m_iNonBlocking = 0;
  return OnResult(kSocketOk);
}

int VMSocketClient::Listen(unsigned int port, int backlog, int family, const char* address) {
  if (m_iListenSocket != kInvalidSocket) return OnResult(kSocketAlreadyConnected);
  m_iFamily = family;
  if (!CreateSocket(&m_iListenSocket, family, SOCK_STREAM, m_iProtocol)) {
    m_iListenSocket = kInvalidSocket;
    return OnResult(kSocketCreateFailed);
  }
  // A port whose earlier connections linger in TIME_WAIT can be listened on again at once.
  int reuse = 1;
  ::setsockopt(m_iListenSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  m_oListenAddress = MakeAddress(family, port, address);
  if (::bind(m_iListenSocket, reinterpret_cast<const struct sockaddr*>(&m_oListenAddress), sizeof m_oListenAddress) != 0) {
    return OnResult(kSocketBindFailed);
  }
  if (::listen(m_iListenSocket, backlog) != 0) return OnResult(kSocketListenFailed);
  // On Linux the receive time-out of the listening socket also limits how long accept4 blocks in
  // AcceptClient.
  ApplyTimeouts(m_iListenSocket);
  // Read back from the socket, as listening on port 0 makes the system pick a free one.
  m_uListenPort = LocalPortOf(m_iListenSocket);
  return OnResult(kSocketOk);
}

// Gives 0 when a client is waiting, 1 on a time-out and -1 on a failure or negative seconds. These
// codes do not pass through OnResult.
int VMSocketClient::WaitForClient(int seconds) {
  if (m_iListenSocket == kInvalidSocket) return kSocketNotConnected;
  return hx::net::PollOne(m_iListenSocket, POLLIN, hx::net::ToMilliseconds(seconds, 0));
}

int VMSocketClient::AcceptClient() {
  if (m_iListenSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  // The object holds one connection at a time, so the former client is dropped before the next is
  // taken, even if the accept then fails. The listening socket stays open for further clients.
  CloseConnected();
  m_uRemotePort = m_uLocalPort = 0;
  struct sockaddr_in peer;
  socklen_t length = sizeof peer;
  VMSocketHandle accepted;
  do {
    accepted = ::accept4(m_iListenSocket, reinterpret_cast<struct sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  // Done after a failed accept as well, so that the next waiting client is still reported.
  if (m_poNotifier) m_poNotifier->Reenable(m_iListenSocket, VMSocketNotifier::kAccept);
  if (accepted < 0) return OnResult(kSocketNotConnected);

  m_iSocket = accepted;
  m_iSocketType = SOCK_STREAM;
  m_oRemoteAddress = peer;
  char dotted[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
  SetHostAddress(dotted);
  m_uRemotePort = ntohs(peer.sin_port);
  m_uLocalPort = LocalPortOf(accepted);
  // An accepted socket may come non-blocking from a listener that reports asynchronously.
  int flags = ::fcntl(accepted, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(accepted, F_SETFL, flags & ~O_NONBLOCK);
  ApplyTimeouts(accepted);
  // The accepted socket reports the events its listener reports, as asynchronous sockets do.
  if (m_poNotifier) {
    // Accept events make no sense on a connection and are masked out. If the listener reports
    // nothing else, the accepted socket stays blocking.
    long events = m_poNotifier->GetSelected(m_iListenSocket) & ~VMSocketNotifier::kAccept;
    if (events != 0) {
      SetNonBlocking(true);
      m_poNotifier->Select(accepted, events, false);
    }
  }
  int result = OnConnected(m_iSocket, m_achHostAddress);
  if (result != 0) {
    // The notifier may already watch this socket, so it is closed through CloseConnected, which
    // makes it forget the descriptor first.
    CloseConnected();
    m_uRemotePort = m_uLocalPort = 0;
  }
  return OnResult(result);
}

// ---- sending ---------------------------------------------------------------------------------

int VMSocketClient::SendText(const char* text, int length) {
  // Makes a single send, which may take only part of the data. A length of 0 or less means
  // zero-terminated text. The result is 0 for nothing to send as well as for an error, so the
  // count alone cannot tell them apart.
  if (text == nullptr || m_iSocket == kInvalidSocket) return 0;
  if (length <= 0) length = static_cast<int>(std::strlen(text));
  if (length == 0) return 0;
  int sent = SendBytes(m_iSocket, text, length, 0);
  // The send buffer is full: the notifier is asked to report when there is room again.
  if (sent < 0 && WouldBlock(errno) && m_poNotifier) m_poNotifier->Reenable(m_iSocket, VMSocketNotifier::kWrite);
  return sent > 0 ? sent : 0;
}

// Repeats SendText until everything is out: of 5000 bytes with 3000 taken first, the next call
// offers the remaining 2000. It stops at the first send that moves nothing, so a count below
// length means an error, a send time-out or a full non-blocking socket.
int VMSocketClient::SendAll(const char* data, int length) {
  if (data == nullptr) return 0;
  if (length <= 0) length = static_cast<int>(std::strlen(data));
  int total = 0;
  while (total < length) {
    int sent = SendText(data + total, length - total);
    if (sent <= 0) break;
    total += sent;
  }
  return total;
}

// Cuts text at a fixed width and ends each piece with CR LF. With 150 characters and a lineLength
// of 76, pieces of 76 and 74 go out, 154 bytes in all, and the result is 150 because line ends are
// not counted. A negative length measures the text; 0 sends nothing.
int VMSocketClient::SendLines(const char* text, int length, int lineLength) {
  if (text == nullptr || lineLength <= 0) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  int total = 0;
  while (total < length && !IsCancelled()) {
    int piece = std::min(lineLength, length - total);
    if (SendAll(text + total, piece) != piece) break;
    if (SendAll("\r\n", 2) != 2) break;
    total += piece;
  }
  return total;
}

// Opens the source for reading and closes it again on every path after a successful open, so the
// caller passes it closed. An empty source is a success.
int VMSocketClient::SendSource(VMSocketDataSource* source) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return OnResult(kSocketSourceOpenFailed);
  char block[kSendBlock + 1];
  int64_t total = 0;
  int result = kSocketOk;
  for (;;) {
    int n = source->Read(block, kSendBlock);
    if (n < 0) {
      result = kSocketSourceOpenFailed;  // a read error must not pass for the end of the data
      break;
    }
    if (n == 0) break;
    if (!SendBlock(block, n)) {
      result = kSocketSendFailed;
      break;
    }
    total += n;
    // Asked after each block, the last one too, so a stop there gives kSocketCancelled although
    // all bytes were sent. IsCancelled is asked separately because an override of the progress
    // hook need not consult it.
    if (!OnSendProgress(total) || IsCancelled()) {
      result = kSocketCancelled;
      break;
    }
  }
  source->Close();
  return OnResult(result);
}

int VMSocketClient::SendQueue(VMSocketQueueBase* queue) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (queue == nullptr) return OnResult(kSocketSourceOpenFailed);
  char block[kSendBlock];
  int64_t total = 0;
  for (;;) {
    int n = queue->Read(block, kSendBlock);
    // Unlike in SendSource, a negative count ends the data just as an empty queue does.
    if (n <= 0) break;
    if (!SendBlock(block, n)) return OnResult(kSocketSendFailed);
    total += n;
    if (!OnSendProgress(total) || IsCancelled()) return OnResult(kSocketCancelled);
  }
  return OnResult(kSocketOk);
}

int VMSocketClient::SendFile(const char* path) {
  VMSocketFileDataSource source(path, 4096);
  return SendSource(&source);
}

// On entry length holds the bytes to send, on success the bytes sent; a failure leaves it alone. A
// length of 0 is allowed and sends an empty datagram. The destination is the peer set by
// OpenDatagram.
int VMSocketClient::SendDatagram(const char* data, int* length) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (data == nullptr || length == nullptr || *length < 0) return OnResult(kSocketSendFailed);
  ssize_t sent;
  do {
    sent = ::sendto(m_iSocket, data, static_cast<size_t>(*length), MSG_NOSIGNAL,
                    reinterpret_cast<const struct sockaddr*>(&m_oRemoteAddress), sizeof m_oRemoteAddress);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return OnResult(kSocketSendFailed);
  *length = static_cast<int>(sent);
  return OnResult(kSocketOk);
}

// Returns the plain codes of PollOne without OnResult, which lets Connect translate them into its
// own codes before a subclass sees one.
int VMSocketClient::WaitWritable(long seconds, long microseconds) {
  if (m_iSocket == kInvalidSocket) return kSocketNotConnected;
  return hx::net::PollOne(m_iSocket, POLLOUT, hx::net::ToMilliseconds(seconds, microseconds));
}

// ---- receiving -------------------------------------------------------------------------------

int VMSocketClient::ReceiveToSource(VMSocketDataSource* source, int mode, int timeoutSeconds, int64_t maxBytes) {
  // With a positive maxBytes exactly that many bytes must come; otherwise the data ends when the
  // peer closes. The checks of the socket and the mode come before the open, so a refused call
  // leaves the source untouched.
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (mode != VMSocketDataSource::kModeCreate && mode != VMSocketDataSource::kModeAppend) {
    return OnResult(kSocketBadReceiveMode);
  }
  if (source == nullptr || source->Open(mode) != 0) return OnResult(kSocketSourceOpenFailed);
  char block[kReceiveBlock];
  int64_t total = 0;
  int result = kSocketOk;
  while (maxBytes <= 0 || total < maxBytes) {
    int want = kReceiveBlock;
    // Never asks for more than is still due, so that bytes following the promised ones stay in the
    // socket for the next read.
    if (maxBytes > 0) want = static_cast<int>(std::min<int64_t>(want, maxBytes - total));
    int waited = AwaitData(timeoutSeconds);
    if (waited != kSocketOk) {
      result = waited;
      break;
    }
    int n = Recv(block, want, 0);
    if (n == 0) {
      if (maxBytes > 0) result = kSocketReceiveFailed;  // closed before the promised bytes came
      break;
    }
    if (n < 0) {
      result = WouldBlock(errno) ? kSocketReceiveTimeout : kSocketReceiveFailed;
      break;
    }
    // A source that takes less than it was given, such as a full buffer, ends the transfer, as the
    // rest of the block would be lost.
    if (source->Write(block, n) != n) {
      result = kSocketSourceShortWrite;
      break;
    }
    total += n;
    if (!OnReceiveProgress(total) || IsCancelled()) {
      result = kSocketCancelled;
      break;
    }
  }
  source->Close();
  return OnResult(result);
}

int VMSocketClient::ReceiveToQueue(VMSocketQueueBase* queue, int timeoutSeconds, int maxBytes) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (queue == nullptr) return OnResult(kSocketSourceOpenFailed);
  // The room is measured once, before the first read. With 100 bytes free and a maxBytes of 500
  // the call ends after 100 with kSocketOk, so the code alone does not show that maxBytes arrived.
  // A full queue gives kSocketOk without reading.
  int limit = queue->GetFree();
  if (maxBytes >= 1) limit = std::min(limit, maxBytes);
  char block[kReceiveBlock];
  int total = 0;
  while (total < limit) {
    int want = std::min(kReceiveBlock, limit - total);
    int waited = AwaitData(timeoutSeconds);
    if (waited != kSocketOk) return OnResult(waited);
    int n = Recv(block, want, 0);
    if (n == 0) return OnResult(maxBytes >= 1 ? kSocketReceiveFailed : kSocketOk);
    if (n < 0) return OnResult(WouldBlock(errno) ? kSocketReceiveTimeout : kSocketReceiveFailed);
    if (queue->Write(block, n) != n) return OnResult(kSocketSourceShortWrite);
    total += n;
    if (!OnReceiveProgress(total) || IsCancelled()) return OnResult(kSocketCancelled);
  }
  return OnResult(kSocketOk);
}

int VMSocketClient::ReceiveToFile(const char* path, int mode, int timeoutSeconds) {
  VMSocketFileDataSource source(path, 4096);
  // The limit of 0 makes the file take everything until the peer closes the connection.
  return ReceiveToSource(&source, mode, timeoutSeconds, 0);
}

// Makes one read of whatever has arrived, up to size bytes, and adds no terminator. The result is
// the count, 0 when the peer closed, kReceiveTimedOut or -1. Without a positive timeoutSeconds the
// socket's own receive time-out is the limit.
int VMSocketClient::Receive(char* buffer, int size, int timeoutSeconds) {
  if (buffer == nullptr || size <= 0 || m_iSocket == kInvalidSocket) return -1;
  if (timeoutSeconds > 0) {
    int waited = WaitForData(timeoutSeconds, 0);
    if (waited > 0) return kReceiveTimedOut;
    if (waited < 0) return -1;
  }
  int n = Recv(buffer, size, 0);
  if (n < 0 && WouldBlock(errno)) return kReceiveTimedOut;
  return n;
}

// Collects pieces until length bytes are there. A time-out, an error or a closed connection ends
// it early with the count so far, so the caller must compare the result with length. The time
// limit applies to each piece.
int VMSocketClient::ReceiveExact(char* buffer, int length, int timeoutSeconds) {
  if (buffer == nullptr || m_iSocket == kInvalidSocket) return 0;
  int total = 0;
  while (total < length) {
    if (timeoutSeconds > 0 && WaitForData(timeoutSeconds, 0) != 0) break;
    int n = Recv(buffer + total, length - total, 0);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

int VMSocketClient::ReceiveLine(char* buffer, int size, int timeoutSeconds) {
  // Reads one line, its line feed included, and records in m_eLineStop why it stopped. The early
  // returns leave kError there, so an unusable buffer or a missing socket does not look like an
  // empty line.
  m_eLineStop = LineStop::kError;
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (m_iSocket == kInvalidSocket) return 0;
  int total = 0;
  // Holds when the loop ends by itself, with size - 1 characters stored and no line feed among
  // them. SkipRestOfLine relies on this value.
  m_eLineStop = LineStop::kRoomUsed;
  while (total < size - 1) {
    if (!m_bCancelMuted && IsCancelled()) {
      m_eLineStop = LineStop::kCancelled;
      break;
    }
    int waited = AwaitData(timeoutSeconds);
    if (waited != kSocketOk) {
      m_eLineStop = waited == kSocketReceiveTimeout ? LineStop::kTimedOut
                    : waited == kSocketCancelled    ? LineStop::kCancelled
                                                    : LineStop::kError;
      break;
    }
    int room = size - 1 - total;
    // Peeking first finds the line end without removing anything. There is no buffer for bytes
    // read too far, so only those up to the line feed are then taken: with "250 OK\r\n354"
    // waiting, 8 bytes are read and "354" stays in the socket.
    int peeked = Recv(buffer + total, room, MSG_PEEK);
    if (peeked <= 0) {
      m_eLineStop = peeked == 0 ? LineStop::kPeerClosed : LineStop::kError;
      break;
    }
    const char* lineFeed = static_cast<const char*>(std::memchr(buffer + total, '\n', static_cast<size_t>(peeked)));
    int take = lineFeed != nullptr ? static_cast<int>(lineFeed - (buffer + total)) + 1 : peeked;
    int got = Recv(buffer + total, take, 0);
    if (got <= 0) {
      m_eLineStop = got == 0 ? LineStop::kPeerClosed : LineStop::kError;
      break;
    }
    total += got;
    // If the second read gave fewer bytes than asked, the line feed is still in the socket and the
    // loop goes on to fetch it.
    if (lineFeed != nullptr && got == take) {
      m_eLineStop = LineStop::kLineEnd;
      break;
    }
  }
  // What came before a time-out, a cancellation or a close is still handed over, so a caller
  // needing a whole line has to look at m_eLineStop.
  buffer[total] = '\0';
  return total;
}

void VMSocketClient::SkipRestOfLine(int timeoutSeconds) {
  // Drops the tail of a line that did not fit the caller's buffer, so the next ReceiveLine starts
  // on a fresh line. Reading stops once ReceiveLine ends for any reason but lack of room, a
  // time-out included; after a complete line nothing is read.
  char block[kReceiveBlock + 1];
  while (m_eLineStop == LineStop::kRoomUsed) ReceiveLine(block, sizeof block, timeoutSeconds);
}

int VMSocketClient::DiscardPending() {
  if (m_iSocket != kInvalidSocket) {
    char block[kReceiveBlock];
    // Checking for pending bytes before each read keeps this from blocking. Bytes that arrive
    // after the last check are not dropped.
    while (HasPendingData(m_iSocket) && !IsCancelled()) {
      if (Recv(block, sizeof block, 0) <= 0) break;
    }
  }
  return OnResult(kSocketOk);
}

// On entry length is the room in buffer, on success the size received. A datagram longer than the
// room is cut and its rest is lost, as datagram sockets keep no remainder.
int VMSocketClient::ReceiveDatagram(char* buffer, int* length, int timeoutSeconds) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  if (buffer == nullptr || length == nullptr || *length < 0) return OnResult(kSocketReceiveFailed);
  if (timeoutSeconds > 0 && WaitForData(timeoutSeconds, 0) != 0) return OnResult(kSocketReceiveTimeout);
  ssize_t n;
  do {
    n = ::recvfrom(m_iSocket, buffer, static_cast<size_t>(*length), 0, nullptr, nullptr);
  } while (n < 0 && errno == EINTR);
  if (m_poNotifier) m_poNotifier->Reenable(m_iSocket, VMSocketNotifier::kRead);
  if (n < 0) return OnResult(WouldBlock(errno) ? kSocketReceiveTimeout : kSocketReceiveFailed);
  *length = static_cast<int>(n);
  return OnResult(kSocketOk);
}

// Unlike WaitWritable this passes the raw 0, 1 or -1 through OnResult, so an override meets these
// values beside the kSocket codes.
int VMSocketClient::WaitForData(long seconds, long microseconds) {
  if (m_iSocket == kInvalidSocket) return OnResult(kSocketNotConnected);
  return OnResult(WaitReadable(m_iSocket, seconds, microseconds));
}

// ---- hooks -----------------------------------------------------------------------------------

int VMSocketClient::OnResult(int code) { return code; }
bool VMSocketClient::OnReceiveProgress(int64_t) { return !IsCancelled(); }
bool VMSocketClient::OnSendProgress(int64_t) { return !IsCancelled(); }
// Overriding this alone is enough to stop transfers, because the default progress hooks above ask
// it too. It is called often, up to once per 50 ms slice while waiting, so an override should be
// quick.
bool VMSocketClient::IsCancelled() { return false; }
void VMSocketClient::OnSocketEvent(int, int) {}
void VMSocketClient::OnHostByAddress(int) {}
void VMSocketClient::OnHostByName(int) {}

// ---- options ---------------------------------------------------------------------------------

bool VMSocketClient::SetReceiveTimeout(int milliseconds) {
  // Needs an open connection, and the member changes only once the socket has accepted the value.
  // AwaitData uses the member when it gets no limit of its own, and ApplyTimeouts carries it over
  // to later sockets; 0 means no limit.
  if (m_iSocket == kInvalidSocket || milliseconds < 0) return false;
  struct timeval tv = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (::setsockopt(m_iSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
  m_iReceiveTimeout = milliseconds;
  return true;
}

// Follows the rules of SetReceiveTimeout for the sending side. When the time runs out, SendBytes
// fails and SendAll returns a short count.
bool VMSocketClient::SetSendTimeout(int milliseconds) {
  if (m_iSocket == kInvalidSocket || milliseconds < 0) return false;
  struct timeval tv = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (::setsockopt(m_iSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return false;
  m_iSendTimeout = milliseconds;
  return true;
}

// Acts on the connected socket only; AsyncSelect switches a listening one itself. The flag follows
// the socket, so a failed call leaves it unchanged.
int VMSocketClient::SetNonBlocking(bool nonBlocking) {
  int on = nonBlocking ? 1 : 0;
  if (m_iSocket == kInvalidSocket || ::ioctl(m_iSocket, FIONBIO, &on) != 0) return -1;
  m_iNonBlocking = on;
  return 0;
}

// Linux doubles the size asked for within its limits, so a request of 8192 normally reads back as
// 16384. The result is -1 without a connection.
int VMSocketClient::GetSendBufferSize() {
  int value = 0;
  return GetOption(SO_SNDBUF, &value) == 0 ? value : -1;
}

int VMSocketClient::GetReceiveBufferSize() {
  int value = 0;
  return GetOption(SO_RCVBUF, &value) == 0 ? value : -1;
}

int VMSocketClient::SetSendBufferSize(int bytes) { return SetOption(SO_SNDBUF, &bytes, sizeof bytes); }

int VMSocketClient::SetReceiveBufferSize(int bytes) { return SetOption(SO_RCVBUF, &bytes, sizeof bytes); }

// Reaches options at the SOL_SOCKET level only, so protocol options such as TCP_NODELAY cannot be
// set through it.
int VMSocketClient::SetOption(int option, const void* value, int length) {
  if (m_iSocket == kInvalidSocket || value == nullptr || length < 0) return -1;
  return ::setsockopt(m_iSocket, SOL_SOCKET, option, value, static_cast<socklen_t>(length)) == 0 ? 0 : -1;
}

// Suits options that hold an int; a larger value, such as the timeval of SO_RCVTIMEO, does not
// fit.
int VMSocketClient::GetOption(int option, int* value) {
  if (m_iSocket == kInvalidSocket || value == nullptr) return -1;
  socklen_t length = sizeof(int);
  return ::getsockopt(m_iSocket, SOL_SOCKET, option, value, &length) == 0 ? 0 : -1;
}

// ---- names and state -------------------------------------------------------------------------

bool VMSocketClient::IsDottedAddress(const char* text) {
  return text != nullptr && ::inet_addr(text) != INADDR_NONE;
}

int VMSocketClient::ResolveHost(const char* name, char* buffer, int size) {
  return OnResult(hx::net::ResolveToDotted(hx::net::HostPart(name), buffer, size));
}

int VMSocketClient::ReverseLookup(const char* dottedAddress, char* buffer, int size) {
  return OnResult(hx::net::ReverseToName(dottedAddress, buffer, size));
}

// Without fromSocket the machine's own name is resolved first and the socket's address is only the
// fallback. If neither gives an address the text is empty and the code is still kSocketOk, so
// callers must check the text.
int VMSocketClient::GetLocalAddress(char* buffer, int size, bool fromSocket) {
  if (buffer == nullptr || size <= 0) return OnResult(kSocketOk);
  if (!fromSocket) {
    char name[256];
    if (::gethostname(name, sizeof name) == 0) {
      // gethostname need not terminate a name that it had to cut.
      name[sizeof name - 1] = '\0';
      if (hx::net::ResolveToDotted(name, buffer, size) == 0) return OnResult(kSocketOk);
    }
  }
  char dotted[INET_ADDRSTRLEN] = "";
  struct sockaddr_in local;
  socklen_t length = sizeof local;
  if (m_iSocket != kInvalidSocket &&
      ::getsockname(m_iSocket, reinterpret_cast<struct sockaddr*>(&local), &length) == 0) {
    ::inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted);
  }
  // Here an address too long for the buffer is cut to size - 1 characters instead of being
  // refused.
  size_t n = std::min(std::strlen(dotted), static_cast<size_t>(size - 1));
  std::memcpy(buffer, dotted, n);
  buffer[n] = '\0';
  return OnResult(kSocketOk);
}

// Tests the connection without waiting and without consuming data. It calls recv directly, so
// neither a subclass nor the notifier takes part.
bool VMSocketClient::IsConnected() {
  if (m_iSocket == kInvalidSocket) return false;
  struct pollfd p = {m_iSocket, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & POLLNVAL) != 0) return false;
  bool readable = r > 0;
  char c;
  ssize_t n;
  do {
    n = ::recv(m_iSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EINPROGRESS) return true;
    if (!WouldBlock(errno)) return false;  // reset, not connected, shut down, ...
    // No data yet is treated like a count of 0, and the poll result decides below.
    n = 0;
  }
  // A readable socket that yields no byte has been closed by the peer. Waiting data gives n = 1
  // and an idle connection is not readable, so both count as connected.
  return !(readable && n == 0);
}

bool VMSocketClient::HasData() { return m_iSocket != kInvalidSocket && HasPendingData(m_iSocket); }

void VMSocketClient::Reset() {
  // Closing is what the start-over of the socket library did to every open socket.
  if (m_iSocket != kInvalidSocket) {
    // Unlike CloseConnected this makes no shutdown call, so a duplicate of the descriptor, as
    // after a fork, keeps the connection alive. No result is reported through OnResult either.
    if (m_poNotifier) m_poNotifier->Forget(m_iSocket);
    CloseSocket(m_iSocket);
  }
  if (m_iListenSocket != kInvalidSocket) {
    if (m_poNotifier) m_poNotifier->Forget(m_iListenSocket);
    CloseSocket(m_iListenSocket);
  }
  m_iSocket = m_iListenSocket = kInvalidSocket;
  m_achHostAddress[0] = '\0';
  m_uRemotePort = m_uLocalPort = m_uListenPort = 0;
  m_iNonBlocking = 0;
}

// ---- asynchronous notifications --------------------------------------------------------------

int VMSocketClient::CreateNotifyWindow(void*) {
  // Creates the notifier once; later calls keep it. Without a usable event loop the result is
  // still kSocketOk, and the asynchronous calls below then do nothing.
  if (!m_poNotifier) {
    auto loop = VMSocketEventLoop::Current();
    if (!loop || !loop->IsValid()) return OnResult(kSocketOk);  // no notifier, as when no window can be made
    m_poNotifier = std::make_unique<VMSocketNotifier>(loop);
    // Gives the notifier a plain pointer back to this client. The client owns the notifier and
    // destroys it in its destructor.
    m_poNotifier->HandleMessage(VMSocketNotifier::kMsgAttach, 0, reinterpret_cast<intptr_t>(this));
  }
  return OnResult(kSocketOk);
}

// Selects events on the connection if there is one, otherwise on the listening socket. The result
// is 0 in every case, so it does not tell whether the selection worked.
int VMSocketClient::AsyncSelect(long events) {
  if (!m_poNotifier) return 0;
  bool listening = m_iSocket == kInvalidSocket;
  VMSocketHandle target = listening ? m_iListenSocket : m_iSocket;
  if (target == kInvalidSocket) return 0;
  int on = 1;
  // The socket becomes non-blocking before any event is selected, so that a read or accept made in
  // answer to an event cannot hang the event loop.
  if (::ioctl(target, FIONBIO, &on) != 0) return 0;
  if (m_poNotifier->Select(target, events, listening)) m_iNonBlocking = 1;
  return 0;
}

// Does nothing without a notifier, and returns 0 either way. This lookup and the one by name hand
// over the same member buffer, so two running at once would share it.
int VMSocketClient::AsyncHostByAddress(const char* dottedAddress) {
  if (m_poNotifier) m_poNotifier->LookupByAddress(dottedAddress, m_achHostEntryBuffer, sizeof m_achHostEntryBuffer);
  return 0;
}

int VMSocketClient::AsyncHostByName(const char* name) {
  if (m_poNotifier) m_poNotifier->LookupByName(name, m_achHostEntryBuffer, sizeof m_achHostEntryBuffer);
  return 0;
}
