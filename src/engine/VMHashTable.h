#pragma once
// VMHashTable: the map of key cells to value cells behind HASHTABLE values, with its
// iterator.
//
// Observable order: 43 buckets, and every accepted key goes to bucket 0, so the entries
// stand in the order they were added; adding never replaces an entry with an equal key,
// and a look-up finds the earliest equal entry. Beside that order the table keeps an
// index from each key to its earliest equal entry (and, through the entries, to the later
// equal ones), so that HasKey, Lookup and Remove take constant time instead of a walk of
// the bucket. A look-up still leaves the bucket's current position where a walk would:
// on the entry found, else at the tail.
//
// Keys: NIL, CLASS, OBJECT, VECTOR, BYTECODE, CODE, DICTIONARY, VAR, FILE_FIND_HANDLE,
// IO_STREAM, REMOTE_FUNCTION, QUEUE, STACK and HASHTABLE are refused (error 11). Two keys
// are equal only when their types are: INTEGER and DWORD by their 32-bit value; FILE and
// the kernel, generic and NT file handles by their handle; STRING by the bytes of the
// text (case-sensitive); DATETIME by its 16 bytes; DOUBLE by value (-0.0 equals 0.0, a
// NaN equals nothing); BYTE by the byte. Keys of every other accepted type are added but
// never equal to anything, so they are never found or removed.
//
// An iterator holds a lock count on the table while it exists (and a reference, so the
// table outlives it); every change fails with error 10 while the table is locked.
// Destroying the table never throws: CheckDestroy is the step that refuses to destroy a
// locked table, for the callers that destroy one on purpose (FreeObject).
//
// The index hashes a key once per operation. Integer, DWORD and BYTE keys are told apart
// by their hash alone (it holds the type and the value whole); a text is hashed over the
// length its block remembers, which every writer of a text in place resets.
//
// Errors are collection errors of kind 3 raised from this unit (VMException).
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/VMHashBucket.h"
#include "engine/VMNativeObject.h"

class VMHashTable : public VMNativeObject {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/Collections/VMHashTable";
  static constexpr int kBucketCount = 43;
  static constexpr uint32_t kMaxLocks = 4294967295u;

  using Callback = std::function<void(const VMValueCell& key, VMValueCell& value)>;

  VMHashTable();
  VMHashTable(const VMHashTable& other);
  VMHashTable& operator=(const VMHashTable& other);
  // Frees every entry; never throws (see CheckDestroy).
  ~VMHashTable() override;

  // Error 10 when the table is locked: the check to make before destroying it.
  void CheckDestroy() const;

  // Error 10 when locked; the other's entries copied in order (value assignment).
  void CopyFrom(const VMHashTable& other);
  // As Add, for key and value cells their holder drops right afterwards (the cells of an
  // element write, popped at once): a text that no other cell holds is taken over instead
  // of copied. Nothing can reach such a text any more, so the entry still owns a text no
  // one else can change.
  void AddExpiring(const VMValueCell& key, const VMValueCell& value);
  // Error 10 when locked; count 0, every entry freed.
  void RemoveAll();
  // Error 10 when locked, error 11 for a refused key type; appends copies of key and value.
  void Add(const VMValueCell& key, const VMValueCell& value);
  // Error 10 when locked, 2 when empty, 11 for a refused key type; removes the earliest
  // entry with an equal key. False when there is none.
  bool Remove(const VMValueCell& key);
  // False when empty (the key is not examined); error 11 for a refused key type.
  bool HasKey(const VMValueCell& key);
  // As HasKey; out becomes the earliest equal entry's whole value cell (sharing its text
  // or object, no copy of its own).
  bool Lookup(const VMValueCell& key, VMValueCell& out);
  // As Lookup, giving the value cell in place (null when absent).
  const VMValueCell* Find(const VMValueCell& key);
  // Error 10 when locked, 2 when empty; the callback sees every entry, bucket 0 to 42,
  // each from head to tail. The table is locked while it runs.
  void ForEach(const Callback& callback);

  int GetCount() const { return m_iCount; }
  static int GetBucketCount() { return kBucketCount; }
  uint32_t GetLockCount() const { return m_dwLockCount; }
  // Copies the other's entry count and lock count into this table.
  void CopyCounts(const VMHashTable& other);

  // The bucket of a key: error 11 for a refused type, otherwise 0.
  static int BucketIndex(const VMValueCell& key) {
    if (IsRefusedKeyType(key.v_type)) RaiseRefusedKey();
    return 0;
  }
  static bool IsRefusedKeyType(int32_t type) { return vmtype::InMask(kRefusedKeys, type); }
  static bool KeysEqual(const VMValueCell& a, const VMValueCell& b);
  // The hash helpers of the table size (not used for the bucket choice).
  static int HashSigned(int32_t value) { return value % kBucketCount; }
  static unsigned HashUnsigned(uint32_t value) { return value % kBucketCount; }
  static unsigned HashText(const char* text);

