#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "ballistics_oracle.hpp"
#include "shots/shots.hpp"
#include "support/run_program.hpp"

namespace {

// The digest of the cache file a build writes.
constexpr const char* BUILT_FILE_SHA256 =
    "7f0ff1406a0c683bc22e9713e578eb2d8c3403d75dbd329e66b692e8d200c519";

// Runs in a directory for as long as it lives.
struct InDirectory {
    std::string previous;
    explicit InDirectory(const std::string& dir) {
        previous = std::filesystem::current_path().string();
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
    }
    ~InDirectory() {
        if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
};

struct Prepared {
    bool ok;
    std::string out, err;
};

Prepared prepare_here() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = prepare_ballistics_table();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {ok, out, err};
}

std::vector<uint8_t> table_bytes() {
    std::vector<uint8_t> bytes(LUT_FILE_BYTES);
    encode_ballistics_file(bytes.data());
    return bytes;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    const std::string s = read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string sha256_of(const std::string& path) {
    const std::string command = "sha256sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char digest[65] = {};
    const size_t n = fread(digest, 1, 64, pipe);
    pclose(pipe);
    return std::string(digest, n);
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a build leaves: the cache and its checksum.
const std::vector<std::string> CACHE_FILES = {LUT_FILE_NAME, LUT_SUM_FILE_NAME};

const std::string GENERATION = "Ballistics look-up table generation...Done\n";
const std::string LOADING = "Ballistics look-up table loading...Done\n";

}  // namespace

// One build in a fresh directory, shared by the whole suite; the tests that
// need a cache of their own make it in their own directory.
class BallisticsTable : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        InDirectory here(dir_->path);
        first_ = std::make_unique<Prepared>(prepare_here());
        built_ = std::make_unique<std::vector<uint8_t>>(table_bytes());
    }
    static void TearDownTestSuite() {
        built_.reset();
        first_.reset();
        dir_.reset();
    }
    // The built cache file, copied into dir.
    static void copy_cache_to(const TempDir& dir) {
        write_file(dir.file(LUT_FILE_NAME), read_file(dir_->file(LUT_FILE_NAME)));
    }
    static std::unique_ptr<TempDir> dir_;
    static std::unique_ptr<Prepared> first_;
    static std::unique_ptr<std::vector<uint8_t>> built_;
};
std::unique_ptr<TempDir> BallisticsTable::dir_;
std::unique_ptr<Prepared> BallisticsTable::first_;
std::unique_ptr<std::vector<uint8_t>> BallisticsTable::built_;

TEST_F(BallisticsTable, FirstStartBuildsAndWritesTheCache) {
    EXPECT_TRUE(first_->ok);
    EXPECT_EQ(first_->out, GENERATION);
    EXPECT_EQ(first_->err, "");
    EXPECT_EQ(std::filesystem::file_size(dir_->file(LUT_FILE_NAME)), 84u + 2048u * 878u);
    EXPECT_EQ(sha256_of(dir_->file(LUT_FILE_NAME)), BUILT_FILE_SHA256);
    EXPECT_EQ(file_bytes(dir_->file(LUT_FILE_NAME)), *built_);
    // Nothing but the cache and its checksum is left behind.
    EXPECT_EQ(names_in(dir_->path), CACHE_FILES);
}

