// A folder's names through getdents: the kernel's records of one read are
// taken one at a time.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/console_system/kernel.hpp"

struct console_dir {
    int fd;
    int len, at;                  // bytes of the last read, and the next record's offset
    dirent entry;
    alignas(8) uint8_t buf[2048];
};

namespace {

// struct linux_dirent as getdents gives it.
struct KernelDirent {
    unsigned long ino;
    unsigned long off;
    unsigned short reclen;
    char name[1];
};

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = static_cast<DIR*>(malloc(sizeof(DIR)));
    if (!dir) {
        close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    dir->fd = fd;
    dir->len = dir->at = 0;
    return dir;
}

dirent* readdir(DIR* dir) {
    if (dir->at >= dir->len) {
        const long n = kernel::call<kernel::NR_GETDENTS>(dir->fd, reinterpret_cast<long>(dir->buf), sizeof dir->buf);
        if (kernel::failed(n)) {
            kernel::fail(n);
            return nullptr;
        }
        if (n == 0) return nullptr;
        dir->len = static_cast<int>(n);
        dir->at = 0;
    }
    const KernelDirent* k = reinterpret_cast<const KernelDirent*>(dir->buf + dir->at);
    dir->at += k->reclen;
    dir->entry.d_ino = k->ino;
    const size_t room = k->reclen - offsetof(KernelDirent, name);
    const size_t n = strnlen(k->name, room < sizeof dir->entry.d_name ? room : sizeof dir->entry.d_name - 1);
    memcpy(dir->entry.d_name, k->name, n);
    dir->entry.d_name[n] = '\0';
    return &dir->entry;
}

int closedir(DIR* dir) {
    const int r = close(dir->fd);
    free(dir);
    return r;
}

}  // extern "C"
