// make-sounds DIR: synthesises every sound effect the game plays into
// DIR/sounds, as 16-bit mono WAV files at SOUND_RATE. Each effect is a few
// numbers: tones (a start and an end frequency, a level), a band of noise,
// and an envelope (an attack, then the level halving every so often). All of
// it is integer arithmetic, so every build writes the very same bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound.hpp"
#include "platform/wav.hpp"
#include "shell/effects.hpp"
#include "shell/program_info.hpp"

namespace {

const char USAGE[] =
    "usage: make-sounds DIR\n"
    "Synthesises every sound effect the game plays into DIR/sounds (16-bit mono\n"
    "WAV files at 22050 Hz).\n"
    "\n"
    "  --help       this text\n"
    "  --version    the game's version\n";

constexpr int32_t samples_in(int32_t ms) { return static_cast<int32_t>(int64_t{ms} * SOUND_RATE / 1000); }

// One turn of a sine in 4096 steps, 16384 at its peak, by Bhaskara's rational
// approximation of each half (within 0.2 %).
struct SineTable {
    int32_t v[4096];
    SineTable() {
        constexpr int64_t H = 2048;
        for (int64_t i = 0; i < 4096; ++i) {
            const int64_t p = i % H;
            const int64_t q = p * (H - p);
            const int64_t s = 4 * q * 16384 / (5 * H * H / 4 - q);
            v[i] = static_cast<int32_t>(i < H ? s : -s);
        }
    }
};
const SineTable SINE;

// A phase of 32 bits as a sine, from the table's top 12 bits.
int32_t sine(uint32_t phase) { return SINE.v[phase >> 20]; }

// The phase step of a frequency given in millihertz.
uint32_t phase_step(int64_t millihertz) {
    return static_cast<uint32_t>((millihertz << 32) / (int64_t{SOUND_RATE} * 1000));
}

// 2^(-i/16) in 16.16, for i = 0..16: the envelope's halvings between whole steps.
constexpr int32_t HALVING[17] = {65536, 62757, 60097, 57550, 55109, 52773, 50535, 48393, 46341,
                                 44376, 42495, 40693, 38968, 37316, 35734, 34219, 32768};

// 2^(-n/half) in 16.16.
int32_t halved(int64_t n, int64_t half) {
    if (half <= 0) return 65536;
    const int64_t whole = n / half;
    if (whole >= 16) return 0;
    const int64_t sixteenths = (n % half) * 16 * 256 / half;   // in 1/256 of a sixteenth
    const int64_t i = sixteenths >> 8, f = sixteenths & 255;
    const int64_t v = (HALVING[i] * (256 - f) + HALVING[i + 1] * f) >> 8;
    return static_cast<int32_t>(v >> whole);
}

// A one-pole low-pass's coefficient (16.16) for a cutoff in Hz: 1 - e^-w for
// w = 2 pi fc / fs, as w / (1 + w), which stays below 1 up to half the rate.
int32_t low_pass(int32_t hz) {
    const int64_t w = int64_t{2} * 314159 * hz;           // 100000 w fs
    const int64_t a = w * 65536 / (int64_t{100000} * SOUND_RATE + w);
    return static_cast<int32_t>(a > 65535 ? 65535 : a < 1 ? 1 : a);
}

struct Tone {
    int32_t from_hz, to_hz;       // a linear slide over the part's length
    int32_t level;                // of 1000
    int32_t third;                // the third harmonic's share of it, of 1000 (a hollow, reedy tone)
};

// One part of an effect: tones and a band of noise under one envelope.
struct Part {
    int32_t start_ms, length_ms;
    int32_t attack_ms, half_ms;   // a linear attack, then the level halves every half_ms
    Tone tones[3];
    int32_t noise;                // the noise's level, of 1000
    int32_t noise_low_hz, noise_high_hz;   // its band
    int32_t noise_half_ms;        // the noise dies away faster than the tone
};

struct Recipe {
    Effect effect;
    int32_t peak;                 // the loudest sample of the effect
    std::vector<Part> parts;
};

// The match's random draws are the rules'; the noise has its own generator.
struct Noise {
    uint32_t state = 0x2545F491u;
    int32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int32_t>(state >> 16) - 32768;
    }
};

