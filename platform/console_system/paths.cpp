// realpath: a path made absolute, with ".", ".." and every symbolic link
// taken out, one name at a time as the C library of a Linux system does it
// (the kernel has no call that does it whole).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MOST_LINKS = 40;   // as Linux's ELOOP

// The path so far (absolute, no trailing slash but for the root) with one
// more name; false when it would not fit.
bool append(char* out, size_t& len, const char* name, size_t n) {
    if (len + 1 + n >= PATH_MAX) return false;
    if (len > 1) out[len++] = '/';
    memcpy(out + len, name, n);
    len += n;
    out[len] = '\0';
    return true;
}

}  // namespace

extern "C" char* realpath(const char* path, char* resolved) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    if (!*path) {
        errno = ENOENT;
        return nullptr;
    }
    char out[PATH_MAX];
    // What is still to be walked: the path, with each link's target put in
    // front of the rest as it is met.
    char todo[PATH_MAX];
    if (strlen(path) >= sizeof todo) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    strcpy(todo, path);
    size_t len = 0;
    if (todo[0] == '/') {
        strcpy(out, "/");
        len = 1;
    } else {
        if (!getcwd(out, sizeof out)) return nullptr;
        len = strlen(out);
    }
    int links = 0;
    size_t at = 0;
    while (todo[at]) {
        while (todo[at] == '/') ++at;
        if (!todo[at]) break;
        const size_t start = at;
        while (todo[at] && todo[at] != '/') ++at;
        const size_t n = at - start;
        const char* name = todo + start;
        if (n == 1 && name[0] == '.') continue;
        if (n == 2 && name[0] == '.' && name[1] == '.') {
            while (len > 1 && out[len - 1] != '/') --len;
            if (len > 1) --len;
            out[len] = '\0';
            continue;
        }
        const size_t before = len;
        if (!append(out, len, name, n)) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        struct stat st {};
        if (lstat(out, &st) != 0) return nullptr;
        if (S_ISLNK(st.st_mode)) {
            if (++links > MOST_LINKS) {
                errno = ELOOP;
                return nullptr;
            }
            char target[PATH_MAX];
            const ssize_t t = readlink(out, target, sizeof target - 1);
            if (t < 0) return nullptr;
            const size_t rest = strlen(todo + at);
            if (static_cast<size_t>(t) + rest + 1 >= sizeof todo) {
                errno = ENAMETOOLONG;
                return nullptr;
            }
            // The target, then what followed the link's name.
            memmove(todo + t, todo + at, rest + 1);
            memcpy(todo, target, static_cast<size_t>(t));
            at = 0;
            if (target[0] == '/') {
                strcpy(out, "/");
                len = 1;
            } else {
                len = before;
                out[len] = '\0';
            }
        } else if (todo[at] == '/' && !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return nullptr;
        }
    }
    if (!resolved) {
        resolved = static_cast<char*>(malloc(len + 1));
        if (!resolved) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    memcpy(resolved, out, len + 1);
    return resolved;
}
