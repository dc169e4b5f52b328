// The process: its end, the program that replaces it (the console's menu
// launcher), and the signals that ask it to stop. The kernel of 2.4 has no
// exit_group: the game is one thread, so exit ends it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/console_system/kernel.hpp"

extern "C" {

extern char** environ;

[[noreturn]] void _exit(int status) {
    for (;;) kernel::call<kernel::NR_EXIT>(status);
}

int execve(const char* path, char* const argv[], char* const envp[]) {
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_EXECVE>(
        reinterpret_cast<long>(path), reinterpret_cast<long>(argv), reinterpret_cast<long>(envp))));
}

int execl(const char* path, const char* arg0, ...) {
    // Up to 15 arguments after the program's name: the game passes none.
    const char* argv[16];
    int n = 0;
    argv[n++] = arg0;
    va_list ap;
    va_start(ap, arg0);
    for (const char* a = arg0; a && n < 16; argv[n++] = a) a = va_arg(ap, const char*);
    va_end(ap);
    if (argv[n - 1] != nullptr) {
        errno = E2BIG;
        return -1;
    }
    return execve(path, const_cast<char* const*>(argv), environ);
}

pid_t getpid() { return static_cast<pid_t>(kernel::call<kernel::NR_GETPID>()); }

int kill(pid_t pid, int sig) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_KILL>(pid, sig))); }

// Where a handler returns to: the kernel's sigreturn, which puts back what
// the signal interrupted.
[[gnu::naked]] void console_signal_return() { asm("swi %c0" : : "i"(kernel::SWI_BASE + kernel::NR_SIGRETURN)); }

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
    // The old ABI's struct old_sigaction; signal numbers, SIG_DFL, SIG_IGN
    // and the mask's bits are the C library's own.
    struct KernelSigaction {
        void (*handler)(int);
        unsigned long mask;
        unsigned long flags;
        void (*restorer)();
    };
    constexpr unsigned long SA_RESTORER = 0x04000000;
    KernelSigaction k{}, was{};
    if (act) k = KernelSigaction{act->sa_handler, act->sa_mask, SA_RESTORER, console_signal_return};
    const long r = kernel::call<kernel::NR_SIGACTION>(sig, act ? reinterpret_cast<long>(&k) : 0,
                                                   old ? reinterpret_cast<long>(&was) : 0);
    if (kernel::failed(r)) return kernel::fail(r);
    if (old) {
        old->sa_handler = was.handler;
        old->sa_mask = was.mask;
        old->sa_flags = 0;
    }
    return 0;
}

}  // extern "C"
