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
// INTEGER keys that come in order from the map's first one (0, 1, 2, ... or 1, 2, 3, ...)
// have a direct part of the index, one slot per key: a key joins it only as the next key
// past its range, and from then on it lives there alone, so neither the entries, their
// order, nor what a look-up finds depend on which part holds a key.
//
// A map whose entries so far are all INTEGER keys in order from its first one (each key
// the next), with plain values (nothing counted, no monitor) and key cells without flags,
// keeps them packed: the values in one array, the keys implied by their places, no nodes
// and no index. Look-ups and appends of the next key work on the array; every other
// operation first turns the packed entries into the nodes, the direct part and the bucket
// position that adding them one by one would have left, so nothing observable depends on
// which form a map had.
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

namespace vmhash {
// A fresh entry's cell as value assignment gives it when the source's payload needs no
// copy of its own (a plain value, or a reference the caller has taken): type, payload and
// the const-cast, constant and synchronized flags (the type lock is not taken).
inline void TakeInto(VMValueCell& fresh, const VMValueCell& source) {
  fresh.v_type = source.v_type;
  fresh.v = source.v;
  fresh.m_bConstCast = source.m_bConstCast;
  fresh.m_bConstant = source.m_bConstant;
  fresh.m_bSynchronized = source.m_bSynchronized;
}
}  // namespace vmhash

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
  // As Lookup, giving the value cell in place (null when absent). The cell may be handed
  // back to this table as a key or value; held on to, it stays valid only until the next
  // operation on the table other than a look-up (a packed table moves or frees its cells
  // when it grows, turns into nodes, or is walked).
  const VMValueCell* Find(const VMValueCell& key);
  // The element access of the interpreter, for an INTEGER key: the same entries, order,
  // bucket position and errors as Find and AddExpiring, without their type dispatch.
  // Neither throws. FindInteger is Find for an INTEGER key cell of that value.
  // TryAddInteger adds as AddExpiring does when the key cell is an INTEGER and both cells
  // are plain (no monitor, nothing counted), the table is open and unlocked and its index
  // has room; otherwise it changes nothing and answers false, and the caller takes
  // AddExpiring (which raises what there is to raise, or grows the index).
  inline const VMValueCell* FindInteger(int32_t key);
  inline bool TryAddInteger(const VMValueCell& key, const VMValueCell& value);
  // TryAddInteger for cells and a table its caller has already proven: the key an INTEGER
  // without a monitor, the value plain (no monitor, nothing counted), the table open. It
  // checks only the lock and the index.
  inline bool TryAddPlainInteger(const VMValueCell& key, const VMValueCell& value);
  // Find for a STRING key cell, without the type dispatch (it never throws).
  const VMValueCell* FindTextKey(const VMValueCell& key);
  // TryAddInteger for a STRING key whose text only the key cell holds (it is taken over,
  // as AddExpiring takes it), with the same conditions on the cells and the table.
  bool TryAddText(const VMValueCell& key, const VMValueCell& value) noexcept;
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
  // The index's hash of an INTEGER key: the type above the value, the top bit clear.
  static uint64_t IntegerHash(uint32_t value) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(DT_INTEGER) & 0xFFFFFu) << 40) ^ value;
  }

  // The bucket at index, for the debugger's display and the tests (packed entries become
  // nodes first: error 1 when there is no memory for them).
  const VMHashBucket& GetBucket(int index) const {
    if (m_pPacked) const_cast<VMHashTable*>(this)->Unpack();
    return m_aBuckets[index];
  }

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
  // The marker of a slot whose key was removed (a probe goes on past it).
  static VMHashNode s_oRemoved;
  // The earliest node whose key has this hash, for the key types whose hash alone
  // decides equality (INTEGER, DWORD, BYTE); null when none.
  inline VMHashNode* ProbeExact(uint64_t hash) const;
  // Links node (its hash set, the index grown beforehand) as the latest entry with its
  // key: into the chain of the earliest equal entry, or into a slot of its own (the first
  // removed marker on the probe's way, else the empty slot that ended it). sameKey tells
  // an indexed node's key from the new one's once their hashes are equal.
  template <class SameKey>
  void PlaceInIndex(VMHashNode* node, uint64_t hash, SameKey sameKey) {
    IndexSlot* table = m_poIndex;
    size_t mask = m_szIndexSize - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    uint64_t perturb = hash;
    IndexSlot* reusable = nullptr;
    for (;;) {
      IndexSlot& slot = table[i];
      VMHashNode* first = slot.m_poFirst;
      if (!first) break;
      if (first == &s_oRemoved) {
        if (!reusable) reusable = &slot;
      } else if (first->m_qwHash == hash && sameKey(first)) {
        first->m_poLastEqual->m_poNextEqual = node;
        first->m_poLastEqual = node;
        return;
      }
      perturb >>= 5;
      i = (i * 5 + 1 + static_cast<size_t>(perturb)) & mask;
    }
    IndexSlot* slot = reusable ? reusable : &table[i];
    if (!slot->m_poFirst) ++m_szIndexFilled;
    ++m_szIndexUsed;
    slot->m_poFirst = node;
    node->m_poLastEqual = node;
  }
  // The earliest node in the index of size slots whose hash is hash and whose key
  // matches (the probe's order), or null; index may be null.
  template <class Match>
  static VMHashNode* FirstMatch(const IndexSlot* index, size_t size, uint64_t hash, Match match) {
    if (!index) return nullptr;
    size_t mask = size - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    uint64_t perturb = hash;
    for (;;) {
      VMHashNode* first = index[i].m_poFirst;
      if (!first) return nullptr;
      if (first != &s_oRemoved && first->m_qwHash == hash && match(first)) return first;
      perturb >>= 5;
      i = (i * 5 + 1 + static_cast<size_t>(perturb)) & mask;
    }
  }
  // The direct part: slot d holds the earliest entry with INTEGER key m_iDenseBase + d
  // (32-bit wrap-around), null when there is none; d below m_uDenseSize. A key in that
  // range is never in the hashed index; keys outside it are, whatever their type.
  VMHashNode** DenseSlot(uint32_t key) const {
    uint32_t d = key - static_cast<uint32_t>(m_iDenseBase);
    return d < m_uDenseSize ? m_ppDense + d : nullptr;
  }
  uint32_t DenseEnd() const { return static_cast<uint32_t>(m_iDenseBase) + m_uDenseSize; }
  // The earliest node with the INTEGER key, or null.
  VMHashNode* IntegerNode(uint32_t key) const {
    if (VMHashNode** slot = DenseSlot(key)) return *slot;
    return m_szHashedIntegers ? ProbeExact(IntegerHash(key)) : nullptr;
  }
  // node as the latest entry with the key whose earliest entry first is (or the earliest
  // itself, first null).
  static void LinkEqual(VMHashNode*& first, VMHashNode* node) {
    if (first) {
      first->m_poLastEqual->m_poNextEqual = node;
      first->m_poLastEqual = node;
    } else {
      first = node;
      node->m_poLastEqual = node;
    }
  }
  // Places an INTEGER key's node in the hashed index (grown beforehand).
  void PlaceHashedInteger(VMHashNode* node) {
    size_t used = m_szIndexUsed;
    PlaceInIndex(node, node->m_qwHash, [](const VMHashNode*) { return true; });
    m_szHashedIntegers += m_szIndexUsed - used;
  }
  // IndexNode for an INTEGER key: the direct part (started by the map's first INTEGER key,
  // grown by the next key past its range, which comes over from the hashed index when it
  // is there), else the hashed index.
  void IndexInteger(VMHashNode* node, uint32_t key);
  void GrowDense();
  static constexpr uint32_t kMaxDense = uint32_t{1} << 31;

  // Whether the next new key makes the index grow (it is grown before the probe, so that
  // one probe finds the equal key or the new key's place).
  bool IndexGrowthDue() const { return (m_szIndexFilled + 1) * 3 > m_szIndexSize * 2; }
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

  // The packed form (see above). A key cell the packed form can stand for: an INTEGER
  // without a monitor or the flags value assignment copies (the type lock is not copied).
  static bool PackableKey(const VMValueCell& key) {
    return key.v_type == DT_INTEGER && !key.m_poMonitor && !HasCopiedFlags(key);
  }
  static bool HasCopiedFlags(const VMValueCell& cell) {
    return (cell.m_bConstCast | cell.m_bConstant | cell.m_bSynchronized) != 0;
  }
  // Appends key and value to the packed entries (starting them in a table that has never
  // held anything else) when they qualify; false when they do not. Error 1 when the array
  // cannot grow.
  bool TryPack(const VMValueCell& key, const VMValueCell& value);
  void GrowPacked();
  void FreePacked();
  // The packed entries as nodes in the bucket, indexed by the direct part, the bucket's
  // current position on the packed one; error 1, with nothing changed, without memory.
  void Unpack();
  // Find for a packed table.
  const VMValueCell* FindPacked(const VMValueCell& key);
  // The packed value under the INTEGER key, the bucket position moved as a walk would
  // leave it (on the entry, else at the tail); null when there is none.
  const VMValueCell* PackedValue(uint32_t key) {
    uint32_t d = key - static_cast<uint32_t>(m_iPackedBase);
    if (d < m_uPackedSize) {
      m_uPackedCurrent = d;
      return m_pPacked + d;
    }
    m_uPackedCurrent = m_uPackedSize - 1;
    return nullptr;
  }
  // Frees a packed array of capacity cells, taken as GrowPacked takes it.
  static void FreePackedArray(VMValueCell* array, uint32_t capacity);
  // Whether cell is one of the packed values (a cell Find gave out), which go with the
  // array when it moves or turns into nodes.
  bool IsPackedCell(const VMValueCell& cell) const {
    auto at = reinterpret_cast<uintptr_t>(&cell) - reinterpret_cast<uintptr_t>(m_pPacked);
    return m_pPacked && at < size_t{m_uPackedSize} * sizeof(VMValueCell);
  }
  static constexpr uint32_t kMaxPacked = uint32_t{1} << 30;

  int32_t m_iCount = 0;
  uint32_t m_dwLockCount = 0;
  VMHashBucket m_aBuckets[kBucketCount];
  IndexSlot* m_poIndex = nullptr;  // zeroed: calloc'd, or from 2 MB on a mapping of its own
  size_t m_szIndexSize = 0;         // slots, a power of two (0: no index yet)
  size_t m_szIndexUsed = 0;    // slots holding a key
  size_t m_szIndexFilled = 0;  // slots holding a key or the removed marker
  size_t m_szHashedIntegers = 0;  // slots holding an INTEGER key
  VMHashNode** m_ppDense = nullptr;  // the direct part; slots past m_uDenseSize unset
  uint32_t m_uDenseSize = 0;
  uint32_t m_uDenseCapacity = 0;  // 0: not started
  int32_t m_iDenseBase = 0;
  VMValueCell* m_pPacked = nullptr;  // the packed values (null: not packed)
  uint32_t m_uPackedSize = 0;        // packed entries, m_iCount while packed
  uint32_t m_uPackedCapacity = 0;
  uint32_t m_uPackedCurrent = 0;     // the bucket's current position while packed
  int32_t m_iPackedBase = 0;         // the first entry's key
};

