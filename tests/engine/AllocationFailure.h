#pragma once
// Allocation failure on demand, for the tests of the out-of-memory paths: while a
// FailingAllocations object lives on a thread, that thread's allocations through operator
// new succeed "allowed" more times, then one fails (std::bad_alloc, or null for the
// nothrow forms) and the later ones succeed again. AllocationFailure.cpp replaces the global operator new of the test executable.
#include <cstddef>

class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed);
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  ~FailingAllocations();
};