void render(const Part& p, std::vector<int64_t>& mix) {
    const int32_t start = samples_in(p.start_ms), count = samples_in(p.length_ms);
    const int32_t attack = samples_in(p.attack_ms), half = samples_in(p.half_ms);
    const int32_t noise_half = samples_in(p.noise_half_ms);
    if (mix.size() < static_cast<size_t>(start + count)) mix.resize(start + count, 0);
    uint32_t phase[3] = {}, phase3[3] = {};
    Noise noise;
    const int32_t a_low = low_pass(p.noise_low_hz), a_high = low_pass(p.noise_high_hz);
    int64_t lp_low = 0, lp_high = 0;
    // The last 4 ms fade out, so that no part ends in a click.
    const int32_t fade = samples_in(4);
    for (int32_t n = 0; n < count; ++n) {
        int64_t env = n < attack ? int64_t{n} * 65536 / attack : halved(n - attack, half);
        if (n > count - fade) env = env * (count - n) / fade;
        int64_t tone = 0;
        for (int t = 0; t < 3; ++t) {
            const Tone& k = p.tones[t];
            if (!k.level) continue;
            const int64_t hz_milli = int64_t{k.from_hz} * 1000 + int64_t{k.to_hz - k.from_hz} * 1000 * n / count;
            const int64_t base = sine(phase[t]), third = sine(phase3[t]);
            tone += (base * (1000 - k.third) + third * k.third) / 1000 * k.level / 1000;
            phase[t] += phase_step(hz_milli);
            phase3[t] += phase_step(3 * hz_milli);
        }
        int64_t band = 0;
        if (p.noise) {
            const int64_t white = noise.next() / 2;
            lp_high += (white - lp_high) * a_high / 65536;
            lp_low += (white - lp_low) * a_low / 65536;
            const int64_t noise_env = n < attack ? env : halved(n - attack, noise_half);
            band = (lp_high - lp_low) * p.noise / 1000 * noise_env / 65536;
        }
        mix[start + n] += tone * env / 65536 + band;
    }
}

std::vector<int16_t> synthesise(const Recipe& r) {
    std::vector<int64_t> mix;
    for (const Part& p : r.parts) render(p, mix);
    int64_t loudest = 1;
    for (int64_t v : mix) loudest = std::max(loudest, v < 0 ? -v : v);
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<int16_t>(mix[i] * r.peak / loudest);
    return out;
}

// A note of a jingle: a soft attack, a reedy tone with its octave above.
Part note(int32_t start_ms, int32_t length_ms, int32_t hz, int32_t half_ms) {
    return Part{start_ms, length_ms, 6, half_ms,
                {{hz, hz, 700, 250}, {2 * hz, 2 * hz, 200, 0}, {}}, 0, 0, 0, 0};
}

// A strike: the string bed's crack (a short burst of bright noise) and the
// ball's hollow ring, lower and duller when softly struck.
Part strike(int32_t hz, int32_t ring_half_ms, int32_t crack, int32_t bright_hz) {
    return Part{0, 220, 1, ring_half_ms,
                {{hz + hz / 5, hz, 700, 80}, {hz * 5 / 2, hz * 9 / 4, 220, 0}, {}},
                crack, 700, bright_hz, 6};
}