TEST_F(BallisticsTable, ParameterBlockLeadsTheFile) {
    const std::vector<uint8_t> head(built_->begin(), built_->begin() + 12);
    // 0x439C76C9, 0x42C2CCCD, -1, little-endian.
    const std::vector<uint8_t> expected = {0xC9, 0x76, 0x9C, 0x43, 0xCD, 0xCC,
                                           0xC2, 0x42, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(head, expected);
    const int32_t words[21] = {0x439C76C9, 0x42C2CCCD, -1, 44, 25, 1320, 8, 32, 32, 1600, 10880,
                               9600, 8, -72, 512, 146, 4, 5632, -2048, 64, 64};
    for (int w = 0; w < 21; ++w) EXPECT_EQ(table_params[w], words[w]) << "word " << w;
}

TEST_F(BallisticsTable, SameBytesAsThePlainBuilder) {
    const std::vector<uint8_t> reference = oracle_file_bytes(build_oracle_table());
    ASSERT_EQ(reference.size(), built_->size());
    size_t first_difference = reference.size();
    for (size_t b = 0; b < reference.size() && first_difference == reference.size(); ++b)
        if (reference[b] != (*built_)[b]) first_difference = b;
    EXPECT_EQ(first_difference, reference.size()) << "first differing byte";
}

TEST_F(BallisticsTable, BuildingAgainGivesTheSameTable) {
    // A second build in the same process, over the filled table: nothing the
    // first one flew or wrote may leak into it. Nor may the number of threads
    // the slopes were shared among (one as on the console, uneven runs, one
    // slope each).
    for (int threads : {0, 1, 3, 7, LUT_SLOPES}) {
        build_ballistics_table(threads);
        EXPECT_EQ(table_bytes(), *built_) << threads << " threads";
    }
}

TEST_F(BallisticsTable, MinAngleExamples) {
    const struct { int i, j, k; } cases[] = {
        {0, 0, 17}, {32, 0, 42}, {35, 0, 45}, {54, 0, 61}, {63, 31, 71},
    };
    for (const auto& c : cases) EXPECT_EQ(min_angle[c.i][c.j], c.k) << c.i << "," << c.j;
    EXPECT_GT(lut[35][0][45].mid_height, 640);
}

TEST_F(BallisticsTable, EveryCellHasOneLeadingRunWithoutSpeed) {
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            const int m = min_angle[i][j];
            ASSERT_GE(m, 17);
            ASSERT_LE(m, 71);
            for (int k = 0; k < LUT_SLOPES; ++k) {
                const int32_t speed = lut[i][j][k].speed;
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

TEST_F(BallisticsTable, UsableEntriesArriveWithinTheTolerance) {
    // A sample across the table: the stored speed flown by the model arrives
    // within 7 of the cell's height, with the stored mid_height.
    for (int i = 0; i < LUT_HEIGHTS; i += 9) {
        for (int j = 0; j < LUT_DISTANCES; j += 5) {
            for (int k = min_angle[i][j]; k < LUT_SLOPES; k += 13) {
                const LutEntry e = lut[i][j][k];
                const ShotResult r = simulate_shot(e.speed, lut_slope(k), lut_distance(j));
                EXPECT_LE(std::abs(r.end_height - lut_height(i)), 7);
                EXPECT_EQ(r.mid_height, e.mid_height);
            }
        }
    }
}

TEST_F(BallisticsTable, EntriesWithoutSpeedCarryTheLastSearchesMidHeight) {
    // Cell (0, 1) starts with entries without speed; they carry the mid_height
    // of the last usable entry of cell (0, 0).
    const int m = min_angle[0][1];
    ASSERT_GT(m, 0);
    for (int k = 0; k < m; ++k) EXPECT_EQ(lut[0][1][k].mid_height, lut[0][0][145].mid_height);
    // Before the first search of a build there is nothing to carry.
    for (int k = 0; k < min_angle[0][0]; ++k) EXPECT_EQ(lut[0][0][k].mid_height, 0);
}

TEST_F(BallisticsTable, LaterStartLoadsTheCache) {
    TempDir dir;
    copy_cache_to(dir);
    InDirectory here(dir.path);
    const Prepared p = prepare_here();
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.out, LOADING);
    EXPECT_EQ(table_bytes(), *built_);
}

TEST_F(BallisticsTable, LoaderTrustsTheBodyOfAMatchingFile) {
    TempDir dir;
    std::vector<uint8_t> bytes = *built_;
    // The speed of entry (0, 0, 0) — the first 4 bytes after min_angle[0][0].
    bytes[84 + 2] = 0x34;
    bytes[84 + 3] = 0x12;
    bytes[84 + 4] = 0;
    bytes[84 + 5] = 0;
    write_file(dir.file(LUT_FILE_NAME), std::string(bytes.begin(), bytes.end()));
    InDirectory here(dir.path);
    const Prepared p = prepare_here();
    EXPECT_EQ(p.out, LOADING);
    EXPECT_EQ(lut[0][0][0].speed, 0x1234);
    EXPECT_EQ(table_bytes(), bytes);
    lut[0][0][0].speed = -1;  // as built, for the tests after this one
}

TEST_F(BallisticsTable, AnyChangedParameterByteForcesABuild) {
    for (size_t at : {size_t(0), size_t(3), size_t(42), size_t(83)}) {
        TempDir dir;
        std::string bytes(built_->begin(), built_->end());
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        write_file(dir.file(LUT_FILE_NAME), bytes);
        InDirectory here(dir.path);
        const Prepared p = prepare_here();
        EXPECT_EQ(p.out, GENERATION) << "byte " << at;
        EXPECT_EQ(file_bytes(dir.file(LUT_FILE_NAME)), *built_) << "byte " << at;
    }
}

TEST_F(BallisticsTable, IncompleteOrOverlongFilesAreRebuilt) {
    const struct { const char* what; size_t size; } cases[] = {
        {"empty", 0}, {"shorter than the parameter block", 40}, {"parameter block only", 84},
        {"body cut short", 84 + 1000 * 878}, {"one byte short", 84 + 2048 * 878 - 1},
        {"one byte long", 84 + 2048 * 878 + 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string bytes(built_->begin(), built_->end());
        bytes.resize(c.size, '\0');
        write_file(dir.file(LUT_FILE_NAME), bytes);
        InDirectory here(dir.path);
        const Prepared p = prepare_here();
        EXPECT_EQ(p.out, GENERATION) << c.what;
        EXPECT_EQ(file_bytes(dir.file(LUT_FILE_NAME)), *built_) << c.what;
        EXPECT_EQ(names_in(dir.path), CACHE_FILES) << c.what;
    }
}

TEST_F(BallisticsTable, UnwritableDirectoryStillGivesATable) {
    // A directory nobody can add a file to. Permission bits do not stop the
    // superuser, so then the working directory is one that has been removed:
    // no new name can be made in it by anyone.
    auto dir = std::make_unique<TempDir>();
    std::unique_ptr<InDirectory> here;
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir->path.c_str(), 0555), 0);
        here = std::make_unique<InDirectory>(dir->path);
    } else {
        here = std::make_unique<InDirectory>(dir->path);
        ASSERT_EQ(rmdir(dir->path.c_str()), 0);
    }
    lut[7][7][100].speed = 0;  // the table must be rebuilt in memory
    const Prepared p = prepare_here();
    here.reset();
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_EQ(p.err.rfind(std::string(LUT_FILE_NAME) + ": ", 0), 0u) << p.err;
    EXPECT_EQ(table_bytes(), *built_);
    if (geteuid() != 0) { EXPECT_TRUE(names_in(dir->path).empty()); }
}

