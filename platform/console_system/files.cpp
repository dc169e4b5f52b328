// Files, folders and devices: the C library's POSIX calls on the console's
// kernel, each one system call (the flags, modes and records put into the
// kernel's terms on the way).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/console_system/kernel.hpp"
#include "platform/console_system/include/sys/ioctl.h"

namespace {

// The kernel's struct stat64 of the old ABI, where a 64-bit field needs only
// 4-byte alignment: 96 bytes, no padding the compiler would add.
struct [[gnu::packed]] KernelStat64 {
    uint64_t dev;
    uint32_t pad0;
    // The inode number is taken from the 64-bit ino at the end of the record; to_stat does not
    // read this 32-bit one.
    uint32_t ino32;
    uint32_t mode;
    uint32_t nlink;
    uint32_t uid;
    uint32_t gid;
    uint64_t rdev;
    uint32_t pad3;
    // Starts at offset 44, which is not a multiple of 8: without packing, a compiler that aligns
    // 64-bit fields to 8 would put 4 bytes before it and shift every later field.
    int64_t size;
    uint32_t blksize;
    uint64_t blocks;
    uint32_t atime, atime_ns, mtime, mtime_ns, ctime, ctime_ns;
    uint64_t ino;
};
// The kernel writes this record through a bare pointer, so a field added or widened here would
// misplace what follows it without any other error.
static_assert(sizeof(KernelStat64) == 96);

// Shared end of stat, lstat and fstat: r is the raw result of the system call and k the record it
// filled. On a failed call *st is left untouched.
int to_stat(long r, const KernelStat64& k, struct stat* st) {
    if (kernel::failed(r)) return kernel::fail(r);
    *st = {};
    // Block size, block count and the nanoseconds are not carried over; whatever is not assigned
    // below stays zero from the clearing above.
    st->st_dev = static_cast<dev_t>(k.dev);
    st->st_ino = static_cast<ino_t>(k.ino);
    st->st_mode = static_cast<mode_t>(k.mode);
    st->st_nlink = static_cast<nlink_t>(k.nlink);
    st->st_uid = static_cast<uid_t>(k.uid);
    st->st_gid = static_cast<gid_t>(k.gid);
    st->st_rdev = static_cast<dev_t>(k.rdev);
    // 2147483647 bytes still pass; one more and the cast to off_t could no longer hold the size.
    if (k.size > INT32_MAX) {
        // The C library's off_t is 32 bits; a larger file cannot be handled.
        errno = EOVERFLOW;
        return -1;
    }
    st->st_size = static_cast<off_t>(k.size);
    st->st_mtime = k.mtime;
    st->st_atime = k.atime;
    st->st_ctime = k.ctime;
    return 0;
}

// System call arguments travel as long; the overloads turn paths, buffers and records into one
// without a cast at each call.
long arg(const char* p) { return reinterpret_cast<long>(p); }
long arg(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The third argument is fetched only with O_CREAT, because callers leave it out otherwise and
    // reading an absent one is undefined.
    if (flags & O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    const long fd = kernel::call<kernel::NR_OPEN>(arg(path), kernel::open_flags(flags), mode);
    if (kernel::failed(fd)) return kernel::fail(fd);
    // The kernel of 2.4 has no O_CLOEXEC: the descriptor is marked apart.
    if (flags & O_CLOEXEC) kernel::call<kernel::NR_FCNTL>(fd, F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

int close(int fd) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_CLOSE>(fd))); }

ssize_t read(int fd, void* buf, size_t n) {
    return static_cast<ssize_t>(kernel::result(kernel::call<kernel::NR_READ>(fd, arg(buf), static_cast<long>(n))));
}

ssize_t write(int fd, const void* buf, size_t n) {
    return static_cast<ssize_t>(kernel::result(kernel::call<kernel::NR_WRITE>(fd, arg(buf), static_cast<long>(n))));
}

off_t lseek(int fd, off_t offset, int whence) {
    // _llseek: the offset in two halves, the result through a pointer.
    int64_t at = 0;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. The sign is kept
    // too: -1 becomes a high half of -1 and a low half of 0xFFFFFFFF.
    const int64_t o = offset;
    const long r = kernel::call<kernel::NR_LLSEEK>(fd, static_cast<long>(o >> 32), static_cast<long>(o & 0xFFFFFFFF),
                                                arg(&at), whence);
    // r tells only success or failure; the new position is in at.
    if (kernel::failed(r)) return kernel::fail(r);
    if (at > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<off_t>(at);
}

int stat(const char* path, struct stat* st) {
    KernelStat64 k{};
    // to_stat takes k by reference, so it reads the record after the call has filled it, in
    // whatever order the arguments are evaluated. A copy could be made too early and hold zeros.
    return to_stat(kernel::call<kernel::NR_STAT64>(arg(path), arg(&k)), k, st);
}

int lstat(const char* path, struct stat* st) {
    KernelStat64 k{};
    return to_stat(kernel::call<kernel::NR_LSTAT64>(arg(path), arg(&k)), k, st);
}

int fstat(int fd, struct stat* st) {
    KernelStat64 k{};
    return to_stat(kernel::call<kernel::NR_FSTAT64>(fd, arg(&k)), k, st);
}

int link(const char* from, const char* to) {
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_LINK>(arg(from), arg(to))));
}

