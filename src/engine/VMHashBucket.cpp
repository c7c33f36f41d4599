#include "engine/VMHashBucket.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "engine/VMException.h"

namespace vmhash {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* MapZeroed(size_t bytes) noexcept {
  size_t mapped = MappedSize(bytes);
  void* p = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Aligned to a huge page; the rest of the mapping goes back.
  auto start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (start + kHugePage > aligned) munmap(reinterpret_cast<void*>(aligned + mapped), start + kHugePage - aligned);
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void Unmap(void* p, size_t bytes) noexcept {
  if (p) munmap(p, MappedSize(bytes));
}

}  // namespace vmhash

namespace {

#if HX_NODE_POOL
using FreeNode = vmhash::PoolFreeNode;
static_assert(sizeof(FreeNode) <= sizeof(VMHashNode), "a free node fits in a node");
constexpr size_t kNodesPerChunk = 512;
constexpr size_t kSmallChunksPerThread = 8;
constexpr size_t kLargeChunkBytes = size_t{2} << 20;
thread_local size_t t_szChunks = 0;  // chunks this thread has taken from the system

// Every chunk stays reachable from here (so leak checkers see the free nodes as held).
std::mutex g_oChunkMutex;
std::vector<void*>* g_pvChunks = nullptr;
// Free lists of threads that have ended: every script run is a thread of its own, so a
// list left with its thread would keep each run's peak map memory for nobody. The lists
// are kept whole (linked through their first nodes): handing one back is constant time,
// however many nodes a large map left on it.
FreeNode* g_poEndedLists = nullptr;
thread_local bool t_bEnded = false;

void HandBackList(FreeNode* head) {
  if (!head) return;
  std::lock_guard<std::mutex> lock(g_oChunkMutex);
  head->m_poNextList = g_poEndedLists;
  g_poEndedLists = head;
}

// Made at a thread's first chunk; at the thread's end its free nodes go to the shared list.
struct ThreadNodes {
  ~ThreadNodes() {
    HandBackList(vmhash::t_oNodePool.m_poFree);
    vmhash::t_oNodePool.m_poFree = nullptr;
    t_bEnded = true;
  }
};
thread_local ThreadNodes t_oThreadNodes;

FreeNode* NewChunk() {
  (void)&t_oThreadNodes;
  {
    std::lock_guard<std::mutex> lock(g_oChunkMutex);
    if (FreeNode* ended = g_poEndedLists) {
      g_poEndedLists = ended->m_poNextList;
      return ended;
    }
  }
  // A thread that has filled a few chunks holds a large map: its further chunks are
  // huge-page mappings (one fault instead of hundreds as they fill).
  bool large = t_szChunks >= kSmallChunksPerThread;
  size_t nodes = large ? kLargeChunkBytes / sizeof(VMHashNode) : kNodesPerChunk;
  void* chunk = large ? vmhash::MapZeroed(nodes * sizeof(VMHashNode))
                      : ::operator new(sizeof(VMHashNode) * nodes, std::nothrow);
  if (!chunk) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(g_oChunkMutex);
    if (!g_pvChunks) g_pvChunks = new std::vector<void*>;
    g_pvChunks->push_back(chunk);
  } catch (...) {
    if (large)
      vmhash::Unmap(chunk, nodes * sizeof(VMHashNode));
    else
      ::operator delete(chunk);
    return nullptr;
  }
  ++t_szChunks;
  auto* bytes = static_cast<unsigned char*>(chunk);
  FreeNode* head = nullptr;
  for (size_t i = nodes; i-- > 0;) {
    auto* node = reinterpret_cast<FreeNode*>(bytes + i * sizeof(VMHashNode));
    node->m_poNext = head;
    head = node;
  }
  return head;
}
#endif


constexpr int kKind = VMException::KIND_FATAL;

[[noreturn]] void Raise(int code, int line) { throw new VMException(VMHashBucket::kSourceUnit, line, code, kKind); }

}  // namespace

#if HX_NODE_POOL
void* vmhash::TakeNodeSlowly(size_t size) noexcept {
  if (size != sizeof(VMHashNode) || t_oNodePool.m_bBypass) return ::operator new(size, std::nothrow);
  FreeNode* node = t_oNodePool.m_poFree;
  if (!node) {
    node = NewChunk();
    if (!node) return nullptr;
  }
  t_oNodePool.m_poFree = node->m_poNext;
  return node;
}
#endif

void* VMHashNode::operator new(size_t size) {
  void* p = operator new(size, std::nothrow);
  if (!p) throw std::bad_alloc();
  return p;
}

