// The WAV file's 44-byte header for 16-bit PCM, as the sound tool writes the
// effects and the headless machine writes its offline mix.
#pragma once
#include <cstdint>

constexpr int WAV_HEADER_BYTES = 44;

inline void wav_header(uint8_t out[WAV_HEADER_BYTES], uint16_t channels, uint32_t rate, uint32_t data_bytes) {
    auto word = [&](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
    };
    auto tag = [&](int at, const char* four) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(four[i]);
    };
    tag(0, "RIFF");
    word(4, 36 + data_bytes, 4);
    tag(8, "WAVE");
    tag(12, "fmt ");
    word(16, 16, 4);                      // the format chunk's size
    word(20, 1, 2);                       // PCM
    word(22, channels, 2);
    word(24, rate, 4);
    word(28, rate * channels * 2, 4);     // bytes a second
    word(32, channels * 2u, 2);           // bytes a sample frame
    word(34, 16, 2);                      // bits a sample
    tag(36, "data");
    word(40, data_bytes, 4);
}
