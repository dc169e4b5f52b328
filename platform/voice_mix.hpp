// The game's voices mixed in software, by the rules of platform/sound.hpp:
// an effect takes the first silent voice, and each output sample adds every
// sounding voice's panned sample at its volume, in voice order, clipped at
// every addition. The offline mix and the console's own device both play
// through this; SDL_mixer follows the same rules in its own code.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/sound.hpp"

struct MixVoice {
    const int16_t* mono = nullptr;   // null: silent
    int32_t length = 0, at = 0;      // the effect's samples, and the next one
    PanGains gains{};
    int32_t gain = 0;
};

struct VoiceMix {
    MixVoice voices[SOUND_VOICES];
    int32_t level = SOUND_DEFAULT_LEVEL;
    bool muted = false;
};

// Starts an effect on the first silent voice; false when every voice sounds.
inline bool mix_start(VoiceMix& mix, const int16_t* mono, int32_t length, int32_t gain, int32_t pan) {
    if (!mono || length <= 0) return false;
    for (MixVoice& v : mix.voices) {
        if (v.mono) continue;
        v = MixVoice{mono, length, 0, pan_gains(pan), std::clamp(gain, int32_t{0}, SOUND_FULL_GAIN)};
        return true;
    }
    return false;
}

inline void mix_change_volume(VoiceMix& mix, int32_t steps) {
    mix.level = std::clamp(mix.level + steps, int32_t{0}, SOUND_LEVELS);
}

// The next `frames` stereo samples (left, right) into out.
inline void mix_samples(VoiceMix& mix, int16_t* out, int32_t frames) {
    for (int32_t n = 0; n < frames; ++n) {
        int16_t left = 0, right = 0;
        for (MixVoice& v : mix.voices) {
            if (!v.mono) continue;
            const int32_t volume = voice_volume(v.gain, mix.level, mix.muted);
            int16_t stereo[2];
            pan_samples(v.mono + v.at, 1, v.gains, stereo);
            left = mix_sample(left, stereo[0], volume);
            right = mix_sample(right, stereo[1], volume);
            if (++v.at == v.length) v.mono = nullptr;
        }
        out[2 * n] = left;
        out[2 * n + 1] = right;
    }
}

// Whether any voice still sounds.
inline bool mix_sounding(const VoiceMix& mix) {
    return std::any_of(std::begin(mix.voices), std::end(mix.voices), [](const MixVoice& v) { return v.mono; });
}
