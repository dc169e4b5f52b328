#include "platform/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether fd is still the file called name (a program that took it for an
// abandoned temporary may have removed the name meanwhile).
bool still_named(int fd, const char* name) {
    struct stat st {}, named {};
    return fstat(fd, &st) == 0 && lstat(name, &named) == 0 && st.st_dev == named.st_dev &&
           st.st_ino == named.st_ino;
}

bool six_random(const char* s) {
    if (strlen(s) != 6) return false;
    for (const char* c = s; *c; ++c)
        if (!isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

}  // namespace

bool OutputFile::open(const std::string& final_name) {
    discard();
    final_ = final_name;
    for (int attempt = 0; attempt < 4; ++attempt) {
        temporary_ = final_name + OUTPUT_TEMPORARY_MARK + "XXXXXX";
        const int fd = mkstemp(temporary_.data());
        if (fd < 0) {
            temporary_.clear();
            return false;
        }
        // Locked for as long as it is written, so that nobody takes it for an
        // abandoned one; without locks on this filesystem nobody removes it
        // either.
        if (flock(fd, LOCK_EX) != 0 || still_named(fd, temporary_.c_str())) {
            // mkstemp makes it for its owner alone.
            const mode_t mask = umask(0);
            umask(mask);
            if (fchmod(fd, 0666 & ~mask) == 0) {
                fd_ = fd;
                return true;
            }
            const int saved = errno;
            unlink(temporary_.c_str());
            close(fd);
            temporary_.clear();
            errno = saved;
            return false;
        }
        // Removed as abandoned in the moment before the lock: make another.
        close(fd);
    }
    temporary_.clear();
    errno = EAGAIN;
    return false;
}

bool OutputFile::write(const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool OutputFile::commit(const char* remove_first) {
    bool ok = fsync(fd_) == 0;
    if (ok && remove_first && unlink(remove_first) != 0 && errno != ENOENT) ok = false;
    // Renamed while still locked: the lock goes with the last close.
    ok = ok && rename(temporary_.c_str(), final_.c_str()) == 0;
    return finish(ok);
}

bool OutputFile::commit_as_new() {
    bool ok = fsync(fd_) == 0;
    // A new link fails where the name is taken, as an exclusive create does.
    // Where the filesystem makes no links (FAT) the name is looked at first.
    if (ok && link(temporary_.c_str(), final_.c_str()) != 0) {
        struct stat st {};
        if (errno == EEXIST) {
            ok = false;
        } else if (lstat(final_.c_str(), &st) == 0) {
            errno = EEXIST;
            ok = false;
        } else {
            ok = errno == ENOENT && rename(temporary_.c_str(), final_.c_str()) == 0;
        }
    }
    // Linked or renamed, the temporary's name goes; the file stays.
    if (ok) unlink(temporary_.c_str());
    return finish(ok);
}

bool OutputFile::finish(bool placed) {
    const int saved = errno;
    if (!placed) unlink(temporary_.c_str());
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    temporary_.clear();
    if (!closed && placed) return false;
    errno = saved;
    return placed;
}

void OutputFile::discard() {
    if (fd_ < 0) return;
    const int saved = errno;
    unlink(temporary_.c_str());
    close(fd_);
    fd_ = -1;
    temporary_.clear();
    errno = saved;
}

bool write_whole_file(const std::string& final_name, const void* bytes, size_t n, bool replace) {
    OutputFile out;
    if (!out.open(final_name) || !out.write(bytes, n)) return false;
    return replace ? out.commit() : out.commit_as_new();
}

bool is_temporary_of(const char* name, const char* final_name) {
    const size_t n = strlen(final_name);
    return strncmp(name, final_name, n) == 0 &&
           strncmp(name + n, OUTPUT_TEMPORARY_MARK, sizeof OUTPUT_TEMPORARY_MARK - 1) == 0 &&
           six_random(name + n + sizeof OUTPUT_TEMPORARY_MARK - 1);
}

void remove_abandoned_temporary(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, name))
        unlink(name);
    close(fd);
}