#if HX_NODE_POOL
namespace {
// Freed while this thread's own storage is being torn down: the nodes head .. tail
// (linked) go to the shared list.
__attribute__((noinline)) void HandBackEnded(FreeNode* head, FreeNode* tail) noexcept {
  tail->m_poNext = nullptr;
  HandBackList(head);
}
// The nodes head .. tail, linked through their free-list word, back to this thread's list.
inline void FreeChain(FreeNode* head, FreeNode* tail) noexcept {
  if (__builtin_expect(t_bEnded, 0)) return HandBackEnded(head, tail);
  tail->m_poNext = vmhash::t_oNodePool.m_poFree;
  vmhash::t_oNodePool.m_poFree = head;
}
}  // namespace
#endif

void VMHashNode::operator delete(void* p) noexcept {
  if (!p) return;
#if HX_NODE_POOL
  auto* node = static_cast<FreeNode*>(p);
  FreeChain(node, node);
#else
  ::operator delete(p);
#endif
}

size_t VMHashNode::PooledChunks() noexcept {
#if HX_NODE_POOL
  std::lock_guard<std::mutex> lock(g_oChunkMutex);
  return g_pvChunks ? g_pvChunks->size() : 0;
#else
  return 0;
#endif
}

void VMHashNode::BypassPool(bool on) noexcept {
#if HX_NODE_POOL
  vmhash::t_oNodePool.m_bBypass = on;
#else
  (void)on;
#endif
}

void VMHashNode::operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

VMHashBucket::VMHashBucket(bool wraps) : m_bWraps(wraps ? 1 : 0) {}

VMHashBucket::VMHashBucket(const VMHashBucket& other, bool shallow) : m_bWraps(other.m_bWraps) {
  if (shallow) {
    m_poHead = other.m_poHead;
    m_poTail = other.m_poTail;
    m_poCurrent = other.m_poCurrent;
    m_iCount = other.m_iCount;
    m_bShares = 1;
    return;
  }
  Add(other);
  m_poCurrent = m_poHead;
}

VMHashBucket::VMHashBucket(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 127);
  for (int i = 0; i < n; ++i) Add(entries[i]);
}

VMHashBucket& VMHashBucket::operator=(const VMHashBucket& other) {
  if (this == &other) return *this;
  RemoveAll();
  Add(other);
  m_poCurrent = m_poHead;
  return *this;
}

VMHashBucket::~VMHashBucket() {
  try {
    RemoveAll();
  } catch (...) {
  }
}

VMHashNode* VMHashBucket::NewPlainNode(const VMHashEntry& entry, int line) {
  auto* node = new (std::nothrow) VMHashNode;
  if (!node) Raise(1, line);
  node->m_oEntry.m_oKey = entry.m_oKey;
  node->m_oEntry.m_oValue = entry.m_oValue;
  return node;
}

void VMHashBucket::LinkBefore(VMHashNode* at, VMHashNode* node) {
  node->m_poNext = at;
  node->m_poPrev = at->m_poPrev;
  if (at->m_poPrev)
    at->m_poPrev->m_poNext = node;
  else
    m_poHead = node;
  at->m_poPrev = node;
  ++m_iCount;
}

void VMHashBucket::LinkAfter(VMHashNode* at, VMHashNode* node) {
  node->m_poPrev = at;
  node->m_poNext = at->m_poNext;
  if (at->m_poNext)
    at->m_poNext->m_poPrev = node;
  else
    m_poTail = node;
  at->m_poNext = node;
  ++m_iCount;
}

void VMHashBucket::Unlink(VMHashNode* node) {
  if (node->m_poPrev)
    node->m_poPrev->m_poNext = node->m_poNext;
  else
    m_poHead = node->m_poNext;
  if (node->m_poNext)
    node->m_poNext->m_poPrev = node->m_poPrev;
  else
    m_poTail = node->m_poPrev;
  node->m_poNext = node->m_poPrev = nullptr;
  --m_iCount;
}

void VMHashBucket::CheckCurrent(int lineEmpty, int lineNoCurrent) const {
  if (m_iCount == 0 || !m_poHead) Raise(2, lineEmpty);
  if (!m_poCurrent) Raise(5, lineNoCurrent);
}

int VMHashBucket::Add(const VMHashEntry& entry) {
  auto* node = new (std::nothrow) VMHashNode;
  if (!node) Raise(1, 182);
  try {
    AssignValue(node->m_oEntry.m_oValue, entry.m_oValue);
    AssignValue(node->m_oEntry.m_oKey, entry.m_oKey);
  } catch (...) {
    delete node;
    throw;
  }
  LinkTail(node);
  return m_iCount;
}

int VMHashBucket::Add(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 210);
  for (int i = 0; i < n; ++i) Add(entries[i]);
  return m_iCount;
}

