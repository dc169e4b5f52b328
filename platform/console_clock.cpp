// The console's clock: milliseconds of the time of day since the clock
// started, and sleeps that see a signal out (the console's kernel has no
// other clock than the time of day).
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.hpp"

namespace {

int64_t started_us = 0;

int64_t now_us() {
    timeval tv {};
    gettimeofday(&tv, nullptr);
    return int64_t{tv.tv_sec} * 1000000 + tv.tv_usec;
}

}  // namespace

void clock_start() { started_us = now_us(); }

uint32_t ticks() { return static_cast<uint32_t>((now_us() - started_us) / 1000); }

void delay(uint32_t ms) {
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

time_t calendar_time() { return time(nullptr); }
