/*
 * Implements a first-in, first-out queue of value cells as a vector with a head index. Live
 * elements run from m_szHead to the end; taking one advances the head instead of shifting the
 * rest, and spent cells are dropped in batches. Elements are released only once the queue is
 * consistent again, because a release may reach it.
 */
#include "engine/VMQueue.h"

#include <utility>

#include "engine/VMCollectionSupport.h"

namespace {
constexpr int kLineEnQueue = 254;
constexpr int kLineCopyFirst = 87;
constexpr int kLineCopyNext = 109;
// Spent cells at the front are dropped once they are this many and half the storage.
constexpr size_t kCompactAt = 32;
}  // namespace

VMQueue::VMQueue() : VMNativeObject(DT_QUEUE) {}

VMQueue::VMQueue(const VMQueue& other) : VMNativeObject(DT_QUEUE) { CopyFrom(other); }

VMQueue& VMQueue::operator=(const VMQueue& other) {
  if (this != &other) {
    vmcollection::SelfHold hold(this);
    VMQueue staged;
    staged.m_vElements.assign(other.m_vElements.begin() + static_cast<std::ptrdiff_t>(other.m_szHead),
                              other.m_vElements.end());  // shares while the old ones go
    RemoveAll();
    CopyFrom(staged);
  }
  return *this;
}

VMQueue::~VMQueue() = default;

// Appends only the live elements and does not clear first, so its callers start with an empty
// queue.
void VMQueue::CopyFrom(const VMQueue& other) {
  vmcollection::AppendCopies(m_vElements, other.m_vElements, other.m_szHead,
                             other.m_vElements.size() - other.m_szHead, kSourceUnit,
                             kLineCopyFirst, kLineCopyNext);
}

bool VMQueue::CopyElementsFrom(const VMNativeObject& source) {
  const auto* other = dynamic_cast<const VMQueue*>(&source);
  if (!other) return false;
  *this = *other;
  return true;
}

int VMQueue::EnQueue(const VMValueCell& value) {
  if (IsClosed()) return 0;
  vmcollection::AppendCopy(m_vElements, value, kSourceUnit, kLineEnQueue);
  return GetCount();
}

bool VMQueue::DeQueue(VMValueCell& out) {
  vmcollection::SelfHold hold(this);
  if (m_szHead >= m_vElements.size()) return false;
  AssignValue(out, m_vElements[m_szHead]);
  // Holds the spent cell until the function returns, so its content is released after head and
  // storage are settled, yet before hold ends.
  VMValueCell removed(std::move(m_vElements[m_szHead]));
  ++m_szHead;
  if (m_szHead == m_vElements.size()) {
    m_vElements.clear();  // every cell is spent: nothing is released here
    m_szHead = 0;
  } else if (m_szHead >= kCompactAt && m_szHead * 2 >= m_vElements.size()) {
    // With 64 cells stored, the 32nd removal erases 32 spent cells and moves 32 live ones down to
    // index 0.
    m_vElements.erase(m_vElements.begin(), m_vElements.begin() + static_cast<std::ptrdiff_t>(m_szHead));
    m_szHead = 0;
  }
  return true;
}

void VMQueue::RemoveAll() {
  // The elements go after the queue is empty: their release may reach this queue again.
  std::vector<VMValueCell> old;
  old.swap(m_vElements);
  m_szHead = 0;
}

const VMValueCell* VMQueue::GetAt(int index) const {
  // The head never passes the size, so the subtraction cannot wrap; with head 3 and size 5, index
  // 1 gives cell 4 and index 2 gives null.
  if (index < 0 || static_cast<size_t>(index) >= m_vElements.size() - m_szHead) return nullptr;
  return &m_vElements[m_szHead + static_cast<size_t>(index)];
}

bool VMQueue::VisitCells(VMCellVisitor& visitor) const {
  for (size_t i = m_szHead; i < m_vElements.size(); ++i) visitor.Visit(m_vElements[i]);
  return true;
}
