/*
 * Turns epoll readiness and the results of look-up threads into messages for HandleMessage, which
 * calls the attached client's hooks. Select stores a registration per socket, Apply derives the
 * epoll watch from its armed bits, OnReady disarms what fired and delivers it, and Reenable arms
 * it again. The registrations have no lock, so these calls belong on the loop's thread; look-up
 * threads touch none of this state and post their answer to the loop instead. A client has to be
 * attached first, since messages are dropped without one.
 */
#include "net/socket/VMSocketNotifier.h"

#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/socket/VMSocketBase.h"
#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketEventLoop.h"

namespace {

// The event takes the low 16 bits and the error the high 16: kConnect (0x10) with error 111 packs
// to 0x006F0010, which LowWord and HighWord split into 0x10 and 111 again.
intptr_t MakeEventParam(long event, int error) {
  return static_cast<intptr_t>((static_cast<uint32_t>(error & 0xFFFF) << 16) | (static_cast<uint32_t>(event) & 0xFFFF));
}
int LowWord(intptr_t value) { return static_cast<int>(static_cast<uint32_t>(value) & 0xFFFF); }
int HighWord(intptr_t value) { return static_cast<int>((static_cast<uint32_t>(value) >> 16) & 0xFFFF); }

// Reading SO_ERROR also clears it, so an error handed to one report is not seen by the next read.
int SocketError(int socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

int PendingBytes(int socket) {
  int pending = 0;
  return ::ioctl(socket, FIONREAD, &pending) == 0 ? pending : 0;
}

// True when the stream has ended: a peek finds no byte and no error.
bool AtEndOfStream(int socket) {
  char c;
  // The peek leaves the byte for the client's own receive. An open stream with nothing waiting
  // gives -1, not 0, and so does not count as ended.
  return ::recv(socket, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool IsPeerConnected(int socket) {
  struct sockaddr_storage peer;
  socklen_t length = sizeof peer;
  return ::getpeername(socket, reinterpret_cast<struct sockaddr*>(&peer), &length) == 0;
}

}  // namespace

VMSocketNotifier::VMSocketNotifier(std::shared_ptr<VMSocketEventLoop> loop)
    : m_poLoop(std::move(loop)), m_poClient(nullptr), m_uNextGeneration(1), m_poLiveness(std::make_shared<Liveness>()) {
  m_poLiveness->self = this;
}

VMSocketNotifier::~VMSocketNotifier() {
  // A look-up answer still queued on the loop checks this pointer, so it must be cleared before
  // the members go. Each Forget then erases the first entry, which ends the loop below.
  m_poLiveness->self = nullptr;
  while (!m_oRegistrations.empty()) Forget(m_oRegistrations.begin()->first);
}

intptr_t VMSocketNotifier::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kMsgAttach) {
    m_poClient = reinterpret_cast<VMSocketClient*>(lParam);
    return 1;
  }
  if (m_poClient == nullptr) return 0;
  switch (message) {
    case kMsgSocketEvent: m_poClient->OnSocketEvent(LowWord(lParam), HighWord(lParam)); return 0;
    case kMsgHostByAddress: m_poClient->OnHostByAddress(HighWord(lParam)); return 0;
    case kMsgHostByName: m_poClient->OnHostByName(HighWord(lParam)); return 0;
    default: (void)wParam; return 0;
  }
}

bool VMSocketNotifier::Select(int socket, long events, bool listening) {
  if (socket < 0 || !m_poLoop || !m_poLoop->IsValid()) return false;
  if (events == 0) {
    Forget(socket);
    return true;
  }
  long armed = events;
  // A connected socket is writable at once, which OnReady would take for a finished connect. With
  // events 0x31 the mask stays 0x31 but only 0x21 is armed.
  if (!listening && IsPeerConnected(socket)) armed &= ~kConnect;  // nothing left to report
  // The fresh generation tells OnReady, if a hook called this in mid-delivery, that its remaining
  // reports belong to the old registration.
  m_oRegistrations[socket] = Registration{events, armed, listening, false, m_uNextGeneration++};
  Apply(socket);
  return true;
}

long VMSocketNotifier::GetSelected(int socket) const {
  auto it = m_oRegistrations.find(socket);
  return it != m_oRegistrations.end() ? it->second.mask : 0;
}

void VMSocketNotifier::Forget(int socket) {
  if (m_oRegistrations.erase(socket) != 0 && m_poLoop) m_poLoop->Unwatch(socket);
}

void VMSocketNotifier::Reenable(int socket, long events) {
  auto it = m_oRegistrations.find(socket);
  if (it == m_oRegistrations.end()) return;
  // Connect and close are left out because they come once. With mask 0x23, a request for kRead and
  // kOob (0x05) arms only kRead (0x01).
  long again = events & it->second.mask & ~(kConnect | kClose);
  // A suspended socket goes on even when no bit is added, because its watch has to be restored.
  if (again == 0 && !it->second.suspended) return;
  it->second.armed |= again;
  it->second.suspended = false;
  Apply(socket);
}

// Rebuilds the watch from the registration, so it must run after each change of armed or
// suspended. With kRead and kClose selected and armed it watches EPOLLIN and EPOLLRDHUP; once the
// read is reported, neither remains until Reenable.
void VMSocketNotifier::Apply(int socket) {
  auto it = m_oRegistrations.find(socket);
  if (it == m_oRegistrations.end()) return;
  const Registration& r = it->second;
  uint32_t events = 0;
  if ((r.armed & (kRead | kAccept)) != 0) events |= EPOLLIN;
  if ((r.armed & kOob) != 0) events |= EPOLLPRI;
  if ((r.armed & (kWrite | kConnect)) != 0) events |= EPOLLOUT;
  // The close is reported once the data before it has been read, so it is not watched while a
  // read report waits for its receive.
  if ((r.armed & kClose) != 0 && ((r.mask & kRead) == 0 || (r.armed & kRead) != 0)) events |= EPOLLRDHUP;
  if (r.suspended) events = 0;
  // epoll raises EPOLLERR and EPOLLHUP even for an empty mask, so only removing the watch keeps
  // the socket quiet.
  if (events == 0) {
    m_poLoop->Unwatch(socket);
  } else if (!m_poLoop->IsWatched(socket) || !m_poLoop->Modify(socket, events)) {
    m_poLoop->Watch(socket, events, [this, socket](uint32_t ready) { OnReady(socket, ready); });
  }
}

void VMSocketNotifier::OnReady(int socket, uint32_t ready) {
  auto it = m_oRegistrations.find(socket);
  if (it == m_oRegistrations.end()) return;
  Registration& r = it->second;
  const uint64_t generation = r.generation;
  // Reports are gathered first and delivered last: a hook may call Forget or Select, after which r
  // must not be used.
  std::vector<std::pair<long, int>> reports;
  const bool failed = (ready & (EPOLLERR | EPOLLHUP)) != 0;

  // A refused connection may show up as an error or hang-up, so these also finish the connect;
  // SO_ERROR tells success (0) from failure.
  if ((ready & (EPOLLOUT | EPOLLERR | EPOLLHUP)) != 0 && (r.armed & kConnect) != 0) {
    int error = SocketError(socket);
    r.armed &= ~kConnect;
    reports.emplace_back(kConnect, error);
    // EPOLLOUT can accompany a failed connect and must not be reported as room to send.
    if (error != 0) r.armed &= ~kWrite;
  }
  // Coming after the connect block, this puts kConnect before kWrite when one wake-up brings both.
  if ((ready & EPOLLOUT) != 0 && (r.armed & kWrite) != 0) {
    r.armed &= ~kWrite;
    reports.emplace_back(kWrite, 0);
  }
  if (r.listening) {
    if ((ready & EPOLLIN) != 0 && (r.armed & kAccept) != 0) {
      r.armed &= ~kAccept;
      reports.emplace_back(kAccept, 0);
    }
  } else {
    if ((ready & EPOLLPRI) != 0 && (r.armed & kOob) != 0) {
      r.armed &= ~kOob;
      reports.emplace_back(kOob, 0);
    }
    if ((ready & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0) {
      // Unread bytes take precedence over the end, so a peer that sends and then closes gives a
      // read report first and the close in a later pass.
      bool pending = PendingBytes(socket) > 0;
      // Plain EPOLLIN with no bytes may be a stale wake-up, so the peek has to confirm the end.
      bool ended = !pending && ((ready & (EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0 || AtEndOfStream(socket));
      if (pending) {
        if ((r.armed & kRead) != 0) {
          r.armed &= ~kRead;
          reports.emplace_back(kRead, 0);
        }
      } else if (ended && (r.mask & kClose) != 0) {
        if ((r.armed & kClose) != 0) reports.emplace_back(kClose, SocketError(socket));
        // Clearing the mask too keeps a later Reenable from arming reads on a stream that stays
        // readable at its end.
        r.mask &= ~(kRead | kOob | kClose);  // nothing more comes after the close
        r.armed &= ~(kRead | kOob | kClose);
      } else if (ended && (r.armed & kRead) != 0) {
        // Without a close report the end is a last read report: its receive sees the end.
        r.mask &= ~kRead;
        r.armed &= ~kRead;
        reports.emplace_back(kRead, 0);
      }
    }
  }
  // Nothing armed matched, yet the error or hang-up would keep waking the loop.
  if (reports.empty() && failed) r.suspended = true;
  // The watch is updated before the hooks run, so that a Reenable made inside a hook is not
  // overwritten.
  Apply(socket);

  for (const auto& report : reports) {
    auto again = m_oRegistrations.find(socket);
    // A hook may have dropped or reselected the socket; the rest of the batch is then void.
    if (again == m_oRegistrations.end() || again->second.generation != generation) break;
    HandleMessage(kMsgSocketEvent, static_cast<uintptr_t>(socket), MakeEventParam(report.first, report.second));
  }
}

void VMSocketNotifier::LookupByName(const char* host, char* buffer, int size) {
  StartLookup(true, hx::net::HostPart(host), buffer, size);
}

void VMSocketNotifier::LookupByAddress(const char* dotted, char* buffer, int size) {
  StartLookup(false, dotted, buffer, size);
}

void VMSocketNotifier::StartLookup(bool byName, const char* text, char* buffer, int size) {
  // The thread outlives this call, so it works on its own copy of the text; null becomes an empty
  // query.
  std::string query = text != nullptr ? text : "";
  // Weak references keep a slow look-up from prolonging the life of the loop or the notifier; its
  // answer is dropped if either is gone.
  std::weak_ptr<VMSocketEventLoop> loop = m_poLoop;
  std::weak_ptr<Liveness> alive = m_poLiveness;
  std::thread([byName, query, loop, alive, buffer, size]() {
    char result[1024] = "";
    int code = byName ? hx::net::ResolveToDotted(query.c_str(), result, sizeof result)
                      : hx::net::ReverseToName(query.c_str(), result, sizeof result);
    int error = code == 0 ? 0 : 6;
    std::string answer = code == 0 ? result : "";
    if (auto target = loop.lock()) {
      target->Post([byName, answer, alive, buffer, size, error]() {
        auto liveness = alive.lock();
        // This test comes before the copy because the buffer is only promised to live as long as
        // the notifier.
        if (!liveness || liveness->self == nullptr) return;
        if (buffer != nullptr && size > 0) {
          size_t n = answer.size() < static_cast<size_t>(size) ? answer.size() : static_cast<size_t>(size) - 1;
          std::memcpy(buffer, answer.data(), n);
          buffer[n] = '\0';
        }
        liveness->self->HandleMessage(byName ? kMsgHostByName : kMsgHostByAddress, 0, MakeEventParam(0, error));
      });
    }
  }).detach();
}
