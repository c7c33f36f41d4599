// The machine's value setters and cell locks (declared in VMVirtualMachine.h).
#include "engine/VMDataMonitor.h"
#include "engine/VMVirtualMachine.h"

// CopyValue leaves the cell's own flags and monitor in place, so a synchronized cell stays
// synchronized after the store. The lock object lives until the return, keeping the whole
// replacement under the write lock.
void VMVirtualMachine::StoreGuarded(VMValueCell& cell, const VMValueCell& value) {
  if (!cell.IsAssignable()) ThrowConstantAssignment();
  if (cell.m_bSynchronized && cell.m_poMonitor) {
    VMWriteLock lock(cell.m_poMonitor, true);
    cell.CopyValue(value);
    return;
  }
  cell.CopyValue(value);
}

void VMVirtualMachine::SetString(VMValueCell& cell, VMStringBlock* string) {
  if (IsPlainTarget(cell)) return cell.MakeString(string);
  // The temporary owns a reference during the store: a new block goes from 0 to 1 here, to 2 in
  // CopyValue, and back to 1 when v is destroyed.
  VMValueCell v;
  v.MakeString(string);
  StoreGuarded(cell, v);
}

void VMVirtualMachine::SetFile(VMValueCell& cell, FILE* stream) {
  VMValueCell v;
  v.MakeFile(stream);
  SetValue(cell, v);
}

void VMVirtualMachine::SetHandle(VMValueCell& cell, uintptr_t handle) {
  if (!cell.IsAssignable()) ThrowConstantAssignment();
  // The cell keeps its own handle type; a cell of another type is left unchanged.
  if (!vmtype::IsHandleType(cell.v_type)) return;
  VMValueCell v;
  v.MakeHandle(cell.v_type, handle);
  SetValue(cell, v);
}

void VMVirtualMachine::SetDateTime(VMValueCell& cell, const SYSTEMTIME& st) {
  VMValueCell v;
  v.MakeDateTime(st);
  SetValue(cell, v);
}

void VMVirtualMachine::ReadLockCell(VMValueCell& cell) {
  if (cell.m_bSynchronized && cell.m_poMonitor) cell.m_poMonitor->EnterRead();
}

// True means the cell may be written, even when it has no monitor and nothing was locked. After
// false no lock is held, so UnlockCell must not follow.
bool VMVirtualMachine::WriteLockCell(VMValueCell& cell) {
  if (!cell.IsAssignable()) return false;
  if (cell.m_bSynchronized && cell.m_poMonitor) cell.m_poMonitor->EnterWrite();
  return true;
}

void VMVirtualMachine::UnlockCell(VMValueCell& cell, uint8_t writer) {
  if (!cell.m_bSynchronized || !cell.m_poMonitor) return;
  if (writer == 1)
    cell.m_poMonitor->LeaveWrite();
  else
    cell.m_poMonitor->LeaveRead();
}