VMHashNode* VMHashTable::ProbeExact(uint64_t hash) const {
  return FirstMatch(m_poIndex, m_szIndexSize, hash, [](const VMHashNode*) { return true; });
}

const VMValueCell* VMHashTable::FindInteger(int32_t key) {
  if (m_iCount == 0) return nullptr;
  if (m_pPacked) return PackedValue(static_cast<uint32_t>(key));
  VMHashBucket& bucket = m_aBuckets[0];  // every accepted key's bucket
  // Where the walk from the head would stop: on the first equal entry (an indexed node is
  // in the bucket, so a hit needs no look at its head), else at the tail.
  if (VMHashNode* found = IntegerNode(static_cast<uint32_t>(key))) {
    bucket.m_poCurrent = found;
    return &found->m_oEntry.m_oValue;
  }
  if (bucket.m_poHead) bucket.m_poCurrent = bucket.m_poTail;
  return nullptr;
}

bool VMHashTable::TryAddInteger(const VMValueCell& key, const VMValueCell& value) {
  if (key.v_type != DT_INTEGER || key.m_poMonitor || value.m_poMonitor || vmtype::IsCountedType(value.v_type) ||
      IsClosed())
    return false;
  return TryAddPlainInteger(key, value);
}

bool VMHashTable::TryAddPlainInteger(const VMValueCell& key, const VMValueCell& value) {
  if (m_dwLockCount != 0) return false;
  if (m_pPacked) {
    // The next key, with room: the value joins the array (a key cell with flags, or any
    // other key, takes the generic way, which leaves the packed form).
    if (key.v.dwValue - static_cast<uint32_t>(m_iPackedBase) != m_uPackedSize || m_uPackedSize == m_uPackedCapacity ||
        HasCopiedFlags(key))
      return false;
    new (m_pPacked + m_uPackedSize) VMValueCell(value, VMValueCell::PlainCopy{});
    ++m_uPackedSize;
    ++m_iCount;
    return true;
  }
  // Where IndexInteger would put the key, when that needs no allocation and nothing moved:
  // inside the direct part, as the next key past it (while no INTEGER key is hashed, one
  // of which could be this key's earlier entry), or in the hashed index.
  uint32_t k = key.v.dwValue;
  uint32_t d = k - static_cast<uint32_t>(m_iDenseBase);
  bool append = d == m_uDenseSize;
  if (append) {
    // Also the map's first INTEGER key (nothing started: size and capacity 0), which
    // starts the direct part the generic way.
    if (m_uDenseSize == m_uDenseCapacity || m_szHashedIntegers != 0) return false;
  } else if (d > m_uDenseSize && (m_uDenseCapacity == 0 || !m_poIndex || IndexGrowthDue())) {
    return false;
  }
  auto* node = new (std::nothrow) VMHashNode(key, value, IntegerHash(k));
  if (!node) return false;
  if (append) {
    // A slot past the size holds nothing yet (not even null): the node is its first entry.
    m_ppDense[m_uDenseSize++] = node;
    node->m_poLastEqual = node;
  } else if (d < m_uDenseSize) {
    LinkEqual(m_ppDense[d], node);
  } else {
    PlaceHashedInteger(node);
  }
  m_aBuckets[0].LinkTail(node);
  ++m_iCount;
  return true;
}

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
