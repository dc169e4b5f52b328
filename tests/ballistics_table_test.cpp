// The ballistics table's builder and its file: the bytes every build makes
// (the same as the plain builder's, on any number of threads), what the
// table holds, and the file's body read and written at every address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ballistics/table_builder.hpp"
#include "ballistics/table_file.hpp"
#include "ballistics/trajectory.hpp"
#include "ballistics_oracle.hpp"

namespace {

std::vector<uint8_t> table_bytes(const BallisticsTable& table) {
    std::vector<uint8_t> bytes(LUT_FILE_BYTES);
    encode_ballistics_file(table, bytes.data());
    return bytes;
}

}  // namespace

// One build, shared by the whole suite.
class BallisticsBuild : public testing::Test {
protected:
    static void SetUpTestSuite() {
        table_ = std::make_unique<BallisticsTable>();
        build_ballistics_table(*table_);
        built_ = std::make_unique<std::vector<uint8_t>>(table_bytes(*table_));
    }
    static void TearDownTestSuite() {
        built_.reset();
        table_.reset();
    }
    static const BallisticsTable& built_table() { return *table_; }
    static std::unique_ptr<BallisticsTable> table_;
    static std::unique_ptr<std::vector<uint8_t>> built_;
};
std::unique_ptr<BallisticsTable> BallisticsBuild::table_;
std::unique_ptr<std::vector<uint8_t>> BallisticsBuild::built_;

TEST_F(BallisticsBuild, ParameterBlockLeadsTheFile) {
    const std::vector<uint8_t> head(built_->begin(), built_->begin() + 12);
    // 0x439C76C9, 0x42C2CCCD, -1, little-endian.
    const std::vector<uint8_t> expected = {0xC9, 0x76, 0x9C, 0x43, 0xCD, 0xCC,
                                           0xC2, 0x42, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(head, expected);
    const int32_t words[21] = {0x439C76C9, 0x42C2CCCD, -1, 44, 25, 1320, 8, 32, 32, 1600, 10880,
                               9600, 8, -72, 512, 146, 4, 5632, -2048, 64, 64};
    for (int w = 0; w < 21; ++w) EXPECT_EQ(table_params[w], words[w]) << "word " << w;
}

TEST_F(BallisticsBuild, SameBytesAsThePlainBuilder) {
    const std::vector<uint8_t> reference = oracle_file_bytes(build_oracle_table());
    ASSERT_EQ(reference.size(), built_->size());
    size_t first_difference = reference.size();
    for (size_t b = 0; b < reference.size() && first_difference == reference.size(); ++b)
        if (reference[b] != (*built_)[b]) first_difference = b;
    EXPECT_EQ(first_difference, reference.size()) << "first differing byte";
}

TEST_F(BallisticsBuild, BuildingAgainGivesTheSameTable) {
    // A second build in the same process, over the filled table: nothing the
    // first one flew or wrote may leak into it. Nor may the number of threads
    // the slopes were shared among (one as on the console, uneven runs, one
    // slope each).
    auto table = std::make_unique<BallisticsTable>(built_table());
    for (int threads : {0, 1, 3, 7, LUT_SLOPES}) {
        build_ballistics_table(*table, threads);
        EXPECT_EQ(table_bytes(*table), *built_) << threads << " threads";
    }
}

TEST_F(BallisticsBuild, MinAngleExamples) {
    const struct { int i, j, k; } cases[] = {
        {0, 0, 17}, {32, 0, 42}, {35, 0, 45}, {54, 0, 61}, {63, 31, 71},
    };
    const BallisticsTable& t = built_table();
    for (const auto& c : cases) EXPECT_EQ(t.min_angle[c.i][c.j], c.k) << c.i << "," << c.j;
    EXPECT_GT(t.lut[35][0][45].mid_height, 640);
}

TEST_F(BallisticsBuild, EveryCellHasOneLeadingRunWithoutSpeed) {
    const BallisticsTable& t = built_table();
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            const int m = t.min_angle[i][j];
            ASSERT_GE(m, 17);
            ASSERT_LE(m, 71);
            for (int k = 0; k < LUT_SLOPES; ++k) {
                const int32_t speed = t.lut[i][j][k].speed;
                if (k < m) {
                    ASSERT_EQ(speed, -1) << i << "," << j << "," << k;
                } else {
                    ASSERT_GE(speed, 1600) << i << "," << j << "," << k;
                    ASSERT_LE(speed, 10880) << i << "," << j << "," << k;
                }
            }
        }
    }
}

TEST_F(BallisticsBuild, UsableEntriesArriveWithinTheTolerance) {
    // A sample across the table: the stored speed flown by the model arrives
    // within 7 of the cell's height, with the stored mid_height.
    const BallisticsTable& t = built_table();
    for (int i = 0; i < LUT_HEIGHTS; i += 9) {
        for (int j = 0; j < LUT_DISTANCES; j += 5) {
            for (int k = t.min_angle[i][j]; k < LUT_SLOPES; k += 13) {
                const LutEntry e = t.lut[i][j][k];
                const ShotResult r = simulate_shot(e.speed, lut_slope(k), lut_distance(j));
                EXPECT_LE(std::abs(r.end_height - lut_height(i)), 7);
                EXPECT_EQ(r.mid_height, e.mid_height);
            }
        }
    }
}

