#include "engine/VMVector.h"

#include <utility>

#include "engine/VMCollectionSupport.h"

namespace {
constexpr int kLineAddItem = 252;
constexpr int kLineCopyFirst = 87;
constexpr int kLineCopyNext = 109;
}  // namespace

VMVector::VMVector() : VMNativeObject(DT_USERVECTOR) {}

VMVector::VMVector(const VMVector& other) : VMNativeObject(DT_USERVECTOR) { CopyFrom(other); }

VMVector& VMVector::operator=(const VMVector& other) {
  if (this != &other) {
    vmcollection::SelfHold hold(this);
    VMVector staged;
    staged.m_vElements = other.m_vElements;  // shares while the old ones go
    RemoveAll();
    CopyFrom(staged);
  }
  return *this;
}

VMVector::~VMVector() = default;

void VMVector::CopyFrom(const VMVector& other) {
  vmcollection::AppendCopies(m_vElements, other.m_vElements, 0, other.m_vElements.size(),
                             kSourceUnit, kLineCopyFirst, kLineCopyNext);
}

bool VMVector::CopyElementsFrom(const VMNativeObject& source) {
  const auto* other = dynamic_cast<const VMVector*>(&source);
  if (!other) return false;
  *this = *other;
  return true;
}

int VMVector::AddItem(const VMValueCell& value) {
  if (IsClosed()) return 0;
  vmcollection::AppendCopy(m_vElements, value, kSourceUnit, kLineAddItem);
  return static_cast<int>(m_vElements.size());
}

int VMVector::SetAtIndex(uint32_t index, const VMValueCell& value) {
  // An index at the count appends, also on a vector of one element (index 1 there
  // stores the value as element 1).
  if (index >= m_vElements.size()) return AddItem(value);
  if (IsClosed()) return 0;
  VMValueCell copy;
  AssignValue(copy, value);
  try {
    m_vElements.insert(m_vElements.begin() + index, std::move(copy));
  } catch (const std::bad_alloc&) {
    vmcollection::ThrowNoMemory(kSourceUnit, kLineAddItem);
  }
  return static_cast<int>(m_vElements.size());
}

bool VMVector::GetAtIndex(uint32_t index, VMValueCell& out) const {
  if (index >= m_vElements.size()) return false;
  out = m_vElements[index];
  return true;
}

bool VMVector::DelAtIndex(uint32_t index) {
  if (index >= m_vElements.size()) return false;
  VMValueCell removed(std::move(m_vElements[index]));
  m_vElements.erase(m_vElements.begin() + index);
  return true;
}

void VMVector::RemoveAll() {
  std::vector<VMValueCell> old;
  old.swap(m_vElements);
}
