// The time of day and sleeping, from the two calls the console's kernel has
// for them. The kernel's records hold 32-bit seconds; the C library's 64.
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/console_system/kernel.hpp"

namespace {

struct KernelTime {
    long sec, fraction;           // microseconds (timeval) or nanoseconds (timespec)
};

}  // namespace

extern "C" {

int gettimeofday(struct timeval* tv, void*) {
    KernelTime k{};
    const long r = kernel::call<kernel::NR_GETTIMEOFDAY>(reinterpret_cast<long>(&k), 0);
    if (kernel::failed(r)) return kernel::fail(r);
    // Seconds as unsigned, so that the console's clock reads right past 2038.
    tv->tv_sec = static_cast<uint32_t>(k.sec);
    tv->tv_usec = k.fraction;
    return 0;
}

int nanosleep(const struct timespec* want, struct timespec* left) {
    const KernelTime k{static_cast<long>(want->tv_sec), want->tv_nsec};
    KernelTime rest{};
    const long r = kernel::call<kernel::NR_NANOSLEEP>(reinterpret_cast<long>(&k), reinterpret_cast<long>(&rest));
    if (kernel::failed(r)) {
        if (left) *left = timespec{rest.sec, rest.fraction};
        return kernel::fail(r);
    }
    return 0;
}

// Every clock is the time of day: the kernel has no other.
int clock_gettime(clockid_t, struct timespec* t) {
    struct timeval tv {};
    if (gettimeofday(&tv, nullptr) != 0) return -1;
    t->tv_sec = tv.tv_sec;
    t->tv_nsec = tv.tv_usec * 1000;
    return 0;
}

}  // extern "C"
