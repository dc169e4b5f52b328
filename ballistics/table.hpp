// The ballistics table: for every target height, distance and launch slope,
// the launch speed that arrives there and the height it has half-way. It is
// built once by simulation (ballistics/table_builder.hpp) and kept as a file
// (ballistics/table_file.hpp); the rules aim every shot from it.
#pragma once
#include <cstdint>

struct LutEntry {
    int32_t speed;                // -1: no speed reaches the cell along this slope
    int16_t mid_height;
};

constexpr int LUT_HEIGHTS = 64, LUT_DISTANCES = 32, LUT_SLOPES = 146;

// The whole table as one value: lut[height][distance][slope], and for each
// cell the first slope index with a speed, min_angle[height][distance]. At
// about 2.4 MB it lives on the heap, where start-up puts it.
struct BallisticsTable {
    LutEntry lut[LUT_HEIGHTS][LUT_DISTANCES][LUT_SLOPES];
    int16_t min_angle[LUT_HEIGHTS][LUT_DISTANCES];
};

// The searches' speeds and the grid of the cells.
constexpr int32_t LUT_LEAST_SPEED = 1600, LUT_GREATEST_SPEED = 10880, LUT_FIRST_GUESS = 9600;
constexpr int32_t LUT_TOLERANCE = 7, LUT_NO_SPEED = -1;
constexpr int32_t LUT_FIRST_HEIGHT = -2048, LUT_HEIGHT_STEP = 64;
constexpr int32_t LUT_FIRST_DISTANCE = 5632, LUT_DISTANCE_STEP = 32;
constexpr int32_t LUT_FIRST_SLOPE = -72, LUT_SLOPE_STEP = 4;
constexpr int32_t LUT_SLOPE_END = LUT_FIRST_SLOPE + LUT_SLOPE_STEP * LUT_SLOPES;   // 512, not a slope
constexpr int32_t lut_height(int32_t i) { return LUT_FIRST_HEIGHT + LUT_HEIGHT_STEP * i; }
constexpr int32_t lut_distance(int32_t j) { return LUT_FIRST_DISTANCE + LUT_DISTANCE_STEP * j; }
constexpr int32_t lut_slope(int32_t k) { return LUT_FIRST_SLOPE + LUT_SLOPE_STEP * k; }
