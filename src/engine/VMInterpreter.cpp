#include "engine/VMInterpreter.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMElementFastPath.h"
#include "engine/VMFileTable.h"
#include "engine/VMIntegerArithmetic.h"
#include "engine/VMOutput.h"
#include "engine/VMTranslation.h"
#include "platform/Numbers.h"

#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)
// The helpers of the dispatch loop are inlined into it; what they do only rarely is not.
#define VM_INLINE inline __attribute__((always_inline))

namespace {

using Op = TarvelBytecode::Opcode;

// Cells are moved as four 8-byte words, and the fast paths below write whole words too:
// a store that is narrower than the load that reads it back stalls the processor.
VM_INLINE uint64_t Word(const VMValueCell* c, int i) {
  uint64_t w;
  memcpy(&w, reinterpret_cast<const char*>(c) + 8 * i, 8);
  return w;
}
VM_INLINE void SetWord(VMValueCell* c, int i, uint64_t w) { memcpy(reinterpret_cast<char*>(c) + 8 * i, &w, 8); }
// Keeps a word in a general register (no merging of the moves into vector moves).
#define VM_IN_REGISTER(x) asm("" : "+r"(x))
VM_INLINE void CopyWords(VMValueCell* to, const VMValueCell* from) {
  uint64_t a = Word(from, 0), b = Word(from, 1), c = Word(from, 2), d = Word(from, 3);
  VM_IN_REGISTER(a);
  VM_IN_REGISTER(b);
  VM_IN_REGISTER(c);
  VM_IN_REGISTER(d);
  SetWord(to, 0, a);
  SetWord(to, 1, b);
  SetWord(to, 2, c);
  SetWord(to, 3, d);
}
// The first word: the type code and the four flag bytes (const-cast, constant,
// synchronized, type lock). A cell of this type without the first three flags.
constexpr uint64_t kStoreFlagsMask = 0x00FFFFFFFFFFFFFFull;
VM_INLINE bool PlainOfType(const VMValueCell* c, int32_t type) {
  return (Word(c, 0) & kStoreFlagsMask) == static_cast<uint32_t>(type);
}
// A plain INTEGER without a monitor, in one test of the first two words.
VM_INLINE bool PlainInteger(const VMValueCell* c) {
  return (((Word(c, 0) & kStoreFlagsMask) ^ static_cast<uint32_t>(DT_INTEGER)) | Word(c, 1)) == 0;
}
// An INTEGER without a monitor, whatever its flags, in one test of the first two words.
VM_INLINE bool IntegerNoMonitor(const VMValueCell* c) {
  return (((Word(c, 0) & 0xFFFFFFFFull) ^ static_cast<uint32_t>(DT_INTEGER)) | Word(c, 1)) == 0;
}
// An INTEGER payload written as its whole first word.
VM_INLINE void SetIntegerWord(VMValueCell* c, int32_t v) { SetWord(c, 2, static_cast<uint32_t>(v)); }
// Type BYTE with value b, the flags kept.
VM_INLINE void SetByteWords(VMValueCell* c, uint32_t b) {
  SetWord(c, 0, (Word(c, 0) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_BYTE));
  SetWord(c, 2, b);
  SetWord(c, 3, 0);
}

// Free cells (below the stack pointer) hold no reference, so a push writes over them.
VM_INLINE void PlaceInteger(VMValueCell* c, int32_t value) {
  SetWord(c, 0, static_cast<uint32_t>(DT_INTEGER));
  SetWord(c, 1, 0);
  SetWord(c, 2, static_cast<uint32_t>(value));
  SetWord(c, 3, 0);
}

VM_INLINE void PlaceNil(VMValueCell* c) {
  SetWord(c, 0, static_cast<uint32_t>(DT_NIL));
  SetWord(c, 1, 0);
  SetWord(c, 2, 0);
  SetWord(c, 3, 0);
}

// A fused operator's result (first its type and flags word, r its payload) in a free cell.
VM_INLINE void PlaceFused(VMValueCell* c, uint64_t first, uint32_t r) {
  SetWord(c, 0, first);
  SetWord(c, 1, 0);
  SetWord(c, 2, r);
  SetWord(c, 3, 0);
}

// A loop test's BYTE (truth its value) in a cell whose monitor word is 0 already, with the
// flags of the plain INTEGER counter it tested.
VM_INLINE void PlaceTestByte(VMValueCell* c, const VMValueCell* counter, uint32_t truth) {
  SetWord(c, 0, Word(counter, 0) ^ (static_cast<uint32_t>(DT_INTEGER) ^ static_cast<uint32_t>(DT_BYTE)));
  SetWord(c, 2, truth);
  SetWord(c, 3, 0);
}

inline void PlaceCopy(VMValueCell* c, const VMValueCell& source) { new (c) VMValueCell(source); }

// Whether a type code's payload is counted: one bit test (the type codes are 0 to 49;
// the test looks at the code modulo 64).
VM_INLINE bool CountedType(int32_t type) {
  constexpr uint64_t kCounted = vmtype::kHeapMask | vmtype::kObjectMask;
  return ((kCounted >> (static_cast<uint32_t>(type) & 63u)) & 1u) != 0;
}
// A cell that refers to nothing counted (no block, no object, no monitor).
VM_INLINE bool Uncounted(const VMValueCell* c) { return !CountedType(c->v_type) && !c->m_poMonitor; }

// A heap type (the block header's reference count is the cell's to drop), by one bit test
// (vmtype's test is not always inlined into the dispatch loop).
VM_INLINE bool HeapType(int32_t type) {
  return static_cast<uint32_t>(type) < 64 && ((vmtype::kHeapMask >> static_cast<uint32_t>(type)) & 1u) != 0;
}

// A heap block without a monitor that other cells hold too: dropping this cell's
// reference frees nothing.
VM_INLINE bool SharedBlock(const VMValueCell* c) {
  return HeapType(c->v_type) && !c->m_poMonitor && c->v.pBlock && c->v.pBlock->GetRefCount() > 1;
}

__attribute__((noinline)) void ClearCell(VMValueCell* c) { c->Clear(true); }

// Drops what a cell refers to (a popped cell, or one about to be written over whole).
VM_INLINE void ReleaseCell(VMValueCell* c) {
  if (VM_LIKELY(Uncounted(c))) return;
  // A heap block that keeps other references (a function's cell in its frame).
  if (SharedBlock(c)) {
    --c->v.pBlock->m_dwRefs;
    PlaceNil(c);
    return;
  }
  ClearCell(c);
}

__attribute__((noinline)) void CopyValueSlow(VMValueCell* target, const VMValueCell& source) {
  target->CopyValue(source);
}
__attribute__((noinline)) void ShareInto(VMValueCell* cell, int32_t type, VMHeapBlock* block) {
  cell->ShareBlock(type, block);
}

// The words of source's type and payload into target, target's flags and monitor kept
// (what a load writes once it has seen to the references).
VM_INLINE void PlaceTypeAndPayload(VMValueCell* target, const VMValueCell& source) {
  uint64_t first = (Word(target, 0) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(source.v_type);
  uint64_t c = Word(&source, 2), d = Word(&source, 3);
  VM_IN_REGISTER(c);
  VM_IN_REGISTER(d);
  SetWord(target, 0, first);
  SetWord(target, 2, c);
  SetWord(target, 3, d);
}

// Type and payload of source into target (LIT and REF): flags and monitor stay.
VM_INLINE void LoadValue(VMValueCell* target, const VMValueCell& source) {
  if (VM_LIKELY(!CountedType(target->v_type) && !CountedType(source.v_type))) {
    PlaceTypeAndPayload(target, source);
    return;
  }
  // A heap block into a cell that holds nothing counted (a function loaded for a call):
  // one more reference, no release.
  if (VM_LIKELY(!CountedType(target->v_type) && HeapType(source.v_type) && source.v.pBlock)) {
    source.v.pBlock->AddRef();
    PlaceTypeAndPayload(target, source);
    return;
  }
  CopyValueSlow(target, source);
}

// Whole-cell copy (TREF, TSET, AREF): plain words when neither side counts anything.
__attribute__((noinline)) void AssignCell(VMValueCell* to, const VMValueCell* from) {
  // Over a native object (the map an element write leaves in the top cell) from a cell
  // that holds nothing counted: the object loses this reference once the cell is written,
  // as the whole-record copy does it.
  if (vmtype::IsObjectType(to->v_type) && !to->m_poMonitor && to->v.pNative && !from->m_poMonitor &&
      !vmtype::IsCountedType(from->v_type)) {
    VMNativeObject* object = to->v.pNative;
    memcpy(static_cast<void*>(to), from, sizeof(VMValueCell));
    object->Release();
    return;
  }
  *to = *from;
}

VM_INLINE void CopyCell(VMValueCell* to, const VMValueCell* from) {
  if (VM_LIKELY(Uncounted(from) && Uncounted(to))) {
    CopyWords(to, from);
    return;
  }
  // A heap value (an object, a function, a text) without a monitor into a cell that holds
  // nothing counted: one more reference and the words, as the whole-record copy does.
  bool fromHeap = HeapType(from->v_type) && !from->m_poMonitor && from->v.pBlock;
  if (Uncounted(to) && fromHeap) {
    from->v.pBlock->AddRef();
    CopyWords(to, from);
    return;
  }
  // The same for a native object (a collection loaded from a variable).
  if (Uncounted(to) && vmtype::IsObjectType(from->v_type) && !from->m_poMonitor && from->v.pNative) {
    from->v.pNative->AddRef();
    CopyWords(to, from);
    return;
  }
  // Over a heap value that others hold too (a variable's object, a shared selector): its
  // block only loses a reference, nothing is freed.
  if (SharedBlock(to) && (fromHeap || Uncounted(from))) {
    if (fromHeap) from->v.pBlock->AddRef();
    --to->v.pBlock->m_dwRefs;
    CopyWords(to, from);
    return;
  }
  AssignCell(to, from);
}

// The same out of line: a fused step's accumulator that held something counted (a send's
// result) before the step writes over it, a rare case kept out of the hot code's registers.
__attribute__((noinline)) void CopyCellOutOfLine(VMValueCell* to, const VMValueCell* from) { CopyCell(to, from); }

// The frame at fp (RETURN's view of it): the return offset, the called function's cell
// and the caller's frame; false when the cells do not make a frame on this stack.
VM_INLINE bool ReadFrame(const VMValueCell* fp, VMValueCell* stackTop, int32_t& returnOffset, VMValueCell*& fnCell,
                         VMValueCell*& callerFrame) {
  int32_t n = fp[2].v.iValue;
  int32_t savedFrame = fp[1].v.iValue;
  returnOffset = fp[0].v.iValue;
  fnCell = const_cast<VMValueCell*>(fp) + 3 + (n > 0 ? n : 0);
  callerFrame = stackTop - savedFrame;
  if (VM_UNLIKELY(n < 0 || savedFrame <= 0)) return false;
  if (VM_UNLIKELY(fnCell >= stackTop || callerFrame <= fnCell || callerFrame >= stackTop)) return false;
  return VM_LIKELY(fp[0].v_type == DT_INTEGER && fp[1].v_type == DT_INTEGER);
}

// What a loop step's accumulator held goes before the step writes words 0, 2 and 3 of it
// with no way out in between: a block others hold too (a send's `this`) only loses this
// cell's reference, its monitor word being 0 already; anything else (a last reference, a
// monitor, a native object) through the whole copy of the plain INTEGER cell plain.
VM_INLINE void DropAccumulator(VMValueCell* accumulator, const VMValueCell* plain) {
  if (VM_LIKELY(SharedBlock(accumulator))) {
    --accumulator->v.pBlock->m_dwRefs;
    return;
  }
  CopyCellOutOfLine(accumulator, plain);
}

__attribute__((noinline)) void ReleaseCellsFrom(VMValueCell* from, VMValueCell* to) {
  for (VMValueCell* c = from; c < to; ++c) ReleaseCell(c);
}

// ReleaseCell on from .. to-1 in order: cells that hold nothing counted, or a block others
// hold too, here; from the first that may free something on, in one call (so that the
// loop keeps no registers across calls).
VM_INLINE void ReleaseCells(VMValueCell* from, VMValueCell* to) {
  VMValueCell* c = from;
  for (; c < to; ++c) {
    if (VM_LIKELY(Uncounted(c))) continue;
    if (!SharedBlock(c)) break;
    --c->v.pBlock->m_dwRefs;
    PlaceNil(c);
  }
  if (VM_UNLIKELY(c < to)) ReleaseCellsFrom(c, to);
}

// The two loads that cover the first width bytes of text (1 to 8 of them).
VM_INLINE void TextProbe(const char* text, uint32_t width, uint32_t& first, uint32_t& last) {
  if (width >= 4) {
    memcpy(&first, text, 4);
    memcpy(&last, text + width - 4, 4);
  } else {
    first = static_cast<uint8_t>(text[0]) | static_cast<uint32_t>(static_cast<uint8_t>(text[width >> 1])) << 8 |
            static_cast<uint32_t>(static_cast<uint8_t>(text[width - 1])) << 16;
    last = 0;
  }
}

// The site's record of the kept selector text (see VMSendSite) for a selector block of
// that capacity.
void LearnSelectorText(VMSendSite* site, const std::string& kept, int32_t capacity) {
  size_t n = kept.size();
  int32_t limit = capacity < 255 ? capacity : 255;
  site->m_iTextCapacity = capacity;
  site->m_uTextWidth = 0;
  if (static_cast<int32_t>(n) > limit) return;
  // The end mark is compared too unless the text fills the block.
  size_t width = static_cast<int32_t>(n) < limit ? n + 1 : n;
  if (width == 0 || width > 8) return;
  char bytes[8] = {};
  memcpy(bytes, kept.data(), n);
  site->m_uTextWidth = static_cast<uint32_t>(width);
  TextProbe(bytes, site->m_uTextWidth, site->m_uTextFirst, site->m_uTextLast);
}

// Whether the selector block holds the site's kept text, by the record: true only when
// SameSelector would say so (the kept text unchanged); false means ask SameSelector.
VM_INLINE bool SiteSelectorText(const VMSendSite* site, const VMStringBlock* selector) {
  const char* text = selector->m_pszText;
  if (!text || site->m_uTextWidth == 0 || selector->m_iCapacity != site->m_iTextCapacity) return false;
  uint32_t first, last;
  TextProbe(text, site->m_uTextWidth, first, last);
  return first == site->m_uTextFirst && last == site->m_uTextLast;
}

// Argument k of the frame at fp, or null when the call passed fewer.
VM_INLINE VMValueCell* ArgumentCell(VMValueCell* fp, uint32_t k) {
  int32_t n = fp[2].v.iValue;
  return k < static_cast<uint32_t>(n > 0 ? n : 0) ? fp + 3 + k : nullptr;
}

// RETURN's release of the frame at fp and the result's move into the function's cell.
// argsFrom is the first argument cell that may hold something (fp + 3; the function's
// cell when the return has moved the only argument's reference out already);
// resultMayCount is false when the result is known to be an INTEGER without a monitor.
VM_INLINE void DropFrameCells(VMValueCell* sp, VMValueCell* fp, VMValueCell* argsFrom, VMValueCell* fnCell,
                              bool resultMayCount) {
  bool counted = resultMayCount && !Uncounted(sp);
  ReleaseCells(sp + 1, fp);
  ReleaseCells(argsFrom, fnCell);
  // The function's cell takes the result next: a function that others hold too only
  // loses this reference, and its words need no clearing first. (With the result at or
  // above the frame the cell is released as any other.)
  if (VM_LIKELY(sp < fp && fnCell->v_type == DT_BYTECODE && !fnCell->m_poMonitor && fnCell->v.pBlock &&
                fnCell->v.pBlock->GetRefCount() > 1))
    --fnCell->v.pBlock->m_dwRefs;
  else
    ReleaseCell(fnCell);
  CopyWords(fnCell, sp);
  if (VM_UNLIKELY(counted)) PlaceNil(sp);
}
// A returning frame's function cell before it takes the result: a function others hold
// too only loses this reference (its words need no clearing first).
VM_INLINE void ReleaseFunctionCell(VMValueCell* fnCell) {
  if (VM_LIKELY(fnCell->v_type == DT_BYTECODE && !fnCell->m_poMonitor && fnCell->v.pBlock &&
                fnCell->v.pBlock->GetRefCount() > 1))
    --fnCell->v.pBlock->m_dwRefs;
  else
    ReleaseCell(fnCell);
}
VM_INLINE void DropFrame(VMValueCell* sp, VMValueCell* fp, VMValueCell* fnCell) {
  DropFrameCells(sp, fp, fp + 3, fnCell, true);
}

// TSET after a fused step: the top cell holds first, 0, r, 0 (plain, no monitor), so
// only the temporary may hold something counted.
VM_INLINE void StoreTop(VMValueCell* t, const VMValueCell* top, uint64_t first, uint32_t r) {
  if (VM_LIKELY(Uncounted(t))) {
    SetWord(t, 0, first);
    SetWord(t, 1, 0);
    SetWord(t, 2, r);
    SetWord(t, 3, 0);
  } else {
    AssignCell(t, top);
  }
}

VM_INLINE bool Truth(const VMValueCell* c) {
  if (c->v_type == DT_INTEGER) return c->v.iValue != 0;
  if (c->v_type == DT_BYTE) return c->v.bValue != 0;
  return c->IsTrue();
}

// The integer operators a fused step computes: the result, and for a comparison the
// first word (type and flags) turned into a BYTE's. False for any other operator.
VM_INLINE bool FusedOperation(uint8_t op, int32_t a, int32_t b, uint64_t& first, uint32_t& r) {
  switch (op) {
    case Op::OP_ADD: r = static_cast<uint32_t>(a) + static_cast<uint32_t>(b); return true;
    case Op::OP_SUB: r = static_cast<uint32_t>(a) - static_cast<uint32_t>(b); return true;
    case Op::OP_MUL: r = static_cast<uint32_t>(a) * static_cast<uint32_t>(b); return true;
    case Op::OP_DIV:
    case Op::OP_REM:
    case Op::OP_BAND:
    case Op::OP_BOR:
    case Op::OP_XOR: r = static_cast<uint32_t>(SignedArithmetic(op, a, b)); return true;
    case Op::OP_LT: r = a < b; break;
    case Op::OP_LE: r = a <= b; break;
    case Op::OP_GT: r = a > b; break;
    case Op::OP_GE: r = a >= b; break;
    case Op::OP_EQ: r = a == b; break;
    case Op::OP_NE: r = a != b; break;
    default: return false;
  }
  first = (first & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_BYTE);
  return true;
}

// The operator of an element write's value (a temporary and a literal): the bit operators
// and the wrapping ones at once, the rest as every fused step computes them.
VM_INLINE bool ElementValueOperation(uint8_t op, int32_t a, int32_t b, uint64_t& first, uint32_t& r) {
  uint32_t a32 = static_cast<uint32_t>(a), b32 = static_cast<uint32_t>(b);
  switch (op) {
    case Op::OP_BAND: r = a32 & b32; return true;
    case Op::OP_BOR: r = a32 | b32; return true;
    case Op::OP_XOR: r = a32 ^ b32; return true;
    case Op::OP_ADD: r = a32 + b32; return true;
    case Op::OP_SUB: r = a32 - b32; return true;
    default: return FusedOperation(op, a, b, first, r);
  }
}

// The loop step of an element loop's later round (ElementWriteRounds,
// ElementReadRounds): false when the test fails or a collection is due, with nothing
// written; otherwise the counter's payload stepped to next. Before their first round
// those functions write what every stepped round leaves the same (ElementRoundsStart).
VM_INLINE bool ElementLoopStep(VMValueCell* counter, int32_t add, const int32_t* bound, const VMVirtualOpSys* machine,
                               int32_t& next) {
  next = static_cast<int32_t>(static_cast<uint32_t>(counter->v.iValue) + static_cast<uint32_t>(add));
  if (VM_UNLIKELY(!(next < *bound)) || VM_UNLIKELY(machine->CollectionDue())) return false;
  SetIntegerWord(counter, next);
  return true;
}
// The top cell as the test leaves it true (the counter's first word with the BYTE's type:
// the counter stays a plain INTEGER), and a stored counter's last word. Written before the
// first round: when no round steps, the loop step's tail writes both over as it would.
VM_INLINE void ElementRoundsStart(VMValueCell* counter, bool store, VMValueCell* top) {
  if (store) SetWord(counter, 3, 0);
  PlaceTestByte(top, counter, 1);
}

// The later rounds of an element write loop (see XELEMENT_WRITE_LOOP), out of the
// dispatch function, where the few values a round needs keep registers of their own. A
// round steps the counter (plain INTEGER, payload only) when the test holds and no
// collection is due (the top cell then holds the test's BYTE, see ElementRoundsStart),
// makes the value again when it is the counter's (op, 0 when the value cell stays as it
// is) and adds the entry.
// False: a round stopped after the counter's step (the value or the add is the bytecode's
// then); true: the loop ends, or a collection is due, before the next step (the loop
// step's own tail is left to do it).
__attribute__((noinline)) bool ElementWriteRounds(VMHashTable* table, VMValueCell* counter, VMValueCell* value,
                                                  uint8_t op, int32_t literal, const int32_t* bound, int32_t add,
                                                  bool store, VMValueCell* top, const VMVirtualOpSys* machine) {
  ElementRoundsStart(counter, store, top);
  int32_t next;
  while (ElementLoopStep(counter, add, bound, machine, next)) {
    if (op) {
      uint64_t first = Word(counter, 0);
      uint32_t r;
      if (VM_UNLIKELY(!ElementValueOperation(op, next, literal, first, r))) return false;
      SetWord(value, 0, first);
      SetWord(value, 2, r);
    }
    if (VM_UNLIKELY(!table->TryAddPlainInteger(*counter, *value))) return false;
  }
  return true;
}

// The same for an element read loop (XELEMENT_READ_LOOP): a round reads the entry
// under the stepped counter and adds it into (SUB: takes it from) the left temporary's
// payload; it stops before that when the entry is missing or no INTEGER.
__attribute__((noinline)) bool ElementReadRounds(VMHashTable* table, VMValueCell* counter, VMValueCell* left, bool sub,
                                                 const int32_t* bound, int32_t add, bool store, VMValueCell* top,
                                                 const VMVirtualOpSys* machine) {
  ElementRoundsStart(counter, store, top);
  int32_t next;
  while (ElementLoopStep(counter, add, bound, machine, next)) {
    const VMValueCell* right = table->FindInteger(next);
    if (VM_UNLIKELY(!right || right->v_type != DT_INTEGER)) return false;
    uint32_t a32 = static_cast<uint32_t>(left->v.iValue), b32 = static_cast<uint32_t>(right->v.iValue);
    SetIntegerWord(left, static_cast<int32_t>(sub ? a32 - b32 : a32 + b32));
  }
  return true;
}

VM_INLINE int32_t Operand32(const uint8_t* p) { return TarvelBytecode::ReadInt32(p); }
VM_INLINE uint32_t Operand16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

// The code of a function vector: cell 0 must be a STRING holding it.
inline bool FunctionCode(const VMVectorBlock* f, uint8_t*& code, int32_t& size) {
  if (!f || f->m_iSize < 1) return false;
  const VMValueCell& c = f->Cells()[0];
  if (c.v_type != DT_STRING || !c.v.pString || !c.v.pString->m_pszText) return false;
  code = reinterpret_cast<uint8_t*>(c.v.pString->m_pszText);
  size = c.v.pString->m_iCapacity > 0 ? c.v.pString->m_iCapacity : 0;
  return true;
}

inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

VMValueCell* VMInterpreter::NextStoreTarget() const {
  if (m_iRunDepth == 0) return nullptr;
  VMVirtualChip* chip = Chip();
  VMVectorBlock* function = chip->m_poCurrentFunction;
  uint8_t* code = nullptr;
  int32_t size = 0;
  const uint8_t* pc = chip->m_pbProgramCounter;
  if (!pc || !FunctionCode(function, code, size) || pc < code || pc + 2 > code + size) return nullptr;
  if (pc[0] == Op::OP_SET && pc + 5 > code + size) return nullptr;
  VMValueCell* sp = chip->m_psStackPointer;
  VMValueCell* fp = chip->m_psFramePointer;
  VMValueCell* top = chip->m_psStackTop;
  switch (pc[0]) {
    case Op::OP_TSET: {
      VMValueCell* t = fp - (pc[1] + 1);
      return t >= sp && t < top ? t : nullptr;
    }
    case Op::OP_SET: {
      int32_t i = Operand32(pc + 1);
      if (i < 0 || i >= function->m_iSize) return nullptr;
      const VMValueCell& literal = function->Cells()[i];
      return literal.v_type == DT_VAR && literal.v.pVar ? &literal.v.pVar->m_oValue : nullptr;
    }
    case Op::OP_ASET:
    case Op::OP_MSET: {
      if (!fp || fp + 2 >= top || fp[2].v_type != DT_INTEGER) return nullptr;
      int32_t n = fp[2].v.iValue;
      uint32_t k = pc[1];
      if (pc[0] == Op::OP_ASET) return n > 0 && k < static_cast<uint32_t>(n) && fp + 3 + k < top ? fp + 3 + k : nullptr;
      VMValueCell* receiver = fp + 2 + n;
      if (n < 1 || receiver >= top || receiver->v_type != DT_OBJECT || !receiver->v.pObject) return nullptr;
      VMObjectBlock* object = receiver->v.pObject;
      return k < static_cast<uint32_t>(object->m_iMemberCount) ? &object->Members()[k] : nullptr;
    }
    default:
      return nullptr;
  }
}

void VMInterpreter::CollectAtSafePoint() {
  // Inside a run that a built-in started, that built-in may hold plain pointers into the
  // heap: only an outermost run collects.
  if (m_iRunDepth != 1 || !m_poMachine) return;
  if (m_poMachine->CollectCycles() != 0) {
    // Freed blocks may come back at the same addresses.
    ClearSendCache();
    m_poNamed = nullptr;
  }
}

bool VMInterpreter::StoreReplacesOnlyAlias(const VMValueCell& holder) const {
  if (holder.v_type != DT_STRING || !holder.v.pString || holder.v.pString->GetRefCount() != 2) return false;
  const VMValueCell* target = NextStoreTarget();
  return target && target != &holder && target->v_type == DT_STRING && target->v.pString == holder.v.pString;
}

// Clears the send cache around a run: it holds plain pointers into the run's classes.
class VMInterpreterRun {
 public:
  explicit VMInterpreterRun(VMInterpreter& interpreter) : m_rInterpreter(interpreter) {
    m_rInterpreter.ClearSendCache();
    m_rInterpreter.m_poNamed = nullptr;
  }
  ~VMInterpreterRun() {
    m_rInterpreter.ClearSendCache();
    m_rInterpreter.m_poNamed = nullptr;
  }

 private:
  VMInterpreter& m_rInterpreter;
};

// A run of the host (no run around it): afterwards the result is the top cell.
class VMInterpreterTopRun {
 public:
  explicit VMInterpreterTopRun(VMInterpreter& interpreter)
      : m_rInterpreter(interpreter), m_iExceptions(std::uncaught_exceptions()) {
    ++m_rInterpreter.m_iRunDepth;
    m_rInterpreter.m_bNestedResult = false;
  }
  ~VMInterpreterTopRun() {
    // Leaving by an exception skips the pops that clear cells.
    if (std::uncaught_exceptions() > m_iExceptions) m_rInterpreter.m_bStackUnswept = true;
    --m_rInterpreter.m_iRunDepth;
    m_rInterpreter.ClearTranslations();
    // What runs inside this one left for their callers goes with it.
    m_rInterpreter.m_oNestedResult.Clear(true);
    m_rInterpreter.m_bNestedResult = false;
  }

 private:
  VMInterpreter& m_rInterpreter;
  int m_iExceptions;
};

// A run started while another runs (a built-in calling back into the script): it runs on
// the free cells below the running one's, and afterwards its result is kept aside, its
// cells go, and the registers and error state of the run around it come back.
class VMInterpreterNestedRun {
 public:
  explicit VMInterpreterNestedRun(VMInterpreter& interpreter)
      : m_rInterpreter(interpreter), m_oSaved(*interpreter.Chip()), m_iExceptions(std::uncaught_exceptions()) {
    m_bRunError = interpreter.m_bRunError;
    m_bEndRun = interpreter.m_bEndRun;
    ++m_rInterpreter.m_iRunDepth;
  }
  ~VMInterpreterNestedRun() {
    // A built-in may catch the exception and let the run around this one go on.
    if (std::uncaught_exceptions() > m_iExceptions) m_rInterpreter.m_bStackUnswept = true;
    VMVirtualChip* chip = m_rInterpreter.Chip();
    VMValueCell* outer = m_oSaved.m_psStackPointer;
    VMValueCell* sp = chip->m_psStackPointer;
    if (sp && sp < outer) {
      m_rInterpreter.m_oNestedResult = std::move(*sp);
      for (VMValueCell* c = sp; c < outer; ++c) ReleaseCell(c);
    } else {
      m_rInterpreter.m_oNestedResult.Clear(true);
    }
    m_rInterpreter.m_bNestedResult = true;
    chip->m_pbCodeBase = m_oSaved.m_pbCodeBase;
    chip->m_pbProgramCounter = m_oSaved.m_pbProgramCounter;
    chip->m_poCurrentFunction = m_oSaved.m_poCurrentFunction;
    chip->m_psStackPointer = m_oSaved.m_psStackPointer;
    chip->m_psFramePointer = m_oSaved.m_psFramePointer;
    m_rInterpreter.m_bRunError = m_bRunError || m_rInterpreter.m_bRunError;
    m_rInterpreter.m_bEndRun = m_bEndRun;
    m_rInterpreter.m_poNamed = nullptr;
    --m_rInterpreter.m_iRunDepth;
  }

 private:
  struct Registers {
    explicit Registers(const VMVirtualChip& chip)
        : m_pbCodeBase(chip.m_pbCodeBase),
          m_pbProgramCounter(chip.m_pbProgramCounter),
          m_poCurrentFunction(chip.m_poCurrentFunction),
          m_psStackPointer(chip.m_psStackPointer),
          m_psFramePointer(chip.m_psFramePointer) {}
    uint8_t* m_pbCodeBase;
    uint8_t* m_pbProgramCounter;
    VMVectorBlock* m_poCurrentFunction;
    VMValueCell* m_psStackPointer;
    VMValueCell* m_psFramePointer;
  };
  VMInterpreter& m_rInterpreter;
  Registers m_oSaved;
  int m_iExceptions;
  bool m_bRunError;
  bool m_bEndRun;
};

VMInterpreter::VMInterpreter() = default;

VMInterpreter::~VMInterpreter() {
  ClearTranslations();
  free(m_poReturnPoints);
}

VMTranslation* VMInterpreter::TranslationFor(VMVectorBlock* function) {
  auto found = m_mTranslations.find(function);
  if (found != m_mTranslations.end()) return found->second;
  VMTranslation* t = VMTranslation::Build(function);
  m_mTranslations.emplace(function, t);
  if (t) {
    ++m_oTranslationFigures.m_szFunctions;
    m_oTranslationFigures.m_szCodeBytes += static_cast<size_t>(t->GetCodeSize());
    m_oTranslationFigures.m_szTranslatedBytes += t->Bytes();
  }
  return t;
}

void VMInterpreter::ClearTranslations() {
  if (m_mTranslations.empty()) return;
  // Releasing a function may free it: take the entries out first.
  std::unordered_map<const VMVectorBlock*, VMTranslation*> old;
  old.swap(m_mTranslations);
  for (auto& entry : old) VMTranslation::Free(entry.second);
}

void VMInterpreter::ReleaseStackForRun(VMVirtualChip* chip) {
  // The free cells below the stack pointer hold no reference (every pop clears its cell),
  // so only the live part needs releasing; the pages of the free part stay untouched.
  VMValueCell* from = chip->m_psStackPointer;
  if (m_bStackUnswept || !from || from < chip->m_psStackBase || from > chip->m_psStackTop) from = chip->m_psStackBase;
  for (VMValueCell* c = from; c < chip->m_psStackTop; ++c) ReleaseCell(c);
  m_bStackUnswept = false;
}

VMInterpreter::ReturnPoint* VMInterpreter::ReturnPoints(size_t cells) {
  if (m_szReturnPoints < cells + 1) {
    // Zeroed memory is a cleared point each; the pages of a large stack's points are only
    // touched where calls lay frames.
    void* points = calloc(cells + 1, sizeof(ReturnPoint));
    if (!points) throw std::bad_alloc();
    free(m_poReturnPoints);
    m_poReturnPoints = static_cast<ReturnPoint*>(points);
    m_szReturnPoints = cells + 1;
  }
  return m_poReturnPoints;
}

VMVirtualChip* VMInterpreter::Chip() const { return m_poMachine ? m_poMachine->GetVirtualChip() : nullptr; }

void VMInterpreter::RunError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = hx::CFormatV(format, args);
  va_end(args);
  m_bRunError = true;
  PrintError("%s", text.c_str());
}

void VMInterpreter::ReportBadType(int offset, int32_t expected) {
  m_bRunError = true;
  m_poMachine->ReportBadArgumentType(offset, expected);
}

void VMInterpreter::RecordNameSlow(const VMVarBlock* var) {
  SetCurrentName(var->GetName());
  m_poNamed = var;
}

int VMInterpreter::DecodeInstruction(const VMValueCell& function, int32_t offset) {
  m_poNamed = nullptr;
  return TarvelBytecode::DecodeInstruction(*this, function, offset);
}

void VMInterpreter::TraceInstruction(VMVectorBlock* function, int32_t offset) {
  VMValueCell cell;
  cell.ShareBlock(DT_BYTECODE, function);
  DecodeInstruction(cell, offset);
}

void VMInterpreter::DecodeFunction(const VMValueCell& function) {
  m_poNamed = nullptr;
  TarvelBytecode::DecodeFunction(*this, function);
}

const VMValueCell* VMInterpreter::GetResult() const {
  if (m_bNestedResult) return &m_oNestedResult;
  VMVirtualChip* chip = Chip();
  if (!chip || !chip->m_psStackPointer || chip->m_psStackPointer >= chip->m_psStackTop) return nullptr;
  return chip->m_psStackPointer;
}

// ---------------------------------------------------------------------------------------
// Stack helpers

bool VMInterpreter::CheckType(int offset, int32_t type) {
  const VMValueCell* cell = m_poMachine->StackCell(offset);
  if (!cell) {
    ReportBadType(offset, type);
    return false;
  }
  if (cell->v_type >= 0 && cell->v_type < kValueTypeCount && cell->v_type != type) {
    ReportBadType(offset, type);
    return false;
  }
  return true;
}

bool VMInterpreter::CheckStack(int n) {
  VMVirtualChip* chip = Chip();
  if (chip && chip->m_psStackPointer && chip->m_psStackPointer - chip->m_psStackBase >= n) return true;
  RunError("Stack overflow");
  return false;
}

bool VMInterpreter::PushTyped(void* pointer, int32_t type) {
  if (!CheckStack(1)) return false;
  VMVirtualChip* chip = Chip();
  VMValueCell* c = --chip->m_psStackPointer;
  PlaceNil(c);
  switch (type) {
    case DT_CLASS:
    case DT_BYTECODE:
    case DT_VAR:
    case DT_IO_STREAM:
      c->ShareBlock(type, static_cast<VMHeapBlock*>(pointer));
      break;
    case DT_INTEGER:
      c->MakeInteger(static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer)));
      break;
    case DT_NIL:
      break;
    default:
      c->v_type = type;
      break;
  }
  return true;
}

