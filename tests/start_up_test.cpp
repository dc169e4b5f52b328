// Start-up refuses to run without every picture, or with pictures of sizes
// that drawing would read past; each refusal names the file. A damaged or
// unwritable ballistics cache costs a build and a line, never the start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "png_fixtures.hpp"
#include "support/headless_run.hpp"

namespace {

const char* const ALL_PICTURES[] = {
    "splash.png",   "map.png",      "background.png", "ball.png",     "ball_alpha.png",
    "board/00.png", "board/15.png", "board/30.png",   "board/40.png", "board/a.png",
    "board/0.png",  "board/1.png",  "board/2.png",    "board/3.png",  "board/4.png",
    "board/5.png",  "board/6.png",  "board/7.png",    "board/8.png",  "board/9.png",
};

PngPicture plain(uint32_t w, uint32_t h) {
    PngPicture p;
    p.width = w;
    p.height = h;
    p.color_type = PNG_COLOR_TYPE_RGB;
    p.rows.assign(h, std::vector<uint8_t>(size_t(w) * 3, 0x40));
    return p;
}

ProgramResult start_in(const std::string& dir) {
    return run_program({HEADLESS_BIN, "--frames", "1", "--data", dir});
}

// Every file under a directory with its bytes, to tell whether a run changed
// anything.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = read_file(e.path().string());
    return files;
}

// The lines of a text that ends with a line break.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start) + " (no line break)");
    return lines;
}

const std::string CACHE = "ballistics_lut.dat";
const std::string GENERATION = "Ballistics look-up table generation...Done\n";

void change_byte(const std::string& path, size_t at, uint8_t x) {
    std::string bytes = read_file(path);
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ x);
    write_file(path, bytes);
}

// Offset of the first byte of image data in a PNG file: a flipped bit there
// leaves the chunk's CRC wrong.
size_t first_idat_byte(const std::string& png) {
    const size_t at = png.find("IDAT");
    return at == std::string::npos ? 0 : at + 4;
}