TEST_F(BallisticsTable, FailedWriteLeavesThePreviousFileAlone) {
    // A stale cache (another parameter block) and a file size limit that
    // stops the write part of the way: the build goes on in memory, the old
    // file stays as it was and no partial file is left.
    TempDir dir;
    const std::string stale(100, 'x');
    write_file(dir.file(LUT_FILE_NAME), stale);
    InDirectory here(dir.path);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 100000;
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Prepared p = prepare_here();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_NE(p.err.find(LUT_FILE_NAME), std::string::npos) << p.err;
    EXPECT_EQ(read_file(dir.file(LUT_FILE_NAME)), stale);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{LUT_FILE_NAME});
    EXPECT_EQ(table_bytes(), *built_);
}

TEST_F(BallisticsTable, ACacheThatIsADirectoryIsLeftAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(LUT_FILE_NAME));
    InDirectory here(dir.path);
    const Prepared p = prepare_here();
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_NE(p.err.find(LUT_FILE_NAME), std::string::npos) << p.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(LUT_FILE_NAME)));
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{LUT_FILE_NAME});
    EXPECT_EQ(table_bytes(), *built_);
}

// What the loader checks in a matching file of the right length: exactly what
// aiming reads — each cell's first slope index, and every speed from it on
// within the builder's range. Entries before it are never read.
TEST_F(BallisticsTable, BodyCheckCoversWhatAimingReads) {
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
TEST_F(BallisticsTable, BodyCodecAtEveryAddress) {
    std::vector<uint8_t> storage(LUT_FILE_BYTES + 8);
    for (int offset = 0; offset < 4; ++offset) {
        uint8_t* image = storage.data() + (4 - reinterpret_cast<uintptr_t>(storage.data()) % 4) + offset;
        std::fill(storage.begin(), storage.end(), uint8_t{0xA5});
        encode_ballistics_file(image);
        EXPECT_TRUE(std::equal(built_->begin(), built_->end(), image)) << "encoded at offset " << offset;
        // Another table in between, so that the decode has to put every value back.
        std::vector<uint8_t> other = *built_;
        for (size_t b = LUT_PARAMS_BYTES; b < other.size(); ++b) other[b] = uint8_t(b * 7);
        decode_ballistics_file(other.data());
        std::copy(built_->begin(), built_->end(), image);
        decode_ballistics_file(image);
        EXPECT_EQ(table_bytes(), *built_) << "decoded at offset " << offset;
    }
}
