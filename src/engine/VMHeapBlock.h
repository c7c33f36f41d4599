#pragma once
// The header of every block of a machine's heap, and the two block layouts that hold no
// value cells: STRING and IO_STREAM. The cell-holding layouts are in VMHeapBlocks.h.
//
// 64-bit layout: the header is 16 bytes (type, flags, size in 8-byte units, reference
// count, owning heap); every block is a multiple of 8 bytes and 8-byte aligned, so the
// value cells, pointers and doubles inside it are aligned.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class VMHeap;

struct VMHeapBlock {
  enum Flags : uint8_t {
    kMarked = 0x01,      // reserved for a collector's mark
    kFree = 0x02,        // on its heap's free list: not a live block
    kOwnSegment = 0x04,  // a large block in a segment of its own
  };

  uint8_t m_bType;    // the VMValueType code of what the block is
  uint8_t m_bFlags;
  uint16_t m_wUnits;  // size in 8-byte units (0 for a block in a segment of its own)
  uint32_t m_dwRefs;  // value cells that refer to the block
  VMHeap* m_poHeap;   // the heap the block belongs to

  // References are taken and dropped by the value cells (VMValueCell). A new block has
  // none until a cell takes it; when the last reference goes, the block's own references
  // are dropped and it returns to its heap.
  void AddRef() { ++m_dwRefs; }
  void Release() {
    if (m_dwRefs != 0 && --m_dwRefs == 0) FreeUnreferenced();
  }
  // Drops a reference without freeing the block when it was the last: the block is then
  // unreferenced until a cell takes it again (the machine's constructors use this to hand
  // out a block they kept on the stack while building it).
  void Unref() {
    if (m_dwRefs != 0) --m_dwRefs;
  }
  uint32_t GetRefCount() const { return m_dwRefs; }

 private:
  void FreeUnreferenced();
};
static_assert(sizeof(VMHeapBlock) == 16, "the heap block header is 16 bytes");

// A text: inline (capacity = text length + 1, the characters follow the block) or with an
// external, zero-filled buffer of capacity + 1 bytes that the block owns.
//
// The appends (`+`, StringConcat) remember the length they left, so that a text grown by
// a long run of appends is not scanned for its end every time. Whatever else writes a
// string's text in place must call ForgetLength (the element write and the in-place
// built-ins do); a remembered length is also checked against the text before use.
struct VMStringBlock : VMHeapBlock {
  int32_t m_iCapacity;
  uint8_t m_bExternal;
  uint8_t m_abKnownLength[3];  // the remembered length + 1, little-endian; 0: none
  char* m_pszText;

  char* GetText() const { return m_pszText; }
  int32_t GetCapacity() const { return m_iCapacity; }
  bool IsExternal() const { return m_bExternal != 0; }
  char* InlineText() { return reinterpret_cast<char*>(this) + sizeof(VMStringBlock); }
  // Length of the text: up to the first zero byte, at most the capacity.
  int32_t GetTextLength() const;
  // GetTextLength, from the remembered length when the text still ends there.
  int32_t GetAppendLength() const {
    uint32_t known = m_abKnownLength[0] | (m_abKnownLength[1] << 8) | (uint32_t{m_abKnownLength[2]} << 16);
    if (known != 0 && m_pszText) {
      int32_t n = static_cast<int32_t>(known - 1);
      if (n < m_iCapacity && m_pszText[n] == 0 && (n == 0 || m_pszText[n - 1] != 0)) return n;
    }
    return GetTextLength();
  }
  void RememberLength(int32_t n) {
    uint32_t known = n >= 0 && n < 0xFFFFFE ? static_cast<uint32_t>(n) + 1 : 0;
    m_abKnownLength[0] = static_cast<uint8_t>(known);
    m_abKnownLength[1] = static_cast<uint8_t>(known >> 8);
    m_abKnownLength[2] = static_cast<uint8_t>(known >> 16);
  }
  void ForgetLength() { m_abKnownLength[0] = m_abKnownLength[1] = m_abKnownLength[2] = 0; }
};
static_assert(sizeof(VMStringBlock) == 32, "string block layout");

// The standard runtime library's stream routines, in the order close, get character, put
// character, put string.
struct VMStreamRoutines {
  int (*pfnClose)(FILE*);
  int (*pfnGetChar)(FILE*);
  int (*pfnPutChar)(int, FILE*);
  int (*pfnPutString)(const char*, FILE*);

  static const VMStreamRoutines& Standard();
};

struct VMIoStreamBlock : VMHeapBlock {
  const VMStreamRoutines* m_poRoutines;
  FILE* m_pStream;
};
static_assert(sizeof(VMIoStreamBlock) == 32, "stream block layout");
