/*
 * Supplies the memory blocks behind counted values and takes them back. Small blocks are carved
 * from the free end of a shared segment and, once freed, go onto a list for their size; larger
 * ones get a segment each. FreeBlock first releases what a block holds, which can bring further
 * blocks to FreeBlock, and then returns its memory. Teardown instead releases the contents of the
 * live blocks and frees the segments whole.
 */
#include "engine/VMHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/VMException.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMOutput.h"

namespace {
constexpr const char* kMachineUnit = "Utilities/InterpreterCore/VMCoreVirtualMachine";

// Works for a step that is not a power of two as well: 13 to a step of 8 gives 20 / 8 * 8 = 16.
size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

void ClearCells(VMValueCell* cells, int32_t n) {
  for (int32_t i = 0; i < n; ++i) cells[i].Clear(true);
}

// A text's buffer goes with its block (an inline text is part of the block).
inline void ReleaseText(VMStringBlock* s) {
  if (s->m_bExternal && s->m_pszText) free(s->m_pszText);
  // With no pointer and no capacity the block reads as an empty text, and a second release frees
  // nothing.
  s->m_pszText = nullptr;
  s->m_iCapacity = 0;
}
}  // namespace

void VMHeapBlock::FreeUnreferenced() {
  if (m_poHeap) m_poHeap->FreeBlock(this);
}

// The capacity bounds the scan, so a buffer filled without a terminator is still measured:
// capacity 4 holding "abcd" gives 4, while a zero byte after "ab" gives 2.
int32_t VMStringBlock::GetTextLength() const {
  if (!m_pszText || m_iCapacity <= 0) return 0;
  return static_cast<int32_t>(strnlen(m_pszText, static_cast<size_t>(m_iCapacity)));
}

const VMStreamRoutines& VMStreamRoutines::Standard() {
  static const VMStreamRoutines routines = {&fclose, &fgetc, &fputc, &fputs};
  return routines;
}

VMHeap::VMHeap() = default;

VMHeap::~VMHeap() { Teardown(); }

VMHeap::Segment* VMHeap::NewSegment(size_t words, bool ownBlock) {
  size_t bytes = RoundUp(words * 4, kUnit);
  // A limit of 0 means no limit. The count covers data bytes without the Segment header, matching
  // what UnlinkSegment subtracts. Failure is reported as null, leaving it to the caller to raise
  // the error.
  if (m_szLimit != 0 && m_szReserved + bytes > m_szLimit) return nullptr;
  // Not zero-filled: nothing reads a segment beyond its free position, and each block is
  // cleared as it is handed out, so a run touches only the memory it uses.
  void* memory = malloc(sizeof(Segment) + bytes);
  if (!memory) return nullptr;
  auto* segment = static_cast<Segment*>(memory);
  segment->m_poNext = segment->m_poPrevious = nullptr;
  segment->m_pFree = segment->Data();
  segment->m_pEnd = segment->Data() + bytes;
  segment->m_szWords = words;
  segment->m_bOwnBlock = ownBlock;
  m_szReserved += bytes;
  return segment;
}

void VMHeap::AddSegment(Segment* segment) {
  segment->m_poPrevious = nullptr;
  segment->m_poNext = m_poSegments;
  if (m_poSegments) m_poSegments->m_poPrevious = segment;
  m_poSegments = segment;
  // A segment made for one large block has no room to share, so small blocks go on being carved
  // from the segment that was current before.
  if (!segment->m_bOwnBlock) m_poCurrent = segment;
}

VMHeap::Segment* VMHeap::AddSegmentAtLeast(size_t words) {
  Segment* segment = NewSegment(std::max(words, static_cast<size_t>(kMinSegmentWords)), false);
  if (segment) AddSegment(segment);
  return segment;
}

// Takes the first shared segment with enough room, newest first, and makes it current, so space
// left at the end of older segments can still be used.
VMHeap::Segment* VMHeap::FindSegmentWithRoom(size_t bytes) {
  for (Segment* s = m_poSegments; s; s = s->m_poNext) {
    if (!s->m_bOwnBlock && static_cast<size_t>(s->m_pEnd - s->m_pFree) >= bytes) {
      m_poCurrent = s;
      return s;
    }
  }
  return nullptr;
}

VMHeap::Segment* VMHeap::EnsureRoom(size_t bytes) {
  if (m_poCurrent && static_cast<size_t>(m_poCurrent->m_pEnd - m_poCurrent->m_pFree) >= bytes) return m_poCurrent;
  if (Segment* s = FindSegmentWithRoom(bytes)) return s;
  // Bytes become 4-byte words rounded up: 10 bytes ask for 3 words.
  return AddSegmentAtLeast((bytes + 3) / 4);
}

