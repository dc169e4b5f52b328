/* The C library's time.h with the POSIX clocks and sleep the console's
 * system layer gives (time.cpp): picolibc declares them only for systems it
 * knows to have them. */
#pragma once
#ifndef _POSIX_TIMERS
#define _POSIX_TIMERS 1
#endif
#ifndef _POSIX_MONOTONIC_CLOCK
#define _POSIX_MONOTONIC_CLOCK 1
#endif
#include_next <time.h>
