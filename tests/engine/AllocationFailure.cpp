#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

#include "engine/VMHashBucket.h"

namespace {
// Allocations left before they fail; negative: no failure.
thread_local long t_lAllowed = -1;

// One allocation fails; the ones after it succeed again (the error report needs memory).
bool ShouldFail() {
  if (t_lAllowed < 0) return false;
  if (t_lAllowed == 0) {
    t_lAllowed = -1;
    return true;
  }
  --t_lAllowed;
  return false;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  return std::malloc(size ? size : 1);
}
}  // namespace

// Map nodes normally come from a pool that calls operator new once per chunk; while
// failures are on, each node is allocated on its own so that its failure can be reached.
FailingAllocations::FailingAllocations(long allowed) {
  t_lAllowed = allowed;
  VMHashNode::BypassPool(true);
}
FailingAllocations::~FailingAllocations() {
  t_lAllowed = -1;
  VMHashNode::BypassPool(false);
}

void* operator new(std::size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
