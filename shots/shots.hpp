// Shot planning: the trajectory model, the ballistics table with its cache
// file, aiming a strike from the table, and the computer opponent.
#pragma once
#include <cstddef>
#include <cstdint>
#include "sim/match_state.hpp"

struct ShotResult {
    int32_t end_height;
    int16_t mid_height;
};

int32_t slope_norm(int32_t slope);
ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance);
// The same, also telling how many iterations the path took (may be null).
ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance,
                         int32_t* iterations);

struct LutEntry {
    int32_t speed;                // -1: no speed reaches the cell along this slope
    int16_t mid_height;
};

constexpr int LUT_HEIGHTS = 64, LUT_DISTANCES = 32, LUT_SLOPES = 146;

// The ballistics table: lut[height][distance][slope], min_angle[height][distance].
extern LutEntry*** lut;
extern int16_t** min_angle;
extern const int32_t table_params[21];

// Loads "ballistics_lut.dat" or builds the table and rewrites the file.
// False when the table could not be allocated (the message is already out).
bool prepare_ballistics_table();

// The pieces of prepare_ballistics_table, for tests and benchmarks.
constexpr const char* LUT_FILE_NAME = "ballistics_lut.dat";
// Beside the cache, written with it: a checksum of its bytes, so that a file
// damaged within the ranges the loader checks is built anew rather than
// trusted. The cache itself stays as every build writes it; one without a
// checksum (from an older build, or another program) is checked as before
// and gets its checksum then.
constexpr const char* LUT_SUM_FILE_NAME = "ballistics_lut.dat.sum";
constexpr int32_t LUT_PARAMS_BYTES = 21 * 4;
constexpr int32_t LUT_RECORD_BYTES = 2 + LUT_SLOPES * (4 + 2);
constexpr int32_t LUT_FILE_BYTES = LUT_PARAMS_BYTES + LUT_HEIGHTS * LUT_DISTANCES * LUT_RECORD_BYTES;
constexpr int32_t LUT_LEAST_SPEED = 1600, LUT_GREATEST_SPEED = 10880, LUT_FIRST_GUESS = 9600;
constexpr int32_t LUT_TOLERANCE = 7, LUT_NO_SPEED = -1;
constexpr int32_t LUT_FIRST_HEIGHT = -2048, LUT_HEIGHT_STEP = 64;
constexpr int32_t LUT_FIRST_DISTANCE = 5632, LUT_DISTANCE_STEP = 32;
constexpr int32_t LUT_FIRST_SLOPE = -72, LUT_SLOPE_STEP = 4;
constexpr int32_t LUT_SLOPE_END = LUT_FIRST_SLOPE + LUT_SLOPE_STEP * LUT_SLOPES;   // 512, not a slope
constexpr int32_t lut_height(int32_t i) { return LUT_FIRST_HEIGHT + LUT_HEIGHT_STEP * i; }
constexpr int32_t lut_distance(int32_t j) { return LUT_FIRST_DISTANCE + LUT_DISTANCE_STEP * j; }
constexpr int32_t lut_slope(int32_t k) { return LUT_FIRST_SLOPE + LUT_SLOPE_STEP * k; }
// Allocates lut and min_angle unless they already are; false after
// reporting a failed allocation.
bool allocate_ballistics_table();
// Fills lut and min_angle by simulation (allocated beforehand), on `threads`
// threads (0: one for each processor the program may use, up to eight). The
// table is the same on any number.
void build_ballistics_table(int threads = 0);
// The whole cache file as bytes, LUT_FILE_BYTES long, and back.
void encode_ballistics_file(uint8_t* out);
void decode_ballistics_file(const uint8_t* in);
// Why the bytes of a cache file cannot be loaded (size bytes long; any size),
// or null when they can: the whole file, this build's parameter block, and in
// every cell a first slope index within the table from which on every entry
// has a speed the builder could have found. A message that needs numbers is
// written into why.
const char* ballistics_file_fault(const uint8_t* bytes, size_t size, char* why, size_t why_size);
// Reads the cache file and fills the table from it when it can be loaded
// (rebuild false), otherwise leaves the table alone and says on standard
// error why the file was not taken, unless there was none (rebuild true).
// A checksum that disagrees with the file is a reason too. First it removes
// the temporary files that a start killed while writing the cache left
// behind (those no writer holds locked). False only when no memory was left
// to read the file into.
bool load_ballistics_cache(bool& rebuild);

// What aim_shot decides before it sets the velocity.
struct ShotPlan {
    uint8_t lob;                  // the value the match's lob_shot takes
    int32_t i, j, k;              // table cell and entry (all within the table)
    int32_t slope, norm, speed;
    int64_t a, dx, distance;      // along, across, and the straight distance D
};
ShotPlan plan_shot(const Ball& ball, const Player& striker, int32_t depth, int32_t target_x);
// Sets the ball's velocity for a shot of striker toward target_x across the
// court (always toward the negative-y end); the plan says what it chose.
ShotPlan aim_shot(Ball& ball, Player striker, int32_t depth, int32_t target_x);

void cpu_decide(MatchState& state, int player, int32_t step, uint32_t now);
