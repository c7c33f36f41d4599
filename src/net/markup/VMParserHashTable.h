#pragma once
// A chained hash table from names to opaque pointer-sized values: the markup parser's
// character entities and the HTML parser's element table. The table owns its entries and
// their keys, never what the values point to. Results are 1 for success, 0 for failure.
#include <cstdint>

using VMParserHashValue = intptr_t;
// A walking position of GetStartPosition / GetNextAssoc; null after the last entry.
using VMParserHashPosition = const void*;

class VMParserHashTable {
 public:
  static constexpr uint32_t kDefaultBuckets = 67;

  VMParserHashTable();
  explicit VMParserHashTable(uint32_t buckets);
  VMParserHashTable(const VMParserHashTable&) = delete;
  VMParserHashTable& operator=(const VMParserHashTable&) = delete;
  virtual ~VMParserHashTable();

  int InitHashTable(uint32_t buckets);
  // Set while the table is empty: existing entries are not rehashed.
  void SetCaseSensitive(int flag) { m_bCaseSensitive = flag != 0; }
  int IsCaseSensitive() const { return m_bCaseSensitive; }

  int SetAt(const char* name, VMParserHashValue value);
  int Lookup(const char* name, VMParserHashValue& value) const;
  int RemoveKey(const char* name);
  void RemoveAll();
  int GetCount() const { return m_iCount; }

  VMParserHashPosition GetStartPosition() const;
  void GetNextAssoc(VMParserHashPosition& position, const char*& name, VMParserHashValue& value) const;

  uint32_t HashName(const char* name) const;

 private:
  struct Entry {
    Entry* next;
    char* key;
    VMParserHashValue value;
    uint32_t bucket;
  };
  Entry* Find(const char* name, uint32_t bucket) const;
  bool Same(const char* a, const char* b) const;

  uint32_t m_uBuckets = 0;
  bool m_bCaseSensitive = false;
  Entry** m_ppBuckets = nullptr;
  int m_iCount = 0;
};
