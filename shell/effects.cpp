// The game's sound effects: loaded once at start-up from the data folder's
// WAV files, and started for what each frame's events say happened. The
// sound listens to the match and never changes it.
#include "shell/effects.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/buttons.hpp"
#include "platform/sound.hpp"
#include "render/projection.hpp"
#include "render/render.hpp"
#include "shell/game.hpp"

namespace {

uint32_t little(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The longest effect is a second and a quarter, about 55 KB; a file far
// larger than any effect is not read.
constexpr off_t WAV_MOST_BYTES = off_t{1} << 20;

// A WAV file's samples, when it is 16-bit mono PCM at SOUND_RATE; otherwise
// what is wrong with it. Only a regular file is read: a FIFO or a device in
// its place would keep start-up waiting, or reading, for ever.
bool read_wav(const char* path, std::vector<int16_t>& samples, std::string& why) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return false;
    }
    struct stat st {};
    const bool stated = fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode) || st.st_size > WAV_MOST_BYTES) {
        why = !stated                       ? strerror(errno)
              : !S_ISREG(st.st_mode)        ? "not a regular file"
                                            : "larger than an effect may be (1 MiB)";
        close(fd);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (failed) {
        why = "cannot be read";
        return false;
    }
    bytes.resize(got);
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    bool have_format = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* head = bytes.data() + at;
        const size_t size = little(head + 4, 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body) {
            why = "cut short";
            return false;
        }
        if (memcmp(head, "fmt ", 4) == 0) {
            if (size < 16) {
                why = "its format chunk is cut short";
                return false;
            }
            const uint8_t* fmt = bytes.data() + body;
            if (little(fmt, 2) != 1 || little(fmt + 2, 2) != 1 || little(fmt + 4, 4) != SOUND_RATE ||
                little(fmt + 14, 2) != 16) {
                why = "not 16-bit mono PCM at " + std::to_string(SOUND_RATE) + " Hz";
                return false;
            }
            have_format = true;
        } else if (memcmp(head, "data", 4) == 0) {
            if (!have_format) {
                why = "its samples come before their format";
                return false;
            }
            if (size == 0 || size % 2 != 0) {
                why = size == 0 ? "no samples" : "an odd number of bytes of samples";
                return false;
            }
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<int16_t>(little(bytes.data() + body + 2 * i, 2));
            return true;
        }
        at = body + size + (size & 1);
    }
    why = have_format ? "no samples" : "cut short";
    return false;
}

// Where something is across the screen, as a stereo position.
int32_t pan_of(int32_t x, int32_t y) {
    const int32_t column = project_column(x, y);
    const int32_t c = column < 0 ? 0 : column > BACK_W - 1 ? BACK_W - 1 : column;
    return c * SOUND_PAN_RIGHT / (BACK_W - 1);
}

// A time on the game's clock from the match's first frame; a poll just
// before that frame (a replay's first) counts as at it.
uint32_t since_origin(const Game& g, uint32_t clock_ms) {
    const uint32_t d = clock_ms - g.sound_origin;
    return d > UINT32_MAX / 2 ? 0 : d;
}

// The files carry each effect's own loudness; most start at full gain.
void start(Game& g, Effect e, int32_t pan, uint32_t clock_ms, int32_t gain = SOUND_FULL_GAIN) {
    const int32_t sound = g.effect_sounds[effect_index(e)];
    if (sound >= 0) sound_play(sound, gain, pan, since_origin(g, clock_ms));
}

// A ground bounce is as loud as the ball comes down hard: the last little
// hops of a ball rolling away are only just heard.
constexpr int32_t LOUDEST_BOUNCE_VZ = 3000;
int32_t bounce_gain(int32_t vz) {
    const int32_t v = vz < 0 ? -vz : vz;
    const int32_t c = v > LOUDEST_BOUNCE_VZ ? LOUDEST_BOUNCE_VZ : v;
    return 40 + (SOUND_FULL_GAIN - 40) * c / LOUDEST_BOUNCE_VZ;
}

}  // namespace

void load_effects(Game& g) {
    for (int32_t& s : g.effect_sounds) s = -1;
    g.sound_word = 0;
    sound_set_volume(SOUND_DEFAULT_LEVEL, g.setup.start_muted);
    std::string why;
    if (!sound_open(why)) {
        if (!why.empty()) {
            fflush(stdout);
            fprintf(stderr, "%s: no sound (%s); the game plays on silently\n", g.setup.program, why.c_str());
        }
        return;
    }
    std::vector<int16_t> samples;
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        samples.clear();
        why.clear();
        const char* path = EFFECT_FILES[e];
        if (read_wav(path, samples, why))
            g.effect_sounds[e] = sound_load(samples.data(), static_cast<int32_t>(samples.size()), why);
        if (g.effect_sounds[e] < 0) {
            fflush(stdout);
            fprintf(stderr, "%s: the sound \"%s\": %s; it is not played\n", g.setup.program, path, why.c_str());
        }
    }
}

void play_frame_effects(Game& g) {
    const FrameEvents& e = g.events;
    const Ball& ball = g.match.ball;
    const int32_t pan = pan_of(ball.x, ball.y);
    const uint32_t now = g.input.now;
    if (e.served) start(g, Effect::serve, pan, now);
    for (int i = 0; i < e.strikes && i < 2; ++i) start(g, strike_effect(e.strike[i].lob, e.strike[i].speed), pan, now);
    if (e.ground_bounce) start(g, Effect::ground_bounce, pan, now, bounce_gain(ball.vz));
    if (e.wall_bounce) start(g, Effect::wall_bounce, pan, now);
    if (e.point_to)
        start(g, e.set_to ? Effect::set_won : e.game_to ? Effect::game_won : Effect::point_won, SOUND_PAN_CENTRE, now);
    for (int p = 0; p < 2; ++p) {
        if (!e.cpu_toggled[p]) continue;
        const Player& body = g.match.players[p];
        start(g, body.cpu_controlled ? Effect::to_computer : Effect::to_human,
              pan_of(body.center_x, (body.y_min + body.y_max) / 2), now);
    }
}

void play_effect(Game& g, Effect effect, uint32_t clock_ms) { start(g, effect, SOUND_PAN_CENTRE, clock_ms); }

void take_sound_buttons(Game& g, uint32_t word) {
    const uint32_t down = pad_bit(PAD_VOLUME_DOWN), up = pad_bit(PAD_VOLUME_UP);
    const uint32_t pressed = word & ~g.sound_word;
    g.sound_word = word;
    const uint32_t at = since_origin(g, g.poll_ms);
    if (pressed & down) sound_change_volume(-1, at);
    if (pressed & up) sound_change_volume(1, at);
    for (int32_t n = mute_presses(); n > 0; --n) sound_toggle_mute(at);
}
