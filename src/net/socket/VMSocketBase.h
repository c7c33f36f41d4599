#pragma once
// The thin virtual layer over the raw socket calls, so that a subclass can intercept them.
// Every call runs on the caller's thread and blocks it.

using VMSocketHandle = int;
constexpr VMSocketHandle kInvalidSocket = -1;

class VMSocketBase {
 public:
  VMSocketBase() = default;
  VMSocketBase(const VMSocketBase&) = delete;
  VMSocketBase& operator=(const VMSocketBase&) = delete;
  virtual ~VMSocketBase();

  // Called after a stream connection is made; 0 goes on with the connection, anything else is
  // an error code and makes the caller close the socket.
  virtual int OnConnected(VMSocketHandle socket, const char* host);
  virtual int CloseSocket(VMSocketHandle socket);
  virtual int ShutdownSocket(VMSocketHandle socket, int how);
  // recv: the bytes received, 0 when the peer closed, -1 on error (errno tells which).
  virtual int RecvBytes(VMSocketHandle socket, char* buffer, int size, int flags);
  // send, never raising SIGPIPE: the bytes sent, -1 on error.
  virtual int SendBytes(VMSocketHandle socket, const char* data, int length, int flags);
  // True when bytes are waiting to be received.
  virtual bool HasPendingData(VMSocketHandle socket);
  // 0 when the socket became readable (data, end of stream or an error condition), 1 when the
  // time-out expired, -1 when the wait failed (also for a negative time-out).
  virtual int WaitReadable(VMSocketHandle socket, long seconds, long microseconds);
};

namespace hx::net {
// poll on one descriptor for the given events. 0 ready, 1 time-out, -1 failure. A negative
// time-out fails; EINTR is retried with the time that is left.
int PollOne(int fd, short events, long long timeoutMilliseconds);
// Milliseconds of a seconds/microseconds pair, rounded up; -1 when either is negative.
long long ToMilliseconds(long seconds, long microseconds);
// The host part of a name: the text after its last "@" (an "@" in the first position is not
// looked for).
const char* HostPart(const char* name);
// Resolves a host name (IPv4) to its first address in dotted form: 0, 6 when not found, 34 when
// the text and its terminator do not fit.
int ResolveToDotted(const char* host, char* buffer, int size);
// The official name of a dotted IPv4 address: 0, 6 when not found, 34 when it does not fit.
int ReverseToName(const char* dotted, char* buffer, int size);
}  // namespace hx::net
