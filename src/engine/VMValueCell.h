#pragma once
// VMValueCell: one script value of 32 bytes.
//
// ===================================================================================
// Ownership of script values (the rule for the whole engine)
// ===================================================================================
// What a cell's payload points to is reference-counted, and every cell that holds a
// pointer owns one reference:
//  - heap blocks (CLASS, OBJECT, VECTOR/BYTECODE, STRING, DICTIONARY, VAR, IO_STREAM;
//    VMHeapBlock) count the cells that refer to them; an external text buffer belongs to
//    its STRING block and goes with it;
//  - native objects (every object type code; VMNativeObject) count their holders; the
//    release table is one place, the virtual destructor;
//  - a monitor (VMDataMonitor) counts the cells that carry it.
// Copying a cell (copy constructor, operator=, CopyValue) takes references; Clear,
// overwriting and destroying drop them. When the last reference to a heap block goes,
// its own cells are cleared and the block returns to its heap's free list (small blocks)
// or its segment is freed (large ones) at once; a native object is deleted; a monitor is
// deleted (never while a thread waits on it).
//
// Aliasing follows the language: the cells the interpreter copies (REF, SET, TSET, ASET,
// MSET, arguments, results) share one block, so an in-place change of a string (the
// in-place string built-ins) is seen through every alias. An evaluation of a text
// literal (LIT) is a string of its own, so nothing a script does reaches the literal
// (a send's selector literal, which no script sees, stays shared). `+` changes its left
// string in place only where no other cell can see it. AssignValue gives "its own copy"
// (a new STRING; a refilled collection of the target's own); nothing is copy-on-write.
//
// A new heap block has no reference until a cell takes it (ShareBlock / MakeString);
// an untaken block lives until the machine's teardown. A new native object has one
// reference, its creator's, which AdoptObject hands to a cell; ShareObject takes another.
//
// FreeObject closes the object at once (VMNativeObject::Close) and removes its record;
// cells still holding it keep a valid, closed object whose operations fail cleanly. The
// machine's object list records objects weakly: an object no cell holds is deleted during
// the run and leaves the list by itself.
//
// Cycles of garbage (collections that hold themselves, objects that hold each other) are
// collected during a run (VMCollector); what is left, the live cycles among them
// (dictionaries and their entries, classes and their dictionaries), goes at the machine's
// teardown (VMVirtualMachine destructor and a repeated InitRuntime): it closes the objects
// still in the object list (files flushed, connections closed), clears the stack and the
// register cells, then clears every cell of every live block and frees the segments. Every cell that refers into a
// machine's heap must be cleared before that machine goes (the machine does this for its
// stack, its register record and, through VMCompilerServices, the compiler's cells).
//
// Cells, heap blocks and heap reference counts belong to one machine and its one thread;
// native objects and monitors count atomically.
//
// 64-bit layout: 4 bytes type, 4 flag bytes, 8 bytes monitor pointer, 16 bytes payload.
// Handles and addresses are pointer-sized; a DATETIME is a 16-byte SYSTEMTIME; a CODE
// value is the member-function pointer of a built-in (16 bytes).
// ===================================================================================
#include <cstdint>
#include <cstdio>
#include <utility>

#include "engine/VMDataMonitor.h"
#include "engine/VMHeapBlock.h"
#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"
#include "platform/WinTypes.h"

class VMVirtualOpSys;
struct VMVectorBlock;
struct VMObjectBlock;
struct VMClassBlock;
struct VMDictionaryBlock;
struct VMVarBlock;

// A built-in: a member function of the machine taking the argument count.
using VMBuiltinFunction = int (VMVirtualOpSys::*)(int);
static_assert(sizeof(VMBuiltinFunction) == 16, "a built-in's member pointer fills the payload");

