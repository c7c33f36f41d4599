/*
 * Keeps the live elements in one std::vector from position m_szHead to its end, so a script index
 * is always offset by the head. Appends grow the back, while inserting or deleting at index 0 just
 * moves the head through a front gap. Operations that drop cells first bring the vector and head
 * into agreement, because releasing a cell may run other code.
 */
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
    // Clearing the old elements may drop the last outside reference to this vector or to other, so
    // both the hold and the staged cells must outlive RemoveAll.
    vmcollection::SelfHold hold(this);
    VMVector staged;
    // Shares while the old ones go.
    staged.m_vElements.assign(other.m_vElements.begin() + static_cast<std::ptrdiff_t>(other.m_szHead),
                              other.m_vElements.end());
    RemoveAll();
    CopyFrom(staged);
  }
  return *this;
}

VMVector::~VMVector() = default;

void VMVector::CopyFrom(const VMVector& other) {
  vmcollection::AppendCopies(m_vElements, other.m_vElements, other.m_szHead, other.GetCount(),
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
  return static_cast<int>(GetCount());
}

void VMVector::OpenFrontGap() {
  size_t count = GetCount();
  // At least 8 slots, otherwise as many as there are elements: 3 elements get a gap of 8, 20 get
  // 20, which spreads the cost of moving them over later prepends.
  size_t gap = count < 8 ? 8 : count;
  std::vector<VMValueCell> moved;
  try {
    moved.reserve(gap + count);
    moved.resize(gap);
  } catch (const std::bad_alloc&) {
    vmcollection::ThrowNoMemory(kSourceUnit, kLineAddItem);
  }
  for (size_t i = m_szHead; i < m_vElements.size(); ++i) moved.push_back(std::move(m_vElements[i]));
  m_vElements.swap(moved);
  m_szHead = gap;
}

int VMVector::SetAtIndex(uint32_t index, const VMValueCell& value) {
  // An index at the count appends, also on a vector of one element (index 1 there
  // stores the value as element 1).
  if (index >= GetCount()) return AddItem(value);
  if (IsClosed()) return 0;
  // Copied before any cell moves, since value may refer to an element of this very vector.
  VMValueCell copy;
  AssignValue(copy, value);
  if (index == 0) {
    if (m_szHead == 0) OpenFrontGap();
    m_vElements[--m_szHead] = std::move(copy);
    return static_cast<int>(GetCount());
  }
  try {
    m_vElements.insert(m_vElements.begin() + static_cast<std::ptrdiff_t>(m_szHead + index), std::move(copy));
  } catch (const std::bad_alloc&) {
    vmcollection::ThrowNoMemory(kSourceUnit, kLineAddItem);
  }
  return static_cast<int>(GetCount());
}

bool VMVector::GetAtIndex(uint32_t index, VMValueCell& out) const {
  if (index >= GetCount()) return false;
  out = m_vElements[m_szHead + index];
  return true;
}

bool VMVector::DelAtIndex(uint32_t index) {
  if (index >= GetCount()) return false;
  // Held in a local so that its release comes on return, after the head and the elements are
  // settled.
  VMValueCell removed(std::move(m_vElements[m_szHead + index]));
  if (index == 0) {
    ++m_szHead;
    // A gap far larger than what is left goes, so deleting from the front while appending
    // keeps memory bounded.
    if (m_szHead == m_vElements.size()) {
      m_vElements.clear();
      m_szHead = 0;
    } else if (m_szHead > 64 && m_szHead > 2 * GetCount()) {
      m_vElements.erase(m_vElements.begin(), m_vElements.begin() + static_cast<std::ptrdiff_t>(m_szHead));
      m_szHead = 0;
    }
    return true;
  }
  m_vElements.erase(m_vElements.begin() + static_cast<std::ptrdiff_t>(m_szHead + index));
  return true;
}

void VMVector::RemoveAll() {
  std::vector<VMValueCell> old;
  // The old cells are destroyed on return, when the vector already reads as empty.
  old.swap(m_vElements);
  m_szHead = 0;
}

bool VMVector::VisitCells(VMCellVisitor& visitor) const {
  // Starts at the head, so gap cells are not visited.
  for (size_t i = m_szHead; i < m_vElements.size(); ++i) visitor.Visit(m_vElements[i]);
  return true;
}
