#pragma once
// Counts every operator new of the benchmark program it is linked into, so a benchmark
// can report allocations per message or per value.

#include <cstddef>

namespace lumo_bench {

std::size_t allocationCount();

}  // namespace lumo_bench