// The unshare program, where there is one.
std::string unshare_path() {
    for (const char* p : {"/usr/bin/unshare", "/bin/unshare"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// Runs the game on a copy of `source` in a filesystem of its own, `size`
// big (tmpfs in a private mount namespace), read-only when asked; `after`
// receives what the directory held when the game had ended. The test skips
// where such mounts are not permitted (not root, or no namespace rights).
const char* const SMALL_FS_SCRIPT = R"(
mnt=$1 src=$2 out=$3 size=$4 ro=$5
shift 5
mount -t tmpfs -o size="$size" tennis-test "$mnt" 2>/dev/null || exit 97
cp -a "$src/." "$mnt/" || exit 98
if [ "$ro" = ro ]; then mount -o remount,ro "$mnt" || exit 98; fi
"$@" --data "$mnt"
status=$?
cp -a "$mnt/." "$out/"
exit $status
)";

bool small_fs_permitted() {
    static const bool permitted = [] {
        const std::string unshare = unshare_path();
        if (unshare.empty() || geteuid() != 0) return false;
        TempDir mnt, src, out;
        ProgramResult r = run_program({unshare, "--mount", "--propagation", "private", "/bin/sh",
                                       "-c", SMALL_FS_SCRIPT, "sh", mnt.path, src.path, out.path,
                                       "64k", "rw", "/bin/true"});
        return r.exit_status == 0;
    }();
    return permitted;
}

ProgramResult start_in_small_fs(const std::string& source, const std::string& size, bool read_only,
                                const std::string& after) {
    return run_program({unshare_path(), "--mount", "--propagation", "private", "/bin/sh", "-c",
                        SMALL_FS_SCRIPT, "sh", TempDir().path, source, after, size,
                        read_only ? "ro" : "rw", HEADLESS_BIN, "--frames", "1"});
}

TEST(StartUp, EveryPictureIsNeeded) {
    for (const char* name : ALL_PICTURES) {
        SCOPED_TRACE(name);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        std::filesystem::remove(d.file(name));
        const auto before = snapshot(d.path);
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        // One line, naming the picture and the folder it was looked for in.
        EXPECT_EQ(r.err, "Cannot start without the picture \"" + std::string(name) + "\" in " + d.path +
                             ": No such file or directory.\n");
        EXPECT_EQ(snapshot(d.path), before);
    }
}

TEST(StartUp, PicturesOfTheWrongSizeAreRefused) {
    struct Case {
        const char* name;
        uint32_t w, h;
        const char* says;
    } cases[] = {
        {"splash.png", 320, 239, "needs 320 x 240"},
        {"map.png", 321, 240, "needs 320 x 240"},
        {"background.png", 150, 121, "needs 150 x 120"},
        {"background.png", 75, 60, "needs 150 x 120"},
        {"ball_alpha.png", 3, 3, "must match"},
        {"board/40.png", 11, 7, "must match"},
        {"board/7.png", 2, 2, "must match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        ASSERT_TRUE(write_png(d.file(c.name), plain(c.w, c.h)));
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("look-up table"), std::string::npos) << "started past the pictures";
    }
}

// Every picture in turn one column wider than the game's: refused, and the
// refusal names it (a picture that sets its group's size is named as the one
// the next must match).
TEST(StartUp, EachPictureOfTheWrongSizeIsRefused) {
    for (const char* name : ALL_PICTURES) {
        SCOPED_TRACE(name);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        const std::string header = read_file(d.file(name)).substr(16, 8);
        ASSERT_EQ(header.size(), 8u);
        auto be32 = [&](size_t at) {
            uint32_t v = 0;
            for (size_t n = 0; n < 4; ++n) v = v << 8 | static_cast<uint8_t>(header[at + n]);
            return v;
        };
        ASSERT_TRUE(write_png(d.file(name), plain(be32(0) + 1, be32(4))));
        const auto before = snapshot(d.path);
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find(std::string("\"") + name + "\""), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(d.path), before);
    }
}

// Damaged pictures: the game cannot start, says which file and what is wrong
// on one line of its own (after whatever the decoder said), and touches
// nothing in its directory.
TEST(StartUp, DamagedPicturesAreNamed) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> damage;
        const char* says;
    } cases[] = {
        {"cut in half", "background.png",
         [](const std::string& path) {
             const std::string bytes = read_file(path);
             write_file(path, bytes.substr(0, bytes.size() / 2));
         },
         "damaged or cut short"},
        {"cut inside the header", "splash.png",
         [](const std::string& path) { write_file(path, read_file(path).substr(0, 20)); },
         "damaged or cut short"},
        {"bad CRC", "board/a.png",
         [](const std::string& path) { change_byte(path, first_idat_byte(read_file(path)), 0x10); },
         "damaged or cut short"},
        {"not a PNG", "ball.png", [](const std::string& path) { write_file(path, "a picture\n"); },
         "not a PNG file"},
        {"empty", "board/7.png", [](const std::string& path) { write_file(path, ""); },
         "an empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        c.damage(d.file(c.name));
        const auto before = snapshot(d.path);
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("Cannot start without the picture \"") + c.name + "\" in " + d.path +
                                    ": " + c.says + (c.says[0] == 'd' ? ", it cannot be decoded." : "."));
        EXPECT_EQ(r.out.find("look-up table"), std::string::npos) << "started past the pictures";
        EXPECT_EQ(snapshot(d.path), before);
    }
}

// Damaged caches: the game starts all the same, says in one line what was
// wrong with the file, builds the table and leaves a complete new cache.
TEST(StartUp, DamagedCachesAreRebuilt) {
    const size_t params = 84, record = 2 + 146 * 6, whole = params + 2048 * record;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* says;
    } cases[] = {
        {"zero bytes", [](std::string& b) { b.clear(); }, "empty file"},
        {"shorter than the parameter block", [](std::string& b) { b.resize(50); },
         "shorter than its parameter block"},
        {"wrong parameter word", [](std::string& b) { b[4 * 5] ^= 1; },
         "made with other table parameters"},
        {"short", [=](std::string& b) { b.resize(params + 1000 * record); }, "cut short"},
        {"one byte long", [](std::string& b) { b.push_back('\0'); }, "longer than a table"},
        {"first slope index past the cell",
         [=](std::string& b) { b[params + (3 * 32 + 4) * record] = char(146); },
         "cell 3, 4: first slope index 146 outside 0..145"},
        {"negative first slope index",
         [=](std::string& b) { b[params + (63 * 32 + 31) * record + 1] = char(0xFF); },
         "cell 63, 31: first slope index -"},
        {"no speed where aiming starts",
         [=](std::string& b) { b[params + 0] = 0; },  // cell 0, 0 starts at entry 0 (speed -1)
         "cell 0, 0: entry 0 has no usable speed (-1)"},
        {"a speed past the greatest",
         [=](std::string& b) {
             const size_t at = params + (10 * 32 + 20) * record + 2 + 6 * 145;
             b[at] = char(0x81), b[at + 1] = char(0x2A), b[at + 2] = 0, b[at + 3] = 0;  // 10881
         },
         "cell 10, 20: entry 145 has no usable speed (10881)"},
        {"garbage body",
         [=](std::string& b) { std::fill(b.begin() + params, b.end(), char(0xA7)); },
         "cell 0, 0: first slope index -22617 outside 0..145"},
    };
    const std::string good = read_file(std::string(warm_data_dir()) + "/" + CACHE);
    ASSERT_EQ(good.size(), whole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        std::string bytes = good;
        c.damage(bytes);
        write_file(d.file(CACHE), bytes);
        auto expected = snapshot(d.path);
        expected[CACHE] = good;
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.substr(0, GENERATION.size()), GENERATION);
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind(CACHE + ": " + c.says, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("building the table anew"), std::string::npos) << lines[0];
        EXPECT_EQ(snapshot(d.path), expected);
    }
}

