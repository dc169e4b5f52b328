// The headless machine's sound: every effect started, every change of the
// volume, kept with its time on the game's clock, and mixed at the end of the
// run by the very rules a window's mixer follows, into a 16-bit stereo WAV
// file at SOUND_RATE. Time 0 of the file is the first frame of the match.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.hpp"
#include "platform/output_file.hpp"
#include "platform/sound.hpp"
#include "platform/voice_mix.hpp"
#include "platform/wav.hpp"

namespace {

enum class What : uint8_t { play, volume, mute };

struct Happening {
    uint32_t at_ms;
    What what;
    int32_t effect, gain, pan;    // play: the effect; volume: steps in effect
};

bool opened = false;
int32_t start_level = SOUND_DEFAULT_LEVEL;
bool start_muted = false;
std::vector<std::vector<int16_t>> effects;
std::vector<Happening> happenings;

void keep(const Happening& h) {
    if (opened && !headless.audio_path.empty()) happenings.push_back(h);
}

// The sample number of a time on the game's clock.
size_t sample_at(uint32_t ms) { return static_cast<size_t>(uint64_t{ms} * SOUND_RATE / 1000); }

std::vector<int16_t> mix() {
    // The shell's own effects (the help screen's) may be told after a frame's.
    std::stable_sort(happenings.begin(), happenings.end(),
                     [](const Happening& a, const Happening& b) { return a.at_ms < b.at_ms; });
    size_t length = 0;
    for (const Happening& h : happenings)
        if (h.what == What::play) length = std::max(length, sample_at(h.at_ms) + effects[h.effect].size());
    std::vector<int16_t> out(length * 2, 0);
    VoiceMix voices;
    voices.level = start_level;
    voices.muted = start_muted;
    size_t next = 0;
    for (size_t n = 0; n < length;) {
        for (; next < happenings.size() && sample_at(happenings[next].at_ms) <= n; ++next) {
            const Happening& h = happenings[next];
            if (h.what == What::volume) {
                mix_change_volume(voices, h.effect);
            } else if (h.what == What::mute) {
                voices.muted = !voices.muted;
            } else {
                const std::vector<int16_t>& mono = effects[h.effect];
                mix_start(voices, mono.data(), static_cast<int32_t>(mono.size()), h.gain, h.pan);
            }
        }
        // Up to the next happening, in runs the mixer counts in 32 bits.
        const size_t until = next < happenings.size() ? std::min(length, sample_at(happenings[next].at_ms)) : length;
        const size_t run = std::min(until - n, size_t{1} << 20);
        mix_samples(voices, &out[2 * n], static_cast<int32_t>(run));
        n += run;
    }
    return out;
}

// Written whole or not at all: a mix that cannot be written whole leaves
// nothing behind (nor spoils a file of an earlier run).
bool write_mix(const char* path) {
    const std::vector<int16_t> samples = mix();
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, 2, SOUND_RATE, static_cast<uint32_t>(samples.size() * 2));
    std::vector<uint8_t> bytes(header, header + WAV_HEADER_BYTES);
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (int16_t s : samples) {
        const uint16_t u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return write_whole_file(path, bytes.data(), bytes.size());
}

}  // namespace

void sound_set_volume(int32_t level, bool muted) {
    start_level = std::clamp(level, int32_t{0}, SOUND_LEVELS);
    start_muted = muted;
}

bool sound_open(std::string&) {
    opened = true;
    // Room for a long match's effects before the first frame; only a very
    // long one grows it.
    if (!headless.audio_path.empty()) happenings.reserve(1 << 16);
    return true;
}

int32_t sound_load(const int16_t* samples, int32_t count, std::string&) {
    effects.emplace_back(samples, samples + count);
    return static_cast<int32_t>(effects.size() - 1);
}

void sound_play(int32_t effect, int32_t gain, int32_t pan, uint32_t at_ms) {
    if (effect < 0 || effect >= static_cast<int32_t>(effects.size()) || effects[effect].empty()) return;
    keep(Happening{at_ms, What::play, effect, std::clamp(gain, int32_t{0}, SOUND_FULL_GAIN), pan});
}

void sound_change_volume(int32_t steps, uint32_t at_ms) { keep(Happening{at_ms, What::volume, steps, 0, 0}); }

void sound_toggle_mute(uint32_t at_ms) { keep(Happening{at_ms, What::mute, 0, 0, 0}); }

// Mixed at the end, all at once.
void sound_feed() {}

bool sound_close() {
    if (!opened) return true;
    opened = false;
    if (headless.audio_path.empty()) return true;
    if (write_mix(headless.audio_path.c_str())) return true;
    fflush(stdout);
    fprintf(stderr, "tennis-headless: %s: %s; the sound is not written\n", headless.audio_path.c_str(),
            strerror(errno));
    return false;
}
