#pragma once
// The heap of one machine: typed blocks laid end to end in segments.
//
// Allocation bumps the free position of the current segment; a full segment makes the
// heap look for another one with room, then add a segment of at least 10000 4-byte words
// (a larger request gets a segment of exactly its size), linked at the head of the list.
// Reference counting gives blocks back during the run: a small block (up to 256 bytes)
// goes to a free list of its size and is reused by the next request of that size; a
// large one lives in a segment of its own, which is freed with it. Teardown frees what is
// left, cycles included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/VMHeapBlock.h"

class VMHeap {
 public:
  static constexpr int32_t kMinSegmentWords = 10000;  // 4-byte words
  static constexpr size_t kSmallBlockLimit = 256;     // bytes, header included

  VMHeap();
  VMHeap(const VMHeap&) = delete;
  VMHeap& operator=(const VMHeap&) = delete;
  ~VMHeap();  // Teardown()

  // A zero-filled block of at least bytes bytes with the header set (type, flags 0, no
  // reference). Throws a VMException (after "Insufficient memory" on the error output)
  // when no memory can be had; nothing is written outside a segment.
  VMHeapBlock* AllocateBlock(int32_t type, size_t bytes);
  // A small block that its free list or the current segment can give, inline at the
  // caller (AllocateBlock's first try): the block with its header and zero fill. Null,
  // with nothing changed, where AllocateBlock would look further (it can then fail or add
  // a segment): for fast paths that must not fail where the single instructions would not.
  VMHeapBlock* TakeSmallBlock(int32_t type, size_t bytes) {
    size_t size = (std::max(bytes, sizeof(FreeNode)) + kUnit - 1) / kUnit * kUnit;
    if (size > kSmallBlockLimit) return nullptr;
    size_t units = size / kUnit;
    VMHeapBlock* block;
    if (FreeNode* node = m_apFreeLists[units]) {
      m_apFreeLists[units] = node->m_poNext;
      block = &node->m_oHeader;
    } else if (m_poCurrent && static_cast<size_t>(m_poCurrent->m_pEnd - m_poCurrent->m_pFree) >= size) {
      block = reinterpret_cast<VMHeapBlock*>(m_poCurrent->m_pFree);
      m_poCurrent->m_pFree += size;
    } else {
      return nullptr;
    }
    memset(static_cast<void*>(block), 0, size);
    block->m_bType = static_cast<uint8_t>(type);
    block->m_wUnits = static_cast<uint16_t>(units);
    block->m_poHeap = this;
    ++m_szLiveBlocks;
    return block;
  }
  // Adds the first segment (the machine's start-up); false when it cannot be allocated.
  bool AddFirstSegment();

  // Called when a block's last reference goes: the block's own references are dropped
  // (without recursion, so long chains free in constant stack) and it returns to the heap.
  // During teardown this does nothing: the teardown frees everything.
  void FreeBlock(VMHeapBlock* block);

  // Drops the references of every live block (their cells, external texts, symbol
  // indexes; streams other than the standard three are closed) and frees every segment.
  // The heap is empty and usable again afterwards.
  void Teardown();
  bool IsTearingDown() const { return m_bTearingDown; }

  // Refuses to grow beyond this many bytes of segments (0: no limit).
  void SetLimit(size_t bytes) { m_szLimit = bytes; }

  // Figures for tests and benchmarks.
  size_t GetSegmentCount() const;
  // Size in 4-byte words of the index-th segment of the list (0 is the newest).
  size_t GetSegmentWords(size_t index) const;
  size_t GetReservedBytes() const { return m_szReserved; }
  size_t GetLiveBlockCount() const { return m_szLiveBlocks; }

  // The allocated size of a live block in bytes.
  static size_t BlockSize(const VMHeapBlock* block);

  // Calls visit(block) for every live block, oldest segment data first within each
  // segment. visit must not allocate or free blocks.
  template <class Visit>
  void ForEachLiveBlock(Visit&& visit) {
    for (Segment* s = m_poSegments; s; s = s->m_poNext) {
      char* p = s->Data();
      while (p < s->m_pFree) {
        auto* block = reinterpret_cast<VMHeapBlock*>(p);
        size_t size = BlockSize(block);
        if (size == 0) break;
        if (!(block->m_bFlags & VMHeapBlock::kFree)) visit(block);
        p += size;
      }
    }
  }
  // Drops the references a live block holds (its cells; a text's buffer) while the block
  // stays where it is: the cycle collector's way of breaking a cycle of garbage, whose
  // blocks then go as their counts reach zero.
  void ClearContents(VMHeapBlock* block) { ReleaseContents(block); }

 private:
  struct Segment {
    Segment* m_poNext;
    Segment* m_poPrevious;
    char* m_pFree;  // first free byte
    char* m_pEnd;   // one past the last data byte
    size_t m_szWords;
    bool m_bOwnBlock;  // holds exactly one large block
    char* Data() { return reinterpret_cast<char*>(this) + sizeof(Segment); }
  };
  static_assert(sizeof(Segment) % 16 == 0, "segment data stay 16-byte aligned");
  struct FreeNode {
    VMHeapBlock m_oHeader;
    FreeNode* m_poNext;
  };

  static constexpr size_t kUnit = 8;
  static constexpr size_t kSmallClasses = kSmallBlockLimit / kUnit + 1;

  Segment* NewSegment(size_t words, bool ownBlock);
  void AddSegment(Segment* segment);
  Segment* AddSegmentAtLeast(size_t words);
  Segment* FindSegmentWithRoom(size_t bytes);
  Segment* EnsureRoom(size_t bytes);
  void UnlinkSegment(Segment* segment);
  void ReleaseContents(VMHeapBlock* block);
  void ReturnBlock(VMHeapBlock* block);
  [[noreturn]] void ReportNoMemory();

  Segment* m_poSegments = nullptr;  // newest first
  Segment* m_poCurrent = nullptr;
  FreeNode* m_apFreeLists[kSmallClasses] = {};
  std::vector<VMHeapBlock*> m_vPending;  // unreferenced blocks whose contents still go
  bool m_bDraining = false;
  bool m_bTearingDown = false;
  size_t m_szLimit = 0;
  size_t m_szReserved = 0;
  size_t m_szLiveBlocks = 0;
};