int unlink(const char* path) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_UNLINK>(arg(path)))); }

int rename(const char* from, const char* to) {
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_RENAME>(arg(from), arg(to))));
}

int mkdir(const char* path, mode_t mode) {
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_MKDIR>(arg(path), mode)));
}

int rmdir(const char* path) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_RMDIR>(arg(path)))); }

int chdir(const char* path) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_CHDIR>(arg(path)))); }

char* getcwd(char* buf, size_t size) {
    // The kernel answers with a length, not a pointer, so buf itself is returned on success.
    // Nothing is allocated here: the caller must supply the buffer.
    const long r = kernel::call<kernel::NR_GETCWD>(arg(buf), static_cast<long>(size));
    if (kernel::failed(r)) {
        kernel::fail(r);
        return nullptr;
    }
    return buf;
}

// The result is the count of bytes placed in buf; no terminating zero is added, so the caller must
// use the count.
ssize_t readlink(const char* path, char* buf, size_t size) {
    return static_cast<ssize_t>(
        kernel::result(kernel::call<kernel::NR_READLINK>(arg(path), arg(buf), static_cast<long>(size))));
}

int fdatasync(int fd) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_FDATASYNC>(fd))); }

int access(const char* path, int mode) {
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_ACCESS>(arg(path), mode)));
}

int fsync(int fd) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_FSYNC>(fd))); }

int flock(int fd, int operation) {
    // LOCK_SH, LOCK_EX, LOCK_NB and LOCK_UN are numbered alike.
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_FLOCK>(fd, operation)));
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    const int value = va_arg(ap, int);
    va_end(ap);
    // Only commands whose argument can be put into the kernel's terms pass; others, such as record
    // locks, end in EINVAL without a system call.
    switch (command) {
    case F_GETFD:
    case F_SETFD:   // FD_CLOEXEC is 1 on both sides
        return static_cast<int>(kernel::result(kernel::call<kernel::NR_FCNTL>(fd, command, value)));
    case F_GETFL: {
        const long r = kernel::call<kernel::NR_FCNTL>(fd, F_GETFL);
        // Failure is tested first, as an error number put through the flag translation would come
        // out as plausible flags.
        return kernel::failed(r) ? kernel::fail(r) : kernel::libc_open_flags(r);
    }
    case F_SETFL:
        // The same translation as in open, the opposite way from F_GETFL.
        return static_cast<int>(kernel::result(kernel::call<kernel::NR_FCNTL>(fd, F_SETFL, kernel::open_flags(value))));
    default:
        errno = EINVAL;
        return -1;
    }
}

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    // The argument is taken as a pointer and handed on unchanged, as is the request number; what
    // it points to must already have the kernel's layout.
    void* p = va_arg(ap, void*);
    va_end(ap);
    return static_cast<int>(kernel::result(kernel::call<kernel::NR_IOCTL>(fd, static_cast<long>(request), arg(p))));
}

int isatty(int fd) {
    // TCGETS answers on a terminal only.
    uint8_t termios[64];
    // The settings written into the buffer are discarded; only whether the request succeeded
    // counts, so any failure, a bad descriptor included, gives 0.
    return ioctl(fd, 0x5401, termios) == 0 ? 1 : 0;
}

int dup(int fd) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_DUP>(fd))); }

int dup2(int from, int to) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_DUP2>(from, to))); }

// umask cannot fail, so the previous mask is returned without the error check the other calls
// have.
mode_t umask(mode_t mask) { return static_cast<mode_t>(kernel::call<kernel::NR_UMASK>(mask)); }

int fchmod(int fd, mode_t mode) { return static_cast<int>(kernel::result(kernel::call<kernel::NR_FCHMOD>(fd, mode))); }

}  // extern "C"
