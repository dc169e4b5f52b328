// The console's sound: its OSS device /dev/dsp, 16-bit stereo at
// SOUND_RATE in small fragments. The game's own loop feeds it (sound_feed,
// once a frame and at every poll of the help screen): the voices are mixed
// in software by the rules every mixer of the game follows, as much as keeps
// a few fragments queued, and written without ever waiting on the device.
//
// A device that does not answer the sound requests (a file standing in for
// it) takes the stream as it is, as fast as the clock says it plays.
#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sound.hpp"
#include "platform/voice_mix.hpp"

namespace {

constexpr const char* DEVICE = "/dev/dsp";
constexpr int32_t FRAME_BYTES = 4;                 // a stereo sample
// 16 fragments of 512 bytes (5.8 ms each); about 40 ms is kept queued, more
// than a frame and its wait, so that the device never runs dry between two
// feeds, and little enough that an effect is heard with its frame.
constexpr int FRAGMENT_LOG2 = 9, FRAGMENTS = 16;
constexpr int32_t QUEUED_FRAMES = SOUND_RATE * 40 / 1000;
constexpr int32_t CHUNK_FRAMES = 1024;            // the most mixed in one go

int fd = -1;
bool answers = false;            // the device says how much it holds
VoiceMix voices;
std::vector<std::vector<int16_t>> effects;
int16_t chunk[CHUNK_FRAMES * 2];
int32_t pending_from = 0, pending_to = 0;        // bytes of chunk still to write
// A device that does not answer: the stream's start on the clock, and the
// samples written since.
int64_t started_us = 0, written_frames = 0;

int64_t now_us() {
    timeval tv {};
    gettimeofday(&tv, nullptr);
    return int64_t{tv.tv_sec} * 1000000 + tv.tv_usec;
}

// One request of the device; false with why when the device refuses it.
// A device that knows no sound requests at all is a stand-in (ENOTTY).
bool ask(unsigned long request, int value, int& got, const char* what, std::string& why) {
    got = value;
    if (ioctl(fd, request, &got) == 0) {
        answers = true;
        return true;
    }
    if (errno == ENOTTY || errno == EINVAL) {
        got = value;
        return true;
    }
    why = std::string(DEVICE) + ": " + what + ": " + strerror(errno);
    return false;
}

bool set_up(std::string& why) {
    int got = 0;
    if (!ask(SNDCTL_DSP_SETFRAGMENT, (FRAGMENTS << 16) | FRAGMENT_LOG2, got, "fragments", why)) return false;
    if (!ask(SNDCTL_DSP_SETFMT, AFMT_S16_LE, got, "sample format", why)) return false;
    if (got != AFMT_S16_LE) {
        why = std::string(DEVICE) + " does not play 16-bit samples";
        return false;
    }
    if (!ask(SNDCTL_DSP_CHANNELS, 2, got, "channels", why)) return false;
    if (got != 2) {
        why = std::string(DEVICE) + " plays " + std::to_string(got) + " channels, not 2";
        return false;
    }
    if (!ask(SNDCTL_DSP_SPEED, SOUND_RATE, got, "rate", why)) return false;
    // Within a few tenths of a percent is the device's own rounding.
    if (got < SOUND_RATE * 997 / 1000 || got > SOUND_RATE * 1003 / 1000) {
        why = std::string(DEVICE) + " plays at " + std::to_string(got) + " Hz, not " + std::to_string(SOUND_RATE);
        return false;
    }
    return true;
}

// Writes what is left of the chunk; false when the device takes no more now.
bool write_pending() {
    while (pending_from < pending_to) {
        const ssize_t n = write(fd, reinterpret_cast<const uint8_t*>(chunk) + pending_from,
                                static_cast<size_t>(pending_to - pending_from));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_from += static_cast<int32_t>(n);
    }
    return true;
}

// How many stereo samples the device should be given now.
int32_t frames_wanted() {
    if (answers) {
        audio_buf_info info {};
        if (ioctl(fd, SNDCTL_DSP_GETOSPACE, &info) != 0) return 0;
        const int32_t queued = (info.fragstotal * info.fragsize - info.bytes) / FRAME_BYTES;
        const int32_t want = QUEUED_FRAMES - queued;
        return std::clamp(want, int32_t{0}, static_cast<int32_t>(info.bytes / FRAME_BYTES));
    }
    if (started_us == 0) started_us = now_us();
    const int64_t due = (now_us() - started_us) * SOUND_RATE / 1000000 + QUEUED_FRAMES;
    return static_cast<int32_t>(std::clamp(due - written_frames, int64_t{0}, int64_t{SOUND_RATE}));
}

}  // namespace

void sound_set_volume(int32_t level, bool muted) {
    voices.level = std::clamp(level, int32_t{0}, SOUND_LEVELS);
    voices.muted = muted;
}

bool sound_open(std::string& why) {
    fd = open(DEVICE, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string(DEVICE) + ": " + strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !set_up(why)) {
        if (why.empty()) why = std::string(DEVICE) + " is not a sound device";
        close(fd);
        fd = -1;
        return false;
    }
    return true;
}

int32_t sound_load(const int16_t* samples, int32_t count, std::string& why) {
    if (fd < 0) {
        why = "no sound device";
        return -1;
    }
    effects.emplace_back(samples, samples + count);
    return static_cast<int32_t>(effects.size() - 1);
}

void sound_play(int32_t effect, int32_t gain, int32_t pan, uint32_t) {
    if (fd < 0 || effect < 0 || effect >= static_cast<int32_t>(effects.size())) return;
    const std::vector<int16_t>& mono = effects[static_cast<size_t>(effect)];
    mix_start(voices, mono.data(), static_cast<int32_t>(mono.size()), gain, pan);
}

void sound_change_volume(int32_t steps, uint32_t) { mix_change_volume(voices, steps); }

void sound_toggle_mute(uint32_t) { voices.muted = !voices.muted; }

void sound_feed() {
    if (fd < 0) return;
    if (!write_pending()) return;
    for (int32_t want = frames_wanted(); want > 0;) {
        const int32_t n = std::min(want, CHUNK_FRAMES);
        mix_samples(voices, chunk, n);
        pending_from = 0;
        pending_to = n * FRAME_BYTES;
        written_frames += n;
        want -= n;
        if (!write_pending()) return;
    }
}

bool sound_close() {
    if (fd < 0) return true;
    close(fd);
    fd = -1;
    return true;
}
