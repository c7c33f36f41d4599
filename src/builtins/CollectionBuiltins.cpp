// The built-ins on maps, stacks, queues, vectors and byte arrays.
//
// Each takes its collection as argument 1 through the freed-object check, so a collection
// that FreeObject closed through any copy of its value fails with a clear error. The
// collections' own errors (a locked or empty map, a refused key type, memory) pass
// through unchanged. Reads that hand out an element share it with the collection (the
// element's text or object is not copied); writes store copies.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMByteArray.h"
#include "engine/VMCollectionSupport.h"
#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMVector.h"

namespace builtins::collections {

namespace {

constexpr const char* kByteArrayUnit = "Utilities/InterpreterCore/APIClasses/VMByteArray";

// The bytes a value gives a byte array: a BYTE its byte, a STRING as many bytes as its
// block holds (its characters, then zeros up to the capacity), a DWORD its four bytes
// low first. Another byte array is written from its own buffer; other types give none.
struct ValueBytes {
  enum Kind { kNone, kByte, kBytes, kArray } kind = kNone;
  unsigned char byte = 0;
  std::vector<char> bytes;
  const VMByteArray* array = nullptr;
};

ValueBytes BytesOf(VMBuiltinCall& call, int k) {
  ValueBytes out;
  const VMValueCell& value = call.Arg(k);
  switch (value.v_type) {
    case DT_BYTE:
      out.kind = ValueBytes::kByte;
      out.byte = value.v.abBytes[0];
      break;
    case DT_BYTEARRAY:
      out.kind = ValueBytes::kArray;
      out.array = &call.Object<VMByteArray>(k, DT_BYTEARRAY);
      break;
    case DT_STRING: {
      int32_t capacity = value.GetStringCapacity();
      const char* text = value.GetStringText();
      out.kind = ValueBytes::kBytes;
      out.bytes.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), 0);
      if (text) {
        size_t length = strnlen(text, out.bytes.size());
        memcpy(out.bytes.data(), text, length);
      }
      break;
    }
    case DT_DWORD: {
      uint32_t v = value.v.dwValue;
      out.kind = ValueBytes::kBytes;
      out.bytes = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                   static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
      break;
    }
    default:
      break;
  }
  return out;
}

// Runs a write on a byte array; running out of memory on the way is the collections'
// "Can Not Allocate Memory." instead of a C++ exception leaving the built-in.
template <typename F>
void GuardedWrite(F write) {
  try {
    write();
  } catch (const std::bad_alloc&) {
    vmcollection::ThrowNoMemory(kByteArrayUnit, 0);
  }
}

// A write of count bytes at index whose end lies past the largest index is refused
// whole, as a negative index is: nothing is written and nothing allocated.
bool WriteFits(int32_t index, int64_t count) { return index >= 0 && static_cast<int64_t>(index) + count <= INT32_MAX; }

// Writes the value's bytes at index, overwriting what stands there (the length grows to
// cover the write); appending is the write at the length. A BYTE grows the array by its
// grow-by, a block by at least its own size.
void WriteBytesAt(VMByteArray& array, int32_t index, const ValueBytes& bytes) {
  int64_t count = 0;
  switch (bytes.kind) {
    case ValueBytes::kByte: count = 1; break;
    case ValueBytes::kArray: count = bytes.array->GetLength(); break;
    case ValueBytes::kBytes: count = static_cast<int64_t>(bytes.bytes.size()); break;
    case ValueBytes::kNone: break;
  }
  if (count <= 0 || !WriteFits(index, count)) return;
  GuardedWrite([&] {
    switch (bytes.kind) {
      case ValueBytes::kByte: array.SetAt(index, bytes.byte, 1); break;
      case ValueBytes::kArray: array.SetAt(index, *bytes.array); break;
      case ValueBytes::kBytes: array.SetAt(index, bytes.bytes.data(), static_cast<int>(bytes.bytes.size())); break;
      case ValueBytes::kNone: break;
    }
  });
}

// The common start of the indexed built-ins: the count, the collection (argument 1,
// through the freed-object check) and its INTEGER index (argument 2).
template <class T>
struct Indexed {
  T& object;
  int32_t index;
};
template <class T>
Indexed<T> CollectionAndIndex(VMBuiltinCall& call, int count, int32_t type) {
  call.CheckCount(count);
  T& object = call.Object<T>(1, type);
  call.CheckType(2, DT_INTEGER);
  return {object, call.Arg(2).v.iValue};
}

// The shallow result of a read: the stored value's type and payload, shared.
int ReturnShared(VMBuiltinCall& call, const VMValueCell& value) {
  VMValueCell& result = call.Result();
  result.Clear(true);
  result.CopyValue(value);
  return call.Done();
}

// Push and EnQueue: a copy of argument 2 goes in; BYTE 1.
template <class T, int (T::*Put)(const VMValueCell&)>
int PutCopy(VMVirtualOpSys& m, int n, const char* name, int32_t type) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(2);
  (call.Object<T>(1, type).*Put)(call.Arg(2));
  return call.ReturnBool(true);
}

