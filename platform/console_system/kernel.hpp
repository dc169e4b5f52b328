// The console's kernel as the system layer sees it: Linux 2.4 on an ARM920T,
// which takes system calls the old way. A call is `swi 0x900000 + n`, its
// number in the instruction itself (not in a register), its arguments in r0
// to r5 and its result in r0, where -4095 to -1 is an error number.
//
// Only calls that kernel has are made: each is named below with its number
// in Linux 2.4's ARM table, and nothing else of the system layer traps.
#pragma once
#include <cstdint>

namespace kernel {

enum Call : uint32_t {
    NR_EXIT = 1,             // the one thread ends: no exit_group in 2.4
    NR_READ = 3,
    NR_WRITE = 4,
    NR_OPEN = 5,             // no openat
    NR_CLOSE = 6,
    NR_LINK = 9,
    NR_UNLINK = 10,
    NR_EXECVE = 11,
    NR_CHDIR = 12,
    NR_GETPID = 20,
    NR_ACCESS = 33,
    NR_KILL = 37,
    NR_RENAME = 38,
    NR_MKDIR = 39,
    NR_RMDIR = 40,
    NR_DUP = 41,
    NR_BRK = 45,
    NR_IOCTL = 54,
    NR_FCNTL = 55,
    NR_UMASK = 60,
    NR_DUP2 = 63,
    NR_SIGACTION = 67,
    NR_GETTIMEOFDAY = 78,    // no clock_gettime
    NR_READLINK = 85,
    NR_MUNMAP = 91,
    NR_FCHMOD = 94,
    NR_FSYNC = 118,
    NR_SIGRETURN = 119,
    NR_LLSEEK = 140,
    NR_GETDENTS = 141,
    NR_FLOCK = 143,
    NR_FDATASYNC = 148,
    NR_NANOSLEEP = 162,
    NR_GETCWD = 183,
    NR_MMAP2 = 192,
    NR_STAT64 = 195,
    NR_LSTAT64 = 196,
    NR_FSTAT64 = 197,
};

// The old ABI's base of call numbers in the swi instruction.
constexpr uint32_t SWI_BASE = 0x900000;

// One call with up to six arguments; the kernel's raw result.
template <Call N>
inline long call(long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
    register long r0 asm("r0") = a;
    register long r1 asm("r1") = b;
    register long r2 asm("r2") = c;
    register long r3 asm("r3") = d;
    register long r4 asm("r4") = e;
    register long r5 asm("r5") = f;
    asm volatile("swi %c[n]"
                 : "+r"(r0)
                 : [n] "i"(SWI_BASE + N), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5)
                 : "memory");
    return r0;
}

// A raw result that is an error: -4095 to -1.
inline bool failed(long result) { return static_cast<unsigned long>(result) > static_cast<unsigned long>(-4096L); }

// The C library's errno set from a failed raw result (the kernel's numbers,
// which above 34 are not the C library's); returns -1 for the caller to pass on.
int fail(long result);

// A raw result as a C function returns it: the value, or -1 with errno set.
inline long result(long r) { return failed(r) ? fail(r) : r; }

// The kernel's flags for open() and fcntl() from the C library's, and back.
long open_flags(int libc_flags);
int libc_open_flags(long kernel_flags);

}  // namespace kernel