  // The bucket at index, for the debugger's display and the tests.
  const VMHashBucket& GetBucket(int index) const { return m_aBuckets[index]; }

  int32_t GetElementCount() const override { return m_iCount; }
  bool CopyElementsFrom(const VMNativeObject& source) override;
  bool VisitCells(VMCellVisitor& visitor) const override;

 protected:
  // Closing empties the table even while iterators exist; they then see no entries.
  void OnClose() override;

 private:
  friend class VMHashTableIterator;
  friend struct VMHashTableTestAccess;

  // The index: open addressing over a power-of-two table of slots, each the earliest
  // entry with a key (its node keeps the key's hash and the latest equal entry; the later
  // equal entries are linked from the earliest through m_poNextEqual). One pointer a slot
  // keeps a large map's index small enough for the caches. Probing follows the hash's
  // higher bits, so that keys equal in their low bits spread out.
  struct IndexSlot {
    VMHashNode* m_poFirst;  // null: never used; the removed marker: used before
  };
  static constexpr uint64_t kRefusedKeys =
      vmtype::Bit(DT_NIL) | vmtype::Bit(DT_CLASS) | vmtype::Bit(DT_OBJECT) | vmtype::Bit(DT_VECTOR) |
      vmtype::Bit(DT_BYTECODE) | vmtype::Bit(DT_CODE) | vmtype::Bit(DT_DICTIONARY) | vmtype::Bit(DT_VAR) |
      vmtype::Bit(DT_FILE_FIND_HANDLE) | vmtype::Bit(DT_IO_STREAM) | vmtype::Bit(DT_REMOTE_FUNCTION) |
      vmtype::Bit(DT_QUEUE) | vmtype::Bit(DT_STACK) | vmtype::Bit(DT_HASHTABLE);
  [[noreturn]] static void RaiseRefusedKey();
  static uint64_t HashOf(const VMValueCell& key);
  // The slot of the key, or null.
  IndexSlot* FindSlot(const VMValueCell& key, uint64_t hash);
  static IndexSlot* Probe(IndexSlot* slots, size_t size, const VMValueCell& key, uint64_t hash);
  // The earliest entry whose key is the text, or null.
  VMHashNode* FindText(std::string_view text, uint64_t hash) const;
  static VMHashNode* ProbeText(const IndexSlot* slots, size_t size, std::string_view text, uint64_t hash);
  void GrowIndex();
  void CheckUnlocked(int line) const {
    if (m_dwLockCount != 0) RaiseLocked(line);
  }
  [[noreturn]] static void RaiseLocked(int line);
  // Whether keys of this type can be equal to another key (and so are indexed).
  static bool IsComparableKey(const VMValueCell& key);
  // Positions bucket 0 as a walk would and gives the earliest equal node, or null.
  VMHashNode* Locate(const VMValueCell& key);
  void IndexNode(VMHashNode* node);
  // A new node holding the key and value (see AddExpiring), linked at the tail and indexed.
  void AddNode(const VMValueCell& key, const VMValueCell& value, bool expiring);
  void UnindexFirst(VMHashNode* node);
  void FreeAll();

  int32_t m_iCount = 0;
  uint32_t m_dwLockCount = 0;
  VMHashBucket m_aBuckets[kBucketCount];
  IndexSlot* m_poIndex = nullptr;  // zeroed: calloc'd, or from 2 MB on a mapping of its own
  size_t m_szIndexSize = 0;         // slots, a power of two (0: no index yet)
  size_t m_szIndexUsed = 0;    // slots holding a key
  size_t m_szIndexFilled = 0;  // slots holding a key or the removed marker
};

class VMHashTableIterator {
 public:
  // Error 9 when the table's lock count is at its maximum, 2 when it is empty; otherwise
  // the table is locked once more and the iterator stands on the first entry.
  explicit VMHashTableIterator(VMHashTable* table);
  // Same table and bucket (the bucket's current position is shared); error 9 at the
  // maximum.
  VMHashTableIterator(const VMHashTableIterator& other);
  VMHashTableIterator& operator=(const VMHashTableIterator&) = delete;
  // Gives the iterator's lock back when Unlock has not; never throws.
  ~VMHashTableIterator();

  // The check the destructor leaves out: error 8 when the table has no lock to remove;
  // otherwise the lock is given back now.
  void Unlock();

  bool Next();
  // The current entry's cells in place; null past the last entry.
  VMValueCell* GetKey() const;
  VMValueCell* GetValue() const;
  int GetBucketIndex() const { return m_iBucket; }

 private:
  VMHashNode* CurrentNode() const;
  void MoveToBucketFrom(int index);

  VMHashTable* m_poTable;
  int m_iBucket = VMHashTable::kBucketCount;
  bool m_bLocked = false;
};
