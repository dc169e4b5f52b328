// The fixed isometric view of the court: 64 world units are one back-buffer
// pixel, x and y are halved separately for the rows, and the offsets put the
// middle of the court where the court picture has it. The painter turns the
// same projection round to paint that picture.
#pragma once
#include <cstdint>

constexpr int32_t WORLD_PER_PIXEL = 64;         // also the shift of 6 below
constexpr int32_t COLUMN_OFFSET = 4768;
constexpr int32_t ROW_OFFSET = 5280;

constexpr int32_t project_column(int32_t x, int32_t y) { return (y - x + COLUMN_OFFSET) >> 6; }
constexpr int32_t project_row(int32_t x, int32_t y, int32_t z) {
    return ((x >> 1) + (y >> 1) - z + ROW_OFFSET) >> 6;
}
static_assert(WORLD_PER_PIXEL == 1 << 6);