std::vector<Recipe> recipes() {
    constexpr int32_t C5 = 523, E5 = 659, G5 = 784, C6 = 1047, G4 = 392, E6 = 1319;
    std::vector<Recipe> r;
    // The serve: a full strike, and the ball's ring a little longer.
    r.push_back({Effect::serve, 20000,
                 {Part{0, 300, 1, 34, {{1150, 960, 700, 80}, {2600, 2400, 250, 0}, {}}, 900, 800, 5000, 7}}});
    r.push_back({Effect::strike_soft, 11000, {strike(700, 16, 500, 2500)}});
    r.push_back({Effect::strike_medium, 15000, {strike(880, 20, 700, 3500)}});
    r.push_back({Effect::strike_hard, 20000, {strike(1040, 24, 1000, 5500)}});
    // A lob: a rounder pop that lifts a little, with only a touch of crack.
    r.push_back({Effect::lob, 12000,
                 {Part{0, 280, 8, 40, {{520, 700, 800, 120}, {1300, 1500, 150, 0}, {}}, 250, 600, 2200, 6}}});
    // The ground: a soft thud, most of it below 700 Hz (low enough to be
    // dull, high enough for a small loudspeaker).
    r.push_back({Effect::ground_bounce, 7000,
                 {Part{0, 160, 2, 22, {{320, 200, 850, 0}, {680, 520, 250, 0}, {}}, 350, 120, 1200, 8}}});
    // An end wall: a harder, woody knock.
    r.push_back({Effect::wall_bounce, 10000,
                 {Part{0, 200, 1, 18, {{360, 300, 700, 150}, {870, 820, 350, 0}, {1900, 1850, 120, 0}},
                       700, 500, 3000, 5}}});
    r.push_back({Effect::point_won, 12000,
                 {note(0, 110, C5, 60), note(100, 110, E5, 60), note(200, 200, G5, 70)}});
    r.push_back({Effect::game_won, 12000,
                 {note(0, 110, G4, 60), note(100, 110, C5, 60), note(200, 110, E5, 60),
                  note(300, 330, G5, 110)}});
    r.push_back({Effect::set_won, 12000,
                 {note(0, 120, C5, 60), note(110, 120, E5, 60), note(220, 120, G5, 60),
                  note(330, 200, C6, 80), note(520, 120, G5, 60),
                  note(640, 600, C6, 190), note(640, 600, E6, 190), note(640, 600, G5, 190)}});
    // The help screen: a short blip that rises as it opens and falls as it closes.
    r.push_back({Effect::help_opened, 8000,
                 {Part{0, 70, 4, 40, {{880, 880, 800, 300}, {}, {}}, 0, 0, 0, 0},
                  Part{60, 90, 4, 40, {{1320, 1320, 800, 300}, {}, {}}, 0, 0, 0, 0}}});
    r.push_back({Effect::help_closed, 8000,
                 {Part{0, 70, 4, 40, {{1320, 1320, 800, 300}, {}, {}}, 0, 0, 0, 0},
                  Part{60, 90, 4, 40, {{880, 880, 800, 300}, {}, {}}, 0, 0, 0, 0}}});
    // The computer takes a player over with a falling glide, and hands it back rising.
    r.push_back({Effect::to_computer, 8000,
                 {Part{0, 240, 10, 90, {{700, 420, 700, 450}, {1400, 840, 150, 0}, {}}, 0, 0, 0, 0}}});
    r.push_back({Effect::to_human, 8000,
                 {Part{0, 240, 10, 90, {{420, 700, 700, 450}, {840, 1400, 150, 0}, {}}, 0, 0, 0, 0}}});
    return r;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, 1, SOUND_RATE, static_cast<uint32_t>(samples.size() * 2));
    std::vector<uint8_t> bytes(header, header + WAV_HEADER_BYTES);
    for (int16_t s : samples) {
        const uint16_t u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && answered_help_or_version(argv[1], "make-sounds", USAGE)) return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "make-sounds: expected one folder (see make-sounds --help)\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir + "/sounds", ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s/sounds: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    const std::vector<Recipe> all = recipes();
    if (all.size() != EFFECT_COUNT) {
        std::fprintf(stderr, "make-sounds: %zu recipes for %d effects\n", all.size(), EFFECT_COUNT);
        return 1;
    }
    for (const Recipe& r : all) ok &= write_wav(dir + "/" + EFFECT_FILES[effect_index(r.effect)], synthesise(r));
    return ok ? 0 : 1;
}
