#include "engine/VMHashBucket.h"

#include <new>

#include "engine/VMException.h"

namespace {

constexpr int kKind = VMException::KIND_FATAL;

[[noreturn]] void Raise(int code, int line) { throw new VMException(VMHashBucket::kSourceUnit, line, code, kKind); }

}  // namespace

VMHashBucket::VMHashBucket(bool wraps) : m_bWraps(wraps ? 1 : 0) {}

VMHashBucket::VMHashBucket(const VMHashBucket& other, bool shallow) : m_bWraps(other.m_bWraps) {
  if (shallow) {
    m_poHead = other.m_poHead;
    m_poTail = other.m_poTail;
    m_poCurrent = other.m_poCurrent;
    m_iCount = other.m_iCount;
    m_bShares = 1;
    return;
  }
  Add(other);
  m_poCurrent = m_poHead;
}

VMHashBucket::VMHashBucket(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 127);
  for (int i = 0; i < n; ++i) Add(entries[i]);
}

VMHashBucket& VMHashBucket::operator=(const VMHashBucket& other) {
  if (this == &other) return *this;
  RemoveAll();
  Add(other);
  m_poCurrent = m_poHead;
  return *this;
}

VMHashBucket::~VMHashBucket() {
  try {
    RemoveAll();
  } catch (...) {
  }
}

VMHashNode* VMHashBucket::NewPlainNode(const VMHashEntry& entry, int line) {
  auto* node = new (std::nothrow) VMHashNode;
  if (!node) Raise(1, line);
  node->m_oEntry.m_oKey = entry.m_oKey;
  node->m_oEntry.m_oValue = entry.m_oValue;
  return node;
}

void VMHashBucket::LinkTail(VMHashNode* node) {
  node->m_poNext = nullptr;
  node->m_poPrev = m_poTail;
  if (m_poTail)
    m_poTail->m_poNext = node;
  else
    m_poHead = m_poCurrent = node;
  m_poTail = node;
  ++m_iCount;
}

void VMHashBucket::LinkBefore(VMHashNode* at, VMHashNode* node) {
  node->m_poNext = at;
  node->m_poPrev = at->m_poPrev;
  if (at->m_poPrev)
    at->m_poPrev->m_poNext = node;
  else
    m_poHead = node;
  at->m_poPrev = node;
  ++m_iCount;
}

void VMHashBucket::LinkAfter(VMHashNode* at, VMHashNode* node) {
  node->m_poPrev = at;
  node->m_poNext = at->m_poNext;
  if (at->m_poNext)
    at->m_poNext->m_poPrev = node;
  else
    m_poTail = node;
  at->m_poNext = node;
  ++m_iCount;
}

void VMHashBucket::Unlink(VMHashNode* node) {
  if (node->m_poPrev)
    node->m_poPrev->m_poNext = node->m_poNext;
  else
    m_poHead = node->m_poNext;
  if (node->m_poNext)
    node->m_poNext->m_poPrev = node->m_poPrev;
  else
    m_poTail = node->m_poPrev;
  node->m_poNext = node->m_poPrev = nullptr;
  --m_iCount;
}

void VMHashBucket::CheckCurrent(int lineEmpty, int lineNoCurrent) const {
  if (m_iCount == 0 || !m_poHead) Raise(2, lineEmpty);
  if (!m_poCurrent) Raise(5, lineNoCurrent);
}

int VMHashBucket::Add(const VMHashEntry& entry) {
  auto* node = new (std::nothrow) VMHashNode;
  if (!node) Raise(1, 182);
  try {
    AssignValue(node->m_oEntry.m_oValue, entry.m_oValue);
    AssignValue(node->m_oEntry.m_oKey, entry.m_oKey);
  } catch (...) {
    delete node;
    throw;
  }
  LinkTail(node);
  return m_iCount;
}

int VMHashBucket::Add(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 210);
  for (int i = 0; i < n; ++i) Add(entries[i]);
  return m_iCount;
}

