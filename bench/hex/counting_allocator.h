#pragma once
// Counts every allocation of the program through the global operator new (defined in
// counting_allocator.cpp, which replaces the standard one for the program that links it).
#include <cstdint>

namespace flashet::bench {

struct AllocationCount {
  int64_t allocations = 0;
  int64_t bytes = 0;
};

AllocationCount AllocationsSoFar();

}  // namespace flashet::bench
