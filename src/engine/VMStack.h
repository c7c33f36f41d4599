#pragma once
// VMStack: the last-in, first-out collection of value cells behind STACK values.
//
// Elements hold what value assignment gives them (see VMQueue.h). A closed stack is empty
// and refuses new elements. No locking inside.
#include <cstdint>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueCell.h"

class VMStack : public VMNativeObject {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/Collections/VMStack";

  VMStack();
  // A copy of the other's elements, the top staying the top.
  VMStack(const VMStack& other);
  VMStack& operator=(const VMStack& other);
  ~VMStack() override;

  // A copy of value becomes the top; returns the new count (0 when closed).
  int Push(const VMValueCell& value);
  // False when empty; otherwise the top value goes to out by value assignment.
  bool Peek(VMValueCell& out);
  // As Peek, then the top element leaves the stack.
  bool Pop(VMValueCell& out);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(m_vElements.size()); }
  // The element at depth index (0 is the top) in place, or null.
  const VMValueCell* GetAt(int index) const;

  int32_t GetElementCount() const override { return GetCount(); }
  bool CopyElementsFrom(const VMNativeObject& source) override;
  bool VisitCells(VMCellVisitor& visitor) const override;

 protected:
  void OnClose() override { RemoveAll(); }

 private:
  void CopyFrom(const VMStack& other);

  std::vector<VMValueCell> m_vElements;  // the top is the last
};
