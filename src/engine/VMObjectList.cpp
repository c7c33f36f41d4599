#include "engine/VMObjectList.h"

#include <algorithm>

#include "engine/VMValueType.h"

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

VMObjectList::~VMObjectList() {
  std::lock_guard<std::mutex> lock(m_oMutex);
  for (VMObjectRecord* record : m_vRecords) {
    if (record->m_poObject) record->m_poObject->m_poObjectList.store(nullptr, std::memory_order_release);
    delete record;
  }
  m_vRecords.clear();
}

void VMObjectList::Append(int32_t type, VMNativeObject* object) {
  auto* record = new VMObjectRecord{type, object};
  std::lock_guard<std::mutex> lock(m_oMutex);
  m_vRecords.push_back(record);
  if (object) object->m_poObjectList.store(this, std::memory_order_release);
}

bool VMObjectList::Remove(int32_t type, VMNativeObject* object) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  auto it = std::find_if(m_vRecords.begin(), m_vRecords.end(), [&](const VMObjectRecord* r) {
    return r->m_iType == type && r->m_poObject == object;
  });
  if (it == m_vRecords.end()) return false;
  delete *it;
  m_vRecords.erase(it);
  if (object) {
    bool stillListed = std::any_of(m_vRecords.begin(), m_vRecords.end(),
                                   [&](const VMObjectRecord* r) { return r->m_poObject == object; });
    if (!stillListed) object->m_poObjectList.store(nullptr, std::memory_order_release);
  }
  return true;
}

bool VMObjectList::FreeObject(int32_t type, VMNativeObject* object) {
  bool removed = Remove(type, object);
  if (object) object->Close();
  return removed;
}

void VMObjectList::CloseAll() {
  std::vector<VMObjectRecord*> records;
  {
    std::lock_guard<std::mutex> lock(m_oMutex);
    records.swap(m_vRecords);
    // Each object is kept alive while it closes: closing one collection may let go of
    // another recorded object.
    for (VMObjectRecord* record : records) {
      if (record->m_poObject) {
        record->m_poObject->AddRef();
        record->m_poObject->m_poObjectList.store(nullptr, std::memory_order_release);
      }
    }
  }
  for (VMObjectRecord* record : records) {
    if (record->m_poObject) record->m_poObject->Close();
  }
  for (VMObjectRecord* record : records) {
    if (record->m_poObject) record->m_poObject->Release();
    delete record;
  }
}

size_t VMObjectList::GetCount() const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  return m_vRecords.size();
}

VMObjectRecord VMObjectList::GetAt(size_t index) const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  return index < m_vRecords.size() ? *m_vRecords[index] : VMObjectRecord{};
}

size_t VMObjectList::CountOf(int32_t type, const VMNativeObject* object) const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  return static_cast<size_t>(std::count_if(m_vRecords.begin(), m_vRecords.end(), [&](const VMObjectRecord* r) {
    return r->m_iType == type && r->m_poObject == object;
  }));
}

void VMObjectList::Forget(VMNativeObject* object) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  // The newest records are the likeliest: objects made and dropped in a loop.
  for (size_t i = m_vRecords.size(); i-- > 0;) {
    if (m_vRecords[i]->m_poObject == object) {
      delete m_vRecords[i];
      m_vRecords.erase(m_vRecords.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}
