// The C library's heap with a count of every allocation made while counting
// is switched on. The program that links this in replaces malloc and its
// kin for the whole process, the C++ library's operator new included (it
// allocates through malloc).
#pragma once
#include <cstddef>
#include <cstdint>

struct HeapCount {
    uint64_t allocations;     // malloc, calloc, realloc, and the aligned ones
    uint64_t releases;        // free of a non-null pointer
    uint64_t first_size;      // bytes asked for by the first counted allocation
};

void heap_counting(bool on);
HeapCount heap_count();
