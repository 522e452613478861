#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// GCC sees the inlined replacement delete call free() on memory from new and warns,
// though this program's new is malloc underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<std::size_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace lumo_bench {

std::size_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace lumo_bench
