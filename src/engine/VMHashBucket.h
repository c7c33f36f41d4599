#pragma once
// VMHashBucket: one list of a hash table: a doubly linked list of entries (a key cell and
// a value cell) with one current position, shared by every walk and look-up on it.
//
// Entries added with Add hold what value assignment gives them (their own text copies,
// other payloads shared); the insert and array forms take plain copies, which share
// texts and objects with the entries they came from. Every copy takes its references, so
// any entry can be freed on its own. A bucket made as a shallow copy of another
// (shares nodes) shows that bucket's nodes without owning them: it never frees them.
//
// Errors are collection errors of kind 3 raised from this unit (VMException).
#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>

#include "engine/VMValueCell.h"

namespace vmhash {
// Zeroed memory of its own mapping, aligned to and advised for huge pages (large map
// storage written all over at once); null when the system refuses. Unmap takes the same
// byte count back.
void* MapZeroed(size_t bytes) noexcept;
void Unmap(void* p, size_t bytes) noexcept;
}  // namespace vmhash

// The node pool (see VMHashNode's operator new), off under the address sanitizer so that
// it sees every node as an allocation of its own.
#if defined(__SANITIZE_ADDRESS__)
#define HX_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_NODE_POOL 0
#endif
#endif
#ifndef HX_NODE_POOL
#define HX_NODE_POOL 1
#endif

#if HX_NODE_POOL
namespace vmhash {
// A free node, linked through its first bytes; the first node of a list handed back by an
// ended thread also links the next such list.
struct PoolFreeNode {
  PoolFreeNode* m_poNext;
  PoolFreeNode* m_poNextList;
};
// A thread's pool: its free nodes, and whether its new nodes bypass the pool. In the
// header, so that taking a free node is a few instructions inline at the caller; the rest
// of the pool (chunks, lists of ended threads) stays in VMHashBucket.cpp.
struct NodePool {
  PoolFreeNode* m_poFree = nullptr;
  bool m_bBypass = false;
};
inline thread_local NodePool t_oNodePool;
// What the inline take leaves: the list empty (a new chunk), the pool bypassed, or a size
// that is not a node's.
void* TakeNodeSlowly(size_t size) noexcept;
}  // namespace vmhash
#endif

struct VMHashEntry {
  VMValueCell m_oKey;
  VMValueCell m_oValue;
};
static_assert(sizeof(VMHashEntry) == 64, "an entry is a key cell and a value cell");

struct VMHashNode final {
  VMHashEntry m_oEntry;
  VMHashNode* m_poNext = nullptr;
  VMHashNode* m_poPrev = nullptr;
  // Kept by the hash table's index: the next later node whose key is equal, the key's
  // hash, and (in the earliest node of equal keys) the latest node with an equal key.
  VMHashNode* m_poNextEqual = nullptr;
  VMHashNode* m_poLastEqual = nullptr;
  uint64_t m_qwHash = 0;

  VMHashNode() = default;
  // A node of the cells' records as VMValueCell::PlainCopy gives them (no reference
  // taken, no monitor: the caller takes any reference the node needs), built without
  // emptying the cells first.
  VMHashNode(const VMValueCell& key, const VMValueCell& value, uint64_t hash) noexcept
      : m_oEntry{VMValueCell(key, VMValueCell::PlainCopy{}), VMValueCell(value, VMValueCell::PlainCopy{})},
        m_qwHash(hash) {}

  // Nodes come from a per-thread free list carved from large chunks: a map of many keys
  // otherwise pays a malloc and a free per entry. A thread's chunks after its first eight
  // are 2 MB huge-page mappings. Chunks are kept for reuse, never given back; a node may
  // be freed on another thread than the one that made it.
  static void* operator new(size_t size);
  static inline void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
  // While on, this thread's new nodes come from operator new itself (so that tests which
  // make allocations fail reach every node allocation); freed nodes still join the list.
  static void BypassPool(bool on) noexcept;
  // How many chunks the pool has taken from the system so far (0 without the pool).
  static size_t PooledChunks() noexcept;
};

