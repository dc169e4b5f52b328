// The shared square root with three fraction bits, exact over the whole range.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/fixed.hpp"

namespace {

TEST(Fixed, SquareRootExamples) {
    struct Case {
        uint32_t v;
        int32_t root;
    } cases[] = {{0, 0}, {1, 8}, {2, 11}, {100, 80}, {896, 239}, {0xFFFFFFFFu, 524287}};
    for (const Case& c : cases) {
        EXPECT_EQ(isqrt_x8(c.v), c.root) << c.v;
        EXPECT_EQ(isqrt_x8_wide(c.v), c.root) << c.v;
    }
}

TEST(Fixed, SquareRootIsTheFloorEverywhere) {
    // The 32-bit form against the 64-bit form and a long-double root, across
    // the range and around every perfect square of the result.
    for (uint64_t v = 0; v <= 0xFFFFFFFFull; v += 65521) {
        int64_t r = static_cast<int64_t>(floorl(sqrtl(64.0L * static_cast<long double>(v))));
        ASSERT_EQ(isqrt_x8(static_cast<uint32_t>(v)), r) << v;
        ASSERT_EQ(isqrt_x8_wide(v), r) << v;
    }
    for (uint64_t r = 5; r < 4096; ++r) {
        // 64 v = (8r)^2 exactly; one less than v falls just short of it.
        uint64_t v = r * r;
        EXPECT_EQ(isqrt_x8(static_cast<uint32_t>(v)), static_cast<int32_t>(8 * r));
        EXPECT_EQ(isqrt_x8(static_cast<uint32_t>(v - 1)), static_cast<int32_t>(8 * r - 1));
    }
#ifdef __SIZEOF_INT128__
    for (uint64_t n : {uint64_t(1) << 40, (uint64_t(1) << 58) - 1, uint64_t(123456789012345)}) {
        int64_t r = isqrt_x8_wide(n);
        EXPECT_LE(static_cast<unsigned __int128>(r) * r, static_cast<unsigned __int128>(n) * 64);
        EXPECT_GT(static_cast<unsigned __int128>(r + 1) * (r + 1), static_cast<unsigned __int128>(n) * 64);
    }
#endif
}

}  // namespace
