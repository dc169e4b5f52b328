// Replaces the allocation functions of the C library and hands every call on
// to glibc's own implementation (its __libc_* entry points), counting the
// calls while counting is on. Nothing here allocates.
#include "tools/alloc_count/counting_heap.hpp"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

extern "C" {
// Declared by hand and called below in place of the public names, which in this program would lead
// straight back into the replacements.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

bool counting = false;
HeapCount counted = {};

// Called before the allocation is tried, so a request that then fails is counted too. The size is
// kept while the count is still 0, hence before the increment.
void note(size_t size) {
    if (!counting) return;
    if (counted.allocations == 0) counted.first_size = size;
    ++counted.allocations;
}

}  // namespace

// Switching on starts again from zero; switching off leaves the counts for heap_count() to read.
void heap_counting(bool on) {
    if (on) counted = HeapCount{};
    counting = on;
}

HeapCount heap_count() { return counted; }

extern "C" {

void* malloc(size_t size) noexcept {
    note(size);
    return __libc_malloc(size);
}

// The product serves only the count; glibc gets both factors and checks their overflow itself.
void* calloc(size_t count, size_t size) noexcept {
    note(count * size);
    return __libc_calloc(count, size);
}

// Counts as one allocation and no release, even when it moves or shrinks a block.
void* realloc(void* p, size_t size) noexcept {
    note(size);
    return __libc_realloc(p, size);
}

void free(void* p) noexcept {
    if (p != nullptr && counting) ++counted.releases;
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) noexcept {
    note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    note(size);
    return __libc_memalign(alignment, size);
}

// Reports failure by its return value and leaves *out alone then. With 8-byte pointers an
// alignment of 4 fails the first test, and 24 the second (24 & 23 = 16); neither is counted.
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    note(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) noexcept {
    note(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
    note(size);
    return __libc_pvalloc(size);
}

}  // extern "C"
