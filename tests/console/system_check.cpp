// The console's system layer checked on its own, in the console's build and
// under qemu-arm (scripts/console --check): the C library's calls as the
// game makes them, answered as a Linux system's C library answers them.
//
//   console-system-check FOLDER
//
// FOLDER holds an empty folder files/ to work in, and links/ with a folder
// target/ and a symbolic link link to it (made by the caller: the game
// makes no symbolic links, so the layer has no call for them).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/console_system/system.hpp"

namespace {

// Compares C library calls with answers known beforehand or worked out by plain loops, and counts
// the outcomes in two globals. check records a result and goes on, and main turns the counts into
// a summary and an exit status. The file checks build on each other, since later ones use names
// that earlier ones made. files has to run before paths, which changes the current folder, so that
// a relative FOLDER would no longer lead to the same place.
int failures = 0, checks = 0;

void check(bool ok, const std::string& what) {
    ++checks;
    if (ok) return;
    ++failures;
    fprintf(stderr, "FAILED: %s\n", what.c_str());
}

std::string str(long long v) { return std::to_string(v); }

// memcpy, memmove and memset against byte loops, at every alignment of
// both ends and across the lengths where their word and block loops start.
void copies() {
    // The longest case ends at 7 + 4099 = 4106, which leaves bytes behind it where a write past
    // the end would show.
    std::vector<uint8_t> src(4200), dst(4200), want(4200);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1000, 4099};
    int bad = 0;
    for (size_t s = 0; s < 8; ++s) {
        for (size_t d = 0; d < 8; ++d) {
            for (size_t n : lengths) {
                // The whole buffer is compared, so the 0xEE filler also catches stray writes
                // before d and after d + n.
                std::fill(dst.begin(), dst.end(), 0xEE);
                want = dst;
                for (size_t i = 0; i < n; ++i) want[d + i] = src[s + i];
                memcpy(dst.data() + d, src.data() + s, n);
                bad += dst != want;
                std::fill(dst.begin(), dst.end(), 0xEE);
                // Outside these n bytes want still holds 0xEE from the memcpy round, so it needs
                // no refill.
                for (size_t i = 0; i < n; ++i) want[d + i] = static_cast<uint8_t>(0x5A);
                memset(dst.data() + d, 0x5A, n);
                bad += dst != want;
            }
        }
    }
    check(bad == 0, "memcpy and memset agree with byte loops at every alignment (" + str(bad) + " differ)");
    bad = 0;
    // Overlapping ranges need opposite copy directions for negative and positive shifts, so both
    // signs are tried.
    for (int shift : {-9, -5, -4, -3, -1, 1, 3, 4, 5, 9, 33}) {
        for (size_t n : lengths) {
            if (n + 40 > src.size()) continue;
            // With 40 bytes on either side, shifts from -9 to 33 keep the moved block between
            // bytes 31 and n + 73 of the n + 80.
            std::vector<uint8_t> buf(src.begin(), src.begin() + static_cast<long>(n) + 80);
            std::vector<uint8_t> ref = buf;
            const size_t from = 40, to = static_cast<size_t>(40 + shift);
            // The expected bytes go through a separate copy, so the overlap can't disturb them.
            std::vector<uint8_t> moved(ref.begin() + static_cast<long>(from), ref.begin() + static_cast<long>(from + n));
            std::copy(moved.begin(), moved.end(), ref.begin() + static_cast<long>(to));
            memmove(buf.data() + to, buf.data() + from, n);
            bad += buf != ref;
        }
    }
    check(bad == 0, "memmove of overlapping buffers either way (" + str(bad) + " differ)");
}

