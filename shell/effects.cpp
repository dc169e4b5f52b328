// The game's sound effects: loaded once at start-up from the data folder's
// WAV files, and started for what each frame's events say happened. The
// sound listens to the match and never changes it.
#include "shell/effects.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/buttons.hpp"
#include "platform/sound.hpp"
#include "platform/wav.hpp"
#include "render/projection.hpp"
#include "render/render.hpp"
#include "shell/frame_record.hpp"
#include "sim/match_state.hpp"

namespace {

// Where something is across the screen, as a stereo position.
int32_t pan_of(int32_t x, int32_t y) {
    const int32_t column = project_column(x, y);
    const int32_t c = column < 0 ? 0 : column > BACK_W - 1 ? BACK_W - 1 : column;
    return c * SOUND_PAN_RIGHT / (BACK_W - 1);
}

// A time on the game's clock from the match's first frame; a poll just
// before that frame (a replay's first) counts as at it.
uint32_t since_origin(const EffectPlayer& sound, uint32_t clock_ms) {
    const uint32_t d = clock_ms - sound.origin;
    return d > UINT32_MAX / 2 ? 0 : d;
}

// The files carry each effect's own loudness; most start at full gain.
void start(EffectPlayer& sound, Effect e, int32_t pan, uint32_t clock_ms, int32_t gain = SOUND_FULL_GAIN) {
    const int32_t effect = sound.sounds[effect_index(e)];
    if (effect >= 0) sound_play(effect, gain, pan, since_origin(sound, clock_ms));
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

void load_effects(EffectPlayer& sound, const char* program, bool muted) {
    for (int32_t& s : sound.sounds) s = -1;
    sound.volume_word = 0;
    sound_set_volume(SOUND_DEFAULT_LEVEL, muted);
    std::string why;
    if (!sound_open(why)) {
        if (!why.empty()) {
            fflush(stdout);
            fprintf(stderr, "%s: no sound (%s); the game plays on silently\n", program, why.c_str());
        }
        return;
    }
    std::vector<int16_t> samples;
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        samples.clear();
        why.clear();
        const char* path = EFFECT_FILES[e];
        if (read_wav(path, SOUND_RATE, samples, why))
            sound.sounds[e] = sound_load(samples.data(), static_cast<int32_t>(samples.size()), why);
        if (sound.sounds[e] < 0) {
            fflush(stdout);
            fprintf(stderr, "%s: the sound \"%s\": %s; it is not played\n", program, path, why.c_str());
        }
    }
}

void play_frame_effects(EffectPlayer& sound, const FrameRecord& frame, const MatchState& match) {
    const FrameEvents& e = frame.events;
    const Ball& ball = match.ball;
    const int32_t pan = pan_of(ball.x, ball.y);
    const uint32_t now = frame.input.now;
    if (e.served) start(sound, Effect::serve, pan, now);
    for (int i = 0; i < e.strikes && i < 2; ++i)
        start(sound, strike_effect(e.strike[i].lob, e.strike[i].speed), pan, now);
    if (e.ground_bounce) start(sound, Effect::ground_bounce, pan, now, bounce_gain(ball.vz));
    if (e.wall_bounce) start(sound, Effect::wall_bounce, pan, now);
    if (e.point_to)
        start(sound, e.set_to ? Effect::set_won : e.game_to ? Effect::game_won : Effect::point_won,
              SOUND_PAN_CENTRE, now);
    for (int p = 0; p < 2; ++p) {
        if (!e.cpu_toggled[p]) continue;
        const Player& body = match.players[p];
        start(sound, body.cpu_controlled ? Effect::to_computer : Effect::to_human,
              pan_of(body.center_x, (body.y_min + body.y_max) / 2), now);
    }
    sound_feed();
}

void play_effect(EffectPlayer& sound, Effect effect, uint32_t clock_ms) {
    start(sound, effect, SOUND_PAN_CENTRE, clock_ms);
}

void take_sound_buttons(EffectPlayer& sound, uint32_t word, uint32_t clock_ms) {
    const uint32_t down = pad_bit(PAD_VOLUME_DOWN), up = pad_bit(PAD_VOLUME_UP);
    const uint32_t pressed = word & ~sound.volume_word;
    sound.volume_word = word;
    const uint32_t at = since_origin(sound, clock_ms);
    if (pressed & down) sound_change_volume(-1, at);
    if (pressed & up) sound_change_volume(1, at);
    for (int32_t n = mute_presses(); n > 0; --n) sound_toggle_mute(at);
}
