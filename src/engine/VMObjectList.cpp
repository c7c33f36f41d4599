/*
 * Keeps weak records of native objects in append order with an index from each object to its own
 * records, and deletes unreferenced objects one after another. List, index and count change
 * together under one mutex, and a recorded object points back to its list so that its destructor
 * can withdraw its records. Destructors take that mutex through Forget and it is not recursive, so
 * objects are closed and released only outside it.
 */
#include "engine/VMObjectList.h"

#include <algorithm>

#include "engine/VMValueType.h"

namespace {
// The objects the releasing thread still has to delete, and whether a deletion is going
// on there (the outermost one empties the list).
struct ReleaseWork {
  std::vector<VMNativeObject*> m_vPending;
  bool m_bDraining = false;
};
thread_local ReleaseWork t_oReleaseWork;
}  // namespace

// While a deletion runs on this thread, a further object losing its last reference is only queued
// for the outermost call. If A alone holds B and B alone holds C, deleting A queues B and deleting
// B queues C, so each destructor returns before the next starts.
void VMNativeObject::DeleteUnreferenced(VMNativeObject* object) noexcept {
  ReleaseWork& work = t_oReleaseWork;
  if (work.m_bDraining) {
    work.m_vPending.push_back(object);
    return;
  }
  work.m_bDraining = true;
  delete object;
  while (!work.m_vPending.empty()) {
    // Taken off before the delete, because that destructor may push to the same vector.
    VMNativeObject* next = work.m_vPending.back();
    work.m_vPending.pop_back();
    delete next;
  }
  work.m_bDraining = false;
}

VMNativeObject::~VMNativeObject() {
  if (VMObjectList* list = m_poObjectList.load(std::memory_order_acquire)) list->Forget(this);
}

void VMObjectRecord::Release() {
  switch (m_iType) {
    case DT_QUEUE: case DT_STACK: case DT_HASHTABLE: case DT_CALCULATOR: case DT_TOKENIZER:
    case DT_BYTEARRAY: case DT_USERVECTOR: case DT_DB_CONNECTION: case DT_REPORT_PAGE:
    case DT_SQLITE2_DB: case DT_UNZIPPER: case DT_ZIPMAKER: case DT_SQLITE2_ROWSET:
    case DT_FILE_BUILDER: case DT_DELIMITED_FILE: case DT_EXCEL_EXPORTER: case DT_SQLITE3_DB:
    case DT_SQLITE3_ROWSET:
      if (m_poObject) m_poObject->Close();
      m_poObject = nullptr;
      break;
    default:
      break;
  }
  m_iType = 0;
}

// Back pointers are cleared so that an object outliving the list does not call Forget on it.
VMObjectList::~VMObjectList() {
  std::lock_guard<std::mutex> lock(m_oMutex);
  for (VMObjectRecord& record : m_lRecords)
    if (record.m_poObject) record.m_poObject->m_poObjectList.store(nullptr, std::memory_order_release);
  m_lRecords.clear();
  m_mByObject.clear();
  m_szCount.store(0, std::memory_order_relaxed);
}

void VMObjectList::Append(int32_t type, VMNativeObject* object) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  m_lRecords.push_back(VMObjectRecord{type, object});
  // A std::list iterator stays valid while other records come and go, so the index can keep it.
  m_mByObject[object].push_back(std::prev(m_lRecords.end()));
  m_szCount.store(m_lRecords.size(), std::memory_order_relaxed);
  if (object) object->m_poObjectList.store(this, std::memory_order_release);
}

void VMObjectList::EraseRecord(RecordList::iterator record) {
  VMNativeObject* object = record->m_poObject;
  auto found = m_mByObject.find(object);
  if (found != m_mByObject.end()) {
    std::vector<RecordList::iterator>& mine = found->second;
    mine.erase(std::find(mine.begin(), mine.end(), record));
    if (mine.empty()) {
      m_mByObject.erase(found);
      // Cleared only with the last record: an object appended twice and removed once still needs
      // Forget to drop the other.
      if (object) object->m_poObjectList.store(nullptr, std::memory_order_release);
    }
  }
  m_lRecords.erase(record);
  m_szCount.store(m_lRecords.size(), std::memory_order_relaxed);
}

bool VMObjectList::Remove(int32_t type, VMNativeObject* object) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  auto found = m_mByObject.find(object);
  if (found == m_mByObject.end()) return false;
  for (RecordList::iterator record : found->second) {
    if (record->m_iType == type) {
      // This changes the vector being walked, so the loop must end here.
      EraseRecord(record);
      return true;
    }
  }
  return false;
}

bool VMObjectList::FreeObject(int32_t type, VMNativeObject* object) {
  bool removed = Remove(type, object);
  // Remove has already let go of the mutex, which destructors set off by OnClose may need.
  if (object) object->Close();
  return removed;
}

void VMObjectList::CloseAll() {
  RecordList records;
  {
    std::lock_guard<std::mutex> lock(m_oMutex);
    records.swap(m_lRecords);
    m_mByObject.clear();
    m_szCount.store(0, std::memory_order_relaxed);
    // Each object is kept alive while it closes: closing one collection may let go of
    // another recorded object.
    for (VMObjectRecord& record : records) {
      if (record.m_poObject) {
        record.m_poObject->AddRef();
        // With the back pointer null, a destructor run by the steps below skips Forget.
        record.m_poObject->m_poObjectList.store(nullptr, std::memory_order_release);
      }
    }
  }
  for (VMObjectRecord& record : records) {
    if (record.m_poObject) record.m_poObject->Close();
  }
  // Releasing waits until every object is closed; an object recorded twice took two references and
  // gives back two.
  for (VMObjectRecord& record : records) {
    if (record.m_poObject) record.m_poObject->Release();
  }
}

size_t VMObjectList::GetCount() const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  return m_lRecords.size();
}

VMObjectRecord VMObjectList::GetAt(size_t index) const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  if (index >= m_lRecords.size()) return VMObjectRecord{};
  return *std::next(m_lRecords.begin(), static_cast<std::ptrdiff_t>(index));
}

size_t VMObjectList::CountOf(int32_t type, const VMNativeObject* object) const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  auto found = m_mByObject.find(object);
  if (found == m_mByObject.end()) return 0;
  return static_cast<size_t>(std::count_if(found->second.begin(), found->second.end(),
                                           [&](RecordList::const_iterator r) { return r->m_iType == type; }));
}

void VMObjectList::Forget(VMNativeObject* object) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  auto found = m_mByObject.find(object);
  if (found == m_mByObject.end()) return;
  for (RecordList::iterator record : found->second) m_lRecords.erase(record);
  m_mByObject.erase(found);
  m_szCount.store(m_lRecords.size(), std::memory_order_relaxed);
}

std::vector<VMNativeObject*> VMObjectList::TakeObjects() const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  std::vector<VMNativeObject*> objects;
  objects.reserve(m_mByObject.size());
  for (const auto& [object, records] : m_mByObject) {
    auto* o = const_cast<VMNativeObject*>(object);
    // An object whose count is already 0 can still be examined, since its destructor must first
    // get through Forget, which waits for this mutex.
    if (o && o->TryAddRef()) objects.push_back(o);
  }
  return objects;
}
