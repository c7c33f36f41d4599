// A connected socket client whose received bytes come from a fuzz input: the client connects
// once to a listener of this process (so that it holds a real socket), but every receive is
// served from the input and every send is swallowed. Shared by the protocol fuzz targets.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace hxfuzz {

// The loopback listener every fuzz client connects to; its accepted sockets are closed at once.
inline int ListenerPort() {
  static int port = [] {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 64);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Accepted connections are closed at once, so the backlog never fills.
    std::thread([fd] {
      for (;;) {
        int client = ::accept(fd, nullptr, nullptr);
        if (client >= 0) ::close(client);
      }
    }).detach();
    return static_cast<int>(ntohs(address.sin_port));
  }();
  return port;
}

// Mixed into a client type: receives come from the fed bytes, sends go nowhere.
template <typename Client>
class Fed : public Client {
 public:
  void Feed(const uint8_t* data, size_t size) {
    m_sInput.assign(reinterpret_cast<const char*>(data), size);
    m_uAt = 0;
  }
  int RecvBytes(int, char* buffer, int size, int flags) override {
    size_t n = std::min(static_cast<size_t>(size < 0 ? 0 : size), m_sInput.size() - m_uAt);
    std::memcpy(buffer, m_sInput.data() + m_uAt, n);
    if ((flags & MSG_PEEK) == 0) m_uAt += n;
    return static_cast<int>(n);
  }
  int SendBytes(int, const char*, int length, int) override { return length; }
  bool HasPendingData(int) override { return m_uAt < m_sInput.size(); }
  // Data or the end of the input is always there: no wait ever blocks.
  int WaitReadable(int, long, long) override { return 0; }

 private:
  std::string m_sInput;
  size_t m_uAt = 0;
};

}  // namespace hxfuzz