bool VMHeap::AddFirstSegment() { return AddSegmentAtLeast(kMinSegmentWords) != nullptr; }

// Takes the segment out of the list and the accounts without freeing it. The current pointer must
// not outlive the segment; when it is null, EnsureRoom searches the list.
void VMHeap::UnlinkSegment(Segment* segment) {
  if (segment->m_poPrevious)
    segment->m_poPrevious->m_poNext = segment->m_poNext;
  else
    m_poSegments = segment->m_poNext;
  if (segment->m_poNext) segment->m_poNext->m_poPrevious = segment->m_poPrevious;
  if (m_poCurrent == segment) m_poCurrent = nullptr;
  m_szReserved -= static_cast<size_t>(segment->m_pEnd - segment->Data());
}

// Does not return, so callers use their segment without a further check. The exception is thrown
// as a pointer and has to be caught as one.
void VMHeap::ReportNoMemory() {
  PrintError("Insufficient memory");
  throw new VMException(kMachineUnit, 0, "Insufficient memory", VMException::KIND_FATAL);
}

VMHeapBlock* VMHeap::AllocateBlock(int32_t type, size_t bytes) {
  if (VMHeapBlock* block = TakeSmallBlock(type, bytes)) return block;
  // A small block that needs another segment, or a large one in a segment of its own.
  size_t size = RoundUp(std::max(bytes, sizeof(FreeNode)), kUnit);
  VMHeapBlock* block = nullptr;
  uint16_t units = 0;
  uint8_t flags = 0;
  if (size <= kSmallBlockLimit) {
    units = static_cast<uint16_t>(size / kUnit);
    Segment* segment = EnsureRoom(size);
    if (!segment) ReportNoMemory();
    block = reinterpret_cast<VMHeapBlock*>(segment->m_pFree);
    segment->m_pFree += size;
  } else {
    // Leaves headroom for the further rounding and the Segment header that NewSegment adds to the
    // size.
    if (size > (SIZE_MAX - sizeof(Segment)) / 2) ReportNoMemory();
    Segment* segment = NewSegment(size / 4, true);
    if (!segment) ReportNoMemory();
    AddSegment(segment);
    block = reinterpret_cast<VMHeapBlock*>(segment->Data());
    segment->m_pFree = segment->m_pEnd;
    flags = VMHeapBlock::kOwnSegment;
  }
  // Must precede the header fields below, which it would otherwise wipe. It covers the rounded
  // size, since malloc'd memory arrives with arbitrary content.
  memset(static_cast<void*>(block), 0, size);
  block->m_bType = static_cast<uint8_t>(type);
  block->m_bFlags = flags;
  block->m_wUnits = units;
  block->m_dwRefs = 0;
  block->m_poHeap = this;
  ++m_szLiveBlocks;
  return block;
}

// A large block has 0 units, so its size comes from the Segment header directly in front of it; a
// small one is its unit count times kUnit.
size_t VMHeap::BlockSize(const VMHeapBlock* block) {
  if (block->m_bFlags & VMHeapBlock::kOwnSegment) {
    const auto* segment = reinterpret_cast<const Segment*>(reinterpret_cast<const char*>(block) - sizeof(Segment));
    return static_cast<size_t>(segment->m_pEnd - reinterpret_cast<const char*>(block));
  }
  return static_cast<size_t>(block->m_wUnits) * kUnit;
}