// A cache that cannot be written: the game goes on with the table in memory,
// says so with the system's reason, and leaves the directory as it was — no
// partial file, and a previous cache untouched.
TEST(StartUp, UnwritableCachesLeaveTheDirectoryAsItWas) {
    if (!small_fs_permitted())
        GTEST_SKIP() << "needs root and a private mount namespace for a small filesystem";
    struct Case {
        const char* what;
        bool read_only;
        bool stale_cache;
        const char* says;
        const char* folder;       // what the line says of the folder first
    } cases[] = {
        {"read-only data directory", true, false, "Read-only file system", "the data folder "},
        {"read-only data directory with a stale cache", true, true, "Read-only file system", "the data folder "},
        {"disk full", false, false, "No space left on device", ""},
        {"disk full with a stale cache", false, true, "No space left on device", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir source, after;
        std::filesystem::copy(warm_data_dir(), source.path, std::filesystem::copy_options::recursive);
        std::filesystem::remove(source.file(CACHE));
        if (c.stale_cache) write_file(source.file(CACHE), std::string(84, 'x'));
        const auto before = snapshot(source.path);
        // Room for the pictures, not for a cache.
        ProgramResult r = start_in_small_fs(source.path, "600k", c.read_only, after.path);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, GENERATION.size()), GENERATION);
        std::vector<std::string> lines = lines_of(r.err);
        if (c.stale_cache) {
            ASSERT_EQ(lines.size(), 2u) << r.err;
            EXPECT_EQ(lines[0].rfind(CACHE + ": made with other table parameters", 0), 0u) << r.err;
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind(CACHE + ": " + c.folder, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("the table is kept in memory only"), std::string::npos) << lines[0];
        EXPECT_EQ(snapshot(after.path), before);
    }
}

// argv with a test library preloaded into the program (past the sanitizers'
// check that their runtime loads first), with `setting` in its environment.
std::vector<std::string> with_preloaded(const char* library, const std::vector<std::string>& argv,
                                        const std::string& setting = "") {
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string env = PROGRAMS_UNDER_QEMU ? "QEMU_SET_ENV=" : "";
    std::vector<std::string> run = {
        "/usr/bin/env", env + "LD_PRELOAD=" + library,
        "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0"};
    if (!setting.empty()) run.push_back(env + setting);
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

// argv with every fsync of the program failing.
std::vector<std::string> with_failing_fsync(const std::vector<std::string>& argv) {
    return with_preloaded(FAILING_FSYNC_LIB, argv);
}

// A cache the disk does not promise to keep (its fsync fails) is no cache:
// the game says so with the system's reason in one line, leaves neither the
// file nor a partial one (a previous cache stays as it was), and plays on
// with the table it built, the very match it plays with a cache.
TEST(StartUp, ACacheThatCannotBeSyncedIsNotKept) {
    struct Case {
        const char* what;
        bool stale_cache;
    } cases[] = {
        {"no cache before", false},
        {"a stale cache before", true},
    };
    const HeadlessRun with_cache = run_headless({"--seed", "3", "--frames", "200"});
    ASSERT_EQ(with_cache.result.exit_status, 0) << with_cache.result.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d, work;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        std::filesystem::remove(d.file(CACHE));
        if (c.stale_cache) write_file(d.file(CACHE), std::string(84, 'x'));
        const auto before = snapshot(d.path);
        ProgramResult r = run_program(with_failing_fsync(
            {HEADLESS_BIN, "--seed", "3", "--frames", "200", "--data", d.path, "--trace", work.file("trace.jsonl")}));
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, GENERATION.size()), GENERATION);
        std::vector<std::string> lines = lines_of(r.err);
        if (c.stale_cache) {
            ASSERT_EQ(lines.size(), 2u) << r.err;
            EXPECT_EQ(lines[0].rfind(CACHE + ": made with other table parameters", 0), 0u) << r.err;
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0], CACHE + ": Input/output error; the table is kept in memory only, and built again at the next start");
        EXPECT_EQ(snapshot(d.path), before);
        EXPECT_TRUE(read_file(work.file("trace.jsonl")) == with_cache.trace_text)
            << "the match differs from the one played with a cache";
    }
}

