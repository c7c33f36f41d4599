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

// The map of a HASHTABLE cell when it is an open VMHashTable of exactly that class (a
// derived class may change what access means: it takes the generic path).
inline VMHashTable* OpenTable(const VMValueCell& cell) {
  if (cell.v_type != DT_HASHTABLE) return nullptr;
  VMNativeObject* object = cell.v.pNative;
  if (!object || typeid(*object) != typeid(VMHashTable) || object->IsClosed()) return nullptr;
  return static_cast<VMHashTable*>(object);
}

// collection[index] with collection = sp[1] and index = sp[0]: the collection cell
// becomes the entry's value (its type and payload; the cell's flags and monitor stay),
// or NIL when there is none. The caller pops the index.
inline bool ReadInteger(VMValueCell* sp) {
  if (sp[0].v_type != DT_INTEGER) return false;
  VMHashTable* table = OpenTable(sp[1]);
  if (!table) return false;
  static const VMValueCell kNil;
  const VMValueCell* found = table->FindInteger(sp[0].v.iValue);
  // CopyValue takes the entry's reference before it lets go of the table.
  sp[1].CopyValue(found ? *found : kNil);
  return true;
}

// collection[index] = value with collection = sp[2], index = sp[1], value = sp[0]: the
// entry added; the collection cell stays the map. The caller pops value and index.
inline bool WriteInteger(VMValueCell* sp) {
  if (sp[1].v_type != DT_INTEGER) return false;
  VMHashTable* table = OpenTable(sp[2]);
  return table && table->TryAddInteger(sp[1], sp[0]);
}

}  // namespace vmelement
