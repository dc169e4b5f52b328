// The ballistics cache loader on arbitrary file contents, and aiming on
// whatever table it leaves.
//
// Random bytes almost never make a file of the right length with this
// build's parameter block, so the first input byte picks how the rest
// becomes the file:
//   0: the file is the rest, as it is (empty, short, long, any parameters);
//   1: a good cache with the rest applied as patches (3 bytes of offset into
//      the body, 1 byte of length, then that many bytes), the corruption a
//      damaged disk or a bad edit leaves;
//   2: the good parameter block and a body of the rest repeated to the right
//      length, garbage throughout.
// The file is written to the working directory, a private scratch directory,
// and read by the game's own loader. Whether or not it is taken, aiming then
// runs over every cell with the table as it stands, and once more with the
// file's body put in the table unchecked: it must stay inside the table and
// free of overflow whatever the table holds. A file that is taken gets its
// checksum, and is taken again by its checksum.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ballistics/table_builder.hpp"
#include "ballistics/table_file.hpp"
#include "shell/ballistics_cache.hpp"
#include "sim/aiming.hpp"

void copy_table(const BallisticsTable& from, BallisticsTable& to);
void put_body_unchecked(const uint8_t* file, BallisticsTable& table);
bool table_is_body(const uint8_t* file, const BallisticsTable& table);

namespace {

std::vector<uint8_t> good, file;
// The good build, and the table each run loads into.
std::unique_ptr<BallisticsTable> built, table;
char scratch_dir[] = "/tmp/tennis-fuzz-lut-XXXXXX";

void remove_scratch() {
    unlink(LUT_FILE_NAME);
    unlink(LUT_SUM_FILE_NAME);
    if (chdir("/") == 0) rmdir(scratch_dir);
}

void write_whole(const std::vector<uint8_t>& bytes, size_t size) {
    FILE* f = fopen(LUT_FILE_NAME, "wb");
    if (!f || (size && fwrite(bytes.data(), 1, size, f) != size) || fclose(f) != 0) abort();
}

// Every cell's strike, on the ground and in a rising jump, across the court
// and far off it; the rest of the input moves them about.
void aim_everywhere(const uint8_t* data, size_t size) {
    Player striker{};
    for (int n = 0; n < 2 * LUT_HEIGHTS; ++n) {
        Ball ball{};
        const int32_t nudge = size ? static_cast<int8_t>(data[n % size]) : 0;
        ball.z = 2304 - 64 * (n % LUT_HEIGHTS) + nudge;
        ball.y = (n & 1 ? -1 : 1) * (END_LINE + 40 * (n % 37)) + nudge;
        ball.x = (n % 5) * 9000 * (n & 2 ? -1 : 1);
        const int32_t target_x = -2000 + 97 * n;
        striker.body_state = static_cast<uint8_t>(n % 5);
        striker.vz = n & 4 ? 500 : -500;
        aim_shot(ball, striker, (n * 7) % LUT_SLOPES, target_x, *table);
        const ShotPlan plan = plan_shot(ball, striker, n % LUT_SLOPES, target_x, *table);
        if (plan.i < 0 || plan.i >= LUT_HEIGHTS || plan.j < 0 || plan.j >= LUT_DISTANCES ||
            plan.k < 0 || plan.k >= LUT_SLOPES)
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(scratch_dir) || chdir(scratch_dir) != 0) abort();
    atexit(remove_scratch);
    built = std::make_unique<BallisticsTable>();
    table = std::make_unique<BallisticsTable>();
    build_ballistics_table(*built);
    good.resize(LUT_FILE_BYTES);
    encode_ballistics_file(*built, good.data());
    copy_table(*built, *table);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0] % 3;
    ++data;
    --size;
    if (how == 0) {
        file.assign(data, data + size);
    } else if (how == 1) {
        file = good;
        for (size_t p = 0; p + 4 <= size;) {
            const size_t at = LUT_PARAMS_BYTES + (size_t(data[p]) | size_t(data[p + 1]) << 8 |
                                                  size_t(data[p + 2]) << 16) %
                                                     (LUT_FILE_BYTES - LUT_PARAMS_BYTES);
            size_t n = data[p + 3];
            p += 4;
            for (; n > 0 && p < size; --n, ++p)
                if (at + n - 1 < file.size()) file[at + n - 1] = data[p];
        }
    } else {
        file.assign(good.begin(), good.begin() + LUT_PARAMS_BYTES);
        file.resize(LUT_FILE_BYTES, 0);
        for (size_t q = LUT_PARAMS_BYTES; size && q < file.size(); q += size)
            memcpy(file.data() + q, data, std::min(size, file.size() - q));
    }
    write_whole(file, file.size());
    // Each file is judged on its own: a checksum left by the one before would
    // disagree with it. (The loader writes one for every file it takes.)
    unlink(LUT_SUM_FILE_NAME);

    // The table holds the good build before every run.
    bool rebuild = true;
    if (!load_ballistics_cache(*table, rebuild)) abort();
    char why[96];
    const char* fault = ballistics_file_fault(file.data(), file.size(), why, sizeof why);
    if (rebuild != (fault != nullptr)) abort();
    if (!rebuild) {
        // Taken: the table is the file's body, and holds what aiming relies on.
        if (!table_is_body(file.data(), *table)) abort();
        for (int i = 0; i < LUT_HEIGHTS; ++i)
            for (int j = 0; j < LUT_DISTANCES; ++j) {
                const int16_t m = table->min_angle[i][j];
                if (m < 0 || m >= LUT_SLOPES) abort();
                for (int k = m; k < LUT_SLOPES; ++k)
                    if (table->lut[i][j][k].speed < LUT_LEAST_SPEED || table->lut[i][j][k].speed > LUT_GREATEST_SPEED)
                        abort();
            }
        // The checksum the loader wrote for it agrees at the next start.
        bool again = true;
        if (!load_ballistics_cache(*table, again) || again) abort();
    }
    aim_everywhere(data, size);

    if (file.size() >= static_cast<size_t>(LUT_FILE_BYTES)) {
        put_body_unchecked(file.data(), *table);
        aim_everywhere(data, size);
    }
    copy_table(*built, *table);
    return 0;
}