union VMValuePayload {
  int32_t iValue;       // INTEGER
  uint32_t dwValue;     // DWORD, COLOR
  int64_t llValue;      // INT64
  double dValue;        // DOUBLE
  uint8_t bValue;       // BYTE
  uintptr_t hHandle;    // the handle types
  SYSTEMTIME stValue;   // DATETIME
  FILE* pFile;          // FILE
  VMHeapBlock* pBlock;  // every heap type
  VMStringBlock* pString;
  VMVectorBlock* pVector;  // VECTOR and BYTECODE
  VMObjectBlock* pObject;
  VMClassBlock* pClass;
  VMDictionaryBlock* pDictionary;
  VMVarBlock* pVar;
  VMIoStreamBlock* pStream;
  VMNativeObject* pNative;  // every object type
  VMBuiltinFunction pfnCode;  // CODE
  uint32_t adwWords[4];
  uint8_t abBytes[16];
};
static_assert(sizeof(VMValuePayload) == 16, "the payload is 16 bytes");

class VMValueCell {
 public:
  int32_t v_type = DT_NIL;
  uint8_t m_bConstCast = 0;     // 1: the value setters refuse to store
  uint8_t m_bConstant = 0;      // 1: the value setters refuse to store
  uint8_t m_bSynchronized = 0;  // 1: stores and the lock built-ins go through the monitor
  uint8_t m_bTypeLock = 0;      // 1: AssignValue refuses a source of another type
  VMDataMonitor* m_poMonitor = nullptr;
  VMValuePayload v;

  // A NIL cell: flags 0, no monitor, zero payload.
  VMValueCell() noexcept { v.adwWords[0] = v.adwWords[1] = v.adwWords[2] = v.adwWords[3] = 0; }
  // The whole record (flags and monitor included); the copy takes references.
  VMValueCell(const VMValueCell& other) noexcept : v_type(other.v_type), m_poMonitor(other.m_poMonitor), v(other.v) {
    CopyFlags(other);
    Retain(v_type, v);
    if (m_poMonitor) m_poMonitor->AddRef();
  }
  // Takes other's references; other is left NIL without flags or monitor.
  VMValueCell(VMValueCell&& other) noexcept : v_type(other.v_type), m_poMonitor(other.m_poMonitor), v(other.v) {
    CopyFlags(other);
    other.Forget();
  }
  ~VMValueCell() { Clear(true); }

  // Type, payload and flags (not the type lock) of other, without its monitor, written
  // once with no zeroing first and no reference taken: for a source without a monitor
  // whose payload needs no reference, or whose reference the caller takes itself. Map
  // nodes are built this way on the insert path.
  struct PlainCopy {};
  VMValueCell(const VMValueCell& other, PlainCopy) noexcept
      : v_type(other.v_type), m_bConstCast(other.m_bConstCast), m_bConstant(other.m_bConstant),
        m_bSynchronized(other.m_bSynchronized), m_bTypeLock(0), m_poMonitor(nullptr), v(other.v) {}

  // Whole-record copy, as SET, TSET, ASET and MSET store: type, payload, flags and monitor
  // become other's (sharing what it refers to); what this cell held is released.
  VMValueCell& operator=(const VMValueCell& other) noexcept {
    if (this != &other) {
      Retain(other.v_type, other.v);
      if (other.m_poMonitor) other.m_poMonitor->AddRef();
      VMValueCell old(std::move(*this));
      v_type = other.v_type;
      v = other.v;
      m_poMonitor = other.m_poMonitor;
      CopyFlags(other);
    }
    return *this;
  }
  VMValueCell& operator=(VMValueCell&& other) noexcept {
    if (this != &other) {
      VMValueCell old(std::move(*this));
      v_type = other.v_type;
      v = other.v;
      m_poMonitor = other.m_poMonitor;
      CopyFlags(other);
      other.Forget();
    }
    return *this;
  }

  // Type and payload of other, as LIT and REF load: this cell's flags and monitor stay.
  void CopyValue(const VMValueCell& other) noexcept {
    if (this == &other) return;
    Retain(other.v_type, other.v);
    int32_t oldType = v_type;
    VMValuePayload oldValue = v;
    v_type = other.v_type;
    v = other.v;
    ReleaseValue(oldType, oldValue);
  }

