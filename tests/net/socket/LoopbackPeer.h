#pragma once
// A scripted peer on 127.0.0.1 for the socket tests: it listens on a free port and, on a thread
// of its own, accepts one client and plays a script against it. Every wait has a time-out, so a
// failing test never hangs; the destructor joins the thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace nettest {

constexpr int kPeerWaitMs = 10000;  // the longest any peer step waits

// A listening socket on 127.0.0.1 with a free port; -1 on failure.
inline int ListenLoopback(uint16_t* port, int backlog = 8) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
inline uint16_t UnusedPort() {
  uint16_t port = 0;
  int fd = ListenLoopback(&port);
  if (fd >= 0) ::close(fd);
  return port;
}

class PeerConnection {
 public:
  explicit PeerConnection(int fd) : m_fd(fd) {}
  ~PeerConnection() { Close(); }
  int Fd() const { return m_fd; }

  bool Send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      if (!WaitFor(POLLOUT, kPeerWaitMs)) return false;
      ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Up to count bytes; fewer when the client closes or nothing comes for timeoutMs.
  std::string Receive(size_t count, int timeoutMs = kPeerWaitMs) {
    std::string out;
    char block[65536];
    while (out.size() < count) {
      if (!WaitFor(POLLIN, timeoutMs)) break;
      size_t want = count - out.size() < sizeof block ? count - out.size() : sizeof block;
      ssize_t n = ::recv(m_fd, block, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(block, static_cast<size_t>(n));
    }
    return out;
  }

  // Everything until the client closes (or nothing comes for timeoutMs).
  std::string ReceiveAll(int timeoutMs = kPeerWaitMs) { return Receive(SIZE_MAX, timeoutMs); }

  // Reads and drops everything until the client closes; the number of bytes.
  uint64_t Drain(int timeoutMs = kPeerWaitMs) {
    uint64_t total = 0;
    char block[65536];
    for (;;) {
      if (!WaitFor(POLLIN, timeoutMs)) break;
      ssize_t n = ::recv(m_fd, block, sizeof block, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<uint64_t>(n);
    }
    return total;
  }

  // True once the client has closed its side (within timeoutMs).
  bool WaitForClientClose(int timeoutMs = kPeerWaitMs) {
    char block[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!WaitFor(POLLIN, timeoutMs)) return false;
      ssize_t n = ::recv(m_fd, block, sizeof block, 0);
      if (n == 0) return true;
      if (n < 0 && errno != EINTR) return true;
    }
    return false;
  }

  void ShutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  bool WaitFor(short events, int timeoutMs) {
    struct pollfd p = {m_fd, events, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }

 private:
  int m_fd;
};

class LoopbackPeer {
 public:
  using Script = std::function<void(PeerConnection&)>;

  explicit LoopbackPeer(Script script) {
    m_listen = ListenLoopback(&m_port);
    m_thread = std::thread([this, script = std::move(script)]() {
      if (m_listen < 0) return;
      struct pollfd p = {m_listen, POLLIN, 0};
      if (::poll(&p, 1, kPeerWaitMs) <= 0) return;
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      m_accepted = true;
      PeerConnection connection(fd);
      script(connection);
    });
  }
  ~LoopbackPeer() {
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  uint16_t Port() const { return m_port; }
  bool Ok() const { return m_listen >= 0; }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  bool Accepted() const { return m_accepted; }

 private:
  uint16_t m_port = 0;
  int m_listen = -1;
  std::atomic<bool> m_accepted{false};
  std::thread m_thread;
};

}  // namespace nettest
