// The program's first instructions on the console. The kernel starts a
// process with its stack pointer on argc, then argv's pointers and a null,
// then the environment's and a null; nothing else is set up. The C
// library's own start-up is for a machine without an operating system (it
// would set a stack of its own), so this one takes the kernel's: the
// thread-local block (errno lives there), the C library's streams and the
// constructors, then main, then exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console_system/system.hpp"

extern "C" {

extern char** environ;
void __libc_init_array();
void _set_tls(void* block);
void _init_tls(void* block);
extern char __tls_size[];          // from the linker script
void console_stdio_start();
int main(int argc, char** argv, char** envp);

}  // extern "C"

namespace {

// The one thread's thread-local block; the linker script checks it is large enough.
constexpr size_t TLS_BYTES = 256;
alignas(8) uint8_t tls_block[TLS_BYTES];

// With TENNIS_REPORT_HEAP in the environment, the program's peak heap is
// said on standard error as it ends (for the benchmarks).
void report_heap() { fprintf(stderr, "peak heap: %zu bytes\n", console_heap_peak()); }

}  // namespace

extern "C" [[noreturn]] void console_start(long* stack) {
    const int argc = static_cast<int>(stack[0]);
    char** argv = reinterpret_cast<char**>(stack + 1);
    environ = argv + argc + 1;
    _init_tls(tls_block);
    _set_tls(tls_block);
    console_stdio_start();
    __libc_init_array();
    if (getenv("TENNIS_REPORT_HEAP")) atexit(report_heap);
    exit(main(argc, argv, environ));
}

// The stack as the kernel left it goes to console_start, which never
// returns; the frame pointer and link register are cleared so that nothing
// unwinds past it, and the stack is aligned to the 8 bytes the ABI wants.
extern "C" [[gnu::naked, noreturn]] void _start() {
    asm("mov r0, sp\n"
        "bic sp, sp, #7\n"
        "mov fp, #0\n"
        "mov lr, #0\n"
        "bl console_start\n");
}
