// The ballistics cache on the disk: a first start builds the table and
// writes the cache, a later one loads it, and whatever is wrong with the file
// or its folder costs a build, never a wrong table nor a lost file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ballistics/table_file.hpp"
#include "shell/ballistics_cache.hpp"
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
    std::unique_ptr<BallisticsTable> table;
};

Prepared prepare_here() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::unique_ptr<BallisticsTable> table = prepare_ballistics_table();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    const bool ok = table != nullptr;
    return {ok, out, err, std::move(table)};
}

std::vector<uint8_t> table_bytes(const BallisticsTable& table) {
    std::vector<uint8_t> bytes(LUT_FILE_BYTES);
    encode_ballistics_file(table, bytes.data());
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
class BallisticsCache : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        InDirectory here(dir_->path);
        first_ = std::make_unique<Prepared>(prepare_here());
        ASSERT_TRUE(first_->table);
        built_ = std::make_unique<std::vector<uint8_t>>(table_bytes(*first_->table));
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
std::unique_ptr<TempDir> BallisticsCache::dir_;
std::unique_ptr<Prepared> BallisticsCache::first_;
std::unique_ptr<std::vector<uint8_t>> BallisticsCache::built_;

TEST_F(BallisticsCache, FirstStartBuildsAndWritesTheCache) {
    EXPECT_TRUE(first_->ok);
    EXPECT_EQ(first_->out, GENERATION);
    EXPECT_EQ(first_->err, "");
    EXPECT_EQ(std::filesystem::file_size(dir_->file(LUT_FILE_NAME)), 84u + 2048u * 878u);
    EXPECT_EQ(sha256_of(dir_->file(LUT_FILE_NAME)), BUILT_FILE_SHA256);
    EXPECT_EQ(file_bytes(dir_->file(LUT_FILE_NAME)), *built_);
    // Nothing but the cache and its checksum is left behind.
    EXPECT_EQ(names_in(dir_->path), CACHE_FILES);
}

TEST_F(BallisticsCache, LaterStartLoadsTheCache) {
    TempDir dir;
    copy_cache_to(dir);
    InDirectory here(dir.path);
    const Prepared p = prepare_here();
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.out, LOADING);
    EXPECT_EQ(table_bytes(*p.table), *built_);
}

TEST_F(BallisticsCache, LoaderTrustsTheBodyOfAMatchingFile) {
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
    ASSERT_TRUE(p.table);
    EXPECT_EQ(p.table->lut[0][0][0].speed, 0x1234);
    EXPECT_EQ(table_bytes(*p.table), bytes);
}

TEST_F(BallisticsCache, AnyChangedParameterByteForcesABuild) {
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

TEST_F(BallisticsCache, IncompleteOrOverlongFilesAreRebuilt) {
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

TEST_F(BallisticsCache, UnwritableDirectoryStillGivesATable) {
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
    const Prepared p = prepare_here();
    here.reset();
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_EQ(p.err.rfind(std::string(LUT_FILE_NAME) + ": ", 0), 0u) << p.err;
    EXPECT_EQ(table_bytes(*p.table), *built_);
    if (geteuid() != 0) { EXPECT_TRUE(names_in(dir->path).empty()); }
}

TEST_F(BallisticsCache, FailedWriteLeavesThePreviousFileAlone) {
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
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_NE(p.err.find(LUT_FILE_NAME), std::string::npos) << p.err;
    EXPECT_EQ(read_file(dir.file(LUT_FILE_NAME)), stale);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{LUT_FILE_NAME});
    EXPECT_EQ(table_bytes(*p.table), *built_);
}

TEST_F(BallisticsCache, ACacheThatIsADirectoryIsLeftAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(LUT_FILE_NAME));
    InDirectory here(dir.path);
    const Prepared p = prepare_here();
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.out, GENERATION);
    EXPECT_NE(p.err.find(LUT_FILE_NAME), std::string::npos) << p.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(LUT_FILE_NAME)));
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{LUT_FILE_NAME});
    EXPECT_EQ(table_bytes(*p.table), *built_);
}
