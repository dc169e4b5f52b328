// The heap: picolibc's malloc grows it with sbrk, which moves the kernel's
// break. It never gives memory back, so the heap's highest end is the
// program's peak heap; the system layer keeps it for whoever asks.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

#include "platform/console_system/kernel.hpp"
#include "platform/console_system/system.hpp"

namespace {

// The kernel's break moves in steps of this much, so that a start-up of many
// small allocations makes a few system calls rather than thousands.
constexpr uintptr_t BREAK_STEP = 64 * 1024;

uintptr_t heap_start = 0, heap_end = 0, heap_peak = 0, kernel_break = 0;

}  // namespace

size_t console_heap_peak() { return heap_peak - heap_start; }

extern "C" {

void* sbrk(ptrdiff_t increment) {
    if (heap_start == 0)
        heap_start = heap_end = heap_peak = kernel_break = static_cast<uintptr_t>(kernel::call<kernel::NR_BRK>(0));
    const uintptr_t old_end = heap_end;
    const uintptr_t want = old_end + static_cast<uintptr_t>(increment);
    if (increment < 0 || want < old_end) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    if (want > kernel_break) {
        // The kernel answers with the break it set: the old one when it cannot.
        const uintptr_t step = (want - heap_start + BREAK_STEP - 1) / BREAK_STEP * BREAK_STEP + heap_start;
        uintptr_t got = static_cast<uintptr_t>(kernel::call<kernel::NR_BRK>(static_cast<long>(step)));
        if (got < want) got = static_cast<uintptr_t>(kernel::call<kernel::NR_BRK>(static_cast<long>(want)));
        if (got < want) {
            errno = ENOMEM;
            return reinterpret_cast<void*>(-1);
        }
        kernel_break = got;
    }
    heap_end = want;
    if (heap_end > heap_peak) heap_peak = heap_end;
    return reinterpret_cast<void*>(old_end);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    // mmap2 takes the offset in pages of 4 KiB.
    if (offset & 0xFFF) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    const long r = kernel::call<kernel::NR_MMAP2>(reinterpret_cast<long>(addr), static_cast<long>(length), prot, flags,
                                               fd, static_cast<long>(offset >> 12));
    if (kernel::failed(r)) {
        kernel::fail(r);
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(r);
}

int munmap(void* addr, size_t length) {
    return static_cast<int>(
        kernel::result(kernel::call<kernel::NR_MUNMAP>(reinterpret_cast<long>(addr), static_cast<long>(length))));
}

}  // extern "C"
