// The ballistics table built the plain way — one model run per probe, cells
// in file order — as the reference the game's fast builder must match byte
// for byte. Slow (about 2.5 million model runs); used by a test and a
// benchmark only.
#pragma once
#include <cstdint>
#include <vector>
#include "ballistics/table_file.hpp"
#include "ballistics/trajectory.hpp"

struct OracleTable {
    std::vector<LutEntry> entries;    // [i][j][k] flattened
    std::vector<int16_t> min_angle;   // [i][j] flattened
};

inline OracleTable build_oracle_table() {
    OracleTable table;
    table.entries.assign(LUT_HEIGHTS * LUT_DISTANCES * LUT_SLOPES, LutEntry{0, 0});
    table.min_angle.assign(LUT_HEIGHTS * LUT_DISTANCES, 0);
    int16_t mid = 0;  // mid_height of the last run of the most recent search
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        const int32_t target = -2048 + 64 * i;
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            const int32_t d = 5632 + 32 * j;
            for (int k = 0; k < LUT_SLOPES; ++k) {
                const int32_t s = -72 + 4 * k;
                LutEntry& entry = table.entries[(i * LUT_DISTANCES + j) * LUT_SLOPES + k];
                if (!(target < simulate_shot(10880, s, d).end_height) ||
                    !(simulate_shot(1600, s, d).end_height < target)) {
                    entry.speed = -1;
                } else {
                    int32_t lo = 1600, hi = 10880, v = 9600;
                    for (;;) {
                        const ShotResult r = simulate_shot(v, s, d);
                        mid = r.mid_height;
                        const int32_t e = r.end_height - target;
                        if (e >= -7 && e <= 7) {
                            entry.speed = v;
                            break;
                        }
                        if (e > 0) hi = v; else lo = v;
                        v = lo + ((hi - lo) >> 1);
                    }
                }
                entry.mid_height = mid;
            }
        }
    }
    for (int c = 0; c < LUT_HEIGHTS * LUT_DISTANCES; ++c) {
        for (int k = 0; k < LUT_SLOPES; ++k) {
            if (table.entries[c * LUT_SLOPES + k].speed != -1) {
                table.min_angle[c] = static_cast<int16_t>(k);
                break;
            }
        }
    }
    return table;
}

// The cache file the oracle's table makes, written value by value.
inline std::vector<uint8_t> oracle_file_bytes(const OracleTable& table) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    };
    for (int w = 0; w < 21; ++w) put(static_cast<uint32_t>(table_params[w]), 4);
    for (int c = 0; c < LUT_HEIGHTS * LUT_DISTANCES; ++c) {
        put(static_cast<uint16_t>(table.min_angle[c]), 2);
        for (int k = 0; k < LUT_SLOPES; ++k) {
            const LutEntry& e = table.entries[c * LUT_SLOPES + k];
            put(static_cast<uint32_t>(e.speed), 4);
            put(static_cast<uint16_t>(e.mid_height), 2);
        }
    }
    return out;
}