bool VMInterpreter::PushInteger(int32_t value, int32_t type) {
  if (!CheckStack(1)) return false;
  VMValueCell* c = --Chip()->m_psStackPointer;
  PlaceNil(c);
  if (type == DT_INTEGER)
    c->MakeInteger(value);
  else
    c->v_type = type;
  return true;
}

// ---------------------------------------------------------------------------------------
// Calls

bool VMInterpreter::EnterBytecode(VMValueCell* fnCell, int n) {
  VMVirtualChip* chip = Chip();
  uint8_t* code = nullptr;
  int32_t size = 0;
  if (!FunctionCode(fnCell->v.pVector, code, size)) {
    RunError("Call to non-procedure, Type %s", TypeName(fnCell->v_type));
    return false;
  }
  VMValueCell* sp = chip->m_psStackPointer;
  if (sp - chip->m_psStackBase < 3) {
    RunError("Stack overflow");
    m_bEndRun = true;
    return false;
  }
  int32_t savedFrame = static_cast<int32_t>(chip->m_psStackTop - chip->m_psFramePointer);
  int32_t returnOffset = static_cast<int32_t>(chip->m_pbProgramCounter - chip->m_pbCodeBase);
  PlaceInteger(--sp, n);
  PlaceInteger(--sp, savedFrame);
  PlaceInteger(--sp, returnOffset);
  chip->m_psStackPointer = chip->m_psFramePointer = sp;
  // No translated call laid this frame: RETURN must not take a return point for it.
  size_t cell = static_cast<size_t>(sp - chip->m_psStackBase);
  if (cell < m_szReturnPoints) m_poReturnPoints[cell].m_poTranslation = nullptr;
  chip->m_poCurrentFunction = fnCell->v.pVector;
  chip->m_pbCodeBase = chip->m_pbProgramCounter = code;
  return true;
}

void VMInterpreter::CallBuiltin(VMBuiltinFunction function, int n) {
  VMVirtualChip* chip = Chip();
  VMValueCell* before = chip->m_psStackPointer;
  m_poNamed = nullptr;
  (m_poMachine->*function)(n);
  // The built-in moved the stack pointer up past its arguments; what it left in them goes.
  VMValueCell* after = chip->m_psStackPointer;
  if (after < chip->m_psStackBase || after > chip->m_psStackTop) {
    chip->m_psStackPointer = after = before;
  }
  for (VMValueCell* c = before; c < after; ++c) ReleaseCell(c);
  m_poNamed = nullptr;
}

int VMInterpreter::CallFunctionByName(const char* name) {
  VMVirtualChip* chip = Chip();
  if (!chip || !name) return 0;
  VMVarBlock* entry = m_poMachine->FindSymbol(chip->m_oGlobalDictionary, name);
  if (!entry) return 0;
  const VMValueCell& value = entry->m_oValue;
  if (value.v_type == DT_BYTECODE && value.v.pVector) {
    VMValueCell hold(value);  // the function stays alive for the run
    ExecuteBytecode(hold.v.pVector);
    return 1;
  }
  if (value.v_type != DT_CODE) return 0;
  // A built-in as the entry: it gets a stack cell of its own for its result.
  VMValueCell function(value);
  if (m_iRunDepth > 0) {
    VMInterpreterNestedRun nested(*this);
    CallEntryBuiltin(function, true);
  } else {
    VMInterpreterTopRun top(*this);
    CallEntryBuiltin(function, false);
  }
  return 1;
}

void VMInterpreter::CallEntryBuiltin(const VMValueCell& function, bool nested) {
  VMVirtualChip* chip = Chip();
  VMInterpreterRun run(*this);
  m_bRunError = false;
  m_bEndRun = false;
  if (!nested) {
    ReleaseStackForRun(chip);
    chip->m_psStackPointer = chip->m_psFramePointer = chip->m_psStackTop;
    m_iCurrentLine = 0;
    m_szCurrentFileName[0] = 0;
  }
  if (!m_iRunFlag) return;
  if (chip->m_psStackPointer - chip->m_psStackBase < 1) {
    RunError("Stack overflow");
    return;
  }
  VMValueCell* cell = --chip->m_psStackPointer;
  PlaceCopy(cell, function);
  CallBuiltin(cell->v.pfnCode, 0);
}

// ---------------------------------------------------------------------------------------
// The dispatch loop

int VMInterpreter::ExecuteBytecode(VMVectorBlock* function) {
  VMVirtualChip* chip = Chip();
  if (!chip || !chip->m_psStackBase) return 0;
  if (m_iRunDepth > 0) {
    VMInterpreterNestedRun nested(*this);
    return Dispatch(function, true);
  }
  VMInterpreterTopRun top(*this);
  return Dispatch(function, false);
}

