#pragma once
// The element read and write of the dispatch loop for its usual case, a map under an
// INTEGER key: inline, without the call-out to the interpreter's generic element access
// and its dispatch on the collection's type. Everything else (other collections, other
// key types, counted or monitored cells, a closed, locked or derived map, an index that
// must grow, a failed allocation) answers false and changes nothing, so that the caller
// takes the generic path, which reports what there is to report. The result is the one
// the generic path gives: the same entries, order, bucket position, references and cell
// flags.
//
// Runs on the interpreter's thread, on cells of its stack; never throws.
#include <typeinfo>

#include "engine/VMHashTable.h"
#include "engine/VMValueCell.h"

namespace vmelement {

// The element write step's flag (in its tail byte, which it does not use otherwise): the
// instruction after it writes the whole top cell over, so the step may leave the top cell
// as it found it (holding nothing counted) instead of holding the map.
inline constexpr uint8_t kTopOverwritten = 1;

// What a read of a missing entry gives (made at start-up: no guard on the way in).
inline const VMValueCell kNilCell;

// The map of a HASHTABLE cell when it is an open VMHashTable of exactly that class (a
// derived class may change what access means, and an object of another class may stand
// under the type code: both take the generic path). The class is told by the address of
// its type_info, which needs no look at the names: equal addresses are the same class,
// and a second copy of VMHashTable's type_info (from another shared object) only sends
// that map the generic way.
inline VMHashTable* OpenTable(const VMValueCell& cell) {
  if (cell.v_type != DT_HASHTABLE) return nullptr;
  VMNativeObject* object = cell.v.pNative;
  if (!object || &typeid(*object) != &typeid(VMHashTable) || object->IsClosed()) return nullptr;
  return static_cast<VMHashTable*>(object);
}

// collection[index] with collection = sp[1] and index = sp[0]: the collection cell
// becomes the entry's value (its type and payload; the cell's flags and monitor stay),
// or NIL when there is none. The caller pops the index.
inline bool ReadInteger(VMValueCell* sp) {
  if (sp[0].v_type != DT_INTEGER) return false;
  VMHashTable* table = OpenTable(sp[1]);
  if (!table) return false;
  const VMValueCell* found = table->FindInteger(sp[0].v.iValue);
  // CopyValue takes the entry's reference before it lets go of the table.
  sp[1].CopyValue(found ? *found : kNilCell);
  return true;
}

// ReadInteger for a STRING key.
inline bool ReadText(VMValueCell* sp) {
  if (sp[0].v_type != DT_STRING) return false;
  VMHashTable* table = OpenTable(sp[1]);
  if (!table) return false;
  const VMValueCell* found = table->FindTextKey(sp[0]);
  sp[1].CopyValue(found ? *found : kNilCell);
  return true;
}

// collection[key] for a collection cell its holder keeps (a temporary): what TREF of the
// collection, PUSH, TREF of the key and VREF leave in the top cell, written into out, a
// cell that holds nothing counted: the collection cell's flags with the entry's type and
// payload (NIL when there is none), no monitor. False, with nothing changed, for anything
// but an open plain map in a cell without a monitor.
inline bool ReadIntegerInto(const VMValueCell& collection, int32_t key, VMValueCell* out) {
  if (collection.m_poMonitor) return false;
  VMHashTable* table = OpenTable(collection);
  if (!table) return false;
  const VMValueCell& found = *[&] {
    const VMValueCell* entry = table->FindInteger(key);
    return entry ? entry : &kNilCell;
  }();
  VMValueCell::Retain(found.v_type, found.v);
  out->v_type = found.v_type;
  out->m_bConstCast = collection.m_bConstCast;
  out->m_bConstant = collection.m_bConstant;
  out->m_bSynchronized = collection.m_bSynchronized;
  out->m_bTypeLock = collection.m_bTypeLock;
  out->m_poMonitor = nullptr;
  out->v = found.v;
  return true;
}

// collection[index] = value with collection = sp[2], index = sp[1], value = sp[0]: the
// entry added; the collection cell stays the map. The caller pops value and index.
inline bool WriteInteger(VMValueCell* sp) {
  if (sp[1].v_type != DT_INTEGER) return false;
  VMHashTable* table = OpenTable(sp[2]);
  return table && table->TryAddInteger(sp[1], sp[0]);
}

// WriteInteger for a STRING key that only the key cell holds.
inline bool WriteText(VMValueCell* sp) {
  if (sp[1].v_type != DT_STRING) return false;
  VMHashTable* table = OpenTable(sp[2]);
  return table && table->TryAddText(sp[1], sp[0]);
}

}  // namespace vmelement
