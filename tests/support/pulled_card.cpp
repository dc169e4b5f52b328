// Preloaded into a program under test (LD_PRELOAD): the power goes at the
// PULLED_CARD_AT-th call that changes what a disk holds (a write, a push to
// the disk, a rename, an unlink, a change of mode or a lock): the process is
// killed before that call is made, as a pulled card or a flat battery stops
// the console, with everything before it done.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void step() {
    static long at = [] {
        const char* n = getenv("PULLED_CARD_AT");
        return n ? atol(n) : 0;
    }();
    static long made = 0;
    if (at > 0 && ++made == at) kill(getpid(), SIGKILL);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    step();
    return syscall(SYS_write, fd, buf, n);
}
int fsync(int fd) {
    step();
    return static_cast<int>(syscall(SYS_fsync, fd));
}
int fdatasync(int fd) {
    step();
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
int rename(const char* from, const char* to) {
    step();
    return static_cast<int>(syscall(SYS_rename, from, to));
}
int unlink(const char* path) {
    step();
    return static_cast<int>(syscall(SYS_unlink, path));
}
int fchmod(int fd, mode_t mode) {
    step();
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}
int flock(int fd, int operation) {
    step();
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

}  // extern "C"