// dir has to start empty: the O_EXCL open needs a to be absent, and the readdir check names the
// exact contents.
void files(const std::string& dir) {
    const std::string a = dir + "/a", b = dir + "/b", sub = dir + "/sub";
    // Cleared before a call that should fail, since an error number left from an earlier failure
    // could pass for the right one.
    errno = 0;
    check(open((dir + "/none").c_str(), O_RDONLY) == -1 && errno == ENOENT, "a missing file is ENOENT");
    check(strcmp(strerror(ENOENT), "No such file or directory") == 0, "ENOENT's text");
    errno = 0;
    check(open(dir.c_str(), O_WRONLY) == -1 && errno == EISDIR, "a folder opened to write is EISDIR");
    errno = 0;
    check(open((dir + "/" + std::string(300, 'x')).c_str(), O_RDONLY) == -1 && errno == ENAMETOOLONG,
          "a name too long is ENAMETOOLONG (numbered apart from the kernel's)");

    const int fd = open(a.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    check(fd >= 0, "a new file is made");
    check(write(fd, "hello, console", 14) == 14, "it is written");
    errno = 0;
    check(open(a.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644) == -1 && errno == EEXIST, "O_EXCL refuses it again");
    check(fcntl(fd, F_GETFD) == FD_CLOEXEC, "O_CLOEXEC marks the descriptor");
    check(fsync(fd) == 0 && fdatasync(fd) == 0, "it is pushed to the disk");
    struct stat st {};
    check(fstat(fd, &st) == 0 && st.st_size == 14 && S_ISREG(st.st_mode), "fstat gives its size and type");
    check(close(fd) == 0, "it is closed");
    // umask(022) returns the mask that a was created under while setting the new one: an old mask
    // of 077 would turn 0644 into 0600. It is skipped if stat fails or the size differs, so the
    // next statement sets 022 in any case.
    check(stat(a.c_str(), &st) == 0 && st.st_size == 14 && (st.st_mode & 0777) == (0644 & ~umask(022)),
          "stat gives its size and mode");
    umask(022);
    check(lstat(a.c_str(), &st) == 0 && S_ISREG(st.st_mode), "lstat likewise");

    const int rd = open(a.c_str(), O_RDONLY);
    char text[32] = {};
    // Seven bytes remain from offset 7, so the read stops short of the 32 asked for, and the
    // zeroed array ends the string for strcmp.
    check(lseek(rd, 7, SEEK_SET) == 7 && read(rd, text, sizeof text) == 7 && strcmp(text, "console") == 0,
          "lseek and read");
    check(lseek(rd, 0, SEEK_END) == 14, "lseek to the end");
    close(rd);

    check(rename(a.c_str(), b.c_str()) == 0 && access(b.c_str(), R_OK) == 0 && access(a.c_str(), F_OK) != 0,
          "rename");
    struct stat linked {};
    // A second name shares the inode number and raises the link count to 2; a copy would do
    // neither.
    check(link(b.c_str(), a.c_str()) == 0 && stat(a.c_str(), &linked) == 0 && stat(b.c_str(), &st) == 0 &&
              linked.st_ino == st.st_ino && st.st_nlink == 2,
          "link gives the file a second name");
    errno = 0;
    check(link(b.c_str(), a.c_str()) == -1 && errno == EEXIST && unlink(a.c_str()) == 0, "link refuses a name taken");
    check(mkdir(sub.c_str(), 0755) == 0 && stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode), "mkdir");
    // A set, because readdir promises no order. If opendir fails it stays empty and the check
    // fails.
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    check(names == std::set<std::string>{".", "..", "b", "sub"}, "readdir lists the folder");

    char temp[PATH_MAX];
    // mkstemp writes the chosen name over the X's, so temp must be writable and serves the later
    // open and unlink.
    snprintf(temp, sizeof temp, "%s/t.tmp-XXXXXX", dir.c_str());
    const int t = mkstemp(temp);
    check(t >= 0 && flock(t, LOCK_EX | LOCK_NB) == 0 && fchmod(t, 0644) == 0, "mkstemp, flock and fchmod");
    // A flock lock belongs to the open file, not the process, so a second open conflicts even
    // here. Without LOCK_NB the call would wait forever.
    const int again = open(temp, O_RDONLY);
    errno = 0;
    check(flock(again, LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK, "a second lock on it is refused");
    close(again);
    close(t);
    check(unlink(temp) == 0 && unlink(b.c_str()) == 0 && rmdir(sub.c_str()) == 0, "unlink and rmdir");

    // Streams: opened, written, and pushed out by fflush(NULL) as glibc does.
    FILE* f = fopen(a.c_str(), "w");
    check(f && fprintf(f, "%lld %" PRIu64 " %08" PRIx32 " %5.2f|%-3d|", 1234567890123LL,
                       UINT64_C(18446744073709551615), UINT32_C(0xBEEF), 3.14159, -7) > 0,
          "fprintf of long long and fixed-width formats");
    check(fflush(nullptr) == 0, "fflush(NULL)");
    char back[96] = {};
    // Read through a second descriptor while f is still open, so the text can't have come from
    // fclose.
    const int r = open(a.c_str(), O_RDONLY);
    check(read(r, back, sizeof back - 1) > 0 && strcmp(back, "1234567890123 18446744073709551615 0000beef  3.14|-7 |") == 0,
          std::string("fflush(NULL) pushed an open stream out, as printed: ") + back);
    close(r);
    fclose(f);
    unlink(a.c_str());
}

void paths(const std::string& dir) {
    char real[PATH_MAX];
    check(chdir(dir.c_str()) == 0, "chdir");
    char here[PATH_MAX];
    check(getcwd(here, sizeof here) && realpath(".", real) && strcmp(here, real) == 0, "realpath of . is getcwd");
    mkdir("x", 0755);
    check(realpath("x/../x/./", real) && std::string(real) == std::string(here) + "/x", "realpath of x/../x/./");
    errno = 0;
    check(!realpath("x/none/y", real) && errno == ENOENT, "realpath through a missing folder is ENOENT");
    rmdir("x");
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the length and just those six bytes are compared.
    check(readlink("links/link", target, sizeof target) == 6 && memcmp(target, "target", 6) == 0, "readlink");
    // The link leads to its neighbour target, so .. from there is links again, and the second link
    // is then followed too.
    check(realpath("links/link/../link/", real) && std::string(real) == std::string(here) + "/links/target",
          "realpath follows a link");
}

void clock_and_heap() {
    timeval t0 {}, t1 {};
    gettimeofday(&t0, nullptr);
    const timespec twenty{0, 20 * 1000 * 1000};
    check(nanosleep(&twenty, nullptr) == 0, "nanosleep");
    gettimeofday(&t1, nullptr);
    // Seconds are joined in before comparing: 5 s 990000 us to 6 s 11000 us is 1000000 - 979000 =
    // 21000.
    const long long us = (t1.tv_sec - t0.tv_sec) * 1000000LL + (t1.tv_usec - t0.tv_usec);
    // A sleep that isn't interrupted may not end early, so the lower limit is exact; the upper one
    // leaves room for a busy host.
    check(us >= 20000 && us < 2000000, "nanosleep sleeps 20 ms by gettimeofday (" + str(us) + " us)");
    check(time(nullptr) >= t0.tv_sec, "time");

    // Taken first to show that the peak doesn't fall. The 3145728 bytes are held at once, so the
    // peak must reach that whatever was used earlier.
    const size_t before = console_heap_peak();
    void* big = malloc(3 << 20);
    check(big != nullptr, "3 MB from the heap");
    memset(big, 1, 3 << 20);
    check(console_heap_peak() >= (3 << 20) && console_heap_peak() >= before,
          "the peak heap counts them (" + str(static_cast<long long>(before)) + " then " +
              str(static_cast<long long>(console_heap_peak())) + ")");
    free(big);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: console-system-check FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    copies();
    files(dir + "/files");
    paths(dir);
    clock_and_heap();
    printf("system layer: %d checks, %d failed\n", checks, failures);
    // The count itself isn't returned: an exit status keeps eight bits, so 256 failures would read
    // as success.
    return failures ? 1 : 0;
}