int VMHashBucket::Add(const VMHashBucket& other) {
  if (&other == this) {
    // Adding a bucket to itself copies the nodes it had before.
    std::unique_ptr<VMHashEntry[]> copy = ToArray();
    int n = m_iCount;
    for (int i = 0; i < n; ++i) Add(copy[static_cast<size_t>(i)]);
    return m_iCount;
  }
  for (const VMHashNode* node = other.m_poHead; node; node = node->m_poNext) Add(node->m_oEntry);
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashEntry& entry) {
  CheckCurrent(291, 294);
  LinkBefore(m_poCurrent, NewPlainNode(entry, 299));
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 310);
  for (int i = 0; i < n; ++i) InsertBeforeCurrent(entries[i]);
  return m_iCount;
}

int VMHashBucket::InsertBeforeCurrent(const VMHashBucket& other) {
  std::unique_ptr<VMHashEntry[]> copy = other.ToArray();
  int n = other.m_iCount;
  for (int i = 0; i < n; ++i) InsertBeforeCurrent(copy[static_cast<size_t>(i)]);
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashEntry& entry) {
  CheckCurrent(343, 346);
  LinkAfter(m_poCurrent, NewPlainNode(entry, 351));
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashEntry* entries, int n) {
  if (!entries || n == 0) Raise(4, 362);
  // From the last to the first, so that they follow the current node in array order.
  for (int i = n - 1; i >= 0; --i) InsertAfterCurrent(entries[i]);
  return m_iCount;
}

int VMHashBucket::InsertAfterCurrent(const VMHashBucket& other) {
  std::unique_ptr<VMHashEntry[]> copy = other.ToArray();
  for (int i = other.m_iCount - 1; i >= 0; --i) InsertAfterCurrent(copy[static_cast<size_t>(i)]);
  return m_iCount;
}

void VMHashBucket::RemoveCurrent() {
  CheckCurrent(238, 241);
  VMHashNode* node = m_poCurrent;
  if (node == m_poHead)
    m_poCurrent = node->m_poNext;
  else if (node == m_poTail)
    m_poCurrent = node->m_poPrev;
  else
    m_poCurrent = node->m_poNext;
  Unlink(node);
  if (m_iCount == 0) m_poCurrent = nullptr;
  if (!m_bShares) delete node;
}

void VMHashBucket::RemoveAll() {
  VMHashNode* node = m_bShares ? nullptr : m_poHead;
  m_iCount = 0;
  m_poHead = m_poTail = m_poCurrent = nullptr;
  m_bShares = 0;
  // The list is empty before any entry goes: releasing an entry may reach this bucket.
  while (node) {
    VMHashNode* next = node->m_poNext;
    delete node;
    node = next;
  }
}

std::unique_ptr<VMHashEntry[]> VMHashBucket::ToArray() const {
  if (m_iCount == 0 || !m_poHead) return nullptr;
  std::unique_ptr<VMHashEntry[]> array(new (std::nothrow) VMHashEntry[static_cast<size_t>(m_iCount)]);
  if (!array) Raise(3, 160);
  size_t i = 0;
  for (const VMHashNode* node = m_poHead; node && i < static_cast<size_t>(m_iCount); node = node->m_poNext, ++i) {
    array[i].m_oKey = node->m_oEntry.m_oKey;
    array[i].m_oValue = node->m_oEntry.m_oValue;
  }
  return array;
}

bool VMHashBucket::GetCurrent(VMHashEntry& out) const {
  if (m_iCount == 0 || !m_poCurrent) return false;
  out.m_oKey = m_poCurrent->m_oEntry.m_oKey;
  out.m_oValue = m_poCurrent->m_oEntry.m_oValue;
  return true;
}

VMHashEntry* VMHashBucket::CurrentEntry() {
  CheckCurrent(429, 432);
  return &m_poCurrent->m_oEntry;
}

bool VMHashBucket::MoveNext() {
  CheckCurrent(472, 475);
  if (m_poCurrent == m_poTail || !m_poCurrent->m_poNext) {
    if (!m_bWraps) return false;
    m_poCurrent = m_poHead;
    return true;
  }
  m_poCurrent = m_poCurrent->m_poNext;
  return true;
}

bool VMHashBucket::MovePrev() {
  CheckCurrent(494, 497);
  if (m_poCurrent == m_poHead || !m_poCurrent->m_poPrev) {
    if (!m_bWraps) return false;
    m_poCurrent = m_poTail;
    return true;
  }
  m_poCurrent = m_poCurrent->m_poPrev;
  return true;
}
