#pragma once
// A small event loop of our own that drives asynchronous socket notifications on the thread
// that owns it. Each thread has at most one (Current). Descriptors are watched with epoll; tasks
// posted from any thread run on the owning thread the next time the loop runs.
//
// A host with an event loop of its own keeps it running by watching GetDescriptor (readable
// whenever RunOnce has work) and calling RunOnce(0) when it becomes readable. Nothing here is
// needed by the blocking socket calls, which work with no event loop at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class VMSocketEventLoop {
 public:
  using Handler = std::function<void(uint32_t epollEvents)>;
  using Task = std::function<void()>;

  // The calling thread's loop, made on first use.
  static std::shared_ptr<VMSocketEventLoop> Current();

  VMSocketEventLoop();
  VMSocketEventLoop(const VMSocketEventLoop&) = delete;
  VMSocketEventLoop& operator=(const VMSocketEventLoop&) = delete;
  ~VMSocketEventLoop();

  bool IsValid() const { return m_iEpoll != -1 && m_iWake != -1; }
  int GetDescriptor() const { return m_iEpoll; }

  // Watches fd for the epoll events (level-triggered); replaces an earlier watch of fd. Owning
  // thread only.
  bool Watch(int fd, uint32_t events, Handler handler);
  bool Modify(int fd, uint32_t events);
  void Unwatch(int fd);
  bool IsWatched(int fd) const { return m_oWatches.count(fd) != 0; }

  // Thread-safe: runs the task on the owning thread during a later RunOnce.
  void Post(Task task);

  // Waits up to timeoutMilliseconds (-1: no limit) for work and dispatches what is ready.
  // Returns the number of handlers and tasks run, -1 when the wait failed.
  int RunOnce(int timeoutMilliseconds);
  // Runs until done() is true or the time is up; true when done() became true.
  bool RunUntil(const std::function<bool()>& done, int timeoutMilliseconds);

 private:
  struct WatchEntry {
    uint64_t token;
    Handler handler;
  };
  int RunPostedTasks();

  int m_iEpoll;
  int m_iWake;  // eventfd that Post signals
  uint64_t m_uNextToken;
  std::unordered_map<int, WatchEntry> m_oWatches;
  std::unordered_map<uint64_t, int> m_oTokens;  // token -> fd, so a stale event is recognised
  std::mutex m_oTaskLock;
  std::vector<Task> m_oTasks;
};
