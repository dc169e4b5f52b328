// Fixed-point rules shared by every room. The whole game is signed 32-bit
// integer arithmetic: `>>` of a negative value rounds toward minus infinity
// (guaranteed by C++20) and `/` truncates toward zero. Many results of play
// depend on exactly these roundings, so nothing here may "improve" them.
#pragma once
#include <cstdint>

// floor(sqrt(64 * v)): the square root of v with three fraction bits, found
// two bits at a time over 19 passes so that it is exact for every 32-bit v.
constexpr int32_t isqrt_x8(uint32_t v) {
    uint64_t root = 0, rem = 0;
    for (int pass = 0; pass < 19; ++pass) {
        int shift = 30 - 2 * pass;  // next two bits of v, highest first
        uint64_t bits = shift >= 0 ? (v >> shift) & 3u : 0u;
        root <<= 1;
        rem = (rem << 2) | bits;
        if (rem >= 2 * root + 1) {
            rem -= 2 * root + 1;
            root += 1;
        }
    }
    return static_cast<int32_t>(root);
}

// floor(sqrt(v)) for any 64-bit v, a bit pair at a time.
constexpr uint64_t floor_sqrt64(uint64_t v) {
    uint64_t root = 0, bit = uint64_t(1) << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// The 64-bit form for distances that may leave the 32-bit range when a body
// has crawled far across the court: floor(sqrt(64 * n)) for any n < 2^58.
constexpr int64_t isqrt_x8_wide(uint64_t n) { return static_cast<int64_t>(floor_sqrt64(n << 6)); }