// Pop, Peek and DeQueue: the element goes into the result, which is cleared with its
// monitor first, so that an empty collection gives NIL.
template <class T, bool (T::*Take)(VMValueCell&)>
int TakeInto(VMVirtualOpSys& m, int n, const char* name, int32_t type) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  T& collection = call.Object<T>(1, type);
  call.Result().Clear(true);
  (collection.*Take)(call.Result());
  return call.Done();
}

}  // namespace

// ---- maps --------------------------------------------------------------------------------

int MapAddKey(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MapAddKey");
  call.CheckCount(3);
  call.Object<VMHashTable>(1, DT_HASHTABLE).Add(call.Arg(2), call.Arg(3));
  return call.ReturnBool(true);
}

int MapRemoveKey(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MapRemoveKey");
  call.CheckCount(2);
  return call.ReturnBool(call.Object<VMHashTable>(1, DT_HASHTABLE).Remove(call.Arg(2)));
}

int MapFindByKey(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MapFindByKey");
  call.CheckCount(2);
  VMValueCell found;
  call.Object<VMHashTable>(1, DT_HASHTABLE).Lookup(call.Arg(2), found);
  return ReturnShared(call, found);
}

int MapHasKey(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MapHasKey");
  call.CheckCount(2);
  return call.ReturnBool(call.Object<VMHashTable>(1, DT_HASHTABLE).HasKey(call.Arg(2)));
}

// ---- stacks and queues -------------------------------------------------------------------

int StackPush(VMVirtualOpSys& m, int n) { return PutCopy<VMStack, &VMStack::Push>(m, n, "StackPush", DT_STACK); }

int StackPop(VMVirtualOpSys& m, int n) { return TakeInto<VMStack, &VMStack::Pop>(m, n, "StackPop", DT_STACK); }

int StackPeek(VMVirtualOpSys& m, int n) { return TakeInto<VMStack, &VMStack::Peek>(m, n, "StackPeek", DT_STACK); }

int EnQueue(VMVirtualOpSys& m, int n) { return PutCopy<VMQueue, &VMQueue::EnQueue>(m, n, "EnQueue", DT_QUEUE); }

int DeQueue(VMVirtualOpSys& m, int n) { return TakeInto<VMQueue, &VMQueue::DeQueue>(m, n, "DeQueue", DT_QUEUE); }

// ---- vectors -----------------------------------------------------------------------------

int VectorSetAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "VectorSetAtIndex");
  auto [vector, index] = CollectionAndIndex<VMVector>(call, 3, DT_USERVECTOR);
  vector.SetAtIndex(static_cast<uint32_t>(index), call.Arg(3));
  return call.Done();
}

int VectorGetAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "VectorGetAtIndex");
  auto [vector, index] = CollectionAndIndex<VMVector>(call, 2, DT_USERVECTOR);
  VMValueCell element;
  vector.GetAtIndex(static_cast<uint32_t>(index), element);
  return ReturnShared(call, element);
}

int VectorAddItem(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "VectorAddItem");
  call.CheckCount(2);
  call.Object<VMVector>(1, DT_USERVECTOR).AddItem(call.Arg(2));
  return call.Done();
}

int VectorDelAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "VectorDelAtIndex");
  auto [vector, index] = CollectionAndIndex<VMVector>(call, 2, DT_USERVECTOR);
  return call.ReturnBool(vector.DelAtIndex(static_cast<uint32_t>(index)));
}

// ---- byte arrays ---------------------------------------------------------------------------

int ByteArraySetAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArraySetAtIndex");
  // Not a structured binding: a lambda may not capture one before C++20's later compilers.
  Indexed<VMByteArray> at = CollectionAndIndex<VMByteArray>(call, 3, DT_BYTEARRAY);
  call.CheckType(3, DT_BYTE);
  if (WriteFits(at.index, 1)) GuardedWrite([&] { at.object.SetAt(at.index, call.Arg(3).v.abBytes[0]); });
  return call.Done();
}

int ByteArrayGetAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArrayGetAtIndex");
  auto [array, index] = CollectionAndIndex<VMByteArray>(call, 2, DT_BYTEARRAY);
  m.SetByte(call.Result(), array.GetAt(index));
  return call.Done();
}

int ByteArrayAppend(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArrayAppend");
  call.CheckCount(2);
  VMByteArray& array = call.Object<VMByteArray>(1, DT_BYTEARRAY);
  WriteBytesAt(array, array.GetLength(), BytesOf(call, 2));
  return call.Done();
}

int ByteArrayInsertAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArrayInsertAtIndex");
  auto [array, index] = CollectionAndIndex<VMByteArray>(call, 3, DT_BYTEARRAY);
  WriteBytesAt(array, index, BytesOf(call, 3));
  return call.Done();
}

int ByteArrayDelAtIndex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArrayDelAtIndex");
  auto [array, index] = CollectionAndIndex<VMByteArray>(call, 3, DT_BYTEARRAY);
  call.CheckType(3, DT_INTEGER);
  array.RemoveAt(index, call.Arg(3).v.iValue);
  return call.Done();
}

}  // namespace builtins::collections
