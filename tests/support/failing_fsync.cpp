// Preloaded into a program under test (LD_PRELOAD): every fsync and
// fdatasync fails the way a disk that cannot keep what was written makes it
// fail, after the writes themselves went through.
#include <unistd.h>

#include <cerrno>

extern "C" int fsync(int) {
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int) {
    errno = EIO;
    return -1;
}
