#pragma once
// VMVector: the indexed collection of value cells behind USERVECTOR values. Indexes count
// from 0 and are compared as unsigned numbers, so a negative script index is a large one.
//
// Elements hold what value assignment gives them (see VMQueue.h). Reading an index is
// constant time; appending and inserting at index 0 are amortised constant time (a gap
// kept in front of the first element takes prepends); inserting and deleting elsewhere
// move the elements after the index. A closed vector is empty and refuses new elements.
// No locking inside.
#include <cstdint>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueCell.h"

class VMVector : public VMNativeObject {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/Collections/VMVector";

  VMVector();
  VMVector(const VMVector& other);
  VMVector& operator=(const VMVector& other);
  ~VMVector() override;

  // Appends a copy of value; returns the new count (0 when closed).
  int AddItem(const VMValueCell& value);
  // Inserts a copy of value so that it has the given index: the elements from that index
  // on move up by one; an index at or beyond the count appends. Returns the new count
  // (0 when closed).
  int SetAtIndex(uint32_t index, const VMValueCell& value);
  // False when there is no element at index; otherwise out becomes the element's whole
  // cell (sharing its text or object, no copy of its own).
  bool GetAtIndex(uint32_t index, VMValueCell& out) const;
  // The element at index in place, or null.
  const VMValueCell* ElementAt(uint32_t index) const {
    return index < GetCount() ? &m_vElements[m_szHead + index] : nullptr;
  }
  // Removes and releases the element at index; false when there is none.
  bool DelAtIndex(uint32_t index);
  void RemoveAll();
  uint32_t GetCount() const { return static_cast<uint32_t>(m_vElements.size() - m_szHead); }

  int32_t GetElementCount() const override { return static_cast<int32_t>(GetCount()); }
  bool CopyElementsFrom(const VMNativeObject& source) override;
  bool VisitCells(VMCellVisitor& visitor) const override;

 protected:
  void OnClose() override { RemoveAll(); }

 private:
  void CopyFrom(const VMVector& other);
  // Makes room for at least one prepend: a gap in front as large as the elements.
  void OpenFrontGap();

  // The elements from m_szHead on; the cells before it are the front gap (NIL).
  std::vector<VMValueCell> m_vElements;
  size_t m_szHead = 0;
};
