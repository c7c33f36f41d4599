/*
 * Keeps texts in a map sorted by index, where gaps are allowed; adding and setting are refused
 * once the object is closed, while reading, deleting and clearing do not check for that.
 */
#include "runtime/data/VMFileBuilder.h"

VMFileBuilder::VMFileBuilder() : VMNativeObject(kTypeCode) {}

VMFileBuilder::~VMFileBuilder() = default;

bool VMFileBuilder::AddTail(const std::string& text) {
  if (IsClosed()) return false;
  // With indexes 0 and 2 stored the count is 2, so emplace finds that index taken and adds
  // nothing.
  return m_oLines.emplace(GetCount(), text).second;
}

bool VMFileBuilder::SetAtIndex(int32_t index, const std::string& text, bool overwrite) {
  if (IsClosed()) return false;
  auto [it, inserted] = m_oLines.emplace(index, text);
  if (inserted) return true;
  if (!overwrite) return false;
  it->second = text;
  return true;
}

bool VMFileBuilder::DelAtIndex(int32_t index) { return m_oLines.erase(index) != 0; }

bool VMFileBuilder::GetAtIndex(int32_t index, std::string& text) const {
  auto it = m_oLines.find(index);
  if (it == m_oLines.end()) {
    text.clear();
    return false;
  }
  text = it->second;
  return true;
}

bool VMFileBuilder::RemoveAll() {
  m_oLines.clear();
  return true;
}
