#pragma once
// Reaches the map's private parts from the map tests: the lock count (2^32 - 1 iterators
// are too many to make), a bucket without a current position, and the index's hash and
// probe, so that keys of one hash can be tried without searching for a collision.
#include "engine/VMHashBucket.h"
#include "engine/VMHashTable.h"

struct VMHashTableTestAccess {
  static void SetLockCount(VMHashTable& t, uint32_t n) { t.m_dwLockCount = n; }
  // A bucket whose nodes have no current position (no operation of the bucket leaves one
  // so; the checks stand guard all the same).
  static void ForgetCurrent(VMHashBucket& b) { b.m_poCurrent = nullptr; }
  static uint64_t HashOf(const VMValueCell& key) { return VMHashTable::HashOf(key); }
  // The bucket's nodes and current position as they stand, without moving anything.
  static const VMHashNode* Head(const VMHashBucket& b) { return b.m_poHead; }
  static const VMHashNode* Current(const VMHashBucket& b) { return b.m_poCurrent; }
  // The earliest entry the index gives for key under the given hash, or null.
  static const VMHashNode* FindWithHash(VMHashTable& t, const VMValueCell& key, uint64_t hash) {
    VMHashTable::IndexSlot* slot = t.FindSlot(key, hash);
    return slot ? slot->m_poFirst : nullptr;
  }
  // Whether the table keeps its entries packed, and the bucket position it keeps then.
  static bool IsPacked(const VMHashTable& t) { return t.m_pPacked != nullptr; }
  static uint32_t PackedCurrent(const VMHashTable& t) { return t.m_uPackedCurrent; }
  // The same through the look-up of text keys.
  static const VMHashNode* FindTextWithHash(VMHashTable& t, const char* text, uint64_t hash) {
    return t.FindText(text, hash);
  }
};