// Drops what the block holds but keeps the block's own memory. Clearing a cell can re-enter
// FreeBlock, which queues non-text blocks while a drain is running.
void VMHeap::ReleaseContents(VMHeapBlock* block) {
  switch (block->m_bType) {
    case DT_STRING:
      ReleaseText(static_cast<VMStringBlock*>(block));
      break;
    case DT_VECTOR:
    case DT_BYTECODE: {
      auto* vec = static_cast<VMVectorBlock*>(block);
      ClearCells(vec->Cells(), vec->m_iSize);
      break;
    }
    case DT_OBJECT: {
      auto* object = static_cast<VMObjectBlock*>(block);
      object->m_oClass.Clear(true);
      ClearCells(object->Members(), object->m_iMemberCount);
      break;
    }
    case DT_CLASS: {
      auto* c = static_cast<VMClassBlock*>(block);
      c->m_oName.Clear(true);
      c->m_oBase.Clear(true);
      c->m_oMembers.Clear(true);
      c->m_oMethods.Clear(true);
      break;
    }
    case DT_DICTIONARY: {
      auto* d = static_cast<VMDictionaryBlock*>(block);
      delete d->m_poIndex;
      d->m_poIndex = nullptr;
      d->m_oClass.Clear(true);
      d->m_oChain.Clear(true);
      break;
    }
    case DT_VAR: {
      auto* var = static_cast<VMVarBlock*>(block);
      var->m_oOwner.Clear(true);
      var->m_oName.Clear(true);
      var->m_oValue.Clear(true);
      var->m_oNext.Clear(true);
      break;
    }
    case DT_IO_STREAM: {
      auto* stream = static_cast<VMIoStreamBlock*>(block);
      FILE* f = stream->m_pStream;
      // Detached before the close, so a repeated release finds no stream. For stdin the flush gets
      // null, which flushes the open output streams, because C leaves flushing an input stream
      // undefined.
      stream->m_pStream = nullptr;
      if (f) {
        // The standard streams belong to the process: flushed, never closed.
        if (f == stdin || f == stdout || f == stderr)
          fflush(f == stdin ? nullptr : f);
        else if (stream->m_poRoutines && stream->m_poRoutines->pfnClose)
          stream->m_poRoutines->pfnClose(f);
      }
      break;
    }
    default:
      break;
  }
}

void VMHeap::ReturnBlock(VMHeapBlock* block) {
  --m_szLiveBlocks;
  if (block->m_bFlags & VMHeapBlock::kOwnSegment) {
    auto* segment = reinterpret_cast<Segment*>(reinterpret_cast<char*>(block) - sizeof(Segment));
    UnlinkSegment(segment);
    free(segment);
    return;
  }
  block->m_bFlags = VMHeapBlock::kFree;
  // The list link is written over the block itself. The flags must survive that write for
  // FreeBlock to recognise a freed block, and so must the unit count, which is read again after
  // it.
  auto* node = reinterpret_cast<FreeNode*>(block);
  node->m_poNext = m_apFreeLists[block->m_wUnits];
  m_apFreeLists[block->m_wUnits] = node;
}

void VMHeap::FreeBlock(VMHeapBlock* block) {
  // During teardown the segments go as a whole, so blocks released by cleared cells need no
  // handling of their own.
  if (m_bTearingDown || !block || (block->m_bFlags & VMHeapBlock::kFree)) return;
  if (block->m_bType == DT_STRING) {
    // A text holds no references, so it can go at once, even in the middle of a drain:
    // no work list (the usual block to go: every key and `+` result a run drops).
    ReleaseText(static_cast<VMStringBlock*>(block));
    ReturnBlock(block);
    return;
  }
  m_vPending.push_back(block);
  // A nested call just leaves its block for the loop already running. If a vector holds the last
  // reference to another vector, clearing the outer one queues the inner one, and a long chain is
  // freed without deep recursion.
  if (m_bDraining) return;
  m_bDraining = true;
  while (!m_vPending.empty()) {
    VMHeapBlock* b = m_vPending.back();
    // Popped before the contents are released, since that step may push more blocks and move the
    // array.
    m_vPending.pop_back();
    ReleaseContents(b);
    ReturnBlock(b);
  }
  m_bDraining = false;
}

void VMHeap::Teardown() {
  m_bTearingDown = true;
  // Contents are released while all segments still exist, because clearing a cell in one block may
  // touch the header of another.
  ForEachLiveBlock([this](VMHeapBlock* block) { ReleaseContents(block); });
  m_vPending.clear();
  Segment* s = m_poSegments;
  while (s) {
    Segment* next = s->m_poNext;
    free(s);
    s = next;
  }
  // From here the heap is reset to an empty state, with the size limit left as it was; the
  // teardown flag drops last.
  m_poSegments = m_poCurrent = nullptr;
  std::fill(std::begin(m_apFreeLists), std::end(m_apFreeLists), nullptr);
  m_szReserved = 0;
  m_szLiveBlocks = 0;
  m_bDraining = false;
  m_bTearingDown = false;
}

size_t VMHeap::GetSegmentCount() const {
  size_t n = 0;
  for (const Segment* s = m_poSegments; s; s = s->m_poNext) ++n;
  return n;
}

// Index 0 is the segment added most recently, and large blocks' own segments count too. An index
// past the end gives 0.
size_t VMHeap::GetSegmentWords(size_t index) const {
  const Segment* s = m_poSegments;
  while (s && index--) s = s->m_poNext;
  return s ? s->m_szWords : 0;
}
