/*
 * Maps names to values through an array of singly linked chains. SetAt, Lookup and RemoveKey hash
 * the name, reduce it to a bucket and compare keys along that chain. They first test that the
 * bucket array exists, which also keeps the modulo from dividing by zero when setup failed.
 */
#include "net/markup/VMParserHashTable.h"

#include <cstdlib>
#include <cstring>

#include "net/markup/VMParserString.h"

VMParserHashTable::VMParserHashTable() { InitHashTable(kDefaultBuckets); }

VMParserHashTable::VMParserHashTable(uint32_t buckets) { InitHashTable(buckets); }

VMParserHashTable::~VMParserHashTable() {
  RemoveAll();
  free(m_ppBuckets);
}

int VMParserHashTable::InitHashTable(uint32_t buckets) {
  // Zero buckets is refused before anything is touched; any other size drops the present entries,
  // even if the allocation then fails.
  if (buckets == 0) return 0;
  RemoveAll();
  free(m_ppBuckets);
  m_uBuckets = 0;
  m_ppBuckets = static_cast<Entry**>(calloc(buckets, sizeof(Entry*)));
  if (!m_ppBuckets) return 0;
  m_uBuckets = buckets;
  return 1;
}

uint32_t VMParserHashTable::HashName(const char* name) const {
  uint32_t hash = 0;
  for (const char* p = name; *p; ++p) {
    // The signed cast gives the same hash whether plain char is signed or not. Without case, "Ab"
    // and "ab" both give 97 * 33 + 98 = 3299, which is bucket 16 of 67. The folding here must
    // agree with Same, or equal names would land in different chains.
    int32_t c = static_cast<signed char>(*p);
    if (!m_bCaseSensitive && *p >= 'A' && *p <= 'Z') c += 32;
    hash = hash * 33 + static_cast<uint32_t>(c);
  }
  return hash;
}

bool VMParserHashTable::Same(const char* a, const char* b) const {
  return m_bCaseSensitive ? strcmp(a, b) == 0 : VMParserString::EqualsNoCase(a, b);
}

VMParserHashTable::Entry* VMParserHashTable::Find(const char* name, uint32_t bucket) const {
  for (Entry* e = m_ppBuckets[bucket]; e; e = e->next)
    if (Same(e->key, name)) return e;
  return nullptr;
}

int VMParserHashTable::SetAt(const char* name, VMParserHashValue value) {
  if (!name || !m_ppBuckets) return 0;
  uint32_t bucket = HashName(name) % m_uBuckets;
  if (Entry* e = Find(name, bucket)) {
    // A known name gets the new value but keeps the key spelling it was first stored with.
    e->value = value;
    return 1;
  }
  Entry* e = static_cast<Entry*>(malloc(sizeof(Entry)));
  if (!e) return 0;
  e->key = strdup(name);
  if (!e->key) {
    free(e);
    return 0;
  }
  e->value = value;
  e->bucket = bucket;
  e->next = m_ppBuckets[bucket];
  m_ppBuckets[bucket] = e;
  ++m_iCount;
  return 1;
}

int VMParserHashTable::Lookup(const char* name, VMParserHashValue& value) const {
  // A miss leaves 0 in value, so only the result tells it from a stored 0.
  value = 0;
  if (!name || !m_ppBuckets) return 0;
  Entry* e = Find(name, HashName(name) % m_uBuckets);
  if (!e) return 0;
  value = e->value;
  return 1;
}

int VMParserHashTable::RemoveKey(const char* name) {
  if (!name || !m_ppBuckets) return 0;
  uint32_t bucket = HashName(name) % m_uBuckets;
  // Walking the links rather than the entries lets the head of a chain be removed like any other
  // entry.
  for (Entry** link = &m_ppBuckets[bucket]; *link; link = &(*link)->next) {
    if (Same((*link)->key, name)) {
      Entry* e = *link;
      *link = e->next;
      free(e->key);
      free(e);
      --m_iCount;
      return 1;
    }
  }
  return 0;
}

void VMParserHashTable::RemoveAll() {
  if (!m_ppBuckets) return;
  for (uint32_t i = 0; i < m_uBuckets; ++i) {
    Entry* e = m_ppBuckets[i];
    while (e) {
      // The next pointer must be read before the entry is freed.
      Entry* next = e->next;
      free(e->key);
      free(e);
      e = next;
    }
    m_ppBuckets[i] = nullptr;
  }
  m_iCount = 0;
}

VMParserHashPosition VMParserHashTable::GetStartPosition() const {
  if (!m_ppBuckets) return nullptr;
  for (uint32_t i = 0; i < m_uBuckets; ++i)
    if (m_ppBuckets[i]) return m_ppBuckets[i];
  return nullptr;
}

void VMParserHashTable::GetNextAssoc(VMParserHashPosition& position, const char*& name,
                                     VMParserHashValue& value) const {
  const Entry* e = static_cast<const Entry*>(position);
  if (!e) {
    name = nullptr;
    value = 0;
    return;
  }
  name = e->key;
  value = e->value;
  const Entry* next = e->next;
  // The bucket kept in the entry lets the walk go on without rehashing. The position has moved on
  // by the time the caller sees the name, so the entry just returned may be removed, but not the
  // one the position now points to.
  for (uint32_t i = e->bucket + 1; !next && i < m_uBuckets; ++i) next = m_ppBuckets[i];
  position = next;
}