TEST_F(BallisticsBuild, EntriesWithoutSpeedCarryTheLastSearchesMidHeight) {
    // Cell (0, 1) starts with entries without speed; they carry the mid_height
    // of the last usable entry of cell (0, 0).
    const BallisticsTable& t = built_table();
    const int m = t.min_angle[0][1];
    ASSERT_GT(m, 0);
    for (int k = 0; k < m; ++k) EXPECT_EQ(t.lut[0][1][k].mid_height, t.lut[0][0][145].mid_height);
    // Before the first search of a build there is nothing to carry.
    for (int k = 0; k < t.min_angle[0][0]; ++k) EXPECT_EQ(t.lut[0][0][k].mid_height, 0);
}

// What the loader checks in a matching file of the right length: exactly what
// aiming reads — each cell's first slope index, and every speed from it on
// within the builder's range. Entries before it are never read.
TEST_F(BallisticsBuild, BodyCheckCoversWhatAimingReads) {
    const size_t record = LUT_RECORD_BYTES;
    auto at = [&](int i, int j) { return size_t(LUT_PARAMS_BYTES) + (size_t(i) * 32 + j) * record; };
    auto put16 = [](std::vector<uint8_t>& b, size_t p, int16_t v) {
        b[p] = uint8_t(v), b[p + 1] = uint8_t(uint16_t(v) >> 8);
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t p, int32_t v) {
        for (int n = 0; n < 4; ++n) b[p + n] = uint8_t(uint32_t(v) >> (8 * n));
    };
    auto speed_at = [&](int i, int j, int k) { return at(i, j) + 2 + 6 * size_t(k); };
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool taken;
    } cases[] = {
        {"as built", [](std::vector<uint8_t>&) {}, true},
        {"first slope index at the last entry", [&](auto& b) { put16(b, at(5, 6), 145); }, true},
        {"garbage before the first slope index",
         [&](auto& b) { put32(b, speed_at(0, 0, 3), INT32_MIN); }, true},
        {"least and greatest speeds",
         [&](auto& b) {
             put32(b, speed_at(1, 1, 100), 1600);
             put32(b, speed_at(1, 1, 101), 10880);
         },
         true},
        {"first slope index one past the cell", [&](auto& b) { put16(b, at(5, 6), 146); }, false},
        {"negative first slope index", [&](auto& b) { put16(b, at(5, 6), -1); }, false},
        {"first slope index on an entry without speed",
         [&](auto& b) { put16(b, at(0, 0), 16); }, false},
        {"a speed below the least", [&](auto& b) { put32(b, speed_at(2, 3, 140), 1599); }, false},
        {"a speed past the greatest", [&](auto& b) { put32(b, speed_at(63, 31, 145), 10881); }, false},
        {"no speed in the middle of a cell", [&](auto& b) { put32(b, speed_at(40, 9, 90), -1); }, false},
        {"a speed past the greatest in the second entry of a word pair",
         [&](auto& b) { put32(b, speed_at(2, 3, 141), 10881); }, false},
        {"a speed wrong only in its upper half, in the second entry of a word pair",
         [&](auto& b) { put32(b, speed_at(2, 3, 141), 65536 + 5000); }, false},
        {"a speed below the least in the first entry of an even cell",
         [&](auto& b) {
             put16(b, at(0, 2), 0);
             put32(b, speed_at(0, 2, 0), 0);
         },
         false},
    };
    // The check reads the file in words, halves or bytes by where it lies in
    // memory: every one says the same.
    std::vector<uint8_t> storage(LUT_FILE_BYTES + 8);
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = *built_;
        c.change(bytes);
        std::string first_why;
        for (int offset = 0; offset < 4; ++offset) {
            uint8_t* image = storage.data() + (4 - reinterpret_cast<uintptr_t>(storage.data()) % 4) + offset;
            std::copy(bytes.begin(), bytes.end(), image);
            char why[96];
            const char* fault = ballistics_file_fault(image, bytes.size(), why, sizeof why);
            EXPECT_EQ(fault == nullptr, c.taken) << c.what << " at offset " << offset << ": "
                                                 << (fault ? fault : "taken");
            if (offset == 0) first_why = fault ? fault : "";
            else EXPECT_EQ(fault ? fault : "", first_why) << c.what << " at offset " << offset;
        }
    }
}

// The file's body is read and written in words, halves or bytes by where the
// image lies in memory; every way gives the same table and the same bytes.
TEST_F(BallisticsBuild, BodyCodecAtEveryAddress) {
    std::vector<uint8_t> storage(LUT_FILE_BYTES + 8);
    auto table = std::make_unique<BallisticsTable>();
    for (int offset = 0; offset < 4; ++offset) {
        uint8_t* image = storage.data() + (4 - reinterpret_cast<uintptr_t>(storage.data()) % 4) + offset;
        std::fill(storage.begin(), storage.end(), uint8_t{0xA5});
        encode_ballistics_file(built_table(), image);
        EXPECT_TRUE(std::equal(built_->begin(), built_->end(), image)) << "encoded at offset " << offset;
        // Another table in between, so that the decode has to put every value back.
        std::vector<uint8_t> other = *built_;
        for (size_t b = LUT_PARAMS_BYTES; b < other.size(); ++b) other[b] = uint8_t(b * 7);
        decode_ballistics_file(other.data(), *table);
        std::copy(built_->begin(), built_->end(), image);
        decode_ballistics_file(image, *table);
        EXPECT_EQ(table_bytes(*table), *built_) << "decoded at offset " << offset;
    }
}
