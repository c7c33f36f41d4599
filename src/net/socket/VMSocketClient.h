#pragma once
// A blocking socket client: one connected (or datagram) socket and one listening socket, with
// send and receive time-outs, stream connections (connect, or listen and accept), datagrams,
// line and block transfers to and from data sources and queues, progress and cancel hooks, name
// resolution and optional asynchronous notifications. Every operation runs on the caller's
// thread and blocks it; one object is used by one thread at a time (IsCancelled excepted, which
// a subclass may answer from a flag that another thread sets).
//
// Every operation that reports a result code (VMSocketResult) returns it through OnResult.
// Transfers go in fixed blocks: 255 bytes per send out of a source or queue, at most 256 bytes
// per receive into one, with progress and cancel polled after every block and, while waiting
// for data, at least every 50 milliseconds.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

#include "net/socket/VMSocketBase.h"
#include "net/socket/VMSocketResult.h"

class VMSocketDataSource;
class VMSocketQueueBase;
class VMSocketNotifier;

class VMSocketClient : public VMSocketBase {
 public:
  static constexpr int kDefaultTimeout = 30000;  // milliseconds
  static constexpr int kSendBlock = 255;
  static constexpr int kReceiveBlock = 256;
  static constexpr int kHostAddressSize = 32;
  static constexpr int kHostEntrySize = 1024;
  // What Receive returns when the wait for data timed out (0 means the peer closed).
  static constexpr int kReceiveTimedOut = -2;

  VMSocketClient();
  ~VMSocketClient() override;

  // Connects a stream to host:port. host may be dotted or a name (the part after its last "@"
  // is resolved). With timeoutSeconds >= 0 a connect that is not finished in time gives 4;
  // -1 is a plain blocking connect. A refused or failed connect gives 18.
  virtual int Connect(unsigned int port, const char* host, int timeoutSeconds = -1, int family = AF_INET,
                      int type = SOCK_STREAM);
  // Connects from a given local port and address (null: any) to a dotted remote address.
  virtual int ConnectFrom(unsigned int localPort, unsigned int remotePort, const char* localAddress,
                          const char* remoteAddress, int family = AF_INET, int type = SOCK_STREAM);
  // A datagram socket bound to localPort/localAddress (null: any) whose peer is
  // peerAddress:peerPort.
  virtual int OpenDatagram(unsigned int localPort, unsigned int peerPort, const char* peerAddress,
                           const char* localAddress = nullptr);
  // socket() with close-on-exec; true when a socket was created.
  virtual bool CreateSocket(VMSocketHandle* socket, int family, int type, int protocol);
  virtual int CloseAll();
  // Makes the notifier that delivers asynchronous events on the calling thread's event loop.
  virtual int CreateNotifyWindow(void* instance = nullptr);
  // Listens on address (dotted, null: any) and port (0: any free port).
  virtual int Listen(unsigned int port, int backlog = 5, int family = AF_INET, const char* address = nullptr);
  // 0 when a client is waiting to be accepted, non-zero on time-out (14 without a listener).
  virtual int WaitForClient(int seconds);
  // Accepts a client in place of the connected socket: 0 (or what OnConnected answers; a
  // non-zero answer closes the accepted socket again), 14 when no client was accepted.
  virtual int AcceptClient();
  virtual int SendQueue(VMSocketQueueBase* queue);
  virtual int SendSource(VMSocketDataSource* source);
  // One send of the text (length <= 0: its whole length); the bytes sent, 0 on failure.
  virtual int SendText(const char* text, int length = -1);
  // Sends until all is sent or a send sends nothing; the bytes sent.
  virtual int SendAll(const char* data, int length);
  // Sends the text in pieces of lineLength bytes, each followed by CR LF; the text bytes sent.
  virtual int SendLines(const char* text, int length, int lineLength);
  virtual int SendFile(const char* path);
  // Sends to the peer; length becomes the bytes sent.
  virtual int SendDatagram(const char* data, int* length);
  // 0 when the connected socket is writable, non-zero on time-out (14 without a socket).
  virtual int WaitWritable(long seconds, long microseconds);
  // Receives into the queue's free space (maxBytes < 1: all of it, else at most maxBytes).
  virtual int ReceiveToQueue(VMSocketQueueBase* queue, int timeoutSeconds, int maxBytes);
  // Receives into the source opened in mode 1 (created empty) or 2 (appended to). With
  // maxBytes > 0 the transfer ends when maxBytes are in and a close before that is a failure
  // (20); without a limit the peer's close is the normal end (0).
  virtual int ReceiveToSource(VMSocketDataSource* source, int mode, int timeoutSeconds, int64_t maxBytes);
  // One receive: the bytes received, 0 when the peer closed, kReceiveTimedOut when the wait
  // timed out, -1 on error.
  virtual int Receive(char* buffer, int size, int timeoutSeconds);
  // Receives until length bytes are in, a wait times out, the receive fails or the peer
  // closes; the bytes received.
  virtual int ReceiveExact(char* buffer, int length, int timeoutSeconds);
  virtual int ReceiveToFile(const char* path, int mode, int timeoutSeconds);
  // One line through its LF into buffer (room for size - 1 bytes and a terminator, which is
  // always written when size > 0); the bytes stored, 0 when none. GetLineStop tells why it
  // stopped, so that a caller can tell a long line's first piece from a whole line.
  virtual int ReceiveLine(char* buffer, int size, int timeoutSeconds);
  enum class LineStop { kLineEnd, kRoomUsed, kPeerClosed, kTimedOut, kCancelled, kError };
  LineStop GetLineStop() const { return m_eLineStop; }
  // Reads and drops the rest of a line whose first piece filled the room (stops at its LF, a
  // close, a time-out, a cancel or an error); GetLineStop then tells which.
  void SkipRestOfLine(int timeoutSeconds);
  // While muted, waits for data and line reads do not poll IsCancelled: a protocol client
  // that has already stopped a transfer on a cancel still reads the peer's answer to it, so
  // that the next command gets its own reply.
  void SetCancelMuted(bool muted) { m_bCancelMuted = muted; }
  // Drops what is waiting to be received; 0.
  virtual int DiscardPending();
  // Receives one datagram; length is the room on entry and the bytes received on return.
  virtual int ReceiveDatagram(char* buffer, int* length, int timeoutSeconds);
  // WaitReadable on the connected socket, through OnResult (14 without a socket).
  virtual int WaitForData(long seconds, long microseconds);
  virtual int OnResult(int code);
  // After each block received into a queue or source; false stops with 97.
  virtual bool OnReceiveProgress(int64_t totalBytes);
  // After each block sent from a queue or source; false stops with 97.
  virtual bool OnSendProgress(int64_t totalBytes);
  virtual bool IsCancelled();
  // Asynchronous notifications, on the thread of the notifier's event loop.
  virtual void OnSocketEvent(int event, int error);
  virtual void OnHostByAddress(int error);
  virtual void OnHostByName(int error);

