// The console: the pad's GPIO driver, the mapped framebuffer device and the
// menu launcher that takes the machine back.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/buttons.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"

int buttons_open() {
    int fd = open("/dev/GPIO", O_RDONLY);
    if (fd < 0) fprintf(stderr, "cannot open the button device /dev/GPIO: %s\n", strerror(errno));
    return fd;
}

void buttons_read(int fd, uint32_t* word) {
    // A failed read keeps the last word, which then counts as unchanged. A
    // device that fails (or a folder in its place) would leave the game
    // without buttons and without a word: it is said once.
    static bool said = false;
    uint32_t got = 0;
    const ssize_t n = read(fd, &got, 4);
    if (n == 4) {
        *word = got;
        return;
    }
    if (!said) {
        said = true;
        fprintf(stderr, "/dev/GPIO: the buttons cannot be read (%s); they count as unchanged\n",
                n < 0 ? strerror(errno) : "no whole word");
    }
}

int screen_open() {
    int fd = open("/dev/fb0", O_RDWR);
    if (fd < 0) fprintf(stderr, "cannot open the framebuffer /dev/fb0: %s\n", strerror(errno));
    return fd;
}

uint16_t* screen_map(int fd) {
    // A mapping longer than what stands behind it maps all the same, and the
    // first write past the end kills the game: the size is checked first,
    // with the framebuffer's own word where the device gives one.
    constexpr size_t SCREEN_BYTES = SCREEN_PIXELS * sizeof(uint16_t);
    fb_fix_screeninfo fix {};
    struct stat st {};
    uint64_t size = 0;
    bool known = true;
    if (ioctl(fd, FBIOGET_FSCREENINFO, &fix) == 0) size = fix.smem_len;
    else if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
    else known = false;
    if (known && size < SCREEN_BYTES) {
        fprintf(stderr,
                "the framebuffer /dev/fb0 holds %llu bytes, less than one screen (%d x %d pixels, %zu bytes)\n",
                static_cast<unsigned long long>(size), SCREEN_W, SCREEN_H, SCREEN_BYTES);
        return nullptr;
    }
    void* p = mmap(nullptr, SCREEN_BYTES, PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "cannot map the framebuffer /dev/fb0: %s\n", strerror(errno));
        return nullptr;
    }
    return static_cast<uint16_t*>(p);
}

// The display scans the mapped memory itself.
void screen_shown(Shown) {}
void screen_title(const char*) {}

void launcher_exec() {
    // The launcher replaces the process: whatever stdio still holds would be lost.
    fflush(nullptr);
    if (chdir("/usr/gp2x") != 0) {
        // The launcher may still run from elsewhere.
    }
    execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char*>(nullptr));
}

// The console plays matches; it has no playback keys.
PlaybackKeys playback_keys() { return PlaybackKeys{}; }

// Its pad has volume buttons, and no mute key.
int32_t mute_presses() { return 0; }
