#pragma once
// Turns asynchronous socket notifications into calls of a client's virtual hooks, on the thread
// that made the notifier, through that thread's VMSocketEventLoop. It stands in for a hidden
// notification window: HandleMessage is its window procedure and keeps the message numbers.
//
// Selected events follow the re-enabling rule of asynchronous sockets: each event is reported
// once and then again only after the matching call (a receive re-enables kRead and kOob, an
// accept kAccept, a send that would block kWrite); kConnect and kClose come at most once.
#include <cstdint>
#include <memory>
#include <unordered_map>

class VMSocketClient;
class VMSocketEventLoop;

class VMSocketNotifier {
 public:
  static constexpr uint32_t kMsgAttach = 0x47F;         // lParam: the client
  static constexpr uint32_t kMsgSocketEvent = 0x480;    // wParam: socket; lParam: event | error << 16
  static constexpr uint32_t kMsgHostByAddress = 0x481;  // lParam: error << 16
  static constexpr uint32_t kMsgHostByName = 0x482;     // lParam: error << 16

  // Event bits of AsyncSelect.
  static constexpr long kRead = 0x01;
  static constexpr long kWrite = 0x02;
  static constexpr long kOob = 0x04;
  static constexpr long kAccept = 0x08;
  static constexpr long kConnect = 0x10;
  static constexpr long kClose = 0x20;

  explicit VMSocketNotifier(std::shared_ptr<VMSocketEventLoop> loop);
  VMSocketNotifier(const VMSocketNotifier&) = delete;
  VMSocketNotifier& operator=(const VMSocketNotifier&) = delete;
  ~VMSocketNotifier();

  // The window procedure: kMsgAttach stores the client and returns 1; with a client stored the
  // other three call OnSocketEvent, OnHostByAddress or OnHostByName and return 0.
  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  VMSocketClient* GetClient() const { return m_poClient; }
  const std::shared_ptr<VMSocketEventLoop>& GetLoop() const { return m_poLoop; }

  // Reports the events of the mask for the socket (0 ends the reports). True when watched.
  bool Select(int socket, long events, bool listening);
  long GetSelected(int socket) const;
  // Stops every report for the socket; call before it is closed.
  void Forget(int socket);
  // Arms the events again (only those that were selected).
  void Reenable(int socket, long events);

  // Look-ups on a worker thread; the result text (the dotted address, or the host name) is
  // copied into buffer on the loop's thread before the hook runs, with error 0, or 6 when
  // nothing was found. The buffer must live as long as the notifier.
  void LookupByName(const char* host, char* buffer, int size);
  void LookupByAddress(const char* dotted, char* buffer, int size);

 private:
  struct Registration {
    long mask;
    long armed;
    bool listening;
    bool suspended;  // an error or hang-up nobody asked for: quiet until re-enabled
    uint64_t generation;
  };
  struct Liveness {
    VMSocketNotifier* self;
  };
  void Apply(int socket);
  void OnReady(int socket, uint32_t epollEvents);
  void StartLookup(bool byName, const char* text, char* buffer, int size);

  std::shared_ptr<VMSocketEventLoop> m_poLoop;
  VMSocketClient* m_poClient;
  std::unordered_map<int, Registration> m_oRegistrations;
  uint64_t m_uNextGeneration;
  std::shared_ptr<Liveness> m_poLiveness;
};
