// The machine's sound: short effects, each started at a gain and a stereo
// position and mixed with whatever else is sounding. Every machine mixes by
// the rules below, so that the headless machine's offline mix is what a
// window or the console plays: SOUND_VOICES voices, an effect taking the
// first one that is silent (none silent: the effect is not played), each
// voice panned, then scaled by its volume and added to the others in voice
// order, clipped to 16 bits at every addition (SDL_mixer's own rule).
//
// Sound never fails a game: a machine without it says why once, and plays on.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t SOUND_RATE = 22050;          // every effect: 16-bit mono at this rate
constexpr int SOUND_VOICES = 8;
constexpr int32_t SOUND_FULL_GAIN = 128;       // an effect's gain, and a voice's volume, at full

// The player's volume, 0 (silent) to SOUND_LEVELS, about 3 dB a step.
constexpr int32_t SOUND_LEVELS = 10;
constexpr int32_t SOUND_DEFAULT_LEVEL = 8;
constexpr int32_t sound_level_gain(int32_t level) {
    constexpr int32_t GAINS[SOUND_LEVELS + 1] = {0, 6, 8, 11, 16, 23, 32, 45, 64, 91, 128};
    return GAINS[level < 0 ? 0 : level > SOUND_LEVELS ? SOUND_LEVELS : level];
}

// A voice's volume: the effect's gain at the player's volume, or nothing
// while the sound is muted.
constexpr int32_t voice_volume(int32_t gain, int32_t level, bool muted) {
    return muted ? 0 : gain * sound_level_gain(level) / SOUND_FULL_GAIN;
}

// Stereo positions run from 0 (all left) through SOUND_PAN_CENTRE to
// SOUND_PAN_RIGHT (all right). Each side's gain (0 to 256, in 256ths)
// follows a quarter sine, so that an effect is as loud wherever it is: sin(a)
// for a quarter turn in 128 steps, by Bhaskara's rational approximation in
// integers (within 0.2 %).
constexpr int32_t SOUND_PAN_RIGHT = 128, SOUND_PAN_CENTRE = 64;
constexpr int32_t quarter_sine_256(int32_t step) {   // step 0..128
    const int32_t p = step * (256 - step);
    return (256 * 4 * p + (81920 - p) / 2) / (81920 - p);
}
struct PanGains {
    int32_t left, right;
};
constexpr PanGains pan_gains(int32_t pan) {
    const int32_t p = pan < 0 ? 0 : pan > SOUND_PAN_RIGHT ? SOUND_PAN_RIGHT : pan;
    return PanGains{quarter_sine_256(SOUND_PAN_RIGHT - p), quarter_sine_256(p)};
}

// An effect's mono samples laid out as a voice plays them: left and right
// interleaved, each side at its pan gain. A live machine does this as the
// effect starts, so it is a multiply and a shift a sample (toward minus
// infinity, as >> of a negative number goes).
inline void pan_samples(const int16_t* mono, int32_t count, PanGains gains, int16_t* stereo) {
    for (int32_t i = 0; i < count; ++i) {
        stereo[2 * i] = static_cast<int16_t>((mono[i] * gains.left) >> 8);
        stereo[2 * i + 1] = static_cast<int16_t>((mono[i] * gains.right) >> 8);
    }
}

// One voice's sample added to the mix.
inline int16_t mix_sample(int16_t mix, int16_t sample, int32_t volume) {
    const int32_t sum = mix + sample * volume / SOUND_FULL_GAIN;
    return static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Before sound_open: the player's volume and whether it starts muted.
void sound_set_volume(int32_t level, bool muted);
// Opens the sound device. False when there is none: why says what failed,
// or is empty when this machine has no sound at all (nothing failed).
bool sound_open(std::string& why);
// An effect from its samples (copied); its number, or -1 with why.
int32_t sound_load(const int16_t* samples, int32_t count, std::string& why);
// Starts an effect at a gain (0 to SOUND_FULL_GAIN) and a stereo position.
// at_ms is the game's clock since its match began: live machines start the
// effect now, the offline mixer places it at that time.
void sound_play(int32_t effect, int32_t gain, int32_t pan, uint32_t at_ms);
// The player's volume a few steps up or down (kept within 0 and
// SOUND_LEVELS), and muting, from at_ms on; sounding effects follow at once.
void sound_change_volume(int32_t steps, uint32_t at_ms);
void sound_toggle_mute(uint32_t at_ms);
// Feeds a device that the game's own loop keeps playing (the console's,
// which has no mixing thread): as much as it should hold now, never waiting
// on it. Called after every frame's effects and at every poll of the help
// screen; a machine that mixes by itself does nothing.
void sound_feed();
// At the end of the game: a live machine stops at once (the program is
// ending); the offline mix keeps every effect to its end and is written.
// False when that mix could not be written (said on standard error).
bool sound_close();
