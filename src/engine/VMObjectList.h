#pragma once
// The machine's account of the native objects that scripts made: one record per object
// that a constructor built-in (or a built-in returning a new row set or byte array) made,
// appended at the end and removed by FreeObject.
//
// Records are weak: they hold no reference. An object that no cell holds any more is
// deleted during the run and leaves the list by itself; FreeObject removes the record and
// closes the object; the machine's teardown closes every object still recorded.
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/VMNativeObject.h"

struct VMObjectRecord {
  int32_t m_iType = 0;  // the VMValueType code of an object type
  VMNativeObject* m_poObject = nullptr;

  // Closes the record's object (its files flushed and closed, connections closed, a
  // collection emptied) for the type codes the record handles; afterwards the type code is
  // 0 and the object pointer null. The object's memory goes when its last holder lets go.
  void Release();
};

class VMObjectList {
 public:
  VMObjectList() = default;
  VMObjectList(const VMObjectList&) = delete;
  VMObjectList& operator=(const VMObjectList&) = delete;
  // Detaches the objects still recorded (nothing is closed here; see CloseAll).
  ~VMObjectList();

  // Appends a record {type, object}; the object leaves the list when it is deleted.
  void Append(int32_t type, VMNativeObject* object);
  // Removes the first record with this type code and object; false when none matched.
  bool Remove(int32_t type, VMNativeObject* object);
  // FreeObject: removes the first matching record, then closes the object (also when no
  // record matched). The caller has checked the type and then clears its cell.
  bool FreeObject(int32_t type, VMNativeObject* object);
  // Closes every recorded object and empties the list (the machine's teardown).
  void CloseAll();

  size_t GetCount() const;
  // GetCount without the lock, for the machine's check whether a collection is due.
  size_t GetCountRelaxed() const { return m_szCount.load(std::memory_order_relaxed); }
  // Every recorded object once, each with a reference taken for the caller (objects
  // already being deleted on another thread are left out).
  std::vector<VMNativeObject*> TakeObjects() const;
  VMObjectRecord GetAt(size_t index) const;
  // Number of records with this type code and object.
  size_t CountOf(int32_t type, const VMNativeObject* object) const;

 private:
  friend class VMNativeObject;
  // Called from an object's destructor: removes all of its records.
  void Forget(VMNativeObject* object);

  using RecordList = std::list<VMObjectRecord>;
  // Drops one record (the caller holds the lock).
  void EraseRecord(RecordList::iterator record);

  mutable std::mutex m_oMutex;
  std::atomic<size_t> m_szCount{0};
  // The records in the order they were appended.
  RecordList m_lRecords;
  // Each recorded object's records, oldest first: an object that goes, or FreeObject,
  // finds its own records at once however long the list is.
  std::unordered_map<const VMNativeObject*, std::vector<RecordList::iterator>> m_mByObject;
};
