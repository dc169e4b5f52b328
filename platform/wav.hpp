// The WAV file's 44-byte header for 16-bit PCM, as the sound tool writes the
// effects and the headless machine writes its offline mix; and an effect's
// samples read back from its file.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

inline uint32_t wav_little(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The longest effect is a second and a quarter, about 55 KB; a file far
// larger than any effect is not read.
constexpr off_t WAV_MOST_BYTES = off_t{1} << 20;

// A WAV file's samples, when it is 16-bit mono PCM at `rate`; otherwise
// what is wrong with it. Only a regular file is read: a FIFO or a device in
// its place would keep start-up waiting, or reading, for ever.
inline bool read_wav(const char* path, uint32_t rate, std::vector<int16_t>& samples, std::string& why) {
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
        const size_t size = wav_little(head + 4, 4);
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
            if (wav_little(fmt, 2) != 1 || wav_little(fmt + 2, 2) != 1 || wav_little(fmt + 4, 4) != rate ||
                wav_little(fmt + 14, 2) != 16) {
                why = "not 16-bit mono PCM at " + std::to_string(rate) + " Hz";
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
            // The file's byte order is the machine's on every machine the game
            // is built for; the loop is for any other.
            if constexpr (std::endian::native == std::endian::little) {
                memcpy(samples.data(), bytes.data() + body, size);
            } else {
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<int16_t>(wav_little(bytes.data() + body + 2 * i, 2));
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    why = have_format ? "no samples" : "cut short";
    return false;
}
