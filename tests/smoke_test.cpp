/*
 * Checks one value: 8 * sqrt(896) is about 239.47, and isqrt_x8(896) must give 239.
 */
#include <gtest/gtest.h>
#include "sim/fixed.hpp"
TEST(Fixed, Placeholder) { EXPECT_EQ(isqrt_x8(896), 239); }
