#pragma once
// VMQueue: the first-in, first-out collection of value cells behind QUEUE values.
//
// Each element holds what value assignment gives it (its own copy of a text; native
// objects and collections shared by reference with the value that was added). A closed
// queue (FreeObject) is empty and refuses new elements. No locking inside: a queue that
// script threads share is guarded by the script.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueCell.h"

class VMQueue : public VMNativeObject {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/Collections/VMQueue";

  VMQueue();
  // A copy of the other's elements in the same order (value assignment of each).
  VMQueue(const VMQueue& other);
  VMQueue& operator=(const VMQueue& other);
  ~VMQueue() override;

  // Appends a copy of value at the tail; returns the new count (0 when closed).
  int EnQueue(const VMValueCell& value);
  // False when empty; otherwise the oldest element goes to out by value assignment and
  // leaves the queue.
  bool DeQueue(VMValueCell& out);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(m_vElements.size() - m_szHead); }
  // The element at position index (0 is the oldest) in place, or null.
  const VMValueCell* GetAt(int index) const;

  int32_t GetElementCount() const override { return GetCount(); }
  bool CopyElementsFrom(const VMNativeObject& source) override;
  bool VisitCells(VMCellVisitor& visitor) const override;

 protected:
  void OnClose() override { RemoveAll(); }

 private:
  void CopyFrom(const VMQueue& other);

  // The elements from m_szHead on, the oldest first; the cells before it are spent (NIL).
  std::vector<VMValueCell> m_vElements;
  size_t m_szHead = 0;
};
