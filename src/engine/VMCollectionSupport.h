#pragma once
// Helpers the engine's collections share: the allocation failure they report, and a
// reference a collection holds on itself while an operation may release the last other
// reference to it (an output cell that held the collection, an element that closes a
// cycle).
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "engine/VMException.h"
#include "engine/VMNativeObject.h"
#include "engine/VMValueCell.h"

namespace vmcollection {

// "Can Not Allocate Memory." (fatal), raised from the collection's source unit.
[[noreturn]] inline void ThrowNoMemory(const char* sourceUnit, int line) {
  throw new VMException(sourceUnit, line, "Can Not Allocate Memory.", VMException::KIND_FATAL);
}

// Appends to `to` what value assignment gives from the count cells of `from` starting at
// begin, in order. Running out of memory is reported at lineFirst while reserving or
// making the first cell, at lineNext for any later cell.
inline void AppendCopies(std::vector<VMValueCell>& to, const std::vector<VMValueCell>& from,
                         size_t begin, size_t count, const char* sourceUnit, int lineFirst,
                         int lineNext) {
  try {
    to.reserve(to.size() + count);
  } catch (const std::bad_alloc&) {
    ThrowNoMemory(sourceUnit, lineFirst);
  }
  for (size_t i = 0; i < count; ++i) {
    try {
      to.emplace_back();
    } catch (const std::bad_alloc&) {
      ThrowNoMemory(sourceUnit, i == 0 ? lineFirst : lineNext);
    }
    AssignValue(to.back(), from[begin + i]);
  }
}

// Appends what value assignment gives from value; running out of memory is reported at line.
inline void AppendCopy(std::vector<VMValueCell>& to, const VMValueCell& value,
                       const char* sourceUnit, int line) {
  VMValueCell copy;
  AssignValue(copy, value);
  try {
    to.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    ThrowNoMemory(sourceUnit, line);
  }
}

class SelfHold {
 public:
  explicit SelfHold(VMNativeObject* object) : m_poObject(object) { m_poObject->AddRef(); }
  SelfHold(const SelfHold&) = delete;
  SelfHold& operator=(const SelfHold&) = delete;
  ~SelfHold() { m_poObject->Release(); }

 private:
  VMNativeObject* m_poObject;
};

}  // namespace vmcollection
