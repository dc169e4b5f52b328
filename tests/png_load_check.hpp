// Loading a picture inside a test: captured messages, released pixels, and a
// check of every layout against the RGBA pixels the file should decode to.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "images/images.hpp"

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};

// Sentinels show which outputs the loader wrote.
constexpr uint16_t UNTOUCHED_SIZE = 0xBEEF;
constexpr uint8_t UNTOUCHED_BITS = 0xAA;

struct Loaded {
    std::unique_ptr<void, FreeDeleter> pixels;
    uint16_t width = UNTOUCHED_SIZE, height = UNTOUCHED_SIZE;
    uint8_t width_bits = UNTOUCHED_BITS;
    std::string out, err;
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(pixels.get()); }
    const uint32_t* words() const { return static_cast<const uint32_t*>(pixels.get()); }
};

inline Loaded load(const std::string& path, uint8_t mode) {
    Loaded l;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    l.pixels.reset(load_png(path.c_str(), &l.width, &l.height, &l.width_bits, mode));
    l.out = testing::internal::GetCapturedStdout();
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

using Rgba = std::array<uint8_t, 4>;

inline uint32_t rgb565_word(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} >> 3 << 27) | (uint32_t{g} >> 2 << 21) | (uint32_t{b} >> 3 << 16);
}

inline size_t element_index(const Loaded& l, uint8_t mode, size_t r, size_t c) {
    const bool pow2 = mode == LOAD_RGBX_POW2 || mode == LOAD_RGB565_POW2;
    return pow2 ? (r << l.width_bits) + c : r * l.width + c;
}

// Compares a successful load in any mode but 3 with the decoded pixels
// (row-major, width × height). Reports the first difference only.
inline void expect_layout(const Loaded& l, uint8_t mode, const std::vector<Rgba>& pixels,
                          const std::string& what) {
    ASSERT_NE(l.pixels, nullptr) << what << "\n" << l.err;
    ASSERT_EQ(pixels.size(), size_t{l.width} * l.height) << what;
    const uint8_t* bytes = l.bytes();
    const uint32_t* words = l.words();
    for (size_t r = 0; r < l.height; ++r) {
        for (size_t c = 0; c < l.width; ++c) {
            const Rgba& p = pixels[r * l.width + c];
            const size_t e = element_index(l, mode, r, c);
            uint32_t got = 0, want = 0;
            switch (mode) {
            case LOAD_RGBX_POW2:
            case LOAD_RGBX:
                got = uint32_t{bytes[4 * e]} << 16 | uint32_t{bytes[4 * e + 1]} << 8 | bytes[4 * e + 2];
                want = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                break;
            case LOAD_MASK8:
                got = bytes[e];
                want = p[0];
                break;
            default:
                got = words[e];
                want = rgb565_word(p[0], p[1], p[2]);
            }
            if (got != want) {
                ADD_FAILURE() << what << " mode " << int{mode} << " at row " << r << ", column " << c
                              << ": got 0x" << std::hex << got << ", want 0x" << want;
                return;
            }
        }
    }
}

// The RGBA pixels of a mode-1 load (alpha unknown, left 0).
inline std::vector<Rgba> rgb_of(const Loaded& l) {
    const uint8_t* b = l.bytes();
    std::vector<Rgba> v(size_t{l.width} * l.height);
    for (size_t i = 0; i < v.size(); ++i) v[i] = {b[4 * i], b[4 * i + 1], b[4 * i + 2], 0};
    return v;
}
