// Fast copies in and out of the ballistics table for the cache target: built
// without coverage feedback (see CMakeLists.txt), since 300 000 values a run
// through instrumented comparisons would slow the target tenfold, and these
// loops are not what is being fuzzed.
#include <cstring>

#include "ballistics/table_file.hpp"

void copy_table(const BallisticsTable& from, BallisticsTable& to) { memcpy(&to, &from, sizeof to); }

// The body of a cache file put in the table as it is, the way the loader
// decodes it (little-endian, cell by cell), without any check.
void put_body_unchecked(const uint8_t* file, BallisticsTable& table) {
    const uint8_t* p = file + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            table.min_angle[i][j] = static_cast<int16_t>(p[0] | p[1] << 8);
            p += 2;
            for (int k = 0; k < LUT_SLOPES; ++k, p += 6) {
                table.lut[i][j][k].speed = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                                uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
                table.lut[i][j][k].mid_height = static_cast<int16_t>(p[4] | p[5] << 8);
            }
        }
}

// Whether the table holds exactly the body of this file.
bool table_is_body(const uint8_t* file, const BallisticsTable& table) {
    const uint8_t* p = file + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            if (table.min_angle[i][j] != static_cast<int16_t>(p[0] | p[1] << 8)) return false;
            p += 2;
            for (int k = 0; k < LUT_SLOPES; ++k, p += 6) {
                if (table.lut[i][j][k].speed != static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                                     uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ||
                    table.lut[i][j][k].mid_height != static_cast<int16_t>(p[4] | p[5] << 8))
                    return false;
            }
        }
    return true;
}
