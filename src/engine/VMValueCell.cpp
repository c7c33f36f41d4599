/*
 * Evaluates truth, assigns with copying and extracts text for script cells. Assignment first
 * refuses a type-locked mismatch, then takes a short path for plain values; counted values go
 * through refilling a collection, duplicating a text or sharing the payload. New references are
 * taken before old ones are dropped.
 */
#include "engine/VMValueCell.h"

#include <cstring>

#include "engine/VMVirtualMachine.h"

bool VMValueCell::IsTrue() const {
  switch (v_type) {
    case DT_NIL:
      return false;
    case DT_INTEGER:
      return v.iValue != 0;
    case DT_DWORD:
      return v.dwValue != 0;
    case DT_KERNEL_HANDLE:
    case DT_GENERIC_HANDLE:
    case DT_NT_FILE_HANDLE:
      return v.hHandle != 0;
    case DT_BYTE:
      return v.bValue != 0;
    case DT_DOUBLE:
      return v.dValue != 0.0;
    default:
      // Every unlisted type is true whatever its payload: an empty STRING, and also an INT64 or
      // COLOR holding 0.
      return true;
  }
}

VMValueCell& AssignValueCopy(VMValueCell& target, const VMValueCell& source) {
  if (target.m_bTypeLock == 1 && target.v_type != source.v_type) return target;

  // Plain values on both sides (numbers, NIL, handles; no monitor): nothing to share,
  // copy or release, only the type, the payload and the flags.
  if (!vmtype::IsCountedType(target.v_type) && !vmtype::IsCountedType(source.v_type) && !target.m_poMonitor &&
      !source.m_poMonitor) {
    target.v_type = source.v_type;
    target.v = source.v;
    target.m_bConstCast = source.m_bConstCast;
    target.m_bConstant = source.m_bConstant;
    target.m_bSynchronized = source.m_bSynchronized;
    return target;
  }

  // Everything the source refers to stays alive through the assignment: the source may
  // live inside what the target lets go of (an element of the target's own collection).
  const VMValueCell held(source);

  bool refilled = false;
  if (vmtype::IsCollectionType(target.v_type) && target.v_type == held.v_type) {
    VMNativeObject* mine = target.v.pNative;
    VMNativeObject* theirs = held.v.pNative;
    // CopyElementsFrom returning false, or a closed target collection, leaves refilled false, so
    // the target ends up sharing the source's collection instead.
    if (mine == theirs) {
      refilled = true;  // one collection already: emptying it would lose both
    } else if (mine && theirs && !mine->IsClosed() && mine->CopyElementsFrom(*theirs)) {
      refilled = true;
    }
  }

  VMStringBlock* copy = nullptr;
  if (!refilled && held.v_type == DT_STRING && held.v.pString) {
    if (VMVirtualMachine* machine = VMVirtualMachine::GetCurrentMachine()) {
      const VMStringBlock* from = held.v.pString;
      int32_t capacity = from->m_iCapacity > 0 ? from->m_iCapacity : 0;
      copy = machine->NewString(static_cast<uint32_t>(capacity), true);
      // Copies the whole capacity rather than stopping at a terminator, so zero bytes inside the
      // text survive. With no current machine, copy stays null and the block is shared.
      if (capacity > 0 && from->m_pszText) memcpy(copy->m_pszText, from->m_pszText, static_cast<size_t>(capacity));
    }
  }

  VMDataMonitor* oldMonitor = target.m_poMonitor;
  if (!refilled) {
    int32_t oldType = target.v_type;
    VMValuePayload oldValue = target.v;
    target.v_type = held.v_type;
    if (copy) {
      target.v = VMValuePayload{};
      target.v.pString = copy;
      // A new block starts with no reference; this one is the target's.
      copy->AddRef();
    } else {
      target.v = held.v;
      VMValueCell::Retain(held.v_type, held.v);
    }
    // Released only after the target holds its new value, so whatever the release sets off finds a
    // complete cell.
    VMValueCell::ReleaseValue(oldType, oldValue);
  }
  target.m_bConstCast = held.m_bConstCast;
  target.m_bConstant = held.m_bConstant;
  target.m_bSynchronized = held.m_bSynchronized;
  target.m_poMonitor = held.m_poMonitor;
  // AddRef precedes the old monitor's Release, so a monitor common to both cells cannot drop to
  // zero in between.
  if (target.m_poMonitor) target.m_poMonitor->AddRef();
  if (oldMonitor) oldMonitor->Release();
  return target;
}

VMValueCell& AssignValue(VMValueCell& target, const VMValueCell& source) {
  if (&target == &source) return target;
  return AssignValueCopy(target, source);
}

char* GetStringValueText(char* buffer, int size, const VMValueCell& cell) {
  if (!buffer || size <= 0) return buffer;
  buffer[0] = 0;
  const char* text = cell.GetStringText();
  if (!text) return buffer;
  int32_t n = cell.GetStringCapacity();
  // Leaves room for the terminator: size 8 and capacity 20 give n = 7, so the terminator lands at
  // buffer[7] at the latest.
  if (n > size - 1) n = size - 1;
  int32_t i = 0;
  for (; i < n && text[i]; ++i) buffer[i] = text[i];
  buffer[i] = 0;
  return buffer;
}
