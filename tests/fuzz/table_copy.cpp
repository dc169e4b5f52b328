// Fast copies in and out of the ballistics table for the cache target: built
// without coverage feedback (see CMakeLists.txt), since 300 000 values a run
// through instrumented comparisons would slow the target tenfold, and these
// loops are not what is being fuzzed.
#include <cstring>
#include <vector>

#include "shots/shots.hpp"

namespace {
std::vector<LutEntry> saved_entries;
std::vector<int16_t> saved_angles;
}  // namespace

void save_table() {
    saved_entries.resize(size_t{LUT_HEIGHTS} * LUT_DISTANCES * LUT_SLOPES);
    saved_angles.resize(size_t{LUT_HEIGHTS} * LUT_DISTANCES);
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            memcpy(&saved_entries[(static_cast<size_t>(i) * LUT_DISTANCES + j) * LUT_SLOPES], lut[i][j],
                   sizeof(LutEntry) * LUT_SLOPES);
            saved_angles[static_cast<size_t>(i) * LUT_DISTANCES + j] = min_angle[i][j];
        }
}

void restore_table() {
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            memcpy(lut[i][j], &saved_entries[(static_cast<size_t>(i) * LUT_DISTANCES + j) * LUT_SLOPES],
                   sizeof(LutEntry) * LUT_SLOPES);
            min_angle[i][j] = saved_angles[static_cast<size_t>(i) * LUT_DISTANCES + j];
        }
}

// The body of a cache file put in the table as it is, the way the loader
// decodes it (little-endian, cell by cell), without any check.
void put_body_unchecked(const uint8_t* file) {
    const uint8_t* p = file + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            min_angle[i][j] = static_cast<int16_t>(p[0] | p[1] << 8);
            p += 2;
            for (int k = 0; k < LUT_SLOPES; ++k, p += 6) {
                lut[i][j][k].speed = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                          uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
                lut[i][j][k].mid_height = static_cast<int16_t>(p[4] | p[5] << 8);
            }
        }
}

// Whether the table holds exactly the body of this file.
bool table_is_body(const uint8_t* file) {
    const uint8_t* p = file + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i)
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            if (min_angle[i][j] != static_cast<int16_t>(p[0] | p[1] << 8)) return false;
            p += 2;
            for (int k = 0; k < LUT_SLOPES; ++k, p += 6) {
                if (lut[i][j][k].speed != static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                               uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ||
                    lut[i][j][k].mid_height != static_cast<int16_t>(p[4] | p[5] << 8))
                    return false;
            }
        }
    return true;
}