int VMHashBucket::Add(const VMHashBucket& other) {
  if (&other == this) {
    // Adding a bucket to itself copies the nodes it had before.
    std::unique_ptr<VMHashEntry[]> copy = ToArray();
    int n = m_iCount;
    for (int i = 0; i < n; ++i) Add(copy[static_cast<size_t>(i)]);
    return m_iCount;
  }
  for (const VMHashNode* node = other.m_poHead; node; node = node->m_poNext) Add(node->m_oEntry);
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashEntry& entry) {
  CheckCurrent(291, 294);
  LinkBefore(m_poCurrent, NewPlainNode(entry, 299));
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 310);
  for (int i = 0; i < n; ++i) InsertBeforeCurrent(entries[i]);
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashBucket& other) {
  std::unique_ptr<VMHashEntry[]> copy = other.ToArray();
  int n = other.m_iCount;
  for (int i = 0; i < n; ++i) InsertBeforeCurrent(copy[static_cast<size_t>(i)]);
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashEntry& entry) {
  CheckCurrent(343, 346);
  LinkAfter(m_poCurrent, NewPlainNode(entry, 351));
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 362);
  // From the last to the first, so that they follow the current node in array order.
  for (int i = n - 1; i >= 0; --i) InsertAfterCurrent(entries[i]);
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashBucket& other) {
  std::unique_ptr<VMHashEntry[]> copy = other.ToArray();
  for (int i = other.m_iCount - 1; i >= 0; --i) InsertAfterCurrent(copy[static_cast<size_t>(i)]);
  return m_iCount;
}

void VMHashBucket::RemoveCurrent() {
  CheckCurrent(238, 241);
  VMHashNode* node = m_poCurrent;
  if (node == m_poHead)
    m_poCurrent = node->m_poNext;
  else if (node == m_poTail)
    m_poCurrent = node->m_poPrev;
  else
    m_poCurrent = node->m_poNext;
  Unlink(node);
  if (m_iCount == 0) m_poCurrent = nullptr;
  if (!m_bShares) delete node;
}

void VMHashBucket::RemoveAll() {
  VMHashNode* node = m_bShares ? nullptr : m_poHead;
  m_iCount = 0;
  m_poHead = m_poTail = m_poCurrent = nullptr;
  m_bShares = 0;
  // The list is empty before any entry goes: releasing an entry may reach this bucket.
#if HX_NODE_POOL
  // Nodes of plain cells are gathered and handed back to the free list at once.
  FreeNode* plainHead = nullptr;
  FreeNode* plainTail = nullptr;
#endif
  while (node) {
    VMHashNode* next = node->m_poNext;
    const VMHashEntry& e = node->m_oEntry;
    // Cells that refer to nothing have nothing to release: their destructors would only
    // clear them (a large map of numbers goes at its storage's pace).
    if (!vmtype::IsCountedType(e.m_oKey.v_type) && !vmtype::IsCountedType(e.m_oValue.v_type) &&
        !e.m_oKey.m_poMonitor && !e.m_oValue.m_poMonitor) {
#if HX_NODE_POOL
      auto* plain = reinterpret_cast<FreeNode*>(node);
      plain->m_poNext = plainHead;
      plainHead = plain;
      if (!plainTail) plainTail = plain;
#else
      VMHashNode::operator delete(node);
#endif
    } else {
      delete node;
    }
    node = next;
  }
#if HX_NODE_POOL
  if (plainHead) FreeChain(plainHead, plainTail);
#endif
}

std::unique_ptr<VMHashEntry[]> VMHashBucket::ToArray() const {
  if (m_iCount == 0 || !m_poHead) return nullptr;
  std::unique_ptr<VMHashEntry[]> array(new (std::nothrow) VMHashEntry[static_cast<size_t>(m_iCount)]);
  if (!array) Raise(3, 160);
  size_t i = 0;
  for (const VMHashNode* node = m_poHead; node && i < static_cast<size_t>(m_iCount); node = node->m_poNext, ++i) {
    array[i].m_oKey = node->m_oEntry.m_oKey;
    array[i].m_oValue = node->m_oEntry.m_oValue;
  }
  return array;
}

bool VMHashBucket::GetCurrent(VMHashEntry& out) const {
  if (m_iCount == 0 || !m_poCurrent) return false;
  out.m_oKey = m_poCurrent->m_oEntry.m_oKey;
  out.m_oValue = m_poCurrent->m_oEntry.m_oValue;
  return true;
}

VMHashEntry* VMHashBucket::CurrentEntry() {
  CheckCurrent(429, 432);
  return &m_poCurrent->m_oEntry;
}

bool VMHashBucket::MoveNext() {
  CheckCurrent(472, 475);
  if (m_poCurrent == m_poTail || !m_poCurrent->m_poNext) {
    if (!m_bWraps) return false;
    m_poCurrent = m_poHead;
    return true;
  }
  m_poCurrent = m_poCurrent->m_poNext;
  return true;
}

bool VMHashBucket::MovePrev() {
  CheckCurrent(494, 497);
  if (m_poCurrent == m_poHead || !m_poCurrent->m_poPrev) {
    if (!m_bWraps) return false;
    m_poCurrent = m_poTail;
    return true;
  }
  m_poCurrent = m_poCurrent->m_poPrev;
  return true;
}
