#pragma once
// Helpers the engine's collections share: the allocation failure they report, and a
// reference a collection holds on itself while an operation may release the last other
// reference to it (an output cell that held the collection, an element that closes a
// cycle).
#include <new>

#include "engine/VMException.h"
#include "engine/VMNativeObject.h"

namespace vmcollection {

// "Can Not Allocate Memory." (fatal), raised from the collection's source unit.
[[noreturn]] inline void ThrowNoMemory(const char* sourceUnit, int line) {
  throw new VMException(sourceUnit, line, "Can Not Allocate Memory.", VMException::KIND_FATAL);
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