int VMInterpreter::Dispatch(VMVectorBlock* function, bool nested) {
  VMVirtualChip* chip = Chip();
  VMInterpreterRun run(*this);
  m_bRunError = false;
  m_bEndRun = false;

  // 1. An empty stack (a run inside a run starts below the cells of the one around it);
  // the registers on the function's first code byte.
  VMValueCell* const runTop = nested ? chip->m_psStackPointer : chip->m_psStackTop;
  if (!nested) {
    ReleaseStackForRun(chip);
    m_iCurrentLine = 0;
    m_szCurrentFileName[0] = 0;
  }
  // The registers the dispatch keeps in the processor's registers are the locals pc, sp,
  // fp, codeBase, literals and the dispatch table; what the instructions read only now
  // and then lives in memory (volatile), so that it takes no register from them.
  struct ColdState {
    int32_t codeSize;
    int32_t literalCount;
    VMVectorBlock* fn;
    VMValueCell* stackTop;
    VMValueCell* baseFrame;
    VMDebuggerHook* hook;
    VMValueCell* literals;
  };
  volatile ColdState cold{};
  VMValueCell* const stackBase = chip->m_psStackBase;
  VMVirtualOpSys* const machine = m_poMachine;
  VMValueCell* const stackRoom2 = stackBase + 1;  // above it, room for two pushes
  cold.stackTop = chip->m_psStackTop;
  chip->m_psStackPointer = chip->m_psFramePointer = runTop;

  uint8_t* codeBase = nullptr;
  int32_t size = 0;
  if (!FunctionCode(function, codeBase, size)) return 0;
  cold.codeSize = size;
  cold.fn = function;
  chip->m_poCurrentFunction = function;
  chip->m_pbCodeBase = chip->m_pbProgramCounter = codeBase;

  // 2. The base frame: the function and three INTEGER 0 cells.
  if (runTop - stackBase < 4) {
    RunError("Stack overflow");
    return 0;
  }
  VMValueCell* sp = runTop;
  --sp;
  PlaceNil(sp);
  sp->ShareBlock(DT_BYTECODE, function);
  PlaceInteger(--sp, 0);
  PlaceInteger(--sp, 0);
  PlaceInteger(--sp, 0);
  VMValueCell* fp = sp;
  cold.baseFrame = fp;
  chip->m_psStackPointer = chip->m_psFramePointer = sp;

  if (!m_iRunFlag) return 0;

  const uint8_t* pc = codeBase;
  cold.literals = function->Cells();
  cold.literalCount = function->m_iSize;
  cold.hook = m_poDebuggerHook;

  // Registers to and from the register record around everything that may look at them.
#define SAVE()                            \
  do {                                    \
    chip->m_psStackPointer = sp;          \
    chip->m_psFramePointer = fp;          \
    chip->m_pbProgramCounter = const_cast<uint8_t*>(pc); \
    chip->m_pbCodeBase = codeBase;        \
    chip->m_poCurrentFunction = cold.fn;  \
  } while (0)
#define LOAD()                                  \
  do {                                          \
    sp = chip->m_psStackPointer;                \
    fp = chip->m_psFramePointer;                \
    pc = chip->m_pbProgramCounter;              \
    codeBase = chip->m_pbCodeBase;              \
    VMVectorBlock* now = chip->m_poCurrentFunction; \
    cold.fn = now;                              \
    cold.literals = now->Cells();               \
    cold.literalCount = now->m_iSize;           \
    int32_t bytes = 0;                          \
    FunctionCode(now, codeBase, bytes);         \
    cold.codeSize = bytes;                      \
  } while (0)
#define ROOM(k)                                   \
  do {                                            \
    if (VM_UNLIKELY(sp - stackBase < (k))) {      \
      SAVE();                                     \
      RunError("Stack overflow");                 \
      goto end_run;                               \
    }                                             \
  } while (0)
#define FATAL(...)           \
  do {                       \
    SAVE();                  \
    RunError(__VA_ARGS__);   \
    goto end_run;            \
  } while (0)
#define POP1()         \
  do {                 \
    ReleaseCell(sp);   \
    ++sp;              \
  } while (0)
#define DISPATCH() goto* dispatch[*pc++]
  // The function the registers run in from now on, with its code.
#define SWITCH_FUNCTION(f, code, size) \
  do {                                 \
    cold.fn = (f);                     \
    cold.literals = (f)->Cells();      \
    cold.literalCount = (f)->m_iSize;  \
    codeBase = (code);                 \
    cold.codeSize = (size);            \
  } while (0)

  const void* table[256];
  for (auto& entry : table) entry = &&op_bad;
  table[Op::OP_BRT] = &&op_brt;
  table[Op::OP_BRF] = &&op_brf;
  table[Op::OP_BR] = &&op_br;
  table[Op::OP_NIL] = &&op_nil;
  table[Op::OP_PUSH] = &&op_push;
  table[Op::OP_NOT] = &&op_unary;
  table[Op::OP_NEG] = &&op_unary;
  table[Op::OP_BNOT] = &&op_unary;
  table[Op::OP_INC] = &&op_inc;
  table[Op::OP_DEC] = &&op_dec;
  table[Op::OP_ADD] = &&op_add;
  table[Op::OP_SUB] = &&op_sub;
  table[Op::OP_MUL] = &&op_binary;
  table[Op::OP_DIV] = &&op_binary;
  table[Op::OP_REM] = &&op_binary;
  table[Op::OP_BAND] = &&op_binary;
  table[Op::OP_BOR] = &&op_binary;
  table[Op::OP_XOR] = &&op_binary;
  table[Op::OP_SHL] = &&op_binary;
  table[Op::OP_SHR] = &&op_binary;
  table[Op::OP_LT] = &&op_lt;
  table[Op::OP_LE] = &&op_compare;
  table[Op::OP_EQ] = &&op_compare;
  table[Op::OP_NE] = &&op_compare;
  table[Op::OP_GE] = &&op_compare;
  table[Op::OP_GT] = &&op_compare;
  table[Op::OP_LIT] = &&op_lit;
  table[Op::OP_RETURN] = &&op_return;
  table[Op::OP_CALL] = &&op_call;
  table[Op::OP_REF] = &&op_ref;
  table[Op::OP_SET] = &&op_set;
  table[Op::OP_VREF] = &&op_vref;
  table[Op::OP_VSET] = &&op_vset;
  table[Op::OP_MREF] = &&op_mref;
  table[Op::OP_MSET] = &&op_mset;
  table[Op::OP_AREF] = &&op_aref;
  table[Op::OP_ASET] = &&op_aset;
  table[Op::OP_TREF] = &&op_tref;
  table[Op::OP_TSET] = &&op_tset;
  table[Op::OP_TSPACE] = &&op_tspace;
  table[Op::OP_SEND] = &&op_send;
  table[Op::OP_DUP2] = &&op_dup2;
  table[Op::OP_NEW] = &&op_new;
  table[Op::OP_LINE] = &&op_line;
  table[Op::OP_FILE] = &&op_file;
  table[Op::OP_FUNCTION] = &&op_function;
  // Traced instructions run one by one: their handlers fuse nothing.
  const void* plainTable[256];
  for (int i = 0; i < 256; ++i) plainTable[i] = table[i];
  plainTable[Op::OP_AREF] = &&op_aref_plain;
  plainTable[Op::OP_TREF] = &&op_tref_plain;
  plainTable[Op::OP_MREF] = &&op_mref_plain;
  const void* traceTable[256];
  for (auto& entry : traceTable) entry = &&op_trace;
  const void* const* dispatch = m_iTraceFlag ? traceTable : table;
  uint8_t opcode = 0;
  VMValueCell* src = nullptr;
  VMValueCell* callCell = nullptr;
  uint32_t callArgs = 0;
  // The operands and result of a fused step.
  uint32_t fusedLiteral = 0;
  int fusedSkip = 0;
  int32_t a = 0, b = 0;
  uint64_t first = 0;
  uint32_t r = 0;

  // The translated form (see VMTranslation): steps run while the run has no debugger hook
  // and the trace is off. The bytecode handlers go back to the steps through resumeTable:
  // at the next step's offset, or wherever a branch or a call took them.
  const bool xlateOn = m_bTranslate && !cold.hook;
  const void* resumeTable[256];
  for (auto& entry : resumeTable) entry = &&op_resume;
  const void* const* const normalTable = xlateOn ? resumeTable : table;
  int32_t kindHandler[VMTranslation::kKindCount];
#define XOFFSET(label) static_cast<int32_t>(static_cast<const char*>(&&label) - static_cast<const char*>(&&x_fallback))
#define XKIND(kind, label) kindHandler[VMTranslation::kind] = XOFFSET(label)
  XKIND(kFallback, x_fallback);
  XKIND(kPush, x_push);
  XKIND(kLoadTemp, x_load_temp);
  XKIND(kLoadArg, x_load_arg);
  XKIND(kLoadMember, x_load_member);
  XKIND(kBinTempLit, x_bin_temp_lit);
  XKIND(kBinTempTemp, x_bin_temp_temp);
  XKIND(kBinTempArg, x_bin_temp_arg);
  XKIND(kBinArgLit, x_bin_arg_lit);
  XKIND(kBinArgTemp, x_bin_arg_temp);
  XKIND(kBinArgArg, x_bin_arg_arg);
  XKIND(kBinMemberLit, x_bin_member_lit);
  XKIND(kBinMemberTemp, x_bin_member_temp);
  XKIND(kBinMemberArg, x_bin_member_arg);
  XKIND(kOpStack, x_op_stack);
  XKIND(kSumTempLit, x_sum_temp_lit);
  XKIND(kSumTempTemp, x_sum_temp_temp);
  XKIND(kCounter, x_counter);
  XKIND(kLit, x_lit);
  XKIND(kRef, x_ref);
  XKIND(kBranch, x_branch);
  XKIND(kCall, x_call);
  XKIND(kSend, x_send);
  XKIND(kReturn, x_return);
  XKIND(kLoopLit, x_loop_lit);
  XKIND(kLoopTemp, x_loop_temp);
  // The element steps (their handlers stand in a block of their own below).
  XKIND(kElementRead, x_element_read);
  XKIND(kElementWrite, x_element_write);
  XKIND(kElementReadTemp, x_element_read_temp);
  XKIND(kBranchLoop, x_branch_loop);
  XKIND(kElementWriteTemp, x_element_write_temp);
  XKIND(kElementReadOp, x_element_read_op);
  XKIND(kCallTempLit, x_call_temp_lit);
  XKIND(kCallArgLit, x_call_arg_lit);
  XKIND(kReturnArg, x_return_arg);
  XKIND(kSendTempLit, x_send_temp_lit);
  XKIND(kSendArgLit, x_send_arg_lit);
  XKIND(kSendTemp, x_send_temp);
  XKIND(kConcatLitTemp, x_concat_lit_temp);
  XKIND(kReturnThis, x_return_this);
  XKIND(kReturnMember, x_return_member);
  XKIND(kSendLoopBack, x_send_loop_back);
#undef XKIND
  // What follows the operator of a fused step.
  const void* const xtailTable[VMTranslation::kTailCount] = {&&xt_none, &&xt_push, &&xt_return, &&xt_tset,
                                                             &&xt_mset, &&xt_brf, &&xt_brt, &&x_taken,
                                                             &&xb_tset_br, &&xt_tset_left, &&xt_tset_left,
                                                             &&xt_tset_left, &&xt_mset};
  const void* const xbinTailTable[VMTranslation::kTailCount] = {&&xt_none, &&xt_push, &&xt_return, &&xb_tset,
                                                                &&xt_mset, &&xb_brf, &&xb_brt, &&x_taken,
                                                                &&xb_tset_br, &&xb_tset_left, &&xb_tset_left, &&xb_tset_left_step,
                                                                &&xt_mset};
  // The fused steps of ADD, SUB and LT, by left and right kind.
  int32_t binHandler[9][3];
#define XBINKIND(k, label)                                                                          \
  binHandler[k][0] = XOFFSET(label##_add); \
  binHandler[k][1] = XOFFSET(label##_sub); \
  binHandler[k][2] = XOFFSET(label##_lt)
  XBINKIND(0, x_bin_temp_lit);
  XBINKIND(1, x_bin_temp_temp);
  XBINKIND(2, x_bin_temp_arg);
  XBINKIND(3, x_bin_arg_lit);
  XBINKIND(4, x_bin_arg_temp);
  XBINKIND(5, x_bin_arg_arg);
  XBINKIND(6, x_bin_member_lit);
  XBINKIND(7, x_bin_member_temp);
  XBINKIND(8, x_bin_member_arg);
#undef XBINKIND
  // The fused `<` with its BRF (`if (x < k)`), by left and right kind.
  int32_t binBrfHandler[9];
#define XBINBRF(k, label) \
  binBrfHandler[k] = XOFFSET(label##_lt_brf)
  XBINBRF(0, x_bin_temp_lit);
  XBINBRF(1, x_bin_temp_temp);
  XBINBRF(2, x_bin_temp_arg);
  XBINBRF(3, x_bin_arg_lit);
  XBINBRF(4, x_bin_arg_temp);
  XBINBRF(5, x_bin_arg_arg);
  XBINBRF(6, x_bin_member_lit);
  XBINBRF(7, x_bin_member_temp);
  XBINBRF(8, x_bin_member_arg);
#undef XBINBRF
  // ADD and SUB on a left temporary stored back into it with the loop step next
  // (binStepHandler), and on a member stored back into it, `n = n + k` in a method
  // (binMsetHandler).
  int32_t binStepHandler[3][2];
  int32_t binMsetHandler[3][2];
#define XBINPAIR(table, k, label, tail)                                                             \
  table[k][0] = XOFFSET(label##_add##tail); \
  table[k][1] = XOFFSET(label##_sub##tail)
  XBINPAIR(binStepHandler, 0, x_bin_temp_lit, _step);
  XBINPAIR(binStepHandler, 1, x_bin_temp_temp, _step);
  XBINPAIR(binStepHandler, 2, x_bin_temp_arg, _step);
  XBINPAIR(binMsetHandler, 0, x_bin_member_lit, _mset);
  XBINPAIR(binMsetHandler, 1, x_bin_member_temp, _mset);
  XBINPAIR(binMsetHandler, 2, x_bin_member_arg, _mset);
#undef XBINPAIR
  // ADD and SUB of a literal on a left temporary stored back into it, running the
  // loop step after it (XBIN_LOOP), by bound kind (a literal, a temporary).
  const int32_t binLoopHandler[2][2] = {{XOFFSET(x_bin_temp_lit_add_loop), XOFFSET(x_bin_temp_lit_add_loop_temp)},
                                        {XOFFSET(x_bin_temp_lit_sub_loop), XOFFSET(x_bin_temp_lit_sub_loop_temp)}};
  // The loop steps by bound kind: for a `<` test by kLoop flags, [4 + flags] for a `>`
  // test, [8] any other test (XLOOP_VARIANT); their entries past the due check, past the
  // accumulator's look as well, and past the counter's checks as well.
  int32_t loopHandler[2][9];
  int32_t loopInHandler[2][9];
  int32_t loopInPlainHandler[2][9];
  int32_t loopInKnownHandler[2][9];
#define XLOOPENTRY(table, k, label, in)                                                      \
  table[k][0] = XOFFSET(label##_lt##in);                                                     \
  table[k][VMTranslation::kLoopStore] = XOFFSET(label##_lt_s##in);                           \
  table[k][VMTranslation::kLoopOnTrue] = XOFFSET(label##_lt_t##in);                          \
  table[k][VMTranslation::kLoopStore | VMTranslation::kLoopOnTrue] = XOFFSET(label##_lt_st##in); \
  table[k][4] = XOFFSET(label##_gt##in);                                                     \
  table[k][4 + VMTranslation::kLoopStore] = XOFFSET(label##_gt_s##in);                       \
  table[k][4 + VMTranslation::kLoopOnTrue] = XOFFSET(label##_gt_t##in);                      \
  table[k][4 + (VMTranslation::kLoopStore | VMTranslation::kLoopOnTrue)] = XOFFSET(label##_gt_st##in); \
  table[k][8] = XOFFSET(label##in)
#define XLOOPKIND(k, label)                          \
  XLOOPENTRY(loopHandler, k, label, );               \
  XLOOPENTRY(loopInHandler, k, label, _in);          \
  XLOOPENTRY(loopInPlainHandler, k, label, _in_plain); \
  XLOOPENTRY(loopInKnownHandler, k, label, _in_known)
  XLOOPKIND(0, x_loop_lit);
  XLOOPKIND(1, x_loop_temp);
#undef XLOOPKIND
#undef XLOOPENTRY
  // The sum steps by right kind and XSUM_VARIANT.
  // (A temporary x has no remainder variant.)
#define XSUMROW(plain, rem)                                                                      \
  {XOFFSET(plain), XOFFSET(rem), XOFFSET(plain##_left), XOFFSET(rem##_left), XOFFSET(plain##_left_loop), \
   XOFFSET(rem##_left_loop), XOFFSET(plain##_left_step), XOFFSET(rem##_left_step),                 \
   XOFFSET(plain##_left_loop_known), XOFFSET(rem##_left_loop_known), XOFFSET(plain##_left_step_known), \
   XOFFSET(rem##_left_step_known), XOFFSET(plain##_loop_lit), XOFFSET(rem##_loop_lit),             \
   XOFFSET(plain##_loop_temp), XOFFSET(rem##_loop_temp), XOFFSET(plain##_step_lit),                \
   XOFFSET(rem##_step_lit), XOFFSET(plain##_step_temp), XOFFSET(rem##_step_temp)}
  const int32_t sumHandler[2][20] = {XSUMROW(x_sum_temp_lit, x_sum_temp_lit_rem), XSUMROW(x_sum_temp_temp, x_sum_temp_temp)};
#undef XSUMROW
  // The element steps that run their loop (see XELEMENT_RUNS_LOOP), [read][a while
  // loop * 2 + a temporary bound].
  const int32_t elementLoopHandler[2][4] = {
      {XOFFSET(x_element_write_for_lit), XOFFSET(x_element_write_for_temp), XOFFSET(x_element_write_while_lit),
       XOFFSET(x_element_write_while_temp)},
      {XOFFSET(x_element_read_for_lit), XOFFSET(x_element_read_for_temp), XOFFSET(x_element_read_while_lit),
       XOFFSET(x_element_read_while_temp)}};
  // ADD on the two top cells with RETURN after it (`return f(a) + f(b)`).
  const int32_t addReturnHandler = XOFFSET(x_add_return);
  // `if (n < k) return n;` (a kBinArgLit `<` with its BRF, the kReturnArg of the
  // same argument next).
  const int32_t ltReturnHandler = XOFFSET(x_bin_arg_lit_lt_return);
  // A PUSH followed by a call with its argument (by the call's kind).
  const int32_t pushCallHandler[2] = {XOFFSET(x_push_call_temp_lit), XOFFSET(x_push_call_arg_lit)};
#undef XOFFSET
  VMTranslation* curT = nullptr;
  VMTranslatedStep* ip = nullptr;
  VMTranslatedStep* resumeIp = nullptr;
  const uint8_t* resumePc = nullptr;
  const uint8_t* spanStart = nullptr;
  const uint8_t* resumeCode = nullptr;
  int32_t fallOffset = 0;
  const uint8_t* returnAt = nullptr;
  VMTranslation* calledT = nullptr;
  VMVectorBlock* called = nullptr;
  static_assert(sizeof(ReturnPoint) == sizeof(VMValueCell), "a return point per stack cell");
  // The return point of the frame at a cell lies as far from that cell as the points from
  // the stack's base.
  const intptr_t pointShift = reinterpret_cast<char*>(ReturnPoints(static_cast<size_t>(cold.stackTop - stackBase))) -
                              reinterpret_cast<char*>(stackBase);
#define PointOf(cell) reinterpret_cast<ReturnPoint*>(reinterpret_cast<char*>(cell) + pointShift)
  // The base frame is laid by no call: its RETURN ends the run, whatever its cells hold.
  PointOf(cold.baseFrame)->m_poTranslation = nullptr;

  // No frame of this outermost run is laid yet; a run without the translated form may
  // write any cell of the runs around it.
  if (!nested) m_bFramesTouched = false;
  if (!xlateOn) m_bFramesTouched = true;
  if (xlateOn) goto enter_at;
  DISPATCH();

op_trace:
  // The decoder prints the instruction (and records the current name, line and file).
  SAVE();
  TraceInstruction(cold.fn, static_cast<int32_t>(pc - 1 - codeBase));
  goto* plainTable[pc[-1]];

op_bad:
  FATAL("Bad opcode %02x", static_cast<unsigned>(pc[-1]));

op_brt:
  if (Truth(sp)) goto branch;
  pc += 2;
  DISPATCH();
op_brf:
  if (!Truth(sp)) goto branch;
  pc += 2;
  DISPATCH();
op_br:
branch : {
  uint32_t target = Operand16(pc);
  if (VM_UNLIKELY(target >= static_cast<uint32_t>(cold.codeSize))) FATAL("Branch outside of function: %04x", target);
  // A loop's way back is a safe point for the cycle collector.
  if (VM_UNLIKELY(codeBase + target < pc && m_poMachine->CollectionDue())) {
    SAVE();
    CollectAtSafePoint();
  }
  pc = codeBase + target;
  DISPATCH();
}

op_nil:
  // Type NIL, the payload gone; the cell's flags and monitor stay.
  sp->MakeNil();
  DISPATCH();

op_push:
  ROOM(1);
  PlaceInteger(--sp, 0);
  DISPATCH();

op_unary:
  opcode = pc[-1];
  SAVE();
  UnaryOperator(opcode, *sp);
  DISPATCH();

op_inc:
  if (VM_LIKELY(PlainOfType(sp, DT_INTEGER))) {
    SetIntegerWord(sp, Wrap(int64_t{sp->v.iValue} + 1));
    DISPATCH();
  }
  SAVE();
  UnaryOperator(Op::OP_INC, *sp);
  DISPATCH();
op_dec:
  if (VM_LIKELY(PlainOfType(sp, DT_INTEGER))) {
    SetIntegerWord(sp, Wrap(int64_t{sp->v.iValue} - 1));
    DISPATCH();
  }
  SAVE();
  UnaryOperator(Op::OP_DEC, *sp);
  DISPATCH();

op_add:
  if (VM_LIKELY(PlainOfType(sp + 1, DT_INTEGER) && sp[0].v_type == DT_INTEGER)) {
    SetIntegerWord(sp + 1, Wrap(int64_t{sp[1].v.iValue} + sp[0].v.iValue));
    POP1();
    DISPATCH();
  }
  opcode = Op::OP_ADD;
  goto binary;
op_sub:
  if (VM_LIKELY(PlainOfType(sp + 1, DT_INTEGER) && sp[0].v_type == DT_INTEGER)) {
    SetIntegerWord(sp + 1, Wrap(int64_t{sp[1].v.iValue} - sp[0].v.iValue));
    POP1();
    DISPATCH();
  }
  opcode = Op::OP_SUB;
  goto binary;
op_binary:
  opcode = pc[-1];
  // Two plain integers: the operator's integer arithmetic at once (shifts excepted).
  if (VM_LIKELY(opcode != Op::OP_SHL && opcode != Op::OP_SHR && PlainOfType(sp + 1, DT_INTEGER) &&
                sp[0].v_type == DT_INTEGER)) {
    SetIntegerWord(sp + 1, SignedArithmetic(opcode, sp[1].v.iValue, sp[0].v.iValue));
    POP1();
    DISPATCH();
  }
binary:
  if (VM_UNLIKELY(cold.stackTop - sp < 2)) FATAL("Stack underflow");
  SAVE();
  BinaryOperator(opcode, sp[1], sp[0]);
  sp = chip->m_psStackPointer;
  POP1();
  DISPATCH();

op_lt:
  if (VM_LIKELY(PlainOfType(sp + 1, DT_INTEGER) && sp[0].v_type == DT_INTEGER)) {
    SetByteWords(sp + 1, sp[1].v.iValue < sp[0].v.iValue ? 1 : 0);
    POP1();
    DISPATCH();
  }
  opcode = Op::OP_LT;
  goto compare;
op_compare:
  opcode = pc[-1];
compare:
  if (VM_UNLIKELY(cold.stackTop - sp < 2)) FATAL("Stack underflow");
  SAVE();
  Comparison(opcode, sp[1], sp[0]);
  sp = chip->m_psStackPointer;
  POP1();
  DISPATCH();

op_lit: {
  int32_t i = Operand32(pc);
  pc += 4;
  if (VM_UNLIKELY(static_cast<uint32_t>(i) >= static_cast<uint32_t>(cold.literalCount))) FATAL("Bad literal %d", i);
  const VMValueCell& literal = cold.literals[i];
  if (VM_UNLIKELY(literal.v_type == DT_VAR && literal.v.pVar)) RecordName(literal.v.pVar);
  // Each evaluation of a text literal gives a string of its own: what a script does to
  // the value (an in-place built-in, an element write) never reaches the literal. The
  // right operand of `+`, of a comparison or of an element read is only read and then
  // popped: it may stay the literal's own string.
  if (VM_UNLIKELY(literal.v_type == DT_STRING && literal.v.pString && !literal.m_bTypeLock &&
                  *pc != Op::OP_ADD && *pc != Op::OP_VREF && (*pc < Op::OP_LT || *pc > Op::OP_GT))) {
    SAVE();
    sp->MakeString(m_poMachine->CopyString(literal.v.pString));
    DISPATCH();
  }
  LoadValue(sp, literal);
  DISPATCH();
}

op_ref: {
  int32_t i = Operand32(pc);
  pc += 4;
  if (VM_UNLIKELY(static_cast<uint32_t>(i) >= static_cast<uint32_t>(cold.literalCount) ||
                  cold.literals[i].v_type != DT_VAR || !cold.literals[i].v.pVar))
    FATAL("Bad symbol literal %d", i);
  VMVarBlock* var = cold.literals[i].v.pVar;
  RecordName(var);
  LoadValue(sp, var->m_oValue);
  // A call's function is loaded and followed by PUSH for its first argument.
  if (*pc == Op::OP_PUSH && dispatch == table && sp > stackBase) {
    PlaceInteger(--sp, 0);
    ++pc;
  }
  DISPATCH();
}

op_set: {
  int32_t i = Operand32(pc);
  pc += 4;
  if (VM_UNLIKELY(static_cast<uint32_t>(i) >= static_cast<uint32_t>(cold.literalCount) ||
                  cold.literals[i].v_type != DT_VAR || !cold.literals[i].v.pVar))
    FATAL("Bad symbol literal %d", i);
  VMVarBlock* var = cold.literals[i].v.pVar;
  RecordName(var);
  CopyCell(&var->m_oValue, sp);
  DISPATCH();
}

op_vref: {
  if (VM_UNLIKELY(cold.stackTop - sp < 2)) FATAL("Stack underflow");
  if (VM_LIKELY(vmelement::ReadInteger(sp) || vmelement::ReadText(sp))) {
    POP1();
    DISPATCH();
  }
  SAVE();
  int pops = ElementRead();
  sp = chip->m_psStackPointer;
  for (int k = 0; k < pops; ++k) POP1();
  DISPATCH();
}

op_vset: {
  if (VM_UNLIKELY(cold.stackTop - sp < 3)) FATAL("Stack underflow");
  if (VM_LIKELY(vmelement::WriteInteger(sp) || vmelement::WriteText(sp))) {
    POP1();
    POP1();
    DISPATCH();
  }
  SAVE();
  int pops = ElementWrite();
  sp = chip->m_psStackPointer;
  for (int k = 0; k < pops; ++k) POP1();
  DISPATCH();
}

op_mref:
op_mref_plain:
op_mset: {
  opcode = pc[-1];
  uint32_t k = *pc++;
  int32_t n = fp[2].v.iValue;
  VMValueCell* receiver = fp + 2 + n;
  if (VM_UNLIKELY(n < 1 || receiver >= cold.stackTop || receiver->v_type != DT_OBJECT || !receiver->v.pObject)) {
    SAVE();
    m_bRunError = true;
    PrintError("Member access on a value that is no object, Type %s",
               TypeName(n >= 0 && receiver < cold.stackTop ? receiver->v_type : -1));
    goto end_run;
  }
  VMObjectBlock* object = receiver->v.pObject;
  if (VM_UNLIKELY(k >= static_cast<uint32_t>(object->m_iMemberCount))) FATAL("Member index out of range: %u", k);
  if (opcode == Op::OP_MSET) {
    CopyCell(&object->Members()[k], sp);
    DISPATCH();
  }
  src = &object->Members()[k];
  if (dispatch == table) goto fused_load;
  CopyCell(sp, src);
  DISPATCH();
}

op_aref_plain: {
  uint32_t k = *pc++;
  int32_t n = fp[2].v.iValue;
  if (VM_UNLIKELY(k >= static_cast<uint32_t>(n > 0 ? n : 0))) {
    SAVE();
    RunError("Too few arguments");
    DISPATCH();
  }
  CopyCell(sp, fp + 3 + k);
  DISPATCH();
}

op_aref: {
  uint32_t k = *pc++;
  int32_t n = fp[2].v.iValue;
  if (VM_UNLIKELY(k >= static_cast<uint32_t>(n > 0 ? n : 0))) {
    SAVE();
    RunError("Too few arguments");
    DISPATCH();
  }
  src = fp + 3 + k;
  goto fused_load;
}

op_aset: {
  uint32_t k = *pc++;
  int32_t n = fp[2].v.iValue;
  if (VM_UNLIKELY(k >= static_cast<uint32_t>(n > 0 ? n : 0))) {
    SAVE();
    RunError("Too few arguments");
    DISPATCH();
  }
  CopyCell(fp + 3 + k, sp);
  DISPATCH();
}

op_tref_plain: {
  uint32_t k = *pc++;
  VMValueCell* t = fp - (k + 1);
  if (VM_UNLIKELY(t < sp)) FATAL("Bad temporary %u", k);
  CopyCell(sp, t);
  DISPATCH();
}

op_tref: {
  uint32_t k = *pc++;
  VMValueCell* t = fp - (k + 1);
  if (VM_UNLIKELY(t < sp)) FATAL("Bad temporary %u", k);
  src = t;
  goto fused_load;
}

fused_load:
  // AREF, TREF or MREF, then PUSH, a LIT of an INTEGER or a TREF or AREF of an INTEGER
  // temporary or argument, and an integer operator (and a branch or TSET after it) run as one step
  // when the loaded cell is a plain INTEGER: the stack, the cells and the program counter
  // end as the single instructions leave them.
  if (pc[0] == Op::OP_PUSH && PlainOfType(src, DT_INTEGER) && !src->m_poMonitor && Uncounted(sp) &&
      sp > stackBase) {
    fusedSkip = 0;
    if (pc[1] == Op::OP_LIT) {
      fusedLiteral = static_cast<uint32_t>(Operand32(pc + 2));
      if (fusedLiteral < static_cast<uint32_t>(cold.literalCount) && cold.literals[fusedLiteral].v_type == DT_INTEGER) {
        b = cold.literals[fusedLiteral].v.iValue;
        fusedSkip = 6;
      }
    } else if (pc[1] == Op::OP_TREF) {
      const VMValueCell* right = fp - (pc[2] + 1);
      if (right >= sp && right->v_type == DT_INTEGER) {
        b = right->v.iValue;
        fusedSkip = 3;
      }
    } else if (pc[1] == Op::OP_AREF) {
      // An argument on the right (`n + k` in a method); a missing one is left to AREF,
      // which reports it.
      int32_t n = fp[2].v.iValue;
      if (pc[2] < static_cast<uint32_t>(n > 0 ? n : 0) && fp[3 + pc[2]].v_type == DT_INTEGER) {
        b = fp[3 + pc[2]].v.iValue;
        fusedSkip = 3;
      }
    }
    if (fusedSkip != 0) {
      a = src->v.iValue;
      first = Word(src, 0);
      if (!FusedOperation(pc[fusedSkip], a, b, first, r)) goto fused_none;
    fused_store:
      SetWord(sp, 0, first);
      SetWord(sp, 1, 0);
      SetWord(sp, 2, r);
      SetWord(sp, 3, 0);
      pc += fusedSkip + 1;
      switch (*pc) {
        case Op::OP_BRF:
        case Op::OP_BRT:
          if ((*pc == Op::OP_BRT) == (r != 0)) {
            ++pc;
            goto branch;
          }
          pc += 3;
          break;
        case Op::OP_MSET: {
          int32_t n = fp[2].v.iValue;
          VMValueCell* receiver = fp + 2 + n;
          if (n >= 1 && receiver < cold.stackTop && receiver->v_type == DT_OBJECT && receiver->v.pObject &&
              pc[1] < static_cast<uint32_t>(receiver->v.pObject->m_iMemberCount)) {
            CopyCell(&receiver->v.pObject->Members()[pc[1]], sp);
            pc += 2;
          }
          break;
        }
        case Op::OP_TSET: {
          VMValueCell* t = fp - (pc[1] + 1);
          if (t >= sp) {
            // The top cell was just written: only the temporary may hold something counted.
            if (VM_LIKELY(Uncounted(t)))
              CopyWords(t, sp);
            else
              AssignCell(t, sp);
            pc += 2;
          }
          break;
        }
        default:
          break;
      }
      DISPATCH();
    }
  }
  // A temporary's `k++` or `++k` as a statement (TREF k, INC, TSET k, and DEC for the
  // postfix form) on a plain INTEGER: the temporary counts up, the top cell ends as the
  // single instructions leave it.
  if (pc[0] == Op::OP_INC && pc[1] == Op::OP_TSET && src == fp - (pc[2] + 1) && PlainOfType(src, DT_INTEGER) &&
      !src->m_poMonitor && Uncounted(sp)) {
    int32_t before = src->v.iValue;
    int32_t after = Wrap(int64_t{before} + 1);
    CopyWords(sp, src);
    SetIntegerWord(src, after);
    if (pc[3] == Op::OP_DEC) {
      pc += 4;
    } else {
      SetIntegerWord(sp, after);
      pc += 3;
    }
    DISPATCH();
  }
fused_none:
  CopyCell(sp, src);
  if (*pc == Op::OP_RETURN) {  // return x
    ++pc;
    goto op_return;
  }
  DISPATCH();

op_tset: {
  uint32_t k = *pc++;
  VMValueCell* t = fp - (k + 1);
  if (VM_UNLIKELY(t < sp)) FATAL("Bad temporary %u", k);
  CopyCell(t, sp);
  DISPATCH();
}

op_tspace: {
  uint32_t n = *pc++;
  ROOM(static_cast<int>(n));
  for (uint32_t i = 0; i < n; ++i) PlaceNil(--sp);
  DISPATCH();
}

op_dup2:
  ROOM(2);
  if (VM_UNLIKELY(cold.stackTop - sp < 2)) FATAL("Stack underflow");
  sp -= 2;
  PlaceCopy(sp + 1, sp[3]);
  PlaceCopy(sp, sp[2]);
  DISPATCH();

op_new:
  SAVE();
  if (sp->v_type != DT_CLASS || !sp->v.pClass) {
    CheckType(0, DT_CLASS);
    DISPATCH();
  }
  {
    VMObjectBlock* object = m_poMachine->NewObject(*sp);
    ShareInto(sp, DT_OBJECT, object);
  }
  DISPATCH();

op_line:
  pc += 4;
  DISPATCH();

op_file: {
  VMDebuggerHook* hook = cold.hook;
  if (hook && !hook->GetNoMoreStops()) {
    int32_t fileId = Operand32(pc);
    int32_t line = 0;
    if (pc + 9 <= codeBase + cold.codeSize && pc[4] == Op::OP_LINE) line = Operand32(pc + 5);
    SAVE();
    OnFileMarker(fileId, line);
    if (m_bEndRun) goto end_run;
  }
  pc += 4;
  DISPATCH();
}

op_function:
  if (cold.hook) OnFunctionEntry(cold.fn, Operand32(pc));
  pc += 4;
  DISPATCH();

op_call: {
  uint32_t n = *pc++;
  if (VM_UNLIKELY(static_cast<uint32_t>(cold.stackTop - sp) <= n)) FATAL("Stack underflow");
  VMValueCell* fnCell = sp + n;
  if (VM_LIKELY(fnCell->v_type == DT_BYTECODE && fnCell->v.pVector)) {
    callCell = fnCell;
    callArgs = n;
    goto call_bytecode;
  }
  if (fnCell->v_type == DT_CODE) {
    SAVE();
    CallBuiltin(fnCell->v.pfnCode, static_cast<int>(n));
    LOAD();
    if (VM_UNLIKELY(!m_iRunFlag)) goto end_run;  // a debugger stop in a run it started
    dispatch = m_iTraceFlag ? traceTable : normalTable;
    DISPATCH();
  }
  SAVE();
  RunError("Call to non-procedure, Type %s", TypeName(fnCell->v_type));
  for (uint32_t i = 0; i < n; ++i) POP1();
  DISPATCH();
}

call_bytecode: {
  // callCell is s(callArgs), holding the BYTECODE function called with callArgs arguments.
  uint8_t* code = nullptr;
  int32_t size = 0;
  if (VM_UNLIKELY(!FunctionCode(callCell->v.pVector, code, size))) {
    SAVE();
    RunError("Call to non-procedure, Type %s", TypeName(callCell->v_type));
    for (uint32_t i = 0; i < callArgs; ++i) POP1();
    DISPATCH();
  }
  ROOM(3);
  if (VM_UNLIKELY(m_poMachine->CollectionDue())) {
    SAVE();
    CollectAtSafePoint();
  }
  int32_t savedFrame = static_cast<int32_t>(cold.stackTop - fp);
  int32_t returnOffset = static_cast<int32_t>(pc - codeBase);
  PlaceInteger(--sp, static_cast<int32_t>(callArgs));
  PlaceInteger(--sp, savedFrame);
  PlaceInteger(--sp, returnOffset);
  fp = sp;
  PointOf(fp)->m_poTranslation = nullptr;  // no translated call laid it
  VMVectorBlock* called = callCell->v.pVector;
  cold.fn = called;
  cold.literals = called->Cells();
  cold.literalCount = called->m_iSize;
  codeBase = code;
  cold.codeSize = size;
  pc = codeBase;
  if (xlateOn && !m_iTraceFlag) goto enter_at;
  if (!m_iTraceFlag && size > 5 && code[0] == Op::OP_FUNCTION) {
    // The function number and the accumulator's PUSH at the start of the function.
    if (cold.hook) OnFunctionEntry(called, Operand32(code + 1));
    pc = code + 5;
    if (*pc == Op::OP_PUSH && sp > stackBase) {
      PlaceInteger(--sp, 0);
      ++pc;
    }
  }
  DISPATCH();
}

op_send: {
  uint32_t n = *pc++;
  if (VM_LIKELY(n >= 1 && static_cast<uint32_t>(cold.stackTop - sp) > n)) {
    // A send whose method the cache knows: the receiver becomes argument n-1, s(n) the
    // method, and the call goes on as CALL's.
    VMValueCell* receiver = sp + n;
    VMValueCell* selectorCell = receiver - 1;
    if (receiver->v_type == DT_OBJECT && receiver->v.pObject && selectorCell->v_type == DT_STRING &&
        selectorCell->v.pString) {
      const VMValueCell& classCell = receiver->v.pObject->m_oClass;
      VMVarBlock* method =
          classCell.v_type == DT_CLASS ? CachedMethod(classCell.v.pClass, selectorCell->v.pString) : nullptr;
      if (method && method->m_oValue.v_type == DT_BYTECODE) {
        CopyCell(selectorCell, receiver);
        CopyCell(receiver, &method->m_oValue);
        callCell = receiver;
        callArgs = n;
        goto call_bytecode;
      }
    }
  }
  SAVE();
  SendMessageToObject(static_cast<int>(n));
  if (m_bEndRun || !m_iRunFlag) goto end_run;
  LOAD();
  dispatch = m_iTraceFlag ? traceTable : normalTable;
  DISPATCH();
}

op_return: {
  if (cold.hook && codeBase[0] == Op::OP_FUNCTION) OnFunctionReturn();
  if (fp == cold.baseFrame) goto end_run;
  // The called function's cell receives the result; everything above it goes.
  int32_t returnOffset = 0;
  VMValueCell* fnCell = nullptr;
  VMValueCell* callerFrame = nullptr;
  VMValueCell* const stackTop = cold.stackTop;
  if (VM_UNLIKELY(!ReadFrame(fp, stackTop, returnOffset, fnCell, callerFrame))) FATAL("Bad frame");
  // The caller is the function in its frame's cell.
  int32_t callerArgs = callerFrame[2].v.iValue;
  VMValueCell* callerFnCell = callerFrame + 3 + (callerArgs > 0 ? callerArgs : 0);
  uint8_t* code = nullptr;
  int32_t size = 0;
  if (VM_UNLIKELY(callerArgs < 0 || callerFnCell >= stackTop || callerFnCell->v_type != DT_BYTECODE ||
                  !FunctionCode(callerFnCell->v.pVector, code, size)))
    FATAL("Bad frame");
  VMVectorBlock* caller = callerFnCell->v.pVector;
  if (VM_UNLIKELY(returnOffset < 0 || returnOffset > size)) FATAL("Bad frame");
  DropFrame(sp, fp, fnCell);
  sp = fnCell;
  fp = callerFrame;
  SWITCH_FUNCTION(caller, code, size);
  pc = codeBase + returnOffset;
  if (dispatch == table && returnOffset < size) {
    // The caller goes on with PUSH for the next operand (f(a) + f(b)), or adds the result
    // (... + f(b)) and perhaps returns it.
    if (*pc == Op::OP_PUSH && sp > stackBase) {
      PlaceInteger(--sp, 0);
      ++pc;
    } else if (*pc == Op::OP_ADD && PlainOfType(sp + 1, DT_INTEGER) && sp[0].v_type == DT_INTEGER &&
               !sp[0].m_poMonitor && sp + 1 < cold.stackTop) {
      SetIntegerWord(sp + 1, Wrap(int64_t{sp[1].v.iValue} + sp[0].v.iValue));
      ++sp;
      ++pc;
      if (*pc == Op::OP_RETURN) {
        ++pc;
        goto op_return;
      }
    }
  }
  DISPATCH();
}

  // -------------------------------------------------------------------------------------
  // The translated steps. ip is the step; pc is not kept while steps run: every way out
  // of them (x_fallback, the end of the run) sets it to the bytecode address first.
// A jump to the handler at offset from x_fallback (a step's m_iHandler, or an entry of the
// tables above).
#define XGOTO(offset) goto*(static_cast<const char*>(&&x_fallback) + (offset))
#define XNEXT() XGOTO(ip->m_iHandler)
// The way back to the bytecode handlers is the steps' rare path: marked cold, GCC lays it
// out of line and keeps the hot handlers' values in registers rather than for it.
#if defined(__GNUC__) && !defined(__clang__)
#define XCOLD_LABEL __attribute__((cold))
#else
#define XCOLD_LABEL
#endif
#define XFALL_AT(off)     \
  do {                    \
    fallOffset = (off);   \
    goto x_fall_at;       \
  } while (0)
  // Calls and returns between steps switch only the literals: the function and the code
  // the bytecode handlers (and the register record) take are curT's, brought in line
  // wherever the steps hand over to them.
#define XSYNC()                                                                                   \
  do {                                                                                            \
    if (VM_UNLIKELY(cold.fn != curT->GetFunction()))                                              \
      SWITCH_FUNCTION(const_cast<VMVectorBlock*>(curT->GetFunction()), curT->GetCode(), curT->GetCodeSize()); \
  } while (0)
// A loop step's handler: by its bound kind, and for a `<` or `>` test by its flags.
#define XLOOP_VARIANT(step) \
  ((step).m_bOp == Op::OP_LT ? ((step).m_bB & 3) : (step).m_bOp == Op::OP_GT ? 4 + ((step).m_bB & 3) : 8)
// A sum step's handler: bit 0 `%` by a literal the processor's remainder takes as the
// operator does; above it the tail: 1 a store into its left temporary, 2 that and a BR
// into a loop step, 3 that and the loop step itself next, 4 and 5 as 2 and 3 when the
// loop step counts the sum's middle operand. q is the step's number.
#define XSUM_COUNTS_MIDDLE(step, q)                                                              \
  ((step).m_bTail == VMTranslation::kTailTsetLeftLoop ? steps[steps[(q) + 1].m_wTarget].m_bA == (step).m_bB \
   : (step).m_bTail == VMTranslation::kTailTsetLeftStep ? steps[(q) + 1].m_bA == (step).m_bB : false)
#define XSUM_VARIANT(step, q)                                                                     \
  (((step).m_iHandler == VMTranslation::kSumTempLit && (step).m_bOp == Op::OP_REM && (step).m_iImmediate != 0 && \
    (step).m_iImmediate != -1) |                                                                  \
   (((step).m_bTail == VMTranslation::kTailTsetLeft ? 1                                           \
     : (step).m_bTail == VMTranslation::kTailTsetLeftLoop ? 2                                     \
     : (step).m_bTail == VMTranslation::kTailTsetLeftStep ? 3 : 0) + 2 * XSUM_COUNTS_MIDDLE(step, q)) << 1)
// A for or while loop whose body is a sum alone, into its left temporary, and whose
// loop step counts the sum's middle operand with a `<` test, runs as the sum step alone
// (XSUM_LOOP): a for loop's steps are the test with its BRT to the sum, the BR out of the
// loop, the loop step, the sum and the BR back into the loop step; a while loop's the test
// with its BRF, the sum and the loop step (the step's m_wTarget then holds the BRF's
// target as a distance from the sum). The sum
// and its middle operand are different temporaries. Its variant: 6 + 2 * (tail 3) + a
// temporary bound. The loop step's handler index (see XLOOP_VARIANT) is the kBranchLoop's
// m_iImmediate (tail 2) or the sum's m_wTarget (tail 3).
#define XSUM_LOOP_INDEX(step, q) \
  ((step).m_bTail == VMTranslation::kTailTsetLeftLoop ? steps[(q) + 1].m_iImmediate : int32_t{(step).m_wTarget})
#define XSUM_FOR_ALONE(q)                                                                         \
  ((q) >= 3 && steps[(q) + 1].m_wTarget == (q) - 1 && steps[(q) - 1].m_wTarget == (q) - 3 && \
   steps[(q) - 3].m_wTarget == (q))
#define XSUM_WHILE_ALONE(q)                                                         \
  ((q) >= 1 && steps[(q) + 1].m_wTarget == (q) - 1 && steps[(q) - 1].m_wTarget > (q) + 1 && \
   steps[(q) - 1].m_wTarget - (q) < 0x8000)
#define XSUM_RUNS_LOOP(step, q)                                                                  \
  (XSUM_COUNTS_MIDDLE(step, q) && (step).m_bA != (step).m_bB &&                                 \
   XSUM_LOOP_INDEX(step, q) % 9 / 2 == ((step).m_bTail == VMTranslation::kTailTsetLeftLoop) &&    \
   ((step).m_bTail == VMTranslation::kTailTsetLeftLoop ? XSUM_FOR_ALONE(q) : XSUM_WHILE_ALONE(q)))
// `s = s + c` / `s = s - c` the same way, when the body is that step and the loop step
// on another temporary (a while loop: the test with its BRF, the step, the loop step).
#define XBIN_RUNS_LOOP(step, q)                                                                    \
  ((step).m_iHandler == VMTranslation::kBinTempLit && (step).m_bTail == VMTranslation::kTailTsetLeftStep && \
   (step).m_wTarget % 9 / 2 == 0 && steps[(q) + 1].m_bA != (step).m_bA && XSUM_WHILE_ALONE(q))
// An element write from temporaries (its top cell written over next) or a read
// added into its left temporary and stored back there (that temporary neither the key nor
// the map), under the loop step's counter as the key, as the body alone of a for loop
// (XSUM_FOR_ALONE, a `<` test with its BRT) or a while loop (XSUM_WHILE_ALONE, a `<` test
// with its BRF) runs the loop itself (the element loops). The loop step's handler index
// (see XLOOP_VARIANT): the kBranchLoop's m_iImmediate, or from the loop step next; -1 for
// neither.
#define XELEMENT_LOOP_INDEX(q)                                                                   \
  (steps[(q) + 1].m_iHandler == VMTranslation::kBranchLoop ? steps[(q) + 1].m_iImmediate         \
   : steps[(q) + 1].m_iHandler == VMTranslation::kLoopLit || steps[(q) + 1].m_iHandler == VMTranslation::kLoopTemp \
       ? (steps[(q) + 1].m_iHandler - VMTranslation::kLoopLit) * 9 + XLOOP_VARIANT(steps[(q) + 1])  \
       : -1)
#define XELEMENT_RUNS_LOOP(step, q)                                                              \
  ((step).m_iHandler == VMTranslation::kElementWriteTemp ? (step).m_bTail == vmelement::kTopOverwritten \
   : (step).m_bTail == VMTranslation::kTailTset && (step).m_wTarget == (step).m_iImmediate &&    \
         (step).m_iImmediate != (step).m_bB && (step).m_iImmediate != (step).m_bA &&             \
         ((step).m_bOp == Op::OP_ADD || (step).m_bOp == Op::OP_SUB)) &&                          \
      (steps[(q) + 1].m_iHandler == VMTranslation::kBranchLoop                                   \
           ? XSUM_FOR_ALONE(q) && XELEMENT_LOOP_INDEX(q) % 9 / 2 == 1 && steps[(q) - 1].m_bA == (step).m_bB \
           : XELEMENT_LOOP_INDEX(q) >= 0 && XSUM_WHILE_ALONE(q) && XELEMENT_LOOP_INDEX(q) % 9 / 2 == 0 && \
                 steps[(q) + 1].m_bA == (step).m_bB)
#define RESOLVE(t)                                                                      \
  do {                                                                                  \
    if ((t) && !(t)->m_bResolved) {                                                     \
      VMTranslatedStep* steps = (t)->Steps();                                           \
      /* First the BRs into loop steps, while their targets still hold their kind. */   \
      for (size_t q = 0; q < (t)->StepCount(); ++q) {                                   \
        VMTranslatedStep& step = steps[q];                                              \
        if (step.m_iHandler != VMTranslation::kBranchLoop &&                            \
            step.m_iHandler != VMTranslation::kSendLoopBack)                            \
          continue;                                                                     \
        const VMTranslatedStep& loop = steps[step.m_wTarget];                           \
        step.m_iImmediate = (loop.m_iHandler - VMTranslation::kLoopLit) * 9 + XLOOP_VARIANT(loop); \
      }                                                                                 \
      /* and the steps with the loop step itself next */                                \
      for (size_t q = 0; q + 1 < (t)->StepCount(); ++q)                                 \
        if (steps[q].m_bTail == VMTranslation::kTailTsetLeftStep)                       \
          steps[q].m_wTarget = static_cast<uint16_t>((steps[q + 1].m_iHandler - VMTranslation::kLoopLit) * 9 + \
                                                     XLOOP_VARIANT(steps[q + 1]));      \
      for (size_t q = 0; q < (t)->StepCount(); ++q) {                                   \
        VMTranslatedStep& step = steps[q];                                              \
        int32_t kind = step.m_iHandler;                                                 \
        int special = step.m_bOp == Op::OP_ADD ? 0 : step.m_bOp == Op::OP_SUB ? 1 : step.m_bOp == Op::OP_LT ? 2 : -1; \
        if (special >= 0 && special < 2 && XBIN_RUNS_LOOP(step, q)) {                   \
          step.m_iHandler = binLoopHandler[special][step.m_wTarget / 9];                \
          step.m_wTarget = static_cast<uint16_t>(steps[q - 1].m_wTarget - q);           \
        } else if (kind >= VMTranslation::kBinTempLit && kind <= VMTranslation::kBinTempArg && special >= 0 && \
            special < 2 && step.m_bTail == VMTranslation::kTailTsetLeftStep)             \
          step.m_iHandler = binStepHandler[kind - VMTranslation::kBinTempLit][special]; \
        else if (kind == VMTranslation::kBinArgLit && special == 2 && step.m_bTail == VMTranslation::kTailBrf && \
                 q + 1 < (t)->StepCount() && steps[q + 1].m_iHandler == VMTranslation::kReturnArg && \
                 steps[q + 1].m_bA == step.m_bA)                                        \
          step.m_iHandler = ltReturnHandler;                                            \
        else if (kind >= VMTranslation::kBinTempLit && kind <= VMTranslation::kBinMemberArg && special == 2 && \
                 step.m_bTail == VMTranslation::kTailBrf)                               \
          step.m_iHandler = binBrfHandler[kind - VMTranslation::kBinTempLit];           \
        else if (kind >= VMTranslation::kBinMemberLit && kind <= VMTranslation::kBinMemberArg && special >= 0 && \
                 special < 2 && step.m_bTail == VMTranslation::kTailMsetLeft)            \
          step.m_iHandler = binMsetHandler[kind - VMTranslation::kBinMemberLit][special]; \
        else if (kind >= VMTranslation::kBinTempLit && kind <= VMTranslation::kBinMemberArg && special >= 0) \
          step.m_iHandler = binHandler[kind - VMTranslation::kBinTempLit][special];     \
        else if ((kind == VMTranslation::kSumTempLit || kind == VMTranslation::kSumTempTemp) && \
                 XSUM_RUNS_LOOP(step, q)) {                                              \
          int variant = (XSUM_VARIANT(step, q) & 1) |                                    \
                        ((6 + 2 * (step.m_bTail == VMTranslation::kTailTsetLeftStep) +   \
                          XSUM_LOOP_INDEX(step, q) / 9) << 1);                           \
          step.m_iHandler = sumHandler[kind - VMTranslation::kSumTempLit][variant];      \
          if (step.m_bTail == VMTranslation::kTailTsetLeftStep)                          \
            step.m_wTarget = static_cast<uint16_t>(steps[q - 1].m_wTarget - q);          \
        } else if (kind == VMTranslation::kSumTempLit || kind == VMTranslation::kSumTempTemp) \
          step.m_iHandler = sumHandler[kind - VMTranslation::kSumTempLit][XSUM_VARIANT(step, q)]; \
        else if (kind == VMTranslation::kLoopLit || kind == VMTranslation::kLoopTemp)   \
          step.m_iHandler = loopHandler[kind - VMTranslation::kLoopLit][XLOOP_VARIANT(step)]; \
        else if (kind == VMTranslation::kPush && q + 1 < (t)->StepCount() &&            \
                 (steps[q + 1].m_iHandler == VMTranslation::kCallTempLit ||              \
                  steps[q + 1].m_iHandler == VMTranslation::kCallArgLit))                \
          step.m_iHandler = pushCallHandler[steps[q + 1].m_iHandler - VMTranslation::kCallTempLit]; \
        else if (kind == VMTranslation::kOpStack && step.m_bOp == Op::OP_ADD &&           \
                 step.m_bTail == VMTranslation::kTailReturn)                              \
          step.m_iHandler = addReturnHandler;                                             \
        else if ((kind == VMTranslation::kElementWriteTemp || kind == VMTranslation::kElementReadOp) && \
                 XELEMENT_RUNS_LOOP(step, q))                                            \
          step.m_iHandler = elementLoopHandler[kind == VMTranslation::kElementReadOp]    \
                                              [2 * (steps[q + 1].m_iHandler != VMTranslation::kBranchLoop) + \
                                               XELEMENT_LOOP_INDEX(q) / 9];              \
        else                                                                            \
          step.m_iHandler = kindHandler[kind];                                          \
      }                                                                                 \
      (t)->m_bResolved = true;                                                          \
    }                                                                                   \
  } while (0)

enter_at: {
  // pc is a bytecode address of the current function: its step, or the bytecode up to
  // the next step.
  if (!xlateOn || m_iTraceFlag) {
    m_bFramesTouched = true;
    dispatch = m_iTraceFlag ? traceTable : table;
    DISPATCH();
  }
  if (!curT || curT->GetFunction() != cold.fn) {
    curT = TranslationFor(cold.fn);
    RESOLVE(curT);
  }
  if (!curT || curT->GetCode() != codeBase) {
    m_bFramesTouched = true;
    dispatch = table;
    DISPATCH();
  }
  if (!curT->m_bKeepsFrame) m_bFramesTouched = true;
  VMTranslatedStep* next = nullptr;
  VMTranslatedStep* at = curT->FindStep(static_cast<int32_t>(pc - codeBase), &next);
  if (at) {
    ip = at;
    XNEXT();
  }
  resumeIp = next;
  resumePc = next->m_wOffset > pc - codeBase ? codeBase + next->m_wOffset : nullptr;
  spanStart = pc;
  resumeCode = codeBase;
  dispatch = resumeTable;
  goto* table[*pc++];
}

op_resume: {
  // A bytecode instruction after others that ran for the steps: back to the steps at the
  // next one, on within the span, or wherever else the instructions went.
  const uint8_t* at = pc - 1;
  if (codeBase == resumeCode) {
    if (at == resumePc) {
      ip = resumeIp;
      XNEXT();
    }
    if (at > spanStart && at < resumePc) goto* table[*at];
  }
  pc = at;
  goto enter_at;
}

x_fallback: XCOLD_LABEL;
  fallOffset = ip->m_wOffset;
x_fall_at: XCOLD_LABEL;
  // The bytecode handlers run from fallOffset until the next step, in curT's function.
  XSYNC();
  pc = codeBase + fallOffset;
  if (ip + 1 < curT->Steps() + curT->StepCount()) {
    resumeIp = ip + 1;
    resumePc = codeBase + resumeIp->m_wOffset;
  } else {
    resumeIp = nullptr;
    resumePc = nullptr;
  }
  spanStart = pc;
  resumeCode = codeBase;
  dispatch = resumeTable;
  goto* table[*pc++];

x_push:
  if (VM_UNLIKELY(sp <= stackBase)) goto x_fallback;
  PlaceInteger(--sp, 0);
  ++ip;
  XNEXT();

x_load_temp: {
  VMValueCell* t = fp - (ip->m_bA + 1);
  if (VM_UNLIKELY(t < sp)) goto x_fallback;
  src = t;
  goto x_load;
}
x_load_arg: {
  int32_t n = fp[2].v.iValue;
  if (VM_UNLIKELY(ip->m_bA >= static_cast<uint32_t>(n > 0 ? n : 0))) goto x_fallback;
  src = fp + 3 + ip->m_bA;
  goto x_load;
}
x_load_member: {
  int32_t n = fp[2].v.iValue;
  VMValueCell* receiver = fp + 2 + n;
  if (VM_UNLIKELY(n < 1 || receiver >= cold.stackTop || receiver->v_type != DT_OBJECT || !receiver->v.pObject ||
                  ip->m_bA >= static_cast<uint32_t>(receiver->v.pObject->m_iMemberCount)))
    goto x_fallback;
  src = &receiver->v.pObject->Members()[ip->m_bA];
  goto x_load;
}
x_load:
  CopyCell(sp, src);
  goto* xtailTable[ip->m_bTail];

  // load, PUSH, an INTEGER operand and an operator on plain INTEGER cells: the result
  // takes the left cell's first word (type and flags), as the single instructions leave it.
#define XLEFT_TEMP                                 \
  VMValueCell* left = fp - (ip->m_bA + 1);         \
  if (VM_UNLIKELY(left < sp)) goto x_fallback;
#define XLEFT_ARG                                                                           \
  int32_t leftArgs = fp[2].v.iValue;                                                        \
  if (VM_UNLIKELY(ip->m_bA >= static_cast<uint32_t>(leftArgs > 0 ? leftArgs : 0))) goto x_fallback; \
  VMValueCell* left = fp + 3 + ip->m_bA;
#define XLEFT_MEMBER                                                                              \
  int32_t memberArgs = fp[2].v.iValue;                                                            \
  VMValueCell* receiver = fp + 2 + memberArgs;                                                    \
  if (VM_UNLIKELY(memberArgs < 1 || receiver >= cold.stackTop || receiver->v_type != DT_OBJECT || \
                  !receiver->v.pObject ||                                                         \
                  ip->m_bA >= static_cast<uint32_t>(receiver->v.pObject->m_iMemberCount)))        \
    goto x_fallback;                                                                              \
  VMValueCell* left = &receiver->v.pObject->Members()[ip->m_bA];
#define XRIGHT_LIT int32_t xb = ip->m_iImmediate;
#define XRIGHT_TEMP                                                                           \
  const VMValueCell* right = fp - (ip->m_bB + 1);                                             \
  if (VM_UNLIKELY(right < sp || right->v_type != DT_INTEGER)) goto x_fallback;                \
  int32_t xb = right->v.iValue;
#define XRIGHT_ARG                                                                             \
  int32_t rightArgs = fp[2].v.iValue;                                                          \
  if (VM_UNLIKELY(ip->m_bB >= static_cast<uint32_t>(rightArgs > 0 ? rightArgs : 0) ||          \
                  fp[3 + ip->m_bB].v_type != DT_INTEGER))                                      \
    goto x_fallback;                                                                           \
  int32_t xb = fp[3 + ip->m_bB].v.iValue;
// The argument on the right of a member: XLEFT_MEMBER has checked the count (at least 1).
#define XRIGHT_MEMBER_ARG                                                                      \
  if (VM_UNLIKELY(ip->m_bB >= static_cast<uint32_t>(memberArgs) || fp[3 + ip->m_bB].v_type != DT_INTEGER)) \
    goto x_fallback;                                                                           \
  int32_t xb = fp[3 + ip->m_bB].v.iValue;
// OPERATION computes r (and turns first into a BYTE's for a comparison): ADD, SUB and LT
// have handlers of their own, the other operators share one.
// TAIL: what follows (XTAIL_TABLE, or XTAIL_LEFT_STEP: the store into the left temporary
// with the loop step next, as xb_tset_left_step does).
#define XBIN(label, LEFT, RIGHT, OPERATION, TAIL)                                                    \
  label : {                                                                                         \
    LEFT                                                                                            \
    if (VM_UNLIKELY(!PlainInteger(left) || sp <= stackBase))                                        \
      goto x_fallback;                                                                              \
    /* The load lets go of what the accumulator held (a send's result). */                          \
    if (VM_UNLIKELY(!Uncounted(sp))) CopyCell(sp, left);                                            \
    RIGHT                                                                                           \
    int32_t xa = left->v.iValue;                                                                    \
    uint64_t xfirst = Word(left, 0);                                                                \
    uint32_t xr;                                                                                    \
    OPERATION                                                                                       \
    /* the monitor word is 0 already: the accumulator's, or the left cell's it took */              \
    SetWord(sp, 0, xfirst);                                                                         \
    SetWord(sp, 2, xr);                                                                             \
    SetWord(sp, 3, 0);                                                                              \
    TAIL                                                                                            \
  }
// The handler's own locals (xa, xb, xfirst, xr) keep its values in registers; the tail
// table's handlers take the result from first and r.
#define XTAIL_TABLE \
  first = xfirst;   \
  r = xr;           \
  goto* xbinTailTable[ip->m_bTail];
// The BRF after a `<` without the tail table: xb_brf's.
#define XTAIL_BRF         \
  if (xr == 0) goto x_taken; \
  ++ip;                   \
  XNEXT();
#define XTAIL_LEFT_STEP                                                                             \
  SetWord(left, 0, xfirst);                                                                         \
  SetWord(left, 2, xr);                                                                             \
  SetWord(left, 3, 0);                                                                              \
  {                                                                                                 \
    int32_t in = (&loopInPlainHandler[0][0])[ip->m_wTarget];                                        \
    ++ip;                                                                                           \
    if (VM_UNLIKELY(m_poMachine->CollectionDue())) goto x_fallback;                                 \
    XGOTO(in);                                                                                      \
  }
// The store into the left member, which the step checked (a plain INTEGER without a
// monitor in an object the frame holds): the result's words, the monitor word 0 already.
#define XTAIL_LEFT_MSET                                                                             \
  SetWord(left, 0, xfirst);                                                                         \
  SetWord(left, 2, xr);                                                                             \
  SetWord(left, 3, 0);                                                                              \
  ++ip;                                                                                             \
  XNEXT();
#define XOP_ANY \
  if (VM_UNLIKELY(!FusedOperation(ip->m_bOp, xa, xb, xfirst, xr))) goto x_fallback;
#define XOP_ADD xr = static_cast<uint32_t>(xa) + static_cast<uint32_t>(xb);
#define XOP_SUB xr = static_cast<uint32_t>(xa) - static_cast<uint32_t>(xb);
#define XOP_LT       \
  xr = xa < xb;      \
  xfirst = (xfirst & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_BYTE);
#define XBIN4(label, LEFT, RIGHT)                              \
  XBIN(label, LEFT, RIGHT, XOP_ANY, XTAIL_TABLE)               \
  XBIN(label##_add, LEFT, RIGHT, XOP_ADD, XTAIL_TABLE)         \
  XBIN(label##_sub, LEFT, RIGHT, XOP_SUB, XTAIL_TABLE)         \
  XBIN(label##_lt, LEFT, RIGHT, XOP_LT, XTAIL_TABLE)           \
  XBIN(label##_lt_brf, LEFT, RIGHT, XOP_LT, XTAIL_BRF)
// ADD and SUB stored back into their left operand: a temporary with the loop step next
// (suffix _step), a member (suffix _mset).
#define XBIN4_BACK(label, LEFT, RIGHT, suffix, TAIL)             \
  XBIN4(label, LEFT, RIGHT)                                      \
  XBIN(label##_add##suffix, LEFT, RIGHT, XOP_ADD, TAIL)          \
  XBIN(label##_sub##suffix, LEFT, RIGHT, XOP_SUB, TAIL)
  XBIN4_BACK(x_bin_temp_lit, XLEFT_TEMP, XRIGHT_LIT, _step, XTAIL_LEFT_STEP)
  XBIN4_BACK(x_bin_temp_temp, XLEFT_TEMP, XRIGHT_TEMP, _step, XTAIL_LEFT_STEP)
  XBIN4_BACK(x_bin_temp_arg, XLEFT_TEMP, XRIGHT_ARG, _step, XTAIL_LEFT_STEP)
  XBIN4(x_bin_arg_lit, XLEFT_ARG, XRIGHT_LIT)
  XBIN4(x_bin_arg_temp, XLEFT_ARG, XRIGHT_TEMP)
  XBIN4(x_bin_arg_arg, XLEFT_ARG, XRIGHT_ARG)
  XBIN4_BACK(x_bin_member_lit, XLEFT_MEMBER, XRIGHT_LIT, _mset, XTAIL_LEFT_MSET)
  XBIN4_BACK(x_bin_member_temp, XLEFT_MEMBER, XRIGHT_TEMP, _mset, XTAIL_LEFT_MSET)
  XBIN4_BACK(x_bin_member_arg, XLEFT_MEMBER, XRIGHT_MEMBER_ARG, _mset, XTAIL_LEFT_MSET)
  // The checks of XBIN_LOOP and XSUM_LOOP before they write anything: the bound a
  // temporary holding an INTEGER (BOUND), the left temporary and the counter plain INTEGER
  // cells inside the frame, room above ROOM, no collection due; then what the accumulator
  // held goes.
#define XLOOP_GUARDS(BOUND, ROOM)                                                             \
  if (BOUND) {                                                                                \
    const VMValueCell* boundCell = fp - (test->m_bB + 1);                                     \
    if (VM_UNLIKELY(boundCell < sp || boundCell->v_type != DT_INTEGER)) goto x_fallback;      \
  }                                                                                           \
  if (VM_UNLIKELY(left < sp || counter < sp || sp <= (ROOM) || !PlainInteger(left) ||         \
                  !PlainInteger(counter) || m_poMachine->CollectionDue()))                    \
    goto x_fallback;                                                                          \
  if (VM_UNLIKELY(!Uncounted(sp))) DropAccumulator(sp, left);
  // The loop step that XBIN_LOOP and XSUM_LOOP run after their store: the counter
  // (from the value FROM) and the test (`<`, BOUND: against a temporary, else a literal)
  // with the loop step at loop and the test at test; out of the loop the step moves by EXIT.
#define XLOOP_COUNT_TEST(FROM, BOUND, EXIT)                                                   \
  int32_t count = static_cast<int32_t>(static_cast<uint32_t>(FROM) + static_cast<uint32_t>(loop->m_iImmediate)); \
  SetIntegerWord(counter, count);                                                             \
  if (loop->m_bB & VMTranslation::kLoopStore) SetWord(counter, 3, 0);                         \
  /* read after the stores: the bound may be the left temporary or the counter */             \
  int32_t bound = BOUND ? fp[-(test->m_bB + 1)].v.iValue : test->m_iImmediate;                \
  uint32_t truth = count < bound;                                                             \
  PlaceTestByte(sp, counter, truth);                                                          \
  if (VM_UNLIKELY(!truth)) ip += (EXIT);                                                      \
  XNEXT();
  // `while (i < n) { s = s + c; i = i + 1; }` in one handler (see XBIN_RUNS_LOOP):
  // the store into the left temporary, the loop step after it on another temporary and
  // its `<` test, as XSUM_LOOP does for a sum. OPERATION: XOP_ADD or XOP_SUB; BOUND: the
  // test's bound is a temporary (else a literal). m_wTarget: the BRF's target as a
  // distance from the step.
#define XBIN_LOOP(label, OPERATION, BOUND)                                                    \
  label : {                                                                                   \
    VMValueCell* left = fp - (ip->m_bA + 1);                                                  \
    const VMTranslatedStep* loop = ip + 1;                                                    \
    const VMTranslatedStep* test = ip - 1;                                                    \
    VMValueCell* counter = fp - (loop->m_bA + 1);                                             \
    XLOOP_GUARDS(BOUND, stackBase)                                                            \
    int32_t xa = left->v.iValue;                                                              \
    int32_t xb = ip->m_iImmediate;                                                            \
    uint32_t xr;                                                                              \
    OPERATION                                                                                 \
    SetWord(left, 2, xr);                                                                     \
    SetWord(left, 3, 0);                                                                      \
    XLOOP_COUNT_TEST(counter->v.iValue, BOUND, static_cast<int16_t>(ip->m_wTarget))            \
  }
  XBIN_LOOP(x_bin_temp_lit_add_loop, XOP_ADD, false)
  XBIN_LOOP(x_bin_temp_lit_add_loop_temp, XOP_ADD, true)
  XBIN_LOOP(x_bin_temp_lit_sub_loop, XOP_SUB, false)
  XBIN_LOOP(x_bin_temp_lit_sub_loop_temp, XOP_SUB, true)
#undef XBIN_LOOP
#undef XBIN4_BACK
#undef XTAIL_LEFT_MSET
#undef XBIN4
#undef XTAIL_TABLE
#undef XTAIL_BRF
#undef XTAIL_LEFT_STEP
#undef XOP_ANY
#undef XOP_ADD
#undef XOP_SUB
#undef XOP_LT
#undef XBIN
#undef XLEFT_TEMP
#undef XLEFT_ARG
#undef XLEFT_MEMBER
#undef XRIGHT_LIT
#undef XRIGHT_TEMP
#undef XRIGHT_ARG
#undef XRIGHT_MEMBER_ARG

  // a + (b op x) on plain INTEGER temporaries: the top cell ends as ADD leaves it (the
  // left cell's first word; its monitor word is 0 as the left cell's), the cells below it
  // are free. TEMP: x is a temporary (else a literal). REM: the operator is `%` by a
  // literal that is neither 0 nor -1, so the processor's remainder is the operator's.
  // LEFT: the tail stores into the left temporary, whose first two words stay as they are
  // (2: and the BR into a loop step after it runs at once; 3: the loop step is next).
  // ENTRY: the loop step's entries to go to (see XLOOP).
#define XSUM(label, TEMP, REM, LEFT, ENTRY)                                                    \
  label : {                                                                                    \
    VMValueCell* left = fp - (ip->m_bA + 1);                                                   \
    VMValueCell* middle = fp - (ip->m_bB + 1);                                                 \
    const VMValueCell* right = nullptr;                                                        \
    if (TEMP) {                                                                                \
      right = fp - (ip->m_iImmediate + 1);                                                     \
      if (VM_UNLIKELY(right < sp || right->v_type != DT_INTEGER)) goto x_fallback;             \
    }                                                                                          \
    if (VM_UNLIKELY(left < sp || middle < sp || sp <= stackRoom2 || !PlainInteger(left) ||     \
                    !PlainInteger(middle)))                                                    \
      goto x_fallback;                                                                         \
    if (VM_UNLIKELY(!Uncounted(sp))) DropAccumulator(sp, left);                                \
    int32_t x = TEMP ? right->v.iValue : ip->m_iImmediate;                                     \
    uint32_t inner = REM ? static_cast<uint32_t>(middle->v.iValue % x)                         \
                         : static_cast<uint32_t>(SignedArithmetic(ip->m_bOp, middle->v.iValue, x)); \
    uint32_t sum = static_cast<uint32_t>(left->v.iValue) + inner;                              \
    uint64_t sumFirst = Word(left, 0);                                                         \
    SetWord(sp, 0, sumFirst);                                                                  \
    SetWord(sp, 2, sum);                                                                       \
    SetWord(sp, 3, 0);                                                                         \
    if (LEFT) {                                                                                \
      SetWord(left, 2, sum);                                                                   \
      SetWord(left, 3, 0);                                                                     \
      ++ip;                                                                                    \
      if (LEFT == 2) {                                                                         \
        /* the BR into the loop step, whose accumulator this step has just written */          \
        if (VM_UNLIKELY(m_poMachine->CollectionDue())) goto x_branch_loop;                     \
        int32_t in = (&ENTRY[0][0])[ip->m_iImmediate];                                         \
        ip = curT->Steps() + ip->m_wTarget;                                                    \
        XGOTO(in);                                                                             \
      }                                                                                        \
      if (LEFT == 3) {                                                                         \
        /* the loop step next: the accumulator is this step's plain INTEGER */                 \
        if (VM_UNLIKELY(m_poMachine->CollectionDue())) goto x_fallback;                        \
        XGOTO((&ENTRY[0][0])[ip[-1].m_wTarget]);                                               \
      }                                                                                        \
      XNEXT();                                                                                 \
    }                                                                                          \
    first = sumFirst;                                                                          \
    r = sum;                                                                                   \
    goto* xbinTailTable[ip->m_bTail];                                                          \
  }
  // A loop whose body is a sum alone (see XSUM_RUNS_LOOP) in one handler: the sum
  // into its left temporary, the way back and the loop step counting the sum's middle
  // operand with its `<` test (`for (i = 0; i < n; i++) s = s + i % 7`). While the loop
  // goes on the step stays where it is: one dispatch a round, the loop step and the test
  // at fixed distances. Every check (the loop step's and the due one too) comes before anything is
  // written, so a failing one leaves the whole sum to the bytecode and the steps after it
  // as they are; the accumulator is written once, as the test leaves it (nothing can look
  // at it in between). LEFT: 2 a for loop (the test three steps before the sum, the loop
  // step right before it), 3 a while loop (the test before it, the loop step after it).
  // BOUND: the test's bound is a temporary (else a literal).
#define XSUM_LOOP(label, TEMP, REM, LEFT, BOUND)                                               \
  label : {                                                                                    \
    VMValueCell* left = fp - (ip->m_bA + 1);                                                   \
    VMValueCell* counter = fp - (ip->m_bB + 1);                                                \
    const VMTranslatedStep* loop = LEFT == 2 ? ip - 1 : ip + 1;                                \
    const VMTranslatedStep* test = LEFT == 2 ? ip - 3 : ip - 1;                                \
    if (TEMP) {                                                                                \
      const VMValueCell* right = fp - (ip->m_iImmediate + 1);                                  \
      if (VM_UNLIKELY(right < sp || right->v_type != DT_INTEGER)) goto x_fallback;             \
    }                                                                                          \
    /* room for the sum's two pushes */                                                        \
    XLOOP_GUARDS(BOUND, stackRoom2)                                                            \
    int32_t n = counter->v.iValue;                                                             \
    int32_t x = TEMP ? fp[-(ip->m_iImmediate + 1)].v.iValue : ip->m_iImmediate;                \
    uint32_t inner = REM ? static_cast<uint32_t>(n % x) : static_cast<uint32_t>(SignedArithmetic(ip->m_bOp, n, x)); \
    SetWord(left, 2, static_cast<uint32_t>(left->v.iValue) + inner);                           \
    SetWord(left, 3, 0);                                                                       \
    /* out of the loop: the BR after the test, or the BRF's target */                         \
    XLOOP_COUNT_TEST(n, BOUND, LEFT == 2 ? -2 : static_cast<int16_t>(ip->m_wTarget))            \
  }
#define XSUM_TAILS(label, TEMP, REM)                              \
  XSUM(label, TEMP, REM, false, loopInPlainHandler)               \
  XSUM(label##_left, TEMP, REM, true, loopInPlainHandler)         \
  XSUM(label##_left_loop, TEMP, REM, 2, loopInPlainHandler)       \
  XSUM(label##_left_step, TEMP, REM, 3, loopInPlainHandler)       \
  XSUM(label##_left_loop_known, TEMP, REM, 2, loopInKnownHandler) \
  XSUM(label##_left_step_known, TEMP, REM, 3, loopInKnownHandler) \
  XSUM_LOOP(label##_loop_lit, TEMP, REM, 2, false)                \
  XSUM_LOOP(label##_loop_temp, TEMP, REM, 2, true)                \
  XSUM_LOOP(label##_step_lit, TEMP, REM, 3, false)                \
  XSUM_LOOP(label##_step_temp, TEMP, REM, 3, true)
  XSUM_TAILS(x_sum_temp_lit, false, false)
  XSUM_TAILS(x_sum_temp_lit_rem, false, true)
  XSUM_TAILS(x_sum_temp_temp, true, false)
#undef XSUM_TAILS
#undef XSUM_LOOP
#undef XSUM

x_op_stack: {
  // The operator's own integer path on the two top cells.
  if (VM_UNLIKELY(!PlainOfType(sp + 1, DT_INTEGER) || sp[0].v_type != DT_INTEGER)) goto x_fallback;
  uint8_t xop = ip->m_bOp;
  // ADD first, without the operator switch: `f(n - 1) + f(n - 2)` and sums of results.
  if (VM_LIKELY(xop == Op::OP_ADD))
    SetIntegerWord(sp + 1, static_cast<int32_t>(static_cast<uint32_t>(sp[1].v.iValue) +
                                                static_cast<uint32_t>(sp[0].v.iValue)));
  else if (xop == Op::OP_LT)
    SetByteWords(sp + 1, sp[1].v.iValue < sp[0].v.iValue ? 1 : 0);
  else
    SetIntegerWord(sp + 1, SignedArithmetic(xop, sp[1].v.iValue, sp[0].v.iValue));
  POP1();
  goto* xtailTable[ip->m_bTail];
}

x_counter: {
  // k++ (with the DEC after it), ++k, k-- (with the INC after it) or --k on a plain
  // INTEGER temporary.
  VMValueCell* t = fp - (ip->m_bA + 1);
  if (VM_UNLIKELY(t < sp || !PlainInteger(t))) goto x_fallback;
  int32_t after = Wrap(int64_t{t->v.iValue} + ip->m_iImmediate);
  if (VM_LIKELY(Uncounted(sp)))
    CopyWords(sp, t);
  else
    CopyCell(sp, t);  // what the accumulator held goes
  SetIntegerWord(t, after);
  if (!ip->m_bB) SetIntegerWord(sp, after);
  goto* xtailTable[ip->m_bTail];
}

  // The counter step, the way back and the loop's test on plain INTEGER cells at once:
  // the counter and the top cell end as the single instructions leave them (the top cell
  // holds the test's BYTE), and the run goes on at the body or after the loop. Every
  // check comes before anything changes, so a failing one leaves the whole step to the
  // bytecode, whose way back is also where a due collection runs.
// TEMP: the bound is a temporary (else a literal). STORE and ON_TRUE are the step's kLoop
// flags, CMP the test (1 `<`, 2 `>`): the handlers for those two tests have them as
// constants, the ones for any other test (CMP 0) read them.
// label##_in is the entry of a BR that did the due check of the way back (see x_branch_loop),
// label##_in_plain that of a sum that has just left a plain INTEGER in the accumulator, and
// label##_in_known that of a sum whose middle operand is the counter: the sum has checked
// it (inside the frame, plain INTEGER, no monitor; the room for two pushes).
#define XLOOP_BODY(TEMP, STORE, ON_TRUE, CMP, ACCUMULATOR, KNOWN)                               \
  {                                                                                             \
    VMValueCell* t = fp - (ip->m_bA + 1);                                                       \
    VMTranslatedStep* test = curT->Steps() + ip->m_wTarget;                                     \
    if (!KNOWN && VM_UNLIKELY(t < sp || sp <= stackBase || !PlainInteger(t)))                   \
      goto x_fallback;                                                                          \
    const VMValueCell* right = nullptr;                                                         \
    if (TEMP) {                                                                                 \
      right = fp - (test->m_bB + 1);                                                            \
      if (VM_UNLIKELY(right < sp || right->v_type != DT_INTEGER)) goto x_fallback;              \
    }                                                                                           \
    /* what the accumulator held goes */                                                        \
    if (ACCUMULATOR) {                                                                          \
      if (VM_UNLIKELY(!Uncounted(sp))) DropAccumulator(sp, t);                                  \
    }                                                                                           \
    uint64_t loopFirst = Word(t, 0);                                                            \
    int32_t count = static_cast<int32_t>(static_cast<uint32_t>(t->v.iValue) + static_cast<uint32_t>(ip->m_iImmediate)); \
    SetIntegerWord(t, count);                                                                   \
    if (STORE) {                                                                                \
      SetWord(t, 1, 0);                                                                         \
      SetWord(t, 3, 0);                                                                         \
    }                                                                                           \
    /* read after the store: the bound may be the counter itself */                             \
    int32_t bound = TEMP ? right->v.iValue : test->m_iImmediate;                                \
    uint32_t truth;                                                                             \
    if (CMP) {                                                                                  \
      truth = CMP == 1 ? count < bound : count > bound;                                         \
      /* a plain INTEGER's first word: the type code and, at most, the type lock */            \
      loopFirst ^= static_cast<uint32_t>(DT_INTEGER) ^ static_cast<uint32_t>(DT_BYTE);          \
    } else {                                                                                    \
      FusedOperation(ip->m_bOp, count, bound, loopFirst, truth);                                \
    }                                                                                           \
    SetWord(sp, 0, loopFirst); /* the monitor word is 0 already, as in the sum */            \
    SetWord(sp, 2, truth);                                                                      \
    SetWord(sp, 3, 0);                                                                          \
    ip = (truth != 0) == (ON_TRUE) ? curT->Steps() + test->m_wTarget : test + 1;                \
    XNEXT();                                                                                    \
  }
#define XLOOP(label, TEMP, STORE, ON_TRUE, CMP)                                                 \
  label:                                                                                        \
  if (VM_UNLIKELY(m_poMachine->CollectionDue())) goto x_fallback;                               \
  label##_in : XLOOP_BODY(TEMP, STORE, ON_TRUE, CMP, true, false)                               \
  label##_in_plain : XLOOP_BODY(TEMP, STORE, ON_TRUE, CMP, false, false)                        \
  label##_in_known : XLOOP_BODY(TEMP, STORE, ON_TRUE, CMP, false, true)
// CMP: 1 the test is `<`, 2 `>`, 0 any other (read from the step)
#define XLOOP_FLAGS(label, TEMP, CMP)                  \
  XLOOP(label, TEMP, false, false, CMP)                \
  XLOOP(label##_s, TEMP, true, false, CMP)             \
  XLOOP(label##_t, TEMP, false, true, CMP)             \
  XLOOP(label##_st, TEMP, true, true, CMP)
#define XLOOP_ALL(label, TEMP)                                                                  \
  XLOOP(label, TEMP, (ip->m_bB & VMTranslation::kLoopStore), ((ip->m_bB & VMTranslation::kLoopOnTrue) != 0), 0) \
  XLOOP_FLAGS(label##_lt, TEMP, 1)                                                              \
  XLOOP_FLAGS(label##_gt, TEMP, 2)
  XLOOP_ALL(x_loop_lit, false)
  XLOOP_ALL(x_loop_temp, true)
#undef XLOOP_ALL
#undef XLOOP_FLAGS
#undef XLOOP
#undef XLOOP_BODY

x_lit:
  LoadValue(sp, cold.literals[ip->m_iImmediate]);
  goto* xtailTable[ip->m_bTail];

x_ref: {
  VMVarBlock* var = cold.literals[ip->m_iImmediate].v.pVar;
  RecordName(var);
  LoadValue(sp, var->m_oValue);
  goto* xtailTable[ip->m_bTail];
}

x_concat_lit_temp: {
  // LIT s, PUSH, TREF b, ADD on an INTEGER b: the top cell ends as ADD leaves it (its
  // flags kept, as LIT keeps them), with no copy of the literal made and dropped. The
  // PUSH's room and every check come first; the block is the only thing made.
  const VMValueCell* b = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(b <= sp || sp <= stackBase || !Uncounted(sp) || !IntegerNoMonitor(b))) goto x_fallback;
  VMStringBlock* text = ConcatenateLiteral(*cold.literals[ip->m_iImmediate].v.pString, ip->m_bA, b->v.iValue);
  if (VM_UNLIKELY(!text)) goto x_fallback;
  text->AddRef();
  SetWord(sp, 0, (Word(sp, 0) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_STRING));
  SetWord(sp, 2, reinterpret_cast<uintptr_t>(text));
  SetWord(sp, 3, 0);
  goto* xtailTable[ip->m_bTail];
}

xt_none:
  ++ip;
  XNEXT();
xt_push:
  if (VM_UNLIKELY(sp <= stackBase)) XFALL_AT(VMTranslation::TailOffset(ip));
  PlaceInteger(--sp, 0);
  ++ip;
  XNEXT();
xt_tset_left:
  // (Only fused operand steps have these tails, and their own table does the store.)
  src = fp - (ip->m_bA + 1);
  goto xt_tset_to;
xt_tset:
  src = fp - (ip->m_wTarget + 1);
xt_tset_to:
  if (VM_UNLIKELY(src < sp)) XFALL_AT(VMTranslation::TailOffset(ip));
  CopyCell(src, sp);
  ++ip;
  XNEXT();
xt_mset: {
  int32_t n = fp[2].v.iValue;
  VMValueCell* receiver = fp + 2 + n;
  if (VM_UNLIKELY(n < 1 || receiver >= cold.stackTop || receiver->v_type != DT_OBJECT || !receiver->v.pObject ||
                  ip->m_wTarget >= static_cast<uint32_t>(receiver->v.pObject->m_iMemberCount)))
    XFALL_AT(VMTranslation::TailOffset(ip));
  CopyCell(&receiver->v.pObject->Members()[ip->m_wTarget], sp);
  ++ip;
  XNEXT();
}
xt_brf:
  if (!Truth(sp)) goto x_taken;
  ++ip;
  XNEXT();
xt_brt:
  if (Truth(sp)) goto x_taken;
  ++ip;
  XNEXT();
  // The tails of a fused step: the top cell holds first, 0, r, 0.
xb_tset: {
  VMValueCell* t = fp - (ip->m_wTarget + 1);
  if (VM_UNLIKELY(t < sp)) XFALL_AT(VMTranslation::TailOffset(ip));
  StoreTop(t, sp, first, r);
  ++ip;
  XNEXT();
}
xb_tset_br: {
  // A fallback at the TSET repeats the store: the temporary already holds the top cell.
  VMValueCell* t = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(t < sp)) XFALL_AT(VMTranslation::TailOffset(ip));
  StoreTop(t, sp, first, r);
  goto x_taken;
}
xb_tset_left: {
  // The step checked its left temporary (inside the frame, plain INTEGER, no monitor), so
  // the store is the top cell's words, the monitor word already 0.
  VMValueCell* t = fp - (ip->m_bA + 1);
  SetWord(t, 0, first);
  SetWord(t, 2, r);
  SetWord(t, 3, 0);
  ++ip;
  XNEXT();
}
xb_tset_left_step: {
  // The same with the loop step next, which finds the accumulator plain.
  VMValueCell* t = fp - (ip->m_bA + 1);
  SetWord(t, 0, first);
  SetWord(t, 2, r);
  SetWord(t, 3, 0);
  int32_t in = (&loopInPlainHandler[0][0])[ip->m_wTarget];
  ++ip;
  if (VM_UNLIKELY(m_poMachine->CollectionDue())) goto x_fallback;
  XGOTO(in);
}
xb_brf:
  if (r == 0) goto x_taken;
  ++ip;
  XNEXT();
xb_brt:
  if (r != 0) goto x_taken;
  ++ip;
  XNEXT();
x_taken: {
  // A loop's way back is a safe point: the bytecode branch collects.
  VMTranslatedStep* target = curT->Steps() + ip->m_wTarget;
  if (VM_UNLIKELY(target <= ip && m_poMachine->CollectionDue())) XFALL_AT(VMTranslation::TailOffset(ip));
  ip = target;
  XNEXT();
}
x_branch: {
  VMTranslatedStep* target = curT->Steps() + ip->m_wTarget;
  if (VM_UNLIKELY(target <= ip && m_poMachine->CollectionDue())) goto x_fallback;
  ip = target;
  XNEXT();
}
x_branch_loop: {
  // A BR to a loop step. Going back, its due check stands for the loop step's too: the
  // counter step between the two allocates nothing. Due, a BR back collects in the
  // bytecode, and one forward leaves it to the loop step's own way back.
  VMTranslatedStep* target = curT->Steps() + ip->m_wTarget;
  if (VM_UNLIKELY(m_poMachine->CollectionDue())) {
    if (target > ip) ip = target;
    goto x_fallback;
  }
  // m_iImmediate: the loop step's kind and variant (see RESOLVE)
  int32_t in = (&loopInHandler[0][0])[ip->m_iImmediate];
  ip = target;
  XGOTO(in);
}

  // The frame of called (calledT) with N arguments (room checked: 4 cells); the call
  // returns to the next step, and the return point keeps what the frame cells hold. (A
  // macro: the call with its argument lays it with N a constant.)
#define XENTER(N)                                                                   \
  do {                                                                              \
    uint32_t n = (N);                                                               \
    uint32_t savedFrame = static_cast<uint32_t>(cold.stackTop - fp);                \
    uint32_t returnOffset = ip[1].m_wOffset;                                        \
    VMValueCell* frame = sp - 3;                                                    \
    PlaceInteger(frame + 2, static_cast<int32_t>(n));                               \
    PlaceInteger(frame + 1, static_cast<int32_t>(savedFrame));                      \
    PlaceInteger(frame, static_cast<int32_t>(returnOffset));                        \
    ReturnPoint& point = *PointOf(frame);                                           \
    point.m_poTranslation = curT;                                                   \
    point.m_poStep = ip + 1;                                                        \
    point.m_poCallerFrame = fp;                                                     \
    fp = frame;                                                                     \
    point.m_uArgs = n;                                                              \
    point.m_uSavedFrame = savedFrame;                                               \
    cold.literals = calledT->Literals();                                            \
    curT = calledT;                                                                 \
    /* The function number and the accumulator's PUSH: the first step at once. (The \
       cell is free either way: an INTEGER 0 there holds nothing.) */               \
    PlaceInteger(frame - 1, 0);                                                     \
    sp = frame - calledT->m_iEntryCells;                                            \
    ip = calledT->m_poEntryStep;                                                    \
    XNEXT();                                                                        \
  } while (0)

  // The translation of called through the site's last callee (a site keeps only callees
  // that have one); no room for the frame and the callee's accumulator, or a collection
  // due: the bytecode instruction does the call.
#define XCALLEE(site, top)                                                                       \
  do {                                                                                           \
    VMCallSite* callSite = (site);                                                               \
    if (VM_UNLIKELY(callSite->m_poFunction != called)) {                                         \
      VMTranslation* translation = TranslationFor(called);                                       \
      if (!translation) goto x_fallback;                                                         \
      RESOLVE(translation);                                                                      \
      if (!translation->m_bKeepsFrame) m_bFramesTouched = true;                                  \
      callSite->m_poFunction = called;                                                           \
      callSite->m_poTranslation = translation;                                                   \
    }                                                                                            \
    calledT = callSite->m_poTranslation;                                                         \
    if (VM_UNLIKELY((top) - stackBase < 4 || machine->CollectionDue())) goto x_fallback;         \
  } while (0)

x_call: {
  // A function cell at or above the frame pointer: outside the stack, or in the caller's
  // frame cells (hand-made code that popped past its frame), a frame RETURN refuses; the
  // bytecode CALL does those.
  VMValueCell* fnCell = sp + ip->m_bA;
  if (VM_UNLIKELY(fnCell >= fp || fnCell->v_type != DT_BYTECODE || !fnCell->v.pVector)) goto x_fallback;
  called = fnCell->v.pVector;
  XCALLEE(curT->CallSites() + ip->m_iImmediate, sp);
  callArgs = ip->m_bA;
  goto x_enter;
}

  // f(x op k): REF f, PUSH, the temporary or argument x, PUSH, LIT k, the operator and
  // CALL 1 as one step, leaving the function in the accumulator and the argument in the
  // cell above the frame as the single instructions do. Every check comes before
  // anything changes: a failing one leaves the whole step to the bytecode.
  // PUSH and the call with its argument after it (`f(a) + f(b)`: the PUSH after the
  // first call's return): the pushed cell is the call step's accumulator.
x_push_call_arg_lit:
  if (VM_UNLIKELY(sp <= stackBase)) goto x_fallback;
  PlaceInteger(--sp, 0);
  ++ip;
  goto x_call_arg_lit;
x_push_call_temp_lit:
  if (VM_UNLIKELY(sp <= stackBase)) goto x_fallback;
  PlaceInteger(--sp, 0);
  ++ip;
x_call_temp_lit:
  // The temporary lies above the accumulator (which takes the function) and its PUSH.
  src = fp - (ip->m_bA + 1);
  if (VM_UNLIKELY(src <= sp)) goto x_fallback;
  goto x_call_operand;
x_call_arg_lit:
  src = ArgumentCell(fp, ip->m_bA);
  if (VM_UNLIKELY(!src)) goto x_fallback;
x_call_operand: {
  VMVarBlock* var = cold.literals[ip->m_wTarget].v.pVar;
  const VMValueCell& value = var->m_oValue;
  if (VM_UNLIKELY(value.v_type != DT_BYTECODE || !value.v.pVector || sp >= fp || CountedType(sp->v_type) ||
                  !PlainOfType(src, DT_INTEGER) || src->m_poMonitor))
    goto x_fallback;
  // (The operands and the result in the step's own variables: the call lays the frame
  // while they are still live.)
  int32_t argLeft = src->v.iValue;
  int32_t argRight = ip->m_iImmediate;
  uint64_t argFirst = Word(src, 0);
  uint32_t argValue;
  // `f(n - k)` before the operator switch (recursion's common argument).
  if (VM_LIKELY(ip->m_bOp == Op::OP_SUB))
    argValue = static_cast<uint32_t>(argLeft) - static_cast<uint32_t>(argRight);
  else if (VM_UNLIKELY(!FusedOperation(ip->m_bOp, argLeft, argRight, argFirst, argValue)))
    goto x_fallback;
  called = value.v.pVector;
  // Room for the argument, the frame and the callee's accumulator (the literal's cell is
  // the frame's first).
  XCALLEE(curT->CallSites() + ip->m_bB, sp - 1);
  RecordName(var);
  // REF's load, its cases known: a function into an accumulator that holds nothing
  // counted takes one more reference and the type and payload; flags and monitor stay.
  value.v.pVector->AddRef();
  PlaceTypeAndPayload(sp, value);
  --sp;
  SetWord(sp, 0, argFirst);
  SetWord(sp, 1, 0);
  SetWord(sp, 2, argValue);
  SetWord(sp, 3, 0);
  XENTER(1);
}

  // The method the site knows for cls and selector: value its cell, called its function
  // (whose translation XCALLEE then finds).
#define XSEND_METHOD(site, cls, selector)                                                          \
  if (VM_UNLIKELY((site)->m_poClass != (cls) || (site)->m_poSelector != (selector) ||              \
                  (site)->m_uCacheState != m_uSendCacheState)) {                                  \
    /* The site learns where the send cache keeps the method; a method the cache does not     \
       know yet is looked up (and reported) by SEND itself. */                                \
    if (!(cls)) goto x_fallback;                                                                \
    uint32_t slot = static_cast<uint32_t>(SendCacheSlot((cls), (selector)));                    \
    const SendCacheEntry& entry = m_aSendCache[slot];                                           \
    if (entry.m_poClass != (cls) || entry.m_poSelector != (selector) || !entry.m_poMethod) goto x_fallback; \
    (site)->m_poClass = (cls);                                                                  \
    (site)->m_poSelector = (selector);                                                          \
    (site)->m_uSlot = slot;                                                                     \
    (site)->m_poMethod = entry.m_poMethod;                                                      \
    (site)->m_uCacheState = m_uSendCacheState;                                                  \
    LearnSelectorText((site), entry.m_sSelector, (selector)->m_iCapacity);                      \
  }                                                                                             \
  /* The cache has not changed since the site saw the entry hold its class, selector block    \
     and method; the selector's text may have (a block freed and made anew at the same         \
     address, or written in place), as CachedMethod checks it. */                              \
  if (VM_UNLIKELY(!SiteSelectorText((site), (selector)) &&                                      \
                  !SameSelector(m_aSendCache[(site)->m_uSlot].m_sSelector, (selector))))         \
    goto x_fallback;                                                                            \
  const VMValueCell& value = (site)->m_poMethod->m_oValue;                                      \
  if (VM_UNLIKELY(value.v_type != DT_BYTECODE || !value.v.pVector)) goto x_fallback;            \
  called = value.v.pVector

x_send: {
  // The receiver below the frame pointer, as for CALL's function cell.
  uint32_t n = ip->m_bA;
  VMValueCell* receiver = sp + n;
  VMValueCell* selectorCell = receiver - 1;
  if (VM_UNLIKELY(n < 1 || receiver >= fp)) goto x_fallback;
  if (VM_UNLIKELY(receiver->v_type != DT_OBJECT || !receiver->v.pObject || selectorCell->v_type != DT_STRING ||
                  !selectorCell->v.pString || receiver->v.pObject->m_oClass.v_type != DT_CLASS))
    goto x_fallback;
  const VMClassBlock* cls = receiver->v.pObject->m_oClass.v.pClass;
  const VMStringBlock* selector = selectorCell->v.pString;
  VMSendSite* site = curT->SendSites() + ip->m_iImmediate;
  XSEND_METHOD(site, cls, selector);
  XCALLEE(site, sp);
  callArgs = n;
  // The receiver becomes argument n-1, s(n) the method. Commonly the selector is a text
  // others hold too (the literal) and no cell has a monitor: the object's reference moves
  // to the selector's cell, the text loses one, the function gains one.
  if (VM_LIKELY(SharedBlock(selectorCell) && !receiver->m_poMonitor && !value.m_poMonitor)) {
    --selectorCell->v.pBlock->m_dwRefs;
    CopyWords(selectorCell, receiver);
    ++value.v.pVector->m_dwRefs;
    CopyWords(receiver, &value);
  } else {
    CopyCell(selectorCell, receiver);
    CopyCell(receiver, &value);
  }
  goto x_enter;
}

  // o->m(x op k): TREF o, PUSH, LIT the selector, PUSH, the temporary or argument x,
  // PUSH, LIT k, the operator and SEND 2 as one step. The cells end as SEND leaves them
  // (the method's function where the receiver was loaded, the receiver where the
  // selector was, the argument above the frame); the selector's load and its drop by the
  // send cancel out. Every check comes before anything changes: a failing one leaves the
  // whole step to the bytecode.
  // The receiver's load, the selector's and the send, with N cells pushed (the selector
  // and the argument made in the cell below it when N is 2).
#define XSEND_RECEIVER(N)                                                                       \
  {                                                                                             \
    VMValueCell* object = fp - (ip->m_bA + 1);                                                  \
    /* The accumulator: nothing counted, or a block others hold too (a send's result),          \
       which the receiver's load only takes a reference from. */                               \
    if (VM_UNLIKELY(object <= sp || sp >= fp || (!Uncounted(sp) && !SharedBlock(sp)) ||         \
                    object->v_type != DT_OBJECT || !object->v.pObject || object->m_poMonitor || \
                    object->v.pObject->m_oClass.v_type != DT_CLASS))                            \
      goto x_fallback;                                                                          \
    const VMClassBlock* cls = object->v.pObject->m_oClass.v.pClass;                             \
    VMSendSite* site = curT->SendSites() + (ip->m_wTarget >> 8);                                \
    /* The selector is a literal of this function, which never changes: a site that has        \
       learned keeps its block. */                                                             \
    const VMStringBlock* selector = site->m_poSelector;                                         \
    if (VM_UNLIKELY(!selector)) selector = cold.literals[ip->m_wTarget & 0xFF].v.pString;       \
    XSEND_METHOD(site, cls, selector);                                                          \
    if (VM_UNLIKELY(value.m_poMonitor)) goto x_fallback;                                        \
    /* Room for the cells pushed, the frame and the callee's accumulator. */                   \
    XCALLEE(site, sp - (N));                                                                    \
    if (!Uncounted(sp)) --sp->v.pBlock->m_dwRefs;                                               \
    ++object->v.pBlock->m_dwRefs;                                                               \
    CopyWords(sp - 1, object);                                                                  \
    ++value.v.pVector->m_dwRefs;                                                                \
    CopyWords(sp, &value);                                                                      \
    sp -= (N);                                                                                  \
    if ((N) == 2) PlaceFused(sp, first, r);                                                     \
    /* The frame with N a constant. */                                                         \
    XENTER(N);                                                                                  \
  }
x_send_arg_lit:
  src = ArgumentCell(fp, ip->m_bB);
  if (VM_LIKELY(src)) goto x_send_operand;
  goto x_fallback;
x_send_temp_lit:
  // The temporary lies above the accumulator (which takes the receiver) and the pushes.
  src = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(src <= sp)) goto x_fallback;
x_send_operand:
  if (VM_UNLIKELY(!PlainOfType(src, DT_INTEGER) || src->m_poMonitor)) goto x_fallback;
  a = src->v.iValue;
  b = ip->m_iImmediate;
  first = Word(src, 0);
  if (VM_UNLIKELY(!FusedOperation(ip->m_bOp, a, b, first, r))) goto x_fallback;
  XSEND_RECEIVER(2);
  // o->m(): TREF o, PUSH, LIT the selector and SEND 1 as one step, in the same way.
x_send_temp:
  XSEND_RECEIVER(1);
#undef XSEND_RECEIVER
#undef XSEND_METHOD

  // The BR back into a for loop's step after a send that is the loop's whole body
  // (`for (i = 0; i < n; i++) o->m(i & 3);`, see kSendLoopBack): the counter step and the
  // test here, and going on the send step next. The send's result stays in the
  // accumulator for the send step, whose receiver load lets go of it (the bytecode's
  // TREF does, when the step hands the send to it): the test's BYTE would be written over
  // before anything could look at it. Out of the loop the accumulator ends as the test
  // leaves it. A collection due, or cells of other kinds: the BR's own step.
x_send_loop_back: {
  VMTranslatedStep* loop = curT->Steps() + ip->m_wTarget;
  VMTranslatedStep* test = curT->Steps() + loop->m_wTarget;
  VMValueCell* counter = fp - (loop->m_bA + 1);
  const VMValueCell* boundCell = ip->m_bA ? fp - (test->m_bB + 1) : nullptr;
  if (VM_UNLIKELY(m_poMachine->CollectionDue() || counter < sp || sp <= stackBase || !PlainInteger(counter) ||
                  (boundCell && (boundCell < sp || boundCell->v_type != DT_INTEGER))))
    goto x_branch_loop;
  int32_t count = static_cast<int32_t>(static_cast<uint32_t>(counter->v.iValue) +
                                       static_cast<uint32_t>(loop->m_iImmediate));
  SetIntegerWord(counter, count);
  if (loop->m_bB & VMTranslation::kLoopStore) SetWord(counter, 3, 0);
  // read after the stores: the bound may be the counter itself
  int32_t bound = boundCell ? boundCell->v.iValue : test->m_iImmediate;
  if (VM_LIKELY(count < bound)) {
    --ip;
    XNEXT();
  }
  if (VM_UNLIKELY(!Uncounted(sp))) DropAccumulator(sp, counter);
  PlaceTestByte(sp, counter, 0);
  ip = test + 1;
  XNEXT();
}

x_enter:
  XENTER(callArgs);

  // Whether the frame at fp is one a translated call laid, its cells as the call left them
  // (every other way of laying a frame, a run's base frame too, clears its point): the
  // caller, its frame and its step are then the point's.
  // While only code that keeps its frame has run, such a frame's cells are as laid; after
  // other code, they are compared with the point.
#define XFRAME_AS_LAID(point)                                                                         \
  ((point).m_poTranslation &&                                                                       \
   (VM_LIKELY(!m_bFramesTouched) ||                                                                 \
    (((Word(fp, 2) ^ (point).m_poStep->m_wOffset) | (Word(fp + 1, 2) ^ (point).m_uSavedFrame) |     \
      (Word(fp + 2, 2) ^ (point).m_uArgs)) == 0 &&                                                  \
     fp[0].v_type == DT_INTEGER && fp[1].v_type == DT_INTEGER)))

  // The return of a frame that XFRAME_AS_LAID accepted: its cells released from
  // ARGS_FROM on (see DropFrameCells), the result in the function's cell, and the caller's
  // step next.
#define XRETURN_AS_LAID(ARGS_FROM, RESULT_MAY_COUNT)                 \
  do {                                                              \
    const ReturnPoint& point = *PointOf(fp);                        \
    VMTranslation* callerT = point.m_poTranslation;                 \
    VMValueCell* fnCell = fp + 3 + point.m_uArgs;                   \
    DropFrameCells(sp, fp, ARGS_FROM, fnCell, RESULT_MAY_COUNT);    \
    sp = fnCell;                                                    \
    fp = point.m_poCallerFrame;                                     \
    cold.literals = callerT->Literals();                            \
    curT = callerT;                                                 \
    ip = point.m_poStep;                                            \
    XNEXT();                                                        \
  } while (0)

x_return_arg: {
  // AREF k and RETURN: when the frame returns at once, the argument's words go into the
  // accumulator and its reference with them (the argument cell, released by the return
  // anyway, is left NIL), as the load and the release would leave them; anything else is
  // the load and RETURN one after the other.
  VMValueCell* arg = ArgumentCell(fp, ip->m_bA);
  if (VM_UNLIKELY(!arg || !Uncounted(sp) || arg->m_poMonitor || !XFRAME_AS_LAID(*PointOf(fp)))) goto x_load_arg;
  CopyWords(sp, arg);
  if (!Uncounted(arg)) PlaceNil(arg);
  // The only argument was the one returned: its cell holds nothing any more.
  if (PointOf(fp)->m_uArgs == 1) XRETURN_AS_LAID(fnCell, true);
  goto x_return_as_laid;
}

x_bin_arg_lit_lt_return: {
  // `if (n < k) return n;`: the `<` with its BRF, and the return of the same argument on
  // the branch's side (the next step). When the frame returns at once (one argument, no
  // temporaries, an accumulator that holds nothing counted), a plain INTEGER argument
  // below k goes straight into the function's cell: the accumulator's BYTE and the
  // argument's load would only be written over. Anything else runs the two steps.
  int32_t leftArgs = fp[2].v.iValue;
  if (VM_UNLIKELY(ip->m_bA >= static_cast<uint32_t>(leftArgs > 0 ? leftArgs : 0))) goto x_fallback;
  VMValueCell* left = fp + 3 + ip->m_bA;
  if (VM_UNLIKELY(!PlainInteger(left) || sp <= stackBase)) goto x_fallback;
  uint64_t xfirst = Word(left, 0);
  int32_t xa = left->v.iValue;
  if (xa < ip->m_iImmediate) {
    if (VM_LIKELY(leftArgs == 1 && sp + 1 == fp && Uncounted(sp) && XFRAME_AS_LAID(*PointOf(fp)))) {
      const ReturnPoint& point = *PointOf(fp);
      VMTranslation* callerT = point.m_poTranslation;
      VMValueCell* fnCell = fp + 4;
      uint64_t resultPayload = Word(left, 2), resultLast = Word(left, 3);
      // The function others hold too (its global) only loses this cell's reference.
      if (VM_LIKELY(fnCell->v_type == DT_BYTECODE && !fnCell->m_poMonitor && fnCell->v.pBlock &&
                    fnCell->v.pBlock->GetRefCount() > 1))
        --fnCell->v.pBlock->m_dwRefs;
      else
        ReleaseCell(fnCell);
      SetWord(fnCell, 0, xfirst);
      SetWord(fnCell, 1, 0);
      SetWord(fnCell, 2, resultPayload);
      SetWord(fnCell, 3, resultLast);
      sp = fnCell;
      fp = point.m_poCallerFrame;
      cold.literals = callerT->Literals();
      curT = callerT;
      ip = point.m_poStep;
      XNEXT();
    }
    if (VM_UNLIKELY(!Uncounted(sp))) CopyCell(sp, left);
    SetWord(sp, 0, (xfirst & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_BYTE));
    SetWord(sp, 2, 1);
    SetWord(sp, 3, 0);
    ++ip;
    XNEXT();
  }
  if (VM_UNLIKELY(!Uncounted(sp))) CopyCell(sp, left);
  SetWord(sp, 0, (xfirst & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DT_BYTE));
  SetWord(sp, 2, 0);
  SetWord(sp, 3, 0);
  goto x_taken;
}

x_add_return:
  // ADD and RETURN: on two INTEGERs without a monitor, the left one (below the top)
  // plain, the sum into the left cell and the top one popped, which leaves nothing to
  // release, and the sum needs no release either; anything else is the operator step
  // with its tail. (The left cell's monitor is tested apart: one test of its two words
  // made the compiler keep sp + 1 in a register through every other step.)
  if (VM_UNLIKELY(!PlainOfType(sp + 1, DT_INTEGER) || !IntegerNoMonitor(sp) || sp[1].m_poMonitor))
    goto x_op_stack;
  SetIntegerWord(sp + 1, static_cast<int32_t>(static_cast<uint32_t>(sp[1].v.iValue) +
                                              static_cast<uint32_t>(sp[0].v.iValue)));
  ++sp;
  if (VM_UNLIKELY(!XFRAME_AS_LAID(*PointOf(fp)))) goto x_return_checked;
  XRETURN_AS_LAID(fp + 3, false);

x_return:
xt_return: {
  // RETURN is the step's last instruction: pc after it is the next step's offset.
  if (VM_UNLIKELY(!XFRAME_AS_LAID(*PointOf(fp)))) goto x_return_checked;
x_return_as_laid:
  XRETURN_AS_LAID(fp + 3, true);
x_return_checked:
  XSYNC();
  VMValueCell* const stackTop = cold.stackTop;
  returnAt = codeBase + ip[1].m_wOffset;
  if (fp == cold.baseFrame) {
    pc = returnAt;
    goto end_run;
  }
  int32_t returnFall = static_cast<int32_t>(returnAt - 1 - codeBase);
  int32_t returnOffset = 0;
  VMValueCell* fnCell = nullptr;
  VMValueCell* callerFrame = nullptr;
  if (VM_UNLIKELY(!ReadFrame(fp, stackTop, returnOffset, fnCell, callerFrame))) XFALL_AT(returnFall);
  VMVectorBlock* caller = nullptr;
  uint8_t* code = nullptr;
  int32_t size = 0;
  int32_t callerArgs = callerFrame[2].v.iValue;
  VMValueCell* callerFnCell = callerFrame + 3 + (callerArgs > 0 ? callerArgs : 0);
  if (VM_UNLIKELY(callerArgs < 0 || callerFnCell >= stackTop || callerFnCell->v_type != DT_BYTECODE ||
                  !callerFnCell->v.pVector))
    XFALL_AT(returnFall);
  caller = callerFnCell->v.pVector;
  if (VM_UNLIKELY(!FunctionCode(caller, code, size) || returnOffset < 0 || returnOffset > size))
    XFALL_AT(returnFall);
  DropFrame(sp, fp, fnCell);
  sp = fnCell;
  fp = callerFrame;
  SWITCH_FUNCTION(caller, code, size);
  pc = codeBase + returnOffset;
  goto enter_at;
}

  // The returns of a method's receiver and of its member from a frame a translated
  // call laid (XFRAME_AS_LAID), the accumulator holding nothing counted: the result goes
  // from its cell straight into the function's cell, the frame's other cells are released
  // as RETURN releases them, and the caller's step is next.
#define XRETURN_TO_CALLER(point, fnCell) \
  sp = (fnCell);                         \
  fp = (point).m_poCallerFrame;          \
  curT = (point).m_poTranslation;        \
  cold.literals = curT->Literals();      \
  ip = (point).m_poStep;                 \
  XNEXT();
  // `return this`: AREF k and RETURN in a method, k the frame's last argument (the
  // receiver). Its words and reference move into the function's cell, and its own cell is
  // left NIL, as the load and the release would leave it. Any other argument is
  // x_return_arg's; anything else the load and RETURN.
x_return_this: {
  const ReturnPoint& point = *PointOf(fp);
  if (VM_UNLIKELY(!XFRAME_AS_LAID(point) || ip->m_bA + 1u != point.m_uArgs)) goto x_return_arg;
  VMValueCell* self = fp + 2 + point.m_uArgs;
  if (VM_UNLIKELY(sp >= fp || !Uncounted(sp) || self->m_poMonitor)) goto x_load_arg;
  VMValueCell* fnCell = self + 1;
  ReleaseCells(sp + 1, fp);
  ReleaseCells(fp + 3, self);
  ReleaseFunctionCell(fnCell);
  CopyWords(fnCell, self);
  PlaceNil(self);
  XRETURN_TO_CALLER(point, fnCell)
}
  // `return n`: MREF k and RETURN, the member holding nothing counted. Its words are read
  // before the release (the receiver may go with the frame). Anything else is the load
  // and RETURN.
x_return_member: {
  const ReturnPoint& point = *PointOf(fp);
  if (VM_UNLIKELY(!XFRAME_AS_LAID(point) || point.m_uArgs < 1)) goto x_load_member;
  VMValueCell* fnCell = fp + 3 + point.m_uArgs;
  const VMValueCell* receiver = fnCell - 1;
  if (VM_UNLIKELY(receiver->v_type != DT_OBJECT || !receiver->v.pObject ||
                  ip->m_bA >= static_cast<uint32_t>(receiver->v.pObject->m_iMemberCount) || sp >= fp ||
                  !Uncounted(sp)))
    goto x_load_member;
  const VMValueCell* member = &receiver->v.pObject->Members()[ip->m_bA];
  if (VM_UNLIKELY(!Uncounted(member))) goto x_load_member;
  uint64_t w0 = Word(member, 0), w1 = Word(member, 1), w2 = Word(member, 2), w3 = Word(member, 3);
  ReleaseCells(sp + 1, fp);
  ReleaseCells(fp + 3, fnCell - 1);
  // The receiver, an object: one that others hold too only loses this reference.
  if (VM_LIKELY(!receiver->m_poMonitor && receiver->v.pBlock->GetRefCount() > 1)) {
    --receiver->v.pBlock->m_dwRefs;
    PlaceNil(fnCell - 1);
  } else {
    ReleaseCell(fnCell - 1);
  }
  ReleaseFunctionCell(fnCell);
  SetWord(fnCell, 0, w0);
  SetWord(fnCell, 1, w1);
  SetWord(fnCell, 2, w2);
  SetWord(fnCell, 3, w3);
  XRETURN_TO_CALLER(point, fnCell)
}
#undef XRETURN_TO_CALLER

  // -------------------------------------------------------------------------------------
  // The element steps: a map's read and write under an INTEGER key (VMElementFastPath)
  // without the way out to the bytecode handlers and back. What the inline paths refuse,
  // they refuse before anything changes, and the bytecode handlers take it.
x_element_read:
  if (VM_UNLIKELY(cold.stackTop - sp < 2 || !(vmelement::ReadInteger(sp) || vmelement::ReadText(sp)))) goto x_fallback;
  POP1();
  ++ip;
  XNEXT();
x_element_write:
  if (VM_UNLIKELY(cold.stackTop - sp < 3 || !(vmelement::WriteInteger(sp) || vmelement::WriteText(sp)))) goto x_fallback;
  POP1();
  POP1();
  ++ip;
  XNEXT();
x_element_read_temp: {
  // TREF c, PUSH, TREF k, VREF: the top cell ends as VREF leaves it, and the map is never
  // loaded (nor its reference taken and given back); the cell the key was loaded into is
  // free again afterwards, so it is not written.
  const VMValueCell* collection = fp - (ip->m_bA + 1);
  const VMValueCell* key = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(collection < sp || key < sp || sp <= stackBase || !Uncounted(sp) || !IntegerNoMonitor(key) ||
                  !vmelement::ReadIntegerInto(*collection, key->v.iValue, sp)))
    goto x_fallback;
  ++ip;
  XNEXT();
}
  // The value of an element write from temporaries (VAR names the pointer): a literal or
  // an operator's INTEGER made in the free cell sp - 3 (where the single instructions
  // would have it), or the temporary itself, checked to be what its loaded copy would be
  // (nothing counted, no monitor). The value ends plain. What it cannot make goes to the
  // bytecode with nothing written but that free cell.
#define XELEMENT_VALUE(VAR)                                                                   \
  const VMValueCell* VAR = sp - 3;                                                            \
  if (ip->m_wTarget == VMTranslation::kNoSlot) {                                              \
    PlaceInteger(sp - 3, ip->m_iImmediate);                                                   \
  } else {                                                                                    \
    VAR = fp - (ip->m_wTarget + 1);                                                           \
    if (VM_UNLIKELY(VAR < sp)) goto x_fallback;                                               \
    if (!ip->m_bOp) {                                                                         \
      if (VM_UNLIKELY(!Uncounted(VAR))) goto x_fallback;                                      \
    } else {                                                                                  \
      if (VM_UNLIKELY(!PlainInteger(VAR))) goto x_fallback;                                   \
      uint64_t made = Word(VAR, 0);                                                           \
      uint32_t made32;                                                                        \
      if (VM_UNLIKELY(!ElementValueOperation(ip->m_bOp, VAR->v.iValue, ip->m_iImmediate, made, made32))) \
        goto x_fallback;                                                                      \
      SetWord(sp - 3, 0, made);                                                               \
      SetWord(sp - 3, 1, 0);                                                                  \
      SetWord(sp - 3, 2, made32);                                                             \
      SetWord(sp - 3, 3, 0);                                                                  \
      VAR = sp - 3;                                                                           \
    }                                                                                         \
  }
x_element_write_temp: {
  // TREF c, PUSH, TREF k, PUSH, the value, VSET: the entry as VSET adds it, and the top
  // cell ends holding the map, as VSET leaves it. The key and a temporary value are taken
  // from their temporaries, whose type, payload and flags their loaded copies would have.
  const VMValueCell* collection = fp - (ip->m_bA + 1);
  const VMValueCell* key = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(collection < sp || key < sp || sp - stackBase < 3 || !Uncounted(sp) ||
                  collection->m_poMonitor || !IntegerNoMonitor(key)))
    goto x_fallback;
  VMHashTable* table = vmelement::OpenTable(*collection);
  if (VM_UNLIKELY(!table)) goto x_fallback;
  XELEMENT_VALUE(value)
  if (VM_UNLIKELY(!table->TryAddPlainInteger(*key, *value))) goto x_fallback;
  // When the next instruction writes the top cell over whole, the map VSET would leave
  // there would only lose its reference again at once; the cell keeps what it held,
  // which holds nothing counted.
  if (ip->m_bTail != vmelement::kTopOverwritten) {
    table->AddRef();
    CopyWords(sp, collection);
  }
  ++ip;
  XNEXT();
}
x_element_read_op: {
  // TREF a, PUSH, TREF c, PUSH, TREF k, VREF, ADD (SUB) on plain INTEGERs: the top cell
  // ends as the operator's integer path leaves its left cell, a's words with the result
  // as payload, and the operator's tail follows.
  const VMValueCell* left = fp - (ip->m_iImmediate + 1);
  const VMValueCell* collection = fp - (ip->m_bA + 1);
  const VMValueCell* key = fp - (ip->m_bB + 1);
  if (VM_UNLIKELY(left < sp || collection < sp || key < sp || sp - stackBase < 2 || !Uncounted(sp) ||
                  !PlainInteger(left) || collection->m_poMonitor || !IntegerNoMonitor(key)))
    goto x_fallback;
  VMHashTable* table = vmelement::OpenTable(*collection);
  if (VM_UNLIKELY(!table)) goto x_fallback;
  const VMValueCell* right = table->FindInteger(key->v.iValue);
  if (VM_UNLIKELY(!right || right->v_type != DT_INTEGER)) goto x_fallback;
  uint32_t a32 = static_cast<uint32_t>(left->v.iValue), b32 = static_cast<uint32_t>(right->v.iValue);
  // a's words with the result as payload, written once; a's monitor word is 0 (a plain
  // INTEGER, tested above).
  SetWord(sp, 0, Word(left, 0));
  SetWord(sp, 1, 0);
  SetIntegerWord(sp, static_cast<int32_t>(ip->m_bOp == Op::OP_ADD ? a32 + b32 : a32 - b32));
  SetWord(sp, 3, Word(left, 3));
  goto* xtailTable[ip->m_bTail];
}
  // A loop whose body is an element write from temporaries or a read added into a
  // temporary, under the loop's counter as the key, runs as that step alone (see
  // XELEMENT_RUNS_LOOP), the way the sum loops do: the element access, the way back and
  // the loop step with its `<` test, one dispatch a round while the loop goes on. Every
  // check (the map, the cells, the room, the loop step's and the due one) comes before
  // the entry is added or the sum stored; a failing one leaves the whole step to the
  // bytecode, the steps after it as they are. The top cell ends as the test leaves it:
  // the map a write's VSET would leave there is written over by the loop step's TREF, so
  // it is never made. LEFT: 2 a for loop (the loop step right before the body, the test
  // three steps before it), 3 a while loop (the test before it, the loop step after it).
  // BOUND: the test's bound is a temporary (else a literal). Out of the loop the steps go
  // on at the BR after the test, or at the BRF's target.
#define XELEMENT_LOOP_HEAD(LEFT)                                                              \
  const VMValueCell* collection = fp - (ip->m_bA + 1);                                        \
  VMValueCell* counter = fp - (ip->m_bB + 1);                                                 \
  const VMTranslatedStep* loop = LEFT == 2 ? ip - 1 : ip + 1;                                 \
  const VMTranslatedStep* test = LEFT == 2 ? ip - 3 : ip - 1;                                 \
  if (VM_UNLIKELY(collection < sp || collection->m_poMonitor)) goto x_fallback;               \
  VMHashTable* table = vmelement::OpenTable(*collection);                                     \
  if (VM_UNLIKELY(!table)) goto x_fallback;
  // The rounds after the first run out of the dispatch function (ElementWriteRounds,
  // ElementReadRounds): what the first round's checks proved stays true while the loop
  // runs (a round writes only the counter's and the sum's payloads, the free cell sp - 3,
  // the top cell and the map's entries; nothing else runs), so a round checks again only
  // what it may change. The loop's end and a due collection are left to XLOOP_COUNT_TEST
  // (the next dispatch leaves a due one to the bytecode's way back); a round stopped after
  // the counter's step is the bytecode's. A bound that is the counter ends the loop at
  // once (rounds false).
#define XELEMENT_BOUND(BOUND)                                                                 \
  const int32_t* boundValue = BOUND ? &fp[-(test->m_bB + 1)].v.iValue : &test->m_iImmediate;  \
  const bool rounds = !BOUND || boundValue != &counter->v.iValue;
#define XELEMENT_LOOP_EXIT(LEFT) (LEFT == 2 ? -2 : curT->Steps() + test->m_wTarget - ip)
  // m[i] = v: the key is the counter, checked by the loop's guards (the write has no
  // accumulator of its own: the counter stands in for it); room for three pushes.
#define XELEMENT_WRITE_LOOP(label, LEFT, BOUND)                                               \
  label : {                                                                                   \
    XELEMENT_LOOP_HEAD(LEFT)                                                                  \
    VMValueCell* left = counter;                                                              \
    XLOOP_GUARDS(BOUND, stackBase + 2)                                                        \
    {                                                                                         \
      XELEMENT_VALUE(value)                                                                   \
      if (VM_UNLIKELY(!table->TryAddPlainInteger(*counter, *value))) goto x_fallback;         \
      XELEMENT_BOUND(BOUND)                                                                   \
      /* the value is made again only when it is the counter's and an operator's */          \
      bool remake = value == sp - 3 && ip->m_wTarget == ip->m_bB;                             \
      if (rounds &&                                                                           \
          !ElementWriteRounds(table, counter, const_cast<VMValueCell*>(value), remake ? ip->m_bOp : 0, \
                              ip->m_iImmediate, boundValue, loop->m_iImmediate,                \
                              (loop->m_bB & VMTranslation::kLoopStore) != 0, sp, m_poMachine)) \
        goto x_fallback;                                                                      \
    }                                                                                         \
    XLOOP_COUNT_TEST(counter->v.iValue, BOUND, XELEMENT_LOOP_EXIT(LEFT))                      \
  }
  // a = a + m[i] (or a - m[i]), a plain INTEGER temporary other than the counter: a's
  // words stay but the payload, as the operator and TSET leave them; room for two pushes.
#define XELEMENT_READ_LOOP(label, LEFT, BOUND)                                                \
  label : {                                                                                   \
    XELEMENT_LOOP_HEAD(LEFT)                                                                  \
    VMValueCell* left = fp - (ip->m_iImmediate + 1);                                          \
    XLOOP_GUARDS(BOUND, stackRoom2)                                                           \
    {                                                                                         \
      const VMValueCell* right = table->FindInteger(counter->v.iValue);                       \
      if (VM_UNLIKELY(!right || right->v_type != DT_INTEGER)) goto x_fallback;                \
      uint32_t a32 = static_cast<uint32_t>(left->v.iValue), b32 = static_cast<uint32_t>(right->v.iValue); \
      SetIntegerWord(left, static_cast<int32_t>(ip->m_bOp == Op::OP_ADD ? a32 + b32 : a32 - b32)); \
      XELEMENT_BOUND(BOUND)                                                                   \
      if (rounds && !ElementReadRounds(table, counter, left, ip->m_bOp != Op::OP_ADD, boundValue, \
                                       loop->m_iImmediate, (loop->m_bB & VMTranslation::kLoopStore) != 0, sp, \
                                       m_poMachine))                                          \
        goto x_fallback;                                                                      \
    }                                                                                         \
    XLOOP_COUNT_TEST(counter->v.iValue, BOUND, XELEMENT_LOOP_EXIT(LEFT))                      \
  }
  XELEMENT_WRITE_LOOP(x_element_write_for_lit, 2, false)
  XELEMENT_WRITE_LOOP(x_element_write_for_temp, 2, true)
  XELEMENT_WRITE_LOOP(x_element_write_while_lit, 3, false)
  XELEMENT_WRITE_LOOP(x_element_write_while_temp, 3, true)
  XELEMENT_READ_LOOP(x_element_read_for_lit, 2, false)
  XELEMENT_READ_LOOP(x_element_read_for_temp, 2, true)
  XELEMENT_READ_LOOP(x_element_read_while_lit, 3, false)
  XELEMENT_READ_LOOP(x_element_read_while_temp, 3, true)
#undef XELEMENT_READ_LOOP
#undef XELEMENT_WRITE_LOOP
#undef XELEMENT_LOOP_EXIT
#undef XELEMENT_BOUND
#undef XELEMENT_LOOP_HEAD
#undef XELEMENT_VALUE
#undef XLOOP_COUNT_TEST
#undef XLOOP_GUARDS
#undef XNEXT
#undef XGOTO
#undef XCALLEE
#undef XSYNC
#undef XFRAME_AS_LAID
#undef PointOf
#undef XFALL_AT
#undef RESOLVE
#undef XLOOP_VARIANT
#undef XSUM_VARIANT
#undef XSUM_COUNTS_MIDDLE
#undef XSUM_LOOP_INDEX
#undef XSUM_RUNS_LOOP
#undef XSUM_FOR_ALONE
#undef XSUM_WHILE_ALONE
#undef XBIN_RUNS_LOOP
#undef XELEMENT_RUNS_LOOP
#undef XELEMENT_LOOP_INDEX

end_run:
  SAVE();
  return 0;

#undef SAVE
#undef LOAD
#undef ROOM
#undef FATAL
#undef POP1
#undef DISPATCH
#undef SWITCH_FUNCTION
}

// ---------------------------------------------------------------------------------------
// Debugger hook

void VMInterpreter::OnFileMarker(int32_t fileId, int32_t line) {
  VMDebuggerHook* hook = m_poDebuggerHook;
  if (!hook || hook->GetNoMoreStops()) return;
  std::string file;
  if (!VMFileTable::Lookup(fileId, file)) file = "unknown";
  if (file.size() > 255) file.resize(255);
  {
    std::lock_guard<std::recursive_mutex> report(hook->GetReportMutex());
    hook->OnLine(fileId, file.c_str(), line);
    hook->WaitForContinue();
  }
  if (hook->GetStopFlag() == 1) {
    m_iRunFlag = 0;
    m_bEndRun = true;
  }
}

void VMInterpreter::OnFunctionEntry(const VMVectorBlock* function, int32_t number) {
  if (!m_poDebuggerHook) return;
  std::lock_guard<std::recursive_mutex> report(m_poDebuggerHook->GetReportMutex());
  m_poDebuggerHook->PushCall(TarvelBytecode::GetFunctionFileId(function), number);
}

void VMInterpreter::OnFunctionReturn() {
  if (!m_poDebuggerHook) return;
  std::lock_guard<std::recursive_mutex> report(m_poDebuggerHook->GetReportMutex());
  m_poDebuggerHook->PopCall();
}
