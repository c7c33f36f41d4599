/*
 * Keeps the elements in a vector whose last cell is the top, so pushing and popping work at its
 * end. Elements are copied in by the vmcollection helpers and handed out by AssignValue. Removed
 * cells are destroyed only after the vector has let go of them.
 */
#include "engine/VMStack.h"

#include <utility>

#include "engine/VMCollectionSupport.h"

namespace {
constexpr int kLinePush = 251;
constexpr int kLineCopyFirst = 86;
constexpr int kLineCopyNext = 107;
}  // namespace

VMStack::VMStack() : VMNativeObject(DT_STACK) {}

VMStack::VMStack(const VMStack& other) : VMNativeObject(DT_STACK) { CopyFrom(other); }

VMStack& VMStack::operator=(const VMStack& other) {
  if (this != &other) {
    vmcollection::SelfHold hold(this);
    // Staged before the old elements go, since destroying them could take other along.
    VMStack staged;
    staged.m_vElements = other.m_vElements;  // shares while the old ones go
    RemoveAll();
    CopyFrom(staged);
  }
  return *this;
}

VMStack::~VMStack() = default;

void VMStack::CopyFrom(const VMStack& other) {
  // Copied from the top down, as the nodes of the list are; the order is kept.
  vmcollection::AppendCopies(m_vElements, other.m_vElements, 0, other.m_vElements.size(),
                             kSourceUnit, kLineCopyFirst, kLineCopyNext);
}

bool VMStack::CopyElementsFrom(const VMNativeObject& source) {
  const auto* other = dynamic_cast<const VMStack*>(&source);
  if (!other) return false;
  *this = *other;
  return true;
}

int VMStack::Push(const VMValueCell& value) {
  if (IsClosed()) return 0;
  vmcollection::AppendCopy(m_vElements, value, kSourceUnit, kLinePush);
  return GetCount();
}

bool VMStack::Peek(VMValueCell& out) {
  vmcollection::SelfHold hold(this);
  if (m_vElements.empty()) return false;
  AssignValue(out, m_vElements.back());
  return true;
}

bool VMStack::Pop(VMValueCell& out) {
  vmcollection::SelfHold hold(this);
  if (m_vElements.empty()) return false;
  AssignValue(out, m_vElements.back());
  // Destroyed on return, when the stack is already shorter but before hold ends.
  VMValueCell removed(std::move(m_vElements.back()));
  m_vElements.pop_back();
  return true;
}

void VMStack::RemoveAll() {
  std::vector<VMValueCell> old;
  // Anything reached while the old cells are destroyed finds an empty stack.
  old.swap(m_vElements);
}

const VMValueCell* VMStack::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_vElements.size()) return nullptr;
  // With three elements, index 0 is cell 2 and index 2 is cell 0.
  return &m_vElements[m_vElements.size() - 1 - static_cast<size_t>(index)];
}

bool VMStack::VisitCells(VMCellVisitor& visitor) const {
  for (const VMValueCell& cell : m_vElements) visitor.Visit(cell);
  return true;
}
