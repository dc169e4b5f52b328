// The console: the pad's GPIO driver, the mapped framebuffer device, SDL's
// millisecond timer, and the menu launcher that takes the machine back.
#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/buttons.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"

int buttons_open() {
    int fd = open("/dev/GPIO", O_RDONLY);
    if (fd < 0) perror("/dev/GPIO");
    return fd;
}

void buttons_read(int fd, uint32_t* word) {
    ssize_t n = read(fd, word, 4);
    (void)n;  // a failed read keeps the last word, which then counts as unchanged
}

int screen_open() {
    int fd = open("/dev/fb0", O_RDWR);
    if (fd < 0) perror("/dev/fb0");
    return fd;
}

uint16_t* screen_map(int fd) {
    void* p = mmap(nullptr, SCREEN_PIXELS * sizeof(uint16_t), PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        perror("/dev/fb0");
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
