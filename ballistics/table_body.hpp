// How the values of a ballistics file's body are read and written in
// memory: shared by the file format and the builder, which puts its entries
// straight into a file image.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ballistics/table_file.hpp"

namespace table_body {

// Every value of the body lies at an even offset from the file's start (the
// parameter block and each record are an even number of bytes), so on a
// little-endian machine, with the image at an even address, the body is read
// and written in 16-bit halves: one load or store each instead of two byte
// accesses and a shift (the console's processor has no unaligned loads).
// Elsewhere it goes byte by byte.
template <bool Halves>
struct Body {
    static uint16_t half(const uint8_t* p) {
        if constexpr (Halves) {
            uint16_t v;
            memcpy(&v, std::assume_aligned<2>(p), 2);
            return v;
        }
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    static void put_half(uint8_t* p, uint16_t v) {
        if constexpr (Halves) {
            memcpy(std::assume_aligned<2>(p), &v, 2);
        } else {
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    static int16_t get16(const uint8_t* p) { return static_cast<int16_t>(half(p)); }
    static int32_t get32(const uint8_t* p) {
        return static_cast<int32_t>(uint32_t{half(p)} | uint32_t{half(p + 2)} << 16);
    }
    static void put16(uint8_t* p, int16_t v) { put_half(p, static_cast<uint16_t>(v)); }
    static void put32(uint8_t* p, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        put_half(p, static_cast<uint16_t>(u));
        put_half(p + 2, static_cast<uint16_t>(u >> 16));
    }
};
static_assert(LUT_PARAMS_BYTES % 2 == 0 && LUT_RECORD_BYTES % 2 == 0);

inline bool in_halves(const uint8_t* image) {
    return std::endian::native == std::endian::little &&
           reinterpret_cast<uintptr_t>(image) % 2 == 0;
}

// With the image on a word boundary too, two entries that start on one are
// three words: the first speed; the first mid_height and the low half of the
// second speed; the high half of the second speed and its mid_height. The
// entry k of record c starts on a word when c + k is odd (the parameter block
// is 84 bytes, a record 878 and its entries start 2 bytes in).
static_assert(LUT_PARAMS_BYTES % 4 == 0 && LUT_RECORD_BYTES % 4 == 2);
inline bool in_words(const uint8_t* image) {
    return in_halves(image) && reinterpret_cast<uintptr_t>(image) % 4 == 0;
}
inline uint32_t word_at(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, std::assume_aligned<4>(p), 4);
    return w;
}
inline void put_word(uint8_t* p, uint32_t w) { memcpy(std::assume_aligned<4>(p), &w, 4); }

// The parameter block, written at the image's start.
void put_parameter_block(uint8_t* image);

}  // namespace table_body
