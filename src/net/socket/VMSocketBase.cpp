/*
 * Puts the raw descriptor calls behind virtual methods and adds free helpers for timed waits and
 * IPv4 name lookups. A read wait goes from WaitReadable through ToMilliseconds to PollOne.
 * Receives, sends and waits interrupted by a signal are repeated here, so callers need no EINTR
 * handling around them.
 */
#include "net/socket/VMSocketBase.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace hx::net {

// Rounding up keeps a tiny wait from becoming a mere poll: 0 s and 1 µs give (1 + 999) / 1000 = 1
// ms.
long long ToMilliseconds(long seconds, long microseconds) {
  if (seconds < 0 || microseconds < 0) return -1;
  return static_cast<long long>(seconds) * 1000 + (static_cast<long long>(microseconds) + 999) / 1000;
}

int PollOne(int fd, short events, long long timeoutMilliseconds) {
  if (fd < 0 || timeoutMilliseconds < 0) return -1;
  // The steady clock ignores changes of the system time, and since left is taken anew from this
  // deadline, signals cannot lengthen the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  long long left = timeoutMilliseconds;
  for (;;) {
    struct pollfd p = {fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(left > INT_MAX ? INT_MAX : left));
    if (r > 0) return (p.revents & POLLNVAL) != 0 ? -1 : 0;
    if (r < 0 && errno != EINTR) return -1;
    left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A wait longer than INT_MAX ms is polled in parts, so a poll that ran out counts as the
    // time-out only when nothing is left.
    if (r == 0 && left <= 0) return 1;
    if (left < 0) left = 0;
  }
}

const char* HostPart(const char* name) {
  if (name == nullptr || *name == '\0') return name;
  // "user@host" gives "host", while "@host" comes back whole.
  const char* at = std::strrchr(name + 1, '@');
  return at != nullptr ? at + 1 : name;
}

namespace {
int CopyResult(const char* text, char* buffer, int size) {
  size_t n = std::strlen(text);
  if (buffer == nullptr || size <= 0 || n + 1 > static_cast<size_t>(size)) return 34;
  std::memcpy(buffer, text, n + 1);
  return 0;
}
}  // namespace

int ResolveToDotted(const char* host, char* buffer, int size) {
  if (host == nullptr || *host == '\0') return 6;
  struct addrinfo hints = {};
  // Asking for AF_INET alone is what makes the cast of ai_addr to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return 6;
  char text[INET_ADDRSTRLEN] = "";
  const auto* address = reinterpret_cast<const struct sockaddr_in*>(found->ai_addr);
  bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  ::freeaddrinfo(found);
  return ok ? CopyResult(text, buffer, size) : 6;
}

int ReverseToName(const char* dotted, char* buffer, int size) {
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  if (dotted == nullptr) return 6;
  address.sin_addr.s_addr = ::inet_addr(dotted);
  if (address.sin_addr.s_addr == INADDR_NONE) return 6;
  char name[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail instead of giving its digits back as the
  // name.
  if (::getnameinfo(reinterpret_cast<const struct sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0) {
    return 6;
  }
  return CopyResult(name, buffer, size);
}

}  // namespace hx::net

VMSocketBase::~VMSocketBase() = default;

int VMSocketBase::OnConnected(VMSocketHandle, const char*) { return 0; }

int VMSocketBase::CloseSocket(VMSocketHandle socket) { return ::close(socket); }

int VMSocketBase::ShutdownSocket(VMSocketHandle socket, int how) { return ::shutdown(socket, how); }

int VMSocketBase::RecvBytes(VMSocketHandle socket, char* buffer, int size, int flags) {
  if (buffer == nullptr || size < 0) {
    errno = EINVAL;
    return -1;
  }
  for (;;) {
    ssize_t n = ::recv(socket, buffer, static_cast<size_t>(size), flags);
    if (n >= 0 || errno != EINTR) return static_cast<int>(n);
  }
}

int VMSocketBase::SendBytes(VMSocketHandle socket, const char* data, int length, int flags) {
  if (data == nullptr || length < 0) {
    errno = EINVAL;
    return -1;
  }
  for (;;) {
    ssize_t n = ::send(socket, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return static_cast<int>(n);
  }
}

bool VMSocketBase::HasPendingData(VMSocketHandle socket) {
  int pending = 0;
  // An ended stream has no bytes to count, so it gives false here though WaitReadable reports it
  // as ready.
  return ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0;
}

int VMSocketBase::WaitReadable(VMSocketHandle socket, long seconds, long microseconds) {
  long long ms = hx::net::ToMilliseconds(seconds, microseconds);
  if (ms < 0) return -1;
  return hx::net::PollOne(socket, POLLIN, ms);
}
