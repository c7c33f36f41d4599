#pragma once
// VMGrowableThreadPool: runs queued jobs (VMThreadPoolRunnableBase with a 32-bit
// argument) on workers whose number grows on demand up to a maximum and shrinks back to
// the minimum when workers stay idle. Every step writes its trace line (the thread id is
// the Linux thread id) to the pool trace sink: standard output unless a test replaced it.
//
// Counting: the idle-threads semaphore holds one count per worker free to take a job;
// Dispatch consumes one or grows the pool, and the pending-jobs semaphore wakes one worker
// per queued job. A worker that times out above the minimum first takes one idle count
// without waiting: when it gets none, a dispatch is counting on it and it stays, so no
// accepted job is left without a worker.
//
// Locks: the pool lock (thread count, creation, removal, thread table), inside it a
// list's own lock; jobs run with no pool lock held. Kernel-object failures throw the
// pool error (see ThreadPoolKernel.h).
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runtime/threads/ThreadPoolKernel.h"
#include "runtime/threads/ThreadPoolRunnable.h"

constexpr const char* kPoolSource = "Utilities/InterpreterCore/VMThreadPool/VMThreadPoolGrowableThreadPool";
constexpr const char* kListSource = "Utilities/InterpreterCore/VMThreadPool/VMThreadPoolLinkedLists";

// Where the trace lines go; null puts back standard output.
using VMThreadPoolTraceSink = std::function<void(const std::string&)>;
void SetThreadPoolTraceSink(VMThreadPoolTraceSink sink);
// Formats one trace line (printf rules) and sends it to the sink.
void VMThreadPoolTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <typename T>
class VMThreadPoolLinkedList {
 public:
  struct Node {
    Node* next;
    Node* prev;
    virtual ~Node() = default;
    virtual void Store(const T& value) = 0;
    virtual void Read(T& value) const = 0;
  };
  struct DataNode : Node {
    T value{};
    void Store(const T& v) override { value = v; }
    void Read(T& v) const override { v = value; }
  };
  struct SentinelNode : Node {
    void Store(const T&) override { VMThreadPoolRaiseError(hx::ERROR_ACCESS_DENIED, kListSource, 56); }
    void Read(T&) const override { VMThreadPoolRaiseError(hx::ERROR_ACCESS_DENIED, kListSource, 62); }
  };

  VMThreadPoolLinkedList() : m_oItems(0, 0x7FFFFFFF) {
    Empty(m_oList);
    Empty(m_oReuse);
  }
  ~VMThreadPoolLinkedList() {
    FreeAll(m_oList);
    FreeAll(m_oReuse);
  }
  VMThreadPoolLinkedList(const VMThreadPoolLinkedList&) = delete;
  VMThreadPoolLinkedList& operator=(const VMThreadPoolLinkedList&) = delete;

  // A node holding value at the tail; one more count on the list's semaphore.
  void Append(const T& value) {
    {
      VMThreadPoolAutoLock lock(m_oLock);
      Node* node = TakeNode(value);
      LinkBefore(node, &m_oList);
    }
    m_oItems.Release(1);
  }
  // The first value off the list (its node kept for reuse); false when empty.
  bool TakeFirst(T& value) {
    VMThreadPoolAutoLock lock(m_oLock);
    if (m_oList.next == &m_oList) return false;
    Node* node = m_oList.next;
    node->Read(value);
    Recycle(node);
    return true;
  }
  // Unlinks the last node whose value matches; false when none does.
  template <typename Match>
  bool RemoveLast(Match match) {
    VMThreadPoolAutoLock lock(m_oLock);
    for (Node* n = m_oList.prev; n != &m_oList; n = n->prev) {
      T value;
      n->Read(value);
      if (match(value)) {
        Recycle(n);
        return true;
      }
    }
    return false;
  }
  VMThreadPoolSemaphore& Items() { return m_oItems; }
  VMThreadPoolCriticalSection& Lock() { return m_oLock; }
  uint32_t m_dwLastWait = 0;

 private:
  static void Empty(Node& sentinel) { sentinel.next = sentinel.prev = &sentinel; }
  static void Unlink(Node* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
  }
  static void LinkBefore(Node* n, Node* at) {
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
  }
  static void FreeAll(Node& sentinel) {
    for (Node* n = sentinel.next; n != &sentinel;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    Empty(sentinel);
  }
  Node* TakeNode(const T& value) {
    Node* node;
    if (m_oReuse.next != &m_oReuse) {
      node = m_oReuse.next;
      Unlink(node);
    } else {
      node = new (std::nothrow) DataNode;
      if (!node) VMThreadPoolRaiseError(hx::ERROR_OUTOFMEMORY, kListSource, 161);
    }
    node->Store(value);
    return node;
  }
  void Recycle(Node* node) {
    Unlink(node);
    LinkBefore(node, &m_oReuse);
  }

  SentinelNode m_oList;
  SentinelNode m_oReuse;
  VMThreadPoolCriticalSection m_oLock;
  VMThreadPoolSemaphore m_oItems;
};

class VMThreadPoolBase {
 public:
  virtual ~VMThreadPoolBase() = default;
  virtual bool Dispatch(VMThreadPoolRunnableBase* runnable, uint32_t argument) = 0;
};

class VMGrowableThreadPool : public VMThreadPoolBase, public VMThreadPoolThreadHandler {
 public:
  VMGrowableThreadPool(int minimumThreads, int maximumThreads, int idleTimeoutMs);
  ~VMGrowableThreadPool() override;

  bool Dispatch(VMThreadPoolRunnableBase* runnable, uint32_t argument) override;
  uint32_t VMThreadPoolThreadHandlerProc() override;

  class VMThreadPoolDispatchRecord {
   public:
    VMThreadPoolRunnableBase* m_poRunnable = nullptr;
    uint32_t m_dwArgument = 0;
    bool operator==(const VMThreadPoolDispatchRecord& other) const { return m_poRunnable == other.m_poRunnable; }
  };

  uint32_t GetThreadCount();

  // A fault seam for tests: when set, Dispatch calls it in place of releasing the
  // pending-jobs count, with the release it would make. Set it before dispatching.
  using PendingSignal = std::function<bool(const std::function<bool()>& release)>;
  void SetPendingSignalForTest(PendingSignal seam) { m_fnPendingSignal = std::move(seam); }

 private:
  struct ThreadEntry {
    bool inUse = false;
    uint32_t threadId = 0;
    VMThreadPoolThread* thread = nullptr;
  };
  // Creates one suspended worker, registers it and starts it; false when it cannot be
  // made (the constructor raises instead).
  bool CreateWorker(bool raise);
  // Takes the calling worker out of the table and the thread list; true when its thread
  // object was found there and deleted.
  bool RemoveSelf();
  void RunRecord(const VMThreadPoolDispatchRecord& record);

  VMThreadPoolCriticalSection m_oPoolLock;
  VMThreadPoolSysEvent m_oExitEvent;
  uint32_t m_dwIdleTimeout;
  std::vector<ThreadEntry> m_vThreadTable;
  VMThreadPoolLinkedList<VMThreadPoolDispatchRecord> m_oJobs;
  VMThreadPoolSemaphore m_oPendingJobs;
  int m_iMinThreads;
  int m_iMaxThreads;
  int m_iThreadCount = 0;
  VMThreadPoolLinkedList<VMThreadPoolThread*> m_oThreads;
  VMThreadPoolSemaphore m_oIdleThreads;
  PendingSignal m_fnPendingSignal;
};
