// The sound of the window and the console: SDL_mixer on SDL's audio device,
// 16-bit stereo at SOUND_RATE. Each voice is one of SDL_mixer's channels
// playing a buffer of its own, which the effect is panned into as it starts
// (so nothing is allocated once the game plays, here or in the mixer's
// thread); SDL_mixer adds the channels in order at their volumes, clipping
// at every addition.
#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sound.hpp"

namespace {

bool opened = false;
int32_t level = SOUND_DEFAULT_LEVEL;
bool muted = false;
int device_rate = SOUND_RATE;

struct LoadedEffect {
    std::vector<int16_t> samples;   // mono, at the device's rate
};
std::vector<LoadedEffect> effects;

struct Voice {
    std::vector<int16_t> stereo;    // as long as the longest effect
    Mix_Chunk chunk;
    int32_t gain;
};
Voice voices[SOUND_VOICES];

void set_voice_volume(int v) { Mix_Volume(v, voice_volume(voices[v].gain, level, muted)); }

// The sound system's own libraries print screens of complaints when a
// machine has no sound card; the game says in one line what failed, so
// their standard error goes nowhere while the device opens.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0) return;
        saved = dup(2);
        if (saved >= 0) dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
};

// SDL's audio and SDL_mixer opened, or why not.
bool open_device(std::string& why) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(SOUND_RATE, AUDIO_S16SYS, 2, 512) != 0) {
        why = std::string("SDL_mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

void sound_set_volume(int32_t l, bool m) {
    level = l < 0 ? 0 : l > SOUND_LEVELS ? SOUND_LEVELS : l;
    muted = m;
}

bool sound_open(std::string& why) {
    if (!open_device(why)) return false;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_S16SYS || channels != 2) {
        char what[96];
        snprintf(what, sizeof what, "SDL_mixer: the sound device plays %d channels of format 0x%04x, not 16-bit stereo",
                 channels, static_cast<unsigned>(format));
        why = what;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_rate = rate;
    Mix_AllocateChannels(SOUND_VOICES);
    for (int v = 0; v < SOUND_VOICES; ++v) {
        voices[v].chunk = Mix_Chunk{0, nullptr, 0, MIX_MAX_VOLUME};
        voices[v].gain = 0;
        set_voice_volume(v);
    }
    opened = true;
    return true;
}

int32_t sound_load(const int16_t* samples, int32_t count, std::string& why) {
    if (!opened) {
        why = "no sound device";
        return -1;
    }
    LoadedEffect e;
    e.samples.assign(samples, samples + count);
    if (device_rate != SOUND_RATE) {
        // A device at another rate gets the effect resampled once, here.
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, SOUND_RATE, AUDIO_S16SYS, 1, device_rate) < 0) {
            why = std::string("SDL audio: ") + SDL_GetError();
            return -1;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2 * (cvt.len_mult > 0 ? cvt.len_mult : 1));
        memcpy(bytes.data(), samples, static_cast<size_t>(count) * 2);
        cvt.buf = bytes.data();
        cvt.len = count * 2;
        if (SDL_ConvertAudio(&cvt) != 0) {
            why = std::string("SDL audio: ") + SDL_GetError();
            return -1;
        }
        const size_t converted = static_cast<size_t>(cvt.len_cvt) / 2;
        e.samples.resize(converted);
        memcpy(e.samples.data(), bytes.data(), converted * 2);
    }
    const size_t stereo = e.samples.size() * 2;
    // A voice's buffer must hold the longest effect; the mixer is not
    // playing any of them yet.
    for (Voice& v : voices) {
        if (v.stereo.size() < stereo) v.stereo.resize(stereo);
        v.chunk.abuf = reinterpret_cast<Uint8*>(v.stereo.data());
    }
    effects.push_back(std::move(e));
    return static_cast<int32_t>(effects.size() - 1);
}

void sound_play(int32_t effect, int32_t gain, int32_t pan, uint32_t) {
    if (!opened || effect < 0 || effect >= static_cast<int32_t>(effects.size())) return;
    const std::vector<int16_t>& mono = effects[static_cast<size_t>(effect)].samples;
    if (mono.empty()) return;
    for (int v = 0; v < SOUND_VOICES; ++v) {
        if (Mix_Playing(v)) continue;
        // A silent channel's buffer is the game's until it plays again.
        Voice& voice = voices[v];
        pan_samples(mono.data(), static_cast<int32_t>(mono.size()), pan_gains(pan), voice.stereo.data());
        voice.chunk.alen = static_cast<Uint32>(mono.size() * 4);
        voice.gain = gain < 0 ? 0 : gain > SOUND_FULL_GAIN ? SOUND_FULL_GAIN : gain;
        set_voice_volume(v);
        Mix_PlayChannel(v, &voice.chunk, 0);
        return;
    }
}

void sound_change_volume(int32_t steps, uint32_t) {
    sound_set_volume(level + steps, muted);
    if (!opened) return;
    for (int v = 0; v < SOUND_VOICES; ++v) set_voice_volume(v);
}

void sound_toggle_mute(uint32_t) {
    muted = !muted;
    if (!opened) return;
    for (int v = 0; v < SOUND_VOICES; ++v) set_voice_volume(v);
}

// SDL_mixer's own thread feeds the device.
void sound_feed() {}

bool sound_close() {
    if (!opened) return true;
    opened = false;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}