  // Time-outs in milliseconds, applied to the connected socket; stored only when that works,
  // so a new value is taken only while a socket is open.
  bool SetReceiveTimeout(int milliseconds);
  bool SetSendTimeout(int milliseconds);
  int GetReceiveTimeout() const { return m_iReceiveTimeout; }
  int GetSendTimeout() const { return m_iSendTimeout; }
  // 0 on success, -1 on failure.
  int SetNonBlocking(bool nonBlocking);
  bool IsNonBlocking() const { return m_iNonBlocking != 0; }
  int GetSendBufferSize();
  int GetReceiveBufferSize();
  int SetSendBufferSize(int bytes);
  int SetReceiveBufferSize(int bytes);
  // Any SOL_SOCKET option of the connected socket; 0 on success, -1 on failure.
  int SetOption(int option, const void* value, int length);
  int GetOption(int option, int* value);

  // True when the text is an IPv4 address in the forms inet_addr accepts (so the broadcast
  // address 255.255.255.255 counts as not dotted).
  static bool IsDottedAddress(const char* text);
  // The first address of the host (the part of name after its last "@") in dotted form.
  int ResolveHost(const char* name, char* buffer, int size);
  int ReverseLookup(const char* dottedAddress, char* buffer, int size);
  // The local host's address, or (fromSocket, or when that fails) the dotted local address of
  // the connected socket, truncated to size - 1 characters; 0.
  int GetLocalAddress(char* buffer, int size, bool fromSocket);
  bool IsConnected();
  bool HasData();
  // Closes both sockets and starts afresh.
  void Reset();
  // Asynchronous events of the connected socket (or, when there is none, of the listening
  // socket) through the notifier; the socket becomes non-blocking. 0 in every case.
  int AsyncSelect(long events);
  int AsyncHostByAddress(const char* dottedAddress);
  int AsyncHostByName(const char* name);

  unsigned int GetRemotePort() const { return m_uRemotePort; }
  unsigned int GetLocalPort() const { return m_uLocalPort; }
  unsigned int GetListenPort() const { return m_uListenPort; }
  VMSocketHandle GetSocket() const { return m_iSocket; }
  VMSocketHandle GetListenSocket() const { return m_iListenSocket; }
  const char* GetHostAddress() const { return m_achHostAddress; }
  const char* GetHostEntryBuffer() const { return m_achHostEntryBuffer; }
  VMSocketNotifier* GetNotifier() const { return m_poNotifier.get(); }

 private:
  void SetHostAddress(const char* text);
  void ApplyTimeouts(VMSocketHandle socket);
  void CloseConnected();
  void CloseListening();
  // RecvBytes on the connected socket, re-enabling read reports.
  int Recv(char* buffer, int size, int flags);
  // Waits for data with the given time-out in seconds (<= 0: the receive time-out), polling
  // IsCancelled: 0 ready, 19 time-out, 20 failure, 97 cancelled.
  int AwaitData(int timeoutSeconds);
  // Sends one block fully; false when it could not.
  bool SendBlock(const char* data, int length);

  unsigned int m_uRemotePort;
  unsigned int m_uLocalPort;
  unsigned int m_uListenPort;
  char m_achHostAddress[kHostAddressSize];
  int m_iProtocol;
  int m_iFamily;
  int m_iSocketType;
  VMSocketHandle m_iSocket;
  struct sockaddr_in m_oRemoteAddress;
  VMSocketHandle m_iListenSocket;
  struct sockaddr_in m_oListenAddress;
  int m_iNonBlocking;
  std::unique_ptr<VMSocketNotifier> m_poNotifier;
  int m_iSendTimeout;
  int m_iReceiveTimeout;
  char m_achHostEntryBuffer[kHostEntrySize];
  LineStop m_eLineStop = LineStop::kLineEnd;
  bool m_bCancelMuted = false;
};
