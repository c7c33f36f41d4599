#pragma once
// The common base of every native object a script value can hold (collections, byte
// arrays, files, database connections, exporters, ...), and the one place where such an
// object is released.
//
// Reference-counted: a new object has one reference, its creator's, which the creator
// hands to the value cell it stores the object in (VMValueCell::AdoptObject); every
// further cell that holds the object owns one more; the last Release deletes the object
// through the virtual destructor. Close() ends the object's use at once (FreeObject and
// the machine's teardown do this); holders that remain see a closed object whose
// operations fail cleanly: each derived class checks IsClosed() and answers with its
// failure value (or throws a VMException) instead of touching released resources.
//
// Rules for derived classes:
//  - OnClose releases what the object holds: files flushed and closed, connections
//    closed, and a collection empties itself, so that no element cell outlives the close.
//  - A collection answers CopyElementsFrom and GetElementCount.
//  - Objects are made with new; an object on the stack or inside another object is never
//    handed to a cell.
#include <atomic>
#include <cstdint>

class VMObjectList;
class VMValueCell;

// What the cycle collector is shown of an object's cells.
class VMCellVisitor {
 public:
  virtual void Visit(const VMValueCell& cell) = 0;

 protected:
  ~VMCellVisitor() = default;
};

class VMNativeObject {
 public:
  explicit VMNativeObject(int32_t typeCode) : m_iTypeCode(typeCode) {}
  VMNativeObject(const VMNativeObject&) = delete;
  VMNativeObject& operator=(const VMNativeObject&) = delete;
  // Leaves the machine's object list when the object is still recorded there.
  virtual ~VMNativeObject();

  int32_t GetTypeCode() const { return m_iTypeCode; }

  void AddRef() { m_iRefs.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one deletes the object. Objects whose deletion lets go
  // of further objects (a collection holding collections) are deleted one after another
  // from a work list of the releasing thread, never by nested destructors: a chain a
  // million deep is released in flat stack. The object is gone when the outermost Release
  // returns.
  void Release() {
    if (m_iRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) DeleteUnreferenced(this);
  }
  int32_t GetRefCount() const { return m_iRefs.load(std::memory_order_relaxed); }
  // Takes a reference unless the last one is already gone (the object is being deleted on
  // another thread); false then.
  bool TryAddRef() {
    int32_t n = m_iRefs.load(std::memory_order_relaxed);
    while (n > 0)
      if (m_iRefs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    return false;
  }

  // The cells the object holds, for the machine's cycle collector: an object that holds
  // value cells shows every one of them to the visitor and answers true. The default
  // answers false, and the collector then keeps alive whatever the object refers to.
  virtual bool VisitCells(VMCellVisitor& visitor) const { return false; }

  // Releases what the object holds. Runs OnClose once; afterwards IsClosed() is true.
  void Close() {
    bool expected = false;
    if (m_bClosed.compare_exchange_strong(expected, true)) OnClose();
  }
  bool IsClosed() const { return m_bClosed.load(std::memory_order_acquire); }

  // Value assignment between two collections of the same type: empties this one and fills
  // it with copies of the source's elements (the collection's own copy operation). False
  // when the object is no collection or cannot copy (then the assignment shares the
  // source's object instead).
  virtual bool CopyElementsFrom(const VMNativeObject& source) { return false; }
  // The element count that a collection's text shows and SizeOf gives; 0 for others.
  virtual int32_t GetElementCount() const { return 0; }

 protected:
  virtual void OnClose() {}

 private:
  friend class VMObjectList;

  static void DeleteUnreferenced(VMNativeObject* object) noexcept;

  int32_t m_iTypeCode;
  std::atomic<int32_t> m_iRefs{1};
  std::atomic<bool> m_bClosed{false};
  // The object list that records this object (weakly), or null.
  std::atomic<VMObjectList*> m_poObjectList{nullptr};
};
