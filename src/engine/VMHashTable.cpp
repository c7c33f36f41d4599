#include "engine/VMHashTable.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/VMCollectionSupport.h"
#include "engine/VMException.h"

namespace {

constexpr int kKind = VMException::KIND_FATAL;
constexpr int kLineDestroy = 64;
constexpr int kLineCopyFrom = 81;
constexpr int kLineRemoveAll = 97;
constexpr int kLineKeyType = 123;
constexpr int kLineAdd = 139;
constexpr int kLineAddNode = 146;
constexpr int kLineRemove = 163;
constexpr int kLineRemoveEmpty = 166;
constexpr int kLineForEach = 229;
constexpr int kLineForEachEmpty = 232;
constexpr int kLineIteratorMax = 372;
constexpr int kLineIteratorEmpty = 375;
constexpr int kLineIteratorCopyMax = 388;
constexpr int kLineIteratorNoLocks = 399;

[[noreturn]] void Raise(int code, int line) { throw new VMException(VMHashTable::kSourceUnit, line, code, kKind); }

// The text of a STRING key up to its terminator (the remembered length when the text still
// ends there, which spares a scan per comparison and per hash).
inline __attribute__((always_inline)) std::string_view TextOf(const VMValueCell& cell) {
  const VMStringBlock* s = cell.v.pString;
  if (!s || !s->m_pszText) return {};
  return std::string_view(s->m_pszText, static_cast<size_t>(s->GetAppendLength()));
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

uint64_t Load64(const char* p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return w;
}
uint64_t Load32(const char* p) {
  uint32_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// A hash of bytes, whole words at a time; short texts (the usual keys) cost a few
// instructions, fewer than a call, so it is inline at every caller. Only the index sees
// it, so it need not match any other hash.
inline __attribute__((always_inline)) uint64_t HashBytes(const char* p, size_t n) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ULL;
  uint64_t h = n * kMul;
  while (n > 16) {
    h = (h ^ Mix(Load64(p))) * kMul;
    h = (h ^ Mix(Load64(p + 8))) * kMul;
    p += 16;
    n -= 16;
  }
  uint64_t a = 0, b = 0;
  if (n > 8) {
    a = Load64(p);
    b = Load64(p + n - 8);
  } else if (n >= 4) {
    a = Load32(p);
    b = Load32(p + n - 4);
  } else if (n > 0) {
    a = (uint64_t{static_cast<uint8_t>(p[0])} << 16) | (uint64_t{static_cast<uint8_t>(p[n / 2])} << 8) |
        static_cast<uint8_t>(p[n - 1]);
  }
  h = (h ^ a) * kMul;
  h = (h ^ (b + (h >> 29))) * kMul;
  return Mix(h);
}

// Hashes of integer, DWORD and BYTE keys have the top bit clear and hold type and value
// whole, so equal hashes mean equal keys; every other hash has the top bit set.
constexpr uint64_t kHashedBit = uint64_t{1} << 63;

bool HashDecidesEquality(int32_t type) {
  return vmtype::InMask(vmtype::Bit(DT_INTEGER) | vmtype::Bit(DT_DWORD) | vmtype::Bit(DT_BYTE), type);
}

// The table is locked for the time of a walk.
class LockGuard {
 public:
  explicit LockGuard(uint32_t& count) : m_rCount(count) { ++m_rCount; }
  ~LockGuard() {
    if (m_rCount) --m_rCount;
  }

 private:
  uint32_t& m_rCount;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Keys

namespace {

// Keys that can equal another key (DOUBLE too, unless a NaN).
constexpr uint64_t kComparableKeys =
    vmtype::Bit(DT_INTEGER) | vmtype::Bit(DT_DWORD) | vmtype::Bit(DT_FILE) | vmtype::Bit(DT_KERNEL_HANDLE) |
    vmtype::Bit(DT_GENERIC_HANDLE) | vmtype::Bit(DT_NT_FILE_HANDLE) | vmtype::Bit(DT_STRING) |
    vmtype::Bit(DT_DATETIME) | vmtype::Bit(DT_BYTE);

#define HX_HOT inline __attribute__((always_inline))

// Whether two texts are equal: short ones (the usual keys) in a few whole-word loads that
// stay inside both, longer ones through memcmp.
HX_HOT bool SameText(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n > 16) return memcmp(p, q, n) == 0;
  if (n >= 8) return ((Load64(p) ^ Load64(q)) | (Load64(p + n - 8) ^ Load64(q + n - 8))) == 0;
  if (n >= 4) return ((Load32(p) ^ Load32(q)) | (Load32(p + n - 4) ^ Load32(q + n - 4))) == 0;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// Whether an indexed node's key is the text.
HX_HOT bool KeyIsText(const VMHashNode* node, std::string_view text) {
  return node->m_oEntry.m_oKey.v_type == DT_STRING && SameText(TextOf(node->m_oEntry.m_oKey), text);
}

HX_HOT bool Comparable(const VMValueCell& key) {
  if (vmtype::InMask(kComparableKeys, key.v_type)) return true;
  return key.v_type == DT_DOUBLE && key.v.dValue == key.v.dValue;  // a NaN is equal to nothing
}

HX_HOT bool SameKey(const VMValueCell& a, const VMValueCell& b) {
  if (a.v_type != b.v_type) return false;
  switch (a.v_type) {
    case DT_INTEGER:
    case DT_DWORD:
      return a.v.dwValue == b.v.dwValue;
    case DT_STRING:
      return SameText(TextOf(a), TextOf(b));
    case DT_BYTE:
      return a.v.bValue == b.v.bValue;
    case DT_FILE:
      return a.v.pFile == b.v.pFile;
    case DT_KERNEL_HANDLE:
    case DT_GENERIC_HANDLE:
    case DT_NT_FILE_HANDLE:
      return a.v.hHandle == b.v.hHandle;
    case DT_DATETIME:
      return memcmp(&a.v.stValue, &b.v.stValue, sizeof(SYSTEMTIME)) == 0;
    case DT_DOUBLE:
      return a.v.dValue == b.v.dValue;
    default:
      return false;
  }
}

HX_HOT uint64_t TextHash(std::string_view text) {
  return kHashedBit | ((uint64_t{DT_STRING} << 40) ^ HashBytes(text.data(), text.size()));
}

// Integers keep their value in the low bits (neighbouring keys land in neighbouring
// slots); the type goes to the high bits, so that INTEGER 1 and DWORD 1 differ.
HX_HOT uint64_t KeyHash(const VMValueCell& key) {
  if (key.v_type == DT_INTEGER) return VMHashTable::IntegerHash(key.v.dwValue);  // the usual key, before the switch
  uint64_t type = static_cast<uint64_t>(static_cast<uint32_t>(key.v_type) & 0xFFFFFu) << 40;
  switch (key.v_type) {
    case DT_INTEGER:
    case DT_DWORD:
      return type ^ key.v.dwValue;
    case DT_BYTE:
      return type ^ key.v.bValue;
    case DT_STRING:
      return TextHash(TextOf(key));
    case DT_FILE:
      return kHashedBit | (type ^ Mix(reinterpret_cast<uintptr_t>(key.v.pFile)));
    case DT_KERNEL_HANDLE:
    case DT_GENERIC_HANDLE:
    case DT_NT_FILE_HANDLE:
      return kHashedBit | (type ^ Mix(key.v.hHandle));
    case DT_DATETIME:
      return kHashedBit | (type ^ HashBytes(reinterpret_cast<const char*>(&key.v.stValue), sizeof(SYSTEMTIME)));
    case DT_DOUBLE: {
      double d = key.v.dValue == 0.0 ? 0.0 : key.v.dValue;  // -0.0 and 0.0 alike
      uint64_t bits = 0;
      memcpy(&bits, &d, sizeof bits);
      return kHashedBit | (type ^ Mix(bits));
    }
    default:
      return kHashedBit | type;
  }
}

}  // namespace

void VMHashTable::RaiseRefusedKey() { Raise(11, kLineKeyType); }

bool VMHashTable::IsComparableKey(const VMValueCell& key) { return Comparable(key); }

bool VMHashTable::KeysEqual(const VMValueCell& a, const VMValueCell& b) { return SameKey(a, b); }

uint64_t VMHashTable::HashOf(const VMValueCell& key) { return KeyHash(key); }

namespace {

// Index arrays of megabytes are mapped on their own, in huge pages where the system offers
// them: a large map's index is written all over at every doubling, and small pages would
// fault in one by one.
constexpr size_t kMappedIndexBytes = size_t{2} << 20;

void* AllocateZeroed(size_t bytes) {
  void* p = bytes < kMappedIndexBytes ? calloc(1, bytes) : vmhash::MapZeroed(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeZeroed(void* p, size_t bytes) {
  if (bytes < kMappedIndexBytes)
    free(p);
  else
    vmhash::Unmap(p, bytes);
}

constexpr size_t kFirstIndexSize = 8;
}  // namespace

VMHashNode VMHashTable::s_oRemoved;

// The slot of the key, or null; slots is the index of size slots (null when none).
HX_HOT VMHashTable::IndexSlot* VMHashTable::Probe(IndexSlot* slots, size_t size, const VMValueCell& key,
                                                  uint64_t hash) {
  if (!slots) return nullptr;
  const bool exact = HashDecidesEquality(key.v_type);
  size_t mask = size - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  uint64_t perturb = hash;
  for (;;) {
    IndexSlot& slot = slots[i];
    VMHashNode* first = slot.m_poFirst;
    if (!first) return nullptr;
    // An integer key is told by the hash alone.
    if (first != &s_oRemoved && first->m_qwHash == hash && (exact || SameKey(first->m_oEntry.m_oKey, key)))
      return &slot;
    perturb >>= 5;
    i = (i * 5 + 1 + static_cast<size_t>(perturb)) & mask;
  }
}

// The earliest entry whose key is the text, or null.
HX_HOT VMHashNode* VMHashTable::ProbeText(const IndexSlot* slots, size_t size, std::string_view text,
                                          uint64_t hash) {
  return FirstMatch(slots, size, hash, [text](const VMHashNode* first) { return KeyIsText(first, text); });
}

VMHashNode* VMHashTable::FindText(std::string_view text, uint64_t hash) const {
  return ProbeText(m_poIndex, m_szIndexSize, text, hash);
}

VMHashTable::IndexSlot* VMHashTable::FindSlot(const VMValueCell& key, uint64_t hash) {
  return Probe(m_poIndex, m_szIndexSize, key, hash);
}

void VMHashTable::GrowIndex() {
  size_t size = m_poIndex ? m_szIndexSize : kFirstIndexSize;
  // Double when the keys fill half of it; a table full of removed markers is only rebuilt.
  while (m_szIndexUsed * 2 + 2 > size) size *= 2;
  auto* slots = static_cast<IndexSlot*>(AllocateZeroed(size * sizeof(IndexSlot)));
  IndexSlot* old = m_poIndex;
  size_t oldSize = m_szIndexSize;
  m_poIndex = slots;
  m_szIndexSize = size;
  m_szIndexFilled = m_szIndexUsed;
  size_t mask = size - 1;
  for (size_t k = 0; k < oldSize; ++k) {
    const IndexSlot& slot = old[k];
    if (!slot.m_poFirst || slot.m_poFirst == &s_oRemoved) continue;
    uint64_t hash = slot.m_poFirst->m_qwHash;
    size_t i = static_cast<size_t>(hash) & mask;
    uint64_t perturb = hash;
    while (slots[i].m_poFirst) {
      perturb >>= 5;
      i = (i * 5 + 1 + static_cast<size_t>(perturb)) & mask;
    }
    slots[i] = slot;
  }
  FreeZeroed(old, oldSize * sizeof(IndexSlot));
}

unsigned VMHashTable::HashText(const char* text) {
  uint32_t h = 0;
  if (text)
    for (const char* p = text; *p; ++p) h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))) + 2u * h;
  return h % kBucketCount;
}

// ---------------------------------------------------------------------------------------
// The table

VMHashTable::VMHashTable() : VMNativeObject(DT_HASHTABLE) {}

VMHashTable::VMHashTable(const VMHashTable& other) : VMNativeObject(DT_HASHTABLE) { CopyFrom(other); }

VMHashTable& VMHashTable::operator=(const VMHashTable& other) {
  // RemoveAll, then CopyFrom: CopyFrom empties the table itself once it has the other's
  // entries in hand.
  if (this != &other) {
    CheckUnlocked(kLineRemoveAll);
    CopyFrom(other);
  }
  return *this;
}

VMHashTable::~VMHashTable() { FreeAll(); }

void VMHashTable::CheckDestroy() const { CheckUnlocked(kLineDestroy); }

void VMHashTable::RaiseLocked(int line) { Raise(10, line); }

void VMHashTable::FreeAll() {
  m_iCount = 0;
  FreeZeroed(m_poIndex, m_szIndexSize * sizeof(IndexSlot));
  m_poIndex = nullptr;
  m_szIndexSize = 0;
  m_szIndexUsed = m_szIndexFilled = m_szHashedIntegers = 0;
  FreeZeroed(m_ppDense, size_t{m_uDenseCapacity} * sizeof(VMHashNode*));
  m_ppDense = nullptr;
  m_uDenseSize = m_uDenseCapacity = 0;
  m_iDenseBase = 0;
  FreePacked();
  for (VMHashBucket& bucket : m_aBuckets) bucket.RemoveAll();
}

// ---------------------------------------------------------------------------------------
// The packed form

namespace {
// Packed arrays from this size on are mappings of their own (huge pages, see MapZeroed),
// grown eightfold: what is not written yet costs no memory, and a large map is copied
// rarely. Below it they come from operator new and double.
constexpr size_t kMappedPackedBytes = size_t{1} << 20;
constexpr uint32_t kFirstPacked = 8;
}  // namespace

void VMHashTable::FreePackedArray(VMValueCell* array, uint32_t capacity) {
  // Packed values are plain: nothing to release.
  size_t bytes = size_t{capacity} * sizeof(VMValueCell);
  if (bytes < kMappedPackedBytes)
    ::operator delete(static_cast<void*>(array));
  else
    vmhash::Unmap(array, bytes);
}

void VMHashTable::FreePacked() {
  if (!m_pPacked) return;
  FreePackedArray(m_pPacked, m_uPackedCapacity);
  m_pPacked = nullptr;
  m_uPackedSize = m_uPackedCapacity = m_uPackedCurrent = 0;
  m_iPackedBase = 0;
}

void VMHashTable::GrowPacked() {
  uint32_t capacity = m_uPackedCapacity ? m_uPackedCapacity * 2 : kFirstPacked;
  size_t bytes = size_t{capacity} * sizeof(VMValueCell);
  void* array;
  if (bytes < kMappedPackedBytes) {
    array = ::operator new(bytes, std::nothrow);
  } else {
    capacity = m_uPackedCapacity < kMaxPacked / 8 ? m_uPackedCapacity * 8 : kMaxPacked;
    bytes = size_t{capacity} * sizeof(VMValueCell);
    array = vmhash::MapZeroed(bytes);
  }
  if (!array) Raise(1, kLineAddNode);
  if (m_pPacked) {
    memcpy(array, static_cast<void*>(m_pPacked), size_t{m_uPackedSize} * sizeof(VMValueCell));
    FreePackedArray(m_pPacked, m_uPackedCapacity);
  }
  m_pPacked = static_cast<VMValueCell*>(array);
  m_uPackedCapacity = capacity;
}

bool VMHashTable::TryPack(const VMValueCell& key, const VMValueCell& value) {
  if (!PackableKey(key) || value.m_poMonitor || vmtype::IsCountedType(value.v_type)) return false;
  if (m_pPacked) {
    if (key.v.dwValue - static_cast<uint32_t>(m_iPackedBase) != m_uPackedSize || m_uPackedSize == kMaxPacked)
      return false;
  } else if (m_iCount != 0 || m_uDenseCapacity != 0 || m_poIndex || m_aBuckets[0].m_poHead) {
    return false;  // only a table that has held nothing else starts packed
  } else {
    m_iPackedBase = key.v.iValue;
    m_uPackedCurrent = 0;  // the first entry is the current one, as the bucket's first node
  }
  if (m_uPackedSize == m_uPackedCapacity) {
    // The value is held aside while the array moves: it may be one of the packed cells.
    VMValueCell held(value, VMValueCell::PlainCopy{});
    GrowPacked();
    new (m_pPacked + m_uPackedSize) VMValueCell(held, VMValueCell::PlainCopy{});
  } else {
    new (m_pPacked + m_uPackedSize) VMValueCell(value, VMValueCell::PlainCopy{});
  }
  ++m_uPackedSize;
  ++m_iCount;
  return true;
}

void VMHashTable::Unpack() {
  if (!m_pPacked) return;
  const uint32_t n = m_uPackedSize;
  const uint32_t base = static_cast<uint32_t>(m_iPackedBase);
  VMHashBucket& bucket = m_aBuckets[0];
  // The direct part first, as the one-by-one adds would have grown it; then the nodes.
  // Either failing leaves the packed form as it was (the nodes made so far hold plain
  // cells: they go without side effects).
  auto fail = [&] {
    bucket.RemoveAll();
    FreeZeroed(m_ppDense, size_t{m_uDenseCapacity} * sizeof(VMHashNode*));
    m_ppDense = nullptr;
    m_uDenseCapacity = 0;
    Raise(1, kLineAddNode);
  };
  try {
    while (m_uDenseCapacity < n) GrowDense();
  } catch (const std::bad_alloc&) {
    fail();
  }
  VMHashNode* current = nullptr;
  VMValueCell key;
  for (uint32_t i = 0; i < n; ++i) {
    key.MakeInteger(static_cast<int32_t>(base + i));
    auto* node = new (std::nothrow) VMHashNode(key, m_pPacked[i], IntegerHash(base + i));
    if (!node) fail();
    node->m_poLastEqual = node;
    m_ppDense[i] = node;
    bucket.LinkTail(node);
    if (i == m_uPackedCurrent) current = node;
  }
  bucket.m_poCurrent = current;
  m_iDenseBase = static_cast<int32_t>(base);
  m_uDenseSize = n;
  FreePacked();
}

const VMValueCell* VMHashTable::FindPacked(const VMValueCell& key) {
  BucketIndex(key);  // error 11 for a refused type, as Locate raises it
  if (key.v_type == DT_INTEGER) return PackedValue(key.v.dwValue);
  m_uPackedCurrent = m_uPackedSize - 1;  // at the tail, as a walk that found nothing
  return nullptr;
}

void VMHashTable::OnClose() { FreeAll(); }

void VMHashTable::GrowDense() {
  uint32_t capacity = m_uDenseCapacity ? m_uDenseCapacity * 2 : 8;
  size_t bytes = size_t{capacity} * sizeof(VMHashNode*);
  size_t oldBytes = size_t{m_uDenseCapacity} * sizeof(VMHashNode*);
  VMHashNode** dense;
  if (bytes < kMappedIndexBytes) {
    // Below the mapped sizes the array is the allocator's: realloc moves large blocks by
    // remapping them. Slots past the size are written before they are read, so the new
    // ones need no clearing.
    dense = static_cast<VMHashNode**>(realloc(m_ppDense, bytes));
    if (!dense) throw std::bad_alloc();
  } else {
    dense = static_cast<VMHashNode**>(AllocateZeroed(bytes));
    if (m_uDenseSize) memcpy(dense, m_ppDense, size_t{m_uDenseSize} * sizeof(VMHashNode*));
    FreeZeroed(m_ppDense, oldBytes);
  }
  m_ppDense = dense;
  m_uDenseCapacity = capacity;
}

void VMHashTable::IndexInteger(VMHashNode* node, uint32_t key) {
  node->m_qwHash = IntegerHash(key);
  if (VMHashNode** slot = DenseSlot(key)) {
    LinkEqual(*slot, node);
    return;
  }
  if (m_uDenseCapacity == 0) {
    GrowDense();
    m_iDenseBase = static_cast<int32_t>(key);
  }
  // (At 2^31 slots the direct part stops growing: the keys past it are hashed.)
  if (key == DenseEnd() && (m_uDenseSize < m_uDenseCapacity || m_uDenseCapacity < kMaxDense)) {
    if (m_uDenseSize == m_uDenseCapacity) GrowDense();  // before anything changes
    VMHashNode*& slot = m_ppDense[m_uDenseSize++];
    slot = nullptr;
    if (m_szHashedIntegers) {
      // The key came before its turn: its entries move over from the hashed index.
      VMValueCell probe;
      probe.MakeInteger(static_cast<int32_t>(key));
      if (IndexSlot* hashed = FindSlot(probe, node->m_qwHash)) {
        slot = hashed->m_poFirst;
        hashed->m_poFirst = &s_oRemoved;
        --m_szIndexUsed;
        --m_szHashedIntegers;
      }
    }
    LinkEqual(slot, node);
    return;
  }
  if (IndexGrowthDue()) GrowIndex();
  PlaceHashedInteger(node);
}

HX_HOT void VMHashTable::IndexNode(VMHashNode* node) {
  const VMValueCell& key = node->m_oEntry.m_oKey;
  if (key.v_type == DT_INTEGER) {
    IndexInteger(node, key.v.dwValue);
    return;
  }
  if (!Comparable(key)) return;
  uint64_t hash = KeyHash(key);
  node->m_qwHash = hash;
  // Grown first, so that one probe finds the equal key or the place of a new one. (An
  // equal key needs no new slot: growing then only comes a little early.)
  if (IndexGrowthDue()) GrowIndex();
  if (HashDecidesEquality(key.v_type))
    PlaceInIndex(node, hash, [](const VMHashNode*) { return true; });
  else
    PlaceInIndex(node, hash, [&key](const VMHashNode* first) { return SameKey(first->m_oEntry.m_oKey, key); });
}

void VMHashTable::UnindexFirst(VMHashNode* node) {
  const VMValueCell& key = node->m_oEntry.m_oKey;
  if (!Comparable(key)) return;
  VMHashNode** dense = key.v_type == DT_INTEGER ? DenseSlot(key.v.dwValue) : nullptr;
  IndexSlot* slot = dense ? nullptr : FindSlot(key, node->m_qwHash);
  if (!dense && !slot) return;
  VMHashNode*& first = dense ? *dense : slot->m_poFirst;
  VMHashNode* next = node->m_poNextEqual;
  node->m_poNextEqual = nullptr;
  if (next) {
    // The next equal entry is the one the key stands for now.
    next->m_poLastEqual = node->m_poLastEqual;
    first = next;
    return;
  }
  if (dense) {
    first = nullptr;
    return;
  }
  first = &s_oRemoved;
  --m_szIndexUsed;
  if (key.v_type == DT_INTEGER) --m_szHashedIntegers;
}

HX_HOT VMHashNode* VMHashTable::Locate(const VMValueCell& key) {
  VMHashBucket& bucket = m_aBuckets[BucketIndex(key)];
  if (!bucket.m_poHead) return nullptr;
  VMHashNode* found = nullptr;
  if (key.v_type == DT_STRING) {
    // A text key: its text taken once, for the hash and every comparison.
    std::string_view text = TextOf(key);
    found = ProbeText(m_poIndex, m_szIndexSize, text, TextHash(text));
  } else if (key.v_type == DT_INTEGER) {
    found = IntegerNode(key.v.dwValue);
  } else if (Comparable(key)) {
    if (IndexSlot* slot = Probe(m_poIndex, m_szIndexSize, key, KeyHash(key))) found = slot->m_poFirst;
  }
  // Where the walk from the head would stop: on the first equal entry, else at the tail.
  bucket.m_poCurrent = found ? found : bucket.m_poTail;
  return found;
}

void VMHashTable::CopyFrom(const VMHashTable& other) {
  CheckUnlocked(kLineCopyFrom);
  if (this == &other) return;
  vmcollection::SelfHold hold(this);
  // The other's entries in hand first: they stay alive while this table lets go of its
  // own (the other may be reachable only through them).
  std::vector<std::vector<VMHashEntry>> staged(kBucketCount);
  for (uint32_t i = 0; i < other.m_uPackedSize; ++i) {
    VMHashEntry entry;
    entry.m_oKey.MakeInteger(static_cast<int32_t>(static_cast<uint32_t>(other.m_iPackedBase) + i));
    entry.m_oValue = other.m_pPacked[i];
    staged[0].push_back(entry);
  }
  for (int b = 0; b < kBucketCount; ++b) {
    for (const VMHashNode* node = other.m_aBuckets[b].m_poHead; node; node = node->m_poNext) {
      staged[static_cast<size_t>(b)].push_back(node->m_oEntry);
    }
  }
  int32_t count = other.m_iCount;
  FreeAll();
  for (int b = 0; b < kBucketCount; ++b) {
    for (const VMHashEntry& entry : staged[static_cast<size_t>(b)]) {
      auto* node = new (std::nothrow) VMHashNode;
      if (!node) Raise(1, kLineAddNode);
      try {
        AssignValue(node->m_oEntry.m_oValue, entry.m_oValue);
        AssignValue(node->m_oEntry.m_oKey, entry.m_oKey);
        IndexNode(node);
      } catch (const std::bad_alloc&) {
        delete node;
        Raise(1, kLineAddNode);
      } catch (...) {
        delete node;
        throw;
      }
      m_aBuckets[b].LinkTail(node);
    }
    m_aBuckets[b].m_poCurrent = m_aBuckets[b].m_poHead;
  }
  m_iCount = count;
}

bool VMHashTable::CopyElementsFrom(const VMNativeObject& source) {
  const auto* other = dynamic_cast<const VMHashTable*>(&source);
  if (!other) return false;
  *this = *other;
  return true;
}

void VMHashTable::RemoveAll() {
  CheckUnlocked(kLineRemoveAll);
  vmcollection::SelfHold hold(this);
  FreeAll();
}

namespace {

// Value assignment into a new node's cell (NIL, no flags, no monitor). Plain values are
// copied whole at once; with expiring, a text no other cell holds is shared instead of
// copied (see AddExpiring).
void AssignInto(VMValueCell& fresh, const VMValueCell& source, bool expiring) {
  if (!source.m_poMonitor && !vmtype::IsCountedType(source.v_type)) {
    vmhash::TakeInto(fresh, source);
  } else if (expiring && source.v_type == DT_STRING && !source.m_poMonitor && source.v.pString &&
             source.v.pString->GetRefCount() == 1) {
    source.v.pString->AddRef();
    vmhash::TakeInto(fresh, source);
  } else {
    AssignValue(fresh, source);
  }
}

}  // namespace

void VMHashTable::AddNode(const VMValueCell& key, const VMValueCell& value, bool expiring) {
  CheckUnlocked(kLineAdd);
  int b = BucketIndex(key);
  if (IsClosed()) return;  // a closed table keeps no entries
  if (m_pPacked || m_iCount == 0) {
    if (TryPack(key, value)) return;
    const bool packedKey = IsPackedCell(key), packedValue = IsPackedCell(value);
    if (packedKey || packedValue) {
      // A cell of the array (plain) is held aside while the array turns into nodes; the
      // other cell stays as given (a text of its own may be taken over).
      const VMValueCell nil;
      const VMValueCell heldKey(packedKey ? key : nil, VMValueCell::PlainCopy{});
      const VMValueCell heldValue(packedValue ? value : nil, VMValueCell::PlainCopy{});
      AddNode(packedKey ? heldKey : key, packedValue ? heldValue : value, expiring);
      return;
    }
    Unpack();
  }
  auto* node = new (std::nothrow) VMHashNode;
  if (!node) Raise(1, kLineAddNode);
  try {
    AssignInto(node->m_oEntry.m_oValue, value, expiring);
    AssignInto(node->m_oEntry.m_oKey, key, expiring);
    IndexNode(node);
  } catch (const std::bad_alloc&) {
    delete node;
    Raise(1, kLineAddNode);
  } catch (...) {
    delete node;
    throw;
  }
  m_aBuckets[b].LinkTail(node);
  ++m_iCount;
}

bool VMHashTable::TryAddText(const VMValueCell& key, const VMValueCell& value) noexcept {
  if (key.v_type != DT_STRING || key.m_poMonitor || !key.v.pString || key.v.pString->GetRefCount() != 1 ||
      value.m_poMonitor || vmtype::IsCountedType(value.v_type) || m_dwLockCount != 0 || IsClosed() || !m_poIndex ||
      IndexGrowthDue())
    return false;
  std::string_view text = TextOf(key);
  uint64_t hash = TextHash(text);
  auto* node = new (std::nothrow) VMHashNode(key, value, hash);
  if (!node) return false;
  key.v.pString->AddRef();  // the node's key shares the text
  PlaceInIndex(node, hash, [text](const VMHashNode* first) { return KeyIsText(first, text); });
  m_aBuckets[0].LinkTail(node);
  ++m_iCount;
  return true;
}

void VMHashTable::Add(const VMValueCell& key, const VMValueCell& value) { AddNode(key, value, false); }

void VMHashTable::AddExpiring(const VMValueCell& key, const VMValueCell& value) { AddNode(key, value, true); }

bool VMHashTable::Remove(const VMValueCell& key) {
  CheckUnlocked(kLineRemove);
  if (m_iCount == 0) Raise(2, kLineRemoveEmpty);
  vmcollection::SelfHold hold(this);
  int b = BucketIndex(key);
  if (IsPackedCell(key)) {
    const VMValueCell held(key, VMValueCell::PlainCopy{});  // the array goes as it turns into nodes
    return Remove(held);
  }
  Unpack();
  VMHashNode* node = Locate(key);
  if (!node) return false;
  UnindexFirst(node);
  m_aBuckets[b].RemoveCurrent();
  --m_iCount;
  return true;
}

bool VMHashTable::HasKey(const VMValueCell& key) { return Find(key) != nullptr; }

bool VMHashTable::Lookup(const VMValueCell& key, VMValueCell& out) {
  const VMValueCell* value = Find(key);
  if (!value) return false;
  out = *value;
  return true;
}

const VMValueCell* VMHashTable::FindTextKey(const VMValueCell& key) {
  if (m_iCount == 0) return nullptr;
  if (m_pPacked) return FindPacked(key);
  VMHashBucket& bucket = m_aBuckets[0];  // every accepted key's bucket
  std::string_view text = TextOf(key);
  // Where the walk from the head would stop, as Locate leaves it.
  if (VMHashNode* found = ProbeText(m_poIndex, m_szIndexSize, text, TextHash(text))) {
    bucket.m_poCurrent = found;
    return &found->m_oEntry.m_oValue;
  }
  if (bucket.m_poHead) bucket.m_poCurrent = bucket.m_poTail;
  return nullptr;
}

const VMValueCell* VMHashTable::Find(const VMValueCell& key) {
  if (m_iCount == 0) return nullptr;
  if (m_pPacked) return FindPacked(key);
  VMHashNode* node = Locate(key);
  return node ? &node->m_oEntry.m_oValue : nullptr;
}

void VMHashTable::ForEach(const Callback& callback) {
  CheckUnlocked(kLineForEach);
  if (m_iCount == 0) Raise(2, kLineForEachEmpty);
  vmcollection::SelfHold hold(this);
  Unpack();  // the callback may change any value
  LockGuard lock(m_dwLockCount);
  for (VMHashBucket& bucket : m_aBuckets) {
    for (VMHashNode* node = bucket.m_poHead; node; node = node->m_poNext) {
      callback(node->m_oEntry.m_oKey, node->m_oEntry.m_oValue);
      if (IsClosed()) return;  // closed by the callback: the entries are gone
    }
  }
}

void VMHashTable::CopyCounts(const VMHashTable& other) {
  m_iCount = other.m_iCount;
  m_dwLockCount = other.m_dwLockCount;
}

// ---------------------------------------------------------------------------------------
// The iterator

VMHashTableIterator::VMHashTableIterator(VMHashTable* table) : m_poTable(table) {
  if (table->m_dwLockCount == VMHashTable::kMaxLocks) Raise(9, kLineIteratorMax);
  if (table->m_iCount == 0) Raise(2, kLineIteratorEmpty);
  table->Unpack();  // the iterator walks nodes, and gives their cells to be changed
  ++table->m_dwLockCount;
  table->AddRef();
  m_bLocked = true;
  MoveToBucketFrom(0);
}

VMHashTableIterator::VMHashTableIterator(const VMHashTableIterator& other) : m_poTable(other.m_poTable) {
  if (m_poTable->m_dwLockCount == VMHashTable::kMaxLocks) Raise(9, kLineIteratorCopyMax);
  ++m_poTable->m_dwLockCount;
  m_poTable->AddRef();
  m_bLocked = true;
  m_iBucket = other.m_iBucket;
}

VMHashTableIterator::~VMHashTableIterator() {
  if (m_bLocked && m_poTable->m_dwLockCount > 0) --m_poTable->m_dwLockCount;
  m_poTable->Release();
}

void VMHashTableIterator::Unlock() {
  if (m_poTable->m_dwLockCount == 0) Raise(8, kLineIteratorNoLocks);
  if (!m_bLocked) return;
  --m_poTable->m_dwLockCount;
  m_bLocked = false;
}

void VMHashTableIterator::MoveToBucketFrom(int index) {
  for (int b = index; b < VMHashTable::kBucketCount; ++b) {
    VMHashBucket& bucket = m_poTable->m_aBuckets[b];
    if (bucket.m_poHead) {
      bucket.MoveFirst();
      m_iBucket = b;
      return;
    }
  }
  m_iBucket = VMHashTable::kBucketCount;
}

bool VMHashTableIterator::Next() {
  if (m_iBucket >= VMHashTable::kBucketCount) return false;
  if (m_poTable->m_pPacked) m_poTable->Unpack();  // filled again after an early Unlock: the walk goes over nodes
  VMHashBucket& bucket = m_poTable->m_aBuckets[m_iBucket];
  if (bucket.m_poCurrent && bucket.m_poCurrent->m_poNext) {
    bucket.m_poCurrent = bucket.m_poCurrent->m_poNext;
    return true;
  }
  MoveToBucketFrom(m_iBucket + 1);
  return m_iBucket < VMHashTable::kBucketCount;
}

VMHashNode* VMHashTableIterator::CurrentNode() const {
  if (m_iBucket >= VMHashTable::kBucketCount) return nullptr;
  if (m_poTable->m_pPacked) m_poTable->Unpack();
  return m_poTable->m_aBuckets[m_iBucket].m_poCurrent;
}

VMValueCell* VMHashTableIterator::GetKey() const {
  VMHashNode* node = CurrentNode();
  return node ? &node->m_oEntry.m_oKey : nullptr;
}

VMValueCell* VMHashTableIterator::GetValue() const {
  VMHashNode* node = CurrentNode();
  return node ? &node->m_oEntry.m_oValue : nullptr;
}

namespace {
// What a cell can lead the collector to: a block or object that holds cells itself. A
// number or a handle refers to nothing counted, and a text or a stream block holds no
// cells, so neither can close a cycle. Leaving them out spares a call and a look-up per
// plain or text key and value of a large map, and a look at every key's text block.
constexpr uint64_t kCycleFree = vmtype::Bit(DT_STRING) | vmtype::Bit(DT_IO_STREAM);
HX_HOT bool CanCloseCycle(int32_t type) {
  return vmtype::IsCountedType(type) && !vmtype::InMask(kCycleFree, type);
}
}  // namespace

bool VMHashTable::VisitCells(VMCellVisitor& visitor) const {
  // (Packed values are plain: they lead nowhere.)
  for (const VMHashBucket& bucket : m_aBuckets) {
    for (const VMHashNode* node = bucket.m_poHead; node; node = node->m_poNext) {
      if (CanCloseCycle(node->m_oEntry.m_oKey.v_type)) visitor.Visit(node->m_oEntry.m_oKey);
      if (CanCloseCycle(node->m_oEntry.m_oValue.v_type)) visitor.Visit(node->m_oEntry.m_oValue);
    }
  }
  return true;
}