// A card pulled or a battery run flat at any step of a first start's
// writing of the cache (the console builds it on its card): whatever is left
// on the disk, the next start plays with the table every build builds. It
// loads a cache only when that is the right one, builds anew otherwise, and
// leaves the right one behind either way.
TEST(StartUp, APowerCutAtAnyStepOfWritingTheCacheNeverLeavesAWrongOneTrusted) {
    if (PROGRAMS_UNDER_QEMU) GTEST_SKIP() << "the program's own calls are counted natively only";
    const HeadlessRun with_cache = run_headless({"--seed", "3", "--frames", "100"});
    ASSERT_EQ(with_cache.result.exit_status, 0) << with_cache.result.err;
    const std::string right = read_file(warm_data_dir() + "/" + CACHE);
    const std::string LOADING = "Ballistics look-up table loading...Done\n";
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "a cache of other table parameters before" : "no cache before");
        int cuts = 0;
        for (int at = 1;; ++at) {
            SCOPED_TRACE("the power cut before step " + std::to_string(at));
            TempDir d, work;
            std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
            std::filesystem::remove(d.file(CACHE));
            std::filesystem::remove(d.file(CACHE + ".sum"));
            if (stale) write_file(d.file(CACHE), std::string(84, 'x'));
            const ProgramResult cut = run_program(with_preloaded(
                PULLED_CARD_LIB, {HEADLESS_BIN, "--seed", "3", "--frames", "0", "--data", d.path},
                "PULLED_CARD_AT=" + std::to_string(at)));
            const bool whole = cut.signal == 0;
            if (whole) {
                EXPECT_EQ(cut.exit_status, 0) << cut.err;
            } else {
                ++cuts;
            }
            const ProgramResult next = run_program(
                {HEADLESS_BIN, "--seed", "3", "--frames", "100", "--data", d.path, "--trace", work.file("t.jsonl")});
            ASSERT_EQ(next.exit_status, 0) << next.err;
            EXPECT_TRUE(next.out.rfind(LOADING, 0) == 0 || next.out.rfind(GENERATION, 0) == 0) << next.out;
            if (whole) {
                EXPECT_EQ(next.out.rfind(LOADING, 0), 0u) << "a whole first start left no cache";
            }
            EXPECT_TRUE(read_file(work.file("t.jsonl")) == with_cache.trace_text) << "played with another table";
            EXPECT_TRUE(read_file(d.file(CACHE)) == right) << "the cache left behind is not the table";
            if (whole || at > 200) break;
        }
        EXPECT_GT(cuts, 8) << "the power was cut at too few steps to tell";
    }
}

// The same for a data directory whose permission bits forbid new files, for
// a user those bits bind.
TEST(StartUp, DataDirectoryWithoutWritePermissionKeepsItsContents) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root; the small-filesystem test covers it";
    TempDir d;
    std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
    std::filesystem::remove(d.file(CACHE));
    ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
    const auto before = snapshot(d.path);
    ProgramResult r = start_in(d.path);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, GENERATION.size()), GENERATION);
    EXPECT_EQ(r.err, CACHE + ": the data folder " + d.path +
                         " is not writable (Permission denied); the table is kept in memory only, and built "
                         "again at the next start\n");
    EXPECT_EQ(snapshot(d.path), before);
}

}  // namespace
