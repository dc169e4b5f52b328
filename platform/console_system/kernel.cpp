// The kernel's error numbers and open flags in the C library's terms. The
// kernel numbers errors as every Linux does; the C library's own numbers
// agree only up to ERANGE (34), so the rest is looked up.
#include "platform/console_system/kernel.hpp"

#include <cerrno>
#include <fcntl.h>

namespace kernel {

namespace {

int libc_errno(long kernel_error) {
    if (kernel_error <= 34) return static_cast<int>(kernel_error);
    switch (kernel_error) {
    case 35: return EDEADLK;
    case 36: return ENAMETOOLONG;
    case 37: return ENOLCK;
    case 38: return ENOSYS;
    case 39: return ENOTEMPTY;
    case 40: return ELOOP;
    case 42: return ENOMSG;
    case 43: return EIDRM;
    case 61: return ENODATA;
    case 62: return ETIME;
    case 71: return EPROTO;
    case 74: return EBADMSG;
    case 75: return EOVERFLOW;
    case 84: return EILSEQ;
    case 88: return ENOTSOCK;
    case 95: return EOPNOTSUPP;
    case 98: return EADDRINUSE;
    case 104: return ECONNRESET;
    case 105: return ENOBUFS;
    case 110: return ETIMEDOUT;
    case 111: return ECONNREFUSED;
    case 116: return ESTALE;
    case 122: return EDQUOT;
    case 125: return ECANCELED;
    default: return EIO;
    }
}

// Linux's open flags on ARM (O_DIRECTORY and O_NOFOLLOW are ARM's own).
constexpr long K_WRONLY = 01, K_RDWR = 02, K_CREAT = 0100, K_EXCL = 0200, K_NOCTTY = 0400, K_TRUNC = 01000,
               K_APPEND = 02000, K_NONBLOCK = 04000, K_SYNC = 010000, K_DIRECTORY = 040000,
               K_NOFOLLOW = 0100000;

struct FlagPair {
    int libc;
    long kernel;
};
constexpr FlagPair FLAGS[] = {
    {O_WRONLY, K_WRONLY},   {O_RDWR, K_RDWR},       {O_CREAT, K_CREAT},       {O_EXCL, K_EXCL},
    {O_NOCTTY, K_NOCTTY},   {O_TRUNC, K_TRUNC},     {O_APPEND, K_APPEND},     {O_NONBLOCK, K_NONBLOCK},
    {O_SYNC, K_SYNC},       {O_DIRECTORY, K_DIRECTORY}, {O_NOFOLLOW, K_NOFOLLOW},
};

}  // namespace

int fail(long r) {
    errno = libc_errno(-r);
    return -1;
}

long open_flags(int libc_flags) {
    long k = 0;
    for (const FlagPair& f : FLAGS)
        if (libc_flags & f.libc) k |= f.kernel;
    return k;
}

int libc_open_flags(long kernel_flags) {
    int l = 0;
    for (const FlagPair& f : FLAGS)
        if (kernel_flags & f.kernel) l |= f.libc;
    return l;
}

}  // namespace kernel
