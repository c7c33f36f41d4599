/*
 * Passes each trace text as one datagram over a Unix-domain socket. Sender and viewer both build
 * the path with TraceSocketPath and the address with MakeAddress, so a name that yields no path
 * fails on either side. SendToTraceViewer opens and closes a descriptor for each call, while
 * TraceViewerSocket keeps one bound from Listen to Close, and Receive returns false outside that
 * span. The inode recorded after binding lets Close recognise its own socket file.
 */
#include "platform/TraceSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Paths.h"

namespace hx {
namespace {

bool MakeAddress(const std::string& path, sockaddr_un* address) {
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path as long as sun_path is already refused. An empty
  // path, which is how TraceSocketPath reports failure, is refused here as well.
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The viewer's socket must be ours and closed to everybody else.
bool IsPrivateSocket(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link fails the S_ISSOCK test even when it points
  // at a socket.
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISSOCK(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string TraceSocketPath(std::string_view viewerName) {
  // A slash would let the name lead out of the runtime directory.
  if (viewerName.empty() || viewerName.find('/') != std::string_view::npos) return std::string();
  std::string dir = RuntimeDirectory(false);
  if (dir.empty()) return dir;
  std::string path = dir + "/" + std::string(viewerName);
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return std::string();
  return path;
}

bool SendToTraceViewer(std::string_view viewerName, const void* data, size_t size) {
  std::string path = TraceSocketPath(viewerName);
  sockaddr_un address;
  if (!MakeAddress(path, &address) || !IsPrivateSocket(path)) return false;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ssize_t n;
  do {
    // A full receive queue makes the call fail at once instead of blocking, and a vanished peer
    // raises no SIGPIPE.
    n = sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(size);
}

TraceViewerSocket::~TraceViewerSocket() { Close(); }

bool TraceViewerSocket::Listen(std::string_view viewerName) {
  Close();
  if (RuntimeDirectory(true).empty()) {
    errno = EACCES;
    return false;
  }
  std::string path = TraceSocketPath(viewerName);
  sockaddr_un address;
  if (!MakeAddress(path, &address)) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  // bind fails on an existing path, so an old socket file goes first. Anything that is not a
  // socket stays and makes bind fail.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0) {
    // close may change errno, and the caller is to see why bind or chmod failed.
    int err = errno;
    close(fd);
    errno = err;
    return false;
  }
  m_iFd = fd;
  m_sPath = path;
  m_ulInode = lstat(path.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
  return true;
}

bool TraceViewerSocket::Receive(std::string* out, int timeoutMs) {
  if (m_iFd < 0) return false;
  pollfd p{m_iFd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  // recv cuts a datagram longer than this buffer. An empty datagram gives n == 0 and counts as
  // received.
  std::vector<char> buffer(65536);
  ssize_t n = recv(m_iFd, buffer.data(), buffer.size(), 0);
  if (n < 0) return false;
  if (out) out->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

void TraceViewerSocket::Close() {
  if (m_iFd < 0) return;
  close(m_iFd);
  m_iFd = -1;
  struct stat st;
  if (lstat(m_sPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && static_cast<unsigned long>(st.st_ino) == m_ulInode)
    unlink(m_sPath.c_str());
  m_sPath.clear();
}

}  // namespace hx
