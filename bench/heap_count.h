// Every heap allocation of the benchmark binary is counted (operator new is
// replaced in heap_count.cpp), so that a benchmark can report what its
// items cost on the heap.
#pragma once

#include <cstdint>

// Allocations made by the process so far.
std::uint64_t HeapAllocations();
