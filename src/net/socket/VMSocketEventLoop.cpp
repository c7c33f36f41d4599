/*
 * Waits on one epoll instance for watched descriptors and for an eventfd that other threads
 * signal, then runs the matching handlers and posted tasks on the calling thread. Each watch gets
 * a fresh token, which epoll hands back in place of the descriptor, and two maps lead from token
 * to descriptor to handler. Only the task list is locked, so the watch maps belong to one thread.
 */
#include "net/socket/VMSocketEventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {
constexpr uint64_t kWakeToken = 0;
}  // namespace

std::shared_ptr<VMSocketEventLoop> VMSocketEventLoop::Current() {
  thread_local std::shared_ptr<VMSocketEventLoop> loop = std::make_shared<VMSocketEventLoop>();
  return loop;
}

VMSocketEventLoop::VMSocketEventLoop()
    : m_iEpoll(::epoll_create1(EPOLL_CLOEXEC)), m_iWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_uNextToken(1) {
  if (m_iEpoll != -1 && m_iWake != -1) {
    struct epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeToken;
    ::epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, m_iWake, &ev);
  }
}

VMSocketEventLoop::~VMSocketEventLoop() {
  if (m_iWake != -1) ::close(m_iWake);
  if (m_iEpoll != -1) ::close(m_iEpoll);
}

// Drops an earlier watch first, so if epoll_ctl then refuses the descriptor, the old handler is
// gone too.
bool VMSocketEventLoop::Watch(int fd, uint32_t events, Handler handler) {
  if (!IsValid() || fd < 0) return false;
  Unwatch(fd);
  uint64_t token = m_uNextToken++;
  struct epoll_event ev = {};
  ev.events = events;
  ev.data.u64 = token;
  if (::epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  m_oWatches[fd] = WatchEntry{token, std::move(handler)};
  m_oTokens[token] = fd;
  return true;
}

bool VMSocketEventLoop::Modify(int fd, uint32_t events) {
  auto it = m_oWatches.find(fd);
  if (it == m_oWatches.end()) return false;
  struct epoll_event ev = {};
  ev.events = events;
  // Keeps the token, so events already fetched still reach the handler.
  ev.data.u64 = it->second.token;
  return ::epoll_ctl(m_iEpoll, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void VMSocketEventLoop::Unwatch(int fd) {
  auto it = m_oWatches.find(fd);
  if (it == m_oWatches.end()) return;
  ::epoll_ctl(m_iEpoll, EPOLL_CTL_DEL, fd, nullptr);  // fails harmlessly when fd is already closed
  m_oTokens.erase(it->second.token);
  m_oWatches.erase(it);
}

void VMSocketEventLoop::Post(Task task) {
  {
    std::lock_guard<std::mutex> lock(m_oTaskLock);
    m_oTasks.push_back(std::move(task));
  }
  // Signalled after the task is queued, so the woken thread finds it. Several signals before a
  // pass add up in one counter.
  uint64_t one = 1;
  if (m_iWake != -1) {
    ssize_t ignored = ::write(m_iWake, &one, sizeof one);
    (void)ignored;
  }
}

int VMSocketEventLoop::RunPostedTasks() {
  uint64_t count;
  // Emptied before the list is taken: a Post after the swap then leaves the eventfd readable for
  // the next pass. In the other order its signal could be swallowed while its task stayed queued.
  while (::read(m_iWake, &count, sizeof count) > 0) {
  }
  std::vector<Task> tasks;
  {
    std::lock_guard<std::mutex> lock(m_oTaskLock);
    tasks.swap(m_oTasks);
  }
  // Run outside the lock, so a task may call Post itself; the new task waits for a later pass.
  for (Task& task : tasks) task();
  return static_cast<int>(tasks.size());
}

int VMSocketEventLoop::RunOnce(int timeoutMilliseconds) {
  if (!IsValid()) return -1;
  struct epoll_event events[32];
  int n;
  do {
    n = ::epoll_wait(m_iEpoll, events, 32, timeoutMilliseconds);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  int dispatched = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t token = events[i].data.u64;
    if (token == kWakeToken) {
      dispatched += RunPostedTasks();
      continue;
    }
    // A handler run earlier in this batch may have removed or replaced this watch.
    auto t = m_oTokens.find(token);
    // Say descriptor 7 was watched as token 5, then closed and watched again as token 6 within
    // this batch: the pending event still carries 5 and finds nothing here.
    if (t == m_oTokens.end()) continue;
    auto w = m_oWatches.find(t->second);
    if (w == m_oWatches.end() || w->second.token != token) continue;
    Handler handler = w->second.handler;  // a copy: the handler may unwatch itself
    handler(events[i].events);
    ++dispatched;
  }
  return dispatched;
}

bool VMSocketEventLoop::RunUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // Time left is cut to whole milliseconds, so 0.6 ms counts as 0 and done gets its last check.
    if (left <= 0) return done();
    if (RunOnce(static_cast<int>(left)) < 0) return done();
  }
  return true;
}