  // Releases what the cell owns and makes it NIL: the const-cast, constant and type-lock
  // flags become 0; with releaseMonitor the synchronized flag too, and the cell's monitor
  // reference is dropped.
  void Clear(bool releaseMonitor = true) noexcept {
    m_bConstCast = m_bConstant = m_bTypeLock = 0;
    VMDataMonitor* monitor = nullptr;
    if (releaseMonitor) {
      m_bSynchronized = 0;
      monitor = m_poMonitor;
      m_poMonitor = nullptr;
    }
    int32_t oldType = v_type;
    VMValuePayload oldValue = v;
    v_type = DT_NIL;
    v.adwWords[0] = v.adwWords[1] = v.adwWords[2] = v.adwWords[3] = 0;
    ReleaseValue(oldType, oldValue);
    if (monitor) monitor->Release();
  }

  // Leaves the cell NIL without flags or monitor and without releasing anything: for the
  // machine's teardown and for moves.
  void Forget() noexcept {
    v_type = DT_NIL;
    m_bConstCast = m_bConstant = m_bSynchronized = m_bTypeLock = 0;
    m_poMonitor = nullptr;
    v.adwWords[0] = v.adwWords[1] = v.adwWords[2] = v.adwWords[3] = 0;
  }

  // Typed stores: the old value is released; flags and monitor stay. (The value setters
  // of the machine add the constant test and the monitor's write lock around these.)
  void MakeNil() noexcept { Store(DT_NIL, VMValuePayload{}); }
  void MakeInteger(int32_t value) noexcept { VMValuePayload p{}; p.iValue = value; Store(DT_INTEGER, p); }
  void MakeDword(uint32_t value) noexcept { VMValuePayload p{}; p.dwValue = value; Store(DT_DWORD, p); }
  void MakeColor(uint32_t rgb) noexcept { VMValuePayload p{}; p.dwValue = rgb; Store(DT_COLOR, p); }
  void MakeDouble(double value) noexcept { VMValuePayload p{}; p.dValue = value; Store(DT_DOUBLE, p); }
  void MakeByte(uint8_t value) noexcept { VMValuePayload p{}; p.bValue = value; Store(DT_BYTE, p); }
  void MakeBool(bool value) noexcept { MakeByte(value ? 1 : 0); }
  void MakeInt64(int64_t value) noexcept { VMValuePayload p{}; p.llValue = value; Store(DT_INT64, p); }
  void MakeDateTime(const SYSTEMTIME& st) noexcept { VMValuePayload p{}; p.stValue = st; Store(DT_DATETIME, p); }
  void MakeFile(FILE* stream) noexcept { VMValuePayload p{}; p.pFile = stream; Store(DT_FILE, p); }
  void MakeCode(VMBuiltinFunction function) noexcept { VMValuePayload p{}; p.pfnCode = function; Store(DT_CODE, p); }
  // A handle of one of the four handle types (or any plain type the caller names).
  void MakeHandle(int32_t type, uintptr_t handle) noexcept { VMValuePayload p{}; p.hHandle = handle; Store(type, p); }
  // A heap value: the cell takes a reference to the block.
  void ShareBlock(int32_t type, VMHeapBlock* block) noexcept {
    VMValuePayload p{};
    p.pBlock = block;
    if (block) block->AddRef();
    Store(block ? type : DT_NIL, p);
  }
  void MakeString(VMStringBlock* block) noexcept { ShareBlock(DT_STRING, block); }
  // A native object: AdoptObject takes over the creator's reference, ShareObject takes one.
  void AdoptObject(int32_t type, VMNativeObject* object) noexcept {
    VMValuePayload p{};
    p.pNative = object;
    Store(object ? type : DT_NIL, p);
  }
  void ShareObject(int32_t type, VMNativeObject* object) noexcept {
    if (object) object->AddRef();
    AdoptObject(type, object);
  }