inline void* VMHashNode::operator new(size_t size, const std::nothrow_t&) noexcept {
#if HX_NODE_POOL
  vmhash::NodePool& pool = vmhash::t_oNodePool;
  vmhash::PoolFreeNode* node = pool.m_poFree;
  if (__builtin_expect(node != nullptr && !pool.m_bBypass && size == sizeof(VMHashNode), 1)) {
    pool.m_poFree = node->m_poNext;
    return node;
  }
  return vmhash::TakeNodeSlowly(size);
#else
  return ::operator new(size, std::nothrow);
#endif
}

class VMHashBucket {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/Collections/VMHashBucket";

  explicit VMHashBucket(bool wraps = false);
  // shallow: a view of the other's nodes (shares nodes); deep: a copy of every node in
  // order, current at the head. The wraps flag is copied either way.
  VMHashBucket(const VMHashBucket& other, bool shallow);
  // A copy of each of the n entries (error 4 for a null array or n 0).
  VMHashBucket(const VMHashEntry* entries, int n);
  VMHashBucket(const VMHashBucket&) = delete;
  VMHashBucket& operator=(const VMHashBucket& other);
  ~VMHashBucket();

  // A node whose cells receive the entry's by value assignment, appended at the tail (the
  // first node is also the current one); returns the new count.
  int Add(const VMHashEntry& entry);
  int Add(const VMHashEntry* entries, int n);
  int Add(const VMHashBucket& other);
  // Plain copies linked before (after) the current node.
  int InsertBeforeCurrent(const VMHashEntry& entry);
  int InsertBeforeCurrent(const VMHashEntry* entries, int n);
  int InsertBeforeCurrent(const VMHashBucket& other);
  int InsertAfterCurrent(const VMHashEntry& entry);
  int InsertAfterCurrent(const VMHashEntry* entries, int n);
  int InsertAfterCurrent(const VMHashBucket& other);
  // Unlinks and frees the current node; the next node (or, at the tail, the previous
  // one) becomes current.
  void RemoveCurrent();
  void RemoveAll();

  // Plain copies of every entry in order; null when empty.
  std::unique_ptr<VMHashEntry[]> ToArray() const;
  bool GetCurrent(VMHashEntry& out) const;
  VMHashEntry* CurrentEntry();

  void MoveFirst() { m_poCurrent = m_poHead; }
  void MoveLast() { m_poCurrent = m_poTail; }
  bool IsFirst() const { return m_poCurrent != nullptr && m_poCurrent == m_poHead; }
  bool IsLast() const { return m_poCurrent != nullptr && m_poCurrent == m_poTail; }
  bool MoveNext();
  bool MovePrev();

  int GetCount() const { return m_iCount; }
  bool SharesNodes() const { return m_bShares != 0; }
  bool Wraps() const { return m_bWraps != 0; }

 private:
  friend class VMHashTable;
  friend class VMHashTableIterator;
  friend struct VMHashTableTestAccess;

  // A node holding plain copies of the entry's cells, or error 1 at line.
  static VMHashNode* NewPlainNode(const VMHashEntry& entry, int line);
  void LinkTail(VMHashNode* node) {
    node->m_poNext = nullptr;
    node->m_poPrev = m_poTail;
    if (m_poTail)
      m_poTail->m_poNext = node;
    else
      m_poHead = m_poCurrent = node;
    m_poTail = node;
    ++m_iCount;
  }
  void LinkBefore(VMHashNode* at, VMHashNode* node);
  void LinkAfter(VMHashNode* at, VMHashNode* node);
  // Unlinks node without moving the current position or freeing it.
  void Unlink(VMHashNode* node);
  void CheckCurrent(int lineEmpty, int lineNoCurrent) const;

  int32_t m_iCount = 0;
  VMHashNode* m_poHead = nullptr;
  VMHashNode* m_poTail = nullptr;
  VMHashNode* m_poCurrent = nullptr;
  uint8_t m_bShares = 0;
  uint8_t m_bWraps = 0;
};