  // Replaces the cell's monitor (taking over the caller's reference; null removes it).
  // The synchronized flag is the caller's to set.
  void SetMonitor(VMDataMonitor* adopted) noexcept {
    VMDataMonitor* old = m_poMonitor;
    m_poMonitor = adopted;
    if (old) old->Release();
  }

  int32_t GetType() const { return v_type; }
  bool IsNil() const { return v_type == DT_NIL; }
  // Neither the constant flag nor the const-cast flag is 1.
  bool IsAssignable() const { return m_bConstant != 1 && m_bConstCast != 1; }
  // The truth rule of the branches and NOT.
  bool IsTrue() const;

  // The text of a STRING cell (null for other types) and its capacity (0 for others).
  const char* GetStringText() const { return v_type == DT_STRING && v.pString ? v.pString->m_pszText : nullptr; }
  int32_t GetStringCapacity() const { return v_type == DT_STRING && v.pString ? v.pString->m_iCapacity : 0; }
  // The native object of an object-type cell, else null.
  VMNativeObject* GetNativeObject() const { return vmtype::IsObjectType(v_type) ? v.pNative : nullptr; }

  static void Retain(int32_t type, const VMValuePayload& value) noexcept {
    if (vmtype::IsCountedType(type)) RetainCounted(type, value);
  }
  static void ReleaseValue(int32_t type, const VMValuePayload& value) noexcept {
    if (vmtype::IsCountedType(type)) ReleaseCounted(type, value);
  }

 private:
  void CopyFlags(const VMValueCell& other) noexcept {
    m_bConstCast = other.m_bConstCast;
    m_bConstant = other.m_bConstant;
    m_bSynchronized = other.m_bSynchronized;
    m_bTypeLock = other.m_bTypeLock;
  }
  void Store(int32_t type, const VMValuePayload& value) noexcept {
    int32_t oldType = v_type;
    VMValuePayload oldValue = v;
    v_type = type;
    v = value;
    ReleaseValue(oldType, oldValue);
  }
  static void RetainCounted(int32_t type, const VMValuePayload& value) noexcept {
    if (vmtype::IsHeapType(type)) {
      if (value.pBlock) value.pBlock->AddRef();
    } else if (value.pNative) {
      value.pNative->AddRef();
    }
  }
  static void ReleaseCounted(int32_t type, const VMValuePayload& value) noexcept {
    if (vmtype::IsHeapType(type)) {
      if (value.pBlock) value.pBlock->Release();
    } else if (value.pNative) {
      value.pNative->Release();
    }
  }
};
static_assert(sizeof(VMValueCell) == 32, "a value cell is 32 bytes");

// Value assignment: target := source with its own copy of a text and a refilled copy of
// a same-type collection (see the ownership note above). Returns the target.
//  1. the same cell: nothing; 2. a type-locked target and another type: nothing;
//  3. the target's monitor is released; 4. same-type collections (QUEUE, STACK,
//  HASHTABLE, USERVECTOR, BYTEARRRAY): the target's own collection is emptied and filled
//  with copies of the source's elements (nothing happens when both already share one
//  collection); otherwise the target's value is released; 5. the target takes the type;
//  6. a STRING, while a machine is current, becomes a new external-buffer STRING of the
//  source's capacity on that machine; 7. the const-cast, constant and synchronized flags
//  and the monitor are taken from the source (the type-lock flag is not); 8. otherwise
//  the payload is shared.
VMValueCell& AssignValue(VMValueCell& target, const VMValueCell& source);
// The same operation without the self-assignment test (harmless here: a cell assigned to
// itself gets a copy of its own text).
VMValueCell& AssignValueCopy(VMValueCell& target, const VMValueCell& source);

// Copies the text of a STRING cell into buffer: at most the block's capacity and at most
// size - 1 characters, then a terminator. A cell of another type gives an empty text.
char* GetStringValueText(char* buffer, int size, const VMValueCell& cell);
