// What a careless user or an attacker tries on the programs: files that are
// FIFOs, devices or folders, headers that claim gigabytes, outputs that name
// an input, full disks, frame costs that wrap the clock, odd bytes in a
// script. Each case runs the program for real and must end with its one
// line, its exit status, and every file that was there before as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "png_fixtures.hpp"
#include "support/headless_run.hpp"

namespace {

namespace fs = std::filesystem;

const char* const ALL_PICTURES[] = {
    "splash.png",   "map.png",      "background.png", "ball.png",     "ball_alpha.png",
    "board/00.png", "board/15.png", "board/30.png",   "board/40.png", "board/a.png",
    "board/0.png",  "board/1.png",  "board/2.png",    "board/3.png",  "board/4.png",
    "board/5.png",  "board/6.png",  "board/7.png",    "board/8.png",  "board/9.png",
};

const std::string CACHE = "ballistics_lut.dat";
const std::string SUM = "ballistics_lut.dat.sum";
const std::string LOADING = "Ballistics look-up table loading...Done\n";
const std::string GENERATION = "Ballistics look-up table generation...Done\n";

// A run's surroundings: a copy of the game's data (pictures, cache and its
// checksum) and a working folder beside it, where relative paths point.
struct Scene {
    TempDir root;
    std::string data, work;
    Scene() : data(root.file("data")), work(root.file("work")) {
        copy_data_dir(data);
        fs::copy_file(warm_data_dir() + "/" + CACHE, data + "/" + CACHE, fs::copy_options::overwrite_existing);
        fs::copy_file(warm_data_dir() + "/" + SUM, data + "/" + SUM, fs::copy_options::overwrite_existing);
        fs::create_directory(work);
    }
    std::string in_data(const std::string& name) const { return data + "/" + name; }
    std::string in_work(const std::string& name) const { return work + "/" + name; }
};

// Everything under a folder, each entry with what it is (and a file with its
// bytes), to tell whether a run changed anything.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) entries[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st)) entries[name] = "file " + read_file(it->path().string());
        else if (fs::is_directory(st)) entries[name] = "folder";
        else entries[name] = "other";
        if (fs::is_symlink(st) || !fs::is_directory(st)) it.disable_recursion_pending();
    }
    return entries;
}

// What differs between two snapshots, entry by entry (empty when nothing).
std::string changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, what] : before) {
        const auto it = after.find(name);
        if (it == after.end()) out += "removed " + name + "\n";
        else if (it->second != what) out += "changed " + name + "\n";
    }
    for (const auto& [name, what] : after)
        if (!before.count(name)) out += "added " + name + "\n";
    return out;
}

// Runs a program with a time limit, so that a run that would wait for ever
// fails the test (status 124) instead of holding it.
ProgramResult run_limited(std::vector<std::string> argv, const std::string& cwd) {
    argv.insert(argv.begin(), {"/usr/bin/timeout", "-k", "5", "60"});
    return run_program(argv, cwd);
}

void make_fifo(const std::string& path) {
    fs::remove_all(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// A picture whose header claims another size (its checksum made right).
void claim_size(const std::string& path, uint32_t w, uint32_t h) {
    std::string bytes = read_file(path);
    patch_header_size(bytes, w, h);
    write_file(path, bytes);
}

std::string picture_line(const Scene& s, const std::string& name, const std::string& why) {
    return "Cannot start without the picture \"" + name + "\" in " + s.data + ": " + why + ".\n";
}

std::string cap_line(uint32_t w, uint32_t h) {
    return std::to_string(w) + " x " + std::to_string(h) + " pixels, more than a picture may take (64 MiB decoded)";
}

// One end-to-end case: the scene is prepared, the program run in the
// working folder; the status and all of standard error are exact, and the
// scene is left as it was.
struct Case {
    std::string what;
    std::function<void(const Scene&)> prepare;
    std::function<std::vector<std::string>(const Scene&)> argv;
    int status;
    std::function<std::string(const Scene&)> err;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        c.prepare(s);
        const auto before = snapshot(s.root.path);
        const ProgramResult r = run_limited(c.argv(s), s.work);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err(s));
        EXPECT_EQ(changes(before, snapshot(s.root.path)), "") << "the run changed the files around it";
    }
}

std::vector<std::string> headless(const Scene& s, std::vector<std::string> args) {
    std::vector<std::string> argv = {HEADLESS_BIN, "--data", s.data, "--seed", "3", "--frames", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

auto nothing = [](const Scene&) {};

// ---- Crashes and hangs ----

// A FIFO in place of any picture, a header that claims gigabytes, a script
// that is a device, a folder, a FIFO or too large: each ends at once with
// its line, and costs no more memory than the game's own pictures (a run
// whose allocations above 32 MB fail shows no failed allocation).
TEST(Hardening, CrashesAndHangsEndWithOneLine) {
    std::vector<Case> cases;
    for (const char* picture : ALL_PICTURES) {
        const std::string name = picture;
        cases.push_back({"a FIFO as " + name, [=](const Scene& s) { make_fifo(s.in_data(name)); },
                         [](const Scene& s) { return headless(s, {}); }, 1,
                         [=](const Scene& s) { return picture_line(s, name, "not a regular file (a FIFO)"); }});
    }
    const std::string small_allocations = "ASAN_OPTIONS=" + std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") +
                                          ":allocator_may_return_null=1:max_allocation_size_mb=32";
    auto frugal = [=](const Scene& s) {
        std::vector<std::string> argv = headless(s, {});
        argv.insert(argv.begin(), {"/usr/bin/env", small_allocations});
        return argv;
    };
    cases.push_back({"background.png claiming 20000 x 20000",
                     [](const Scene& s) { claim_size(s.in_data("background.png"), 20000, 20000); }, frugal, 1,
                     [](const Scene&) {
                         return std::string("The picture \"background.png\" is 20000 x 20000; the game needs 150 x 120.\n");
                     }});
    cases.push_back({"ball.png claiming 65535 x 65535",
                     [](const Scene& s) { claim_size(s.in_data("ball.png"), 65535, 65535); }, frugal, 1,
                     [](const Scene& s) { return picture_line(s, "ball.png", cap_line(65535, 65535)); }});
    cases.push_back({"board/0.png claiming 20000 x 20000",
                     [](const Scene& s) { claim_size(s.in_data("board/0.png"), 20000, 20000); }, frugal, 1,
                     [](const Scene& s) { return picture_line(s, "board/0.png", cap_line(20000, 20000)); }});
    struct Script {
        const char* what;
        std::function<void(const Scene&)> make;   // makes work/script
        const char* says;
    } scripts[] = {
        {"/dev/zero", [](const Scene& s) { fs::create_symlink("/dev/zero", s.in_work("script")); },
         "not a regular file (a device), so not a button script"},
        {"a folder", [](const Scene& s) { fs::create_directory(s.in_work("script")); }, "a folder, not a button script"},
        {"a FIFO", [](const Scene& s) { make_fifo(s.in_work("script")); },
         "not a regular file (a FIFO), so not a button script"},
        {"a file past the cap",
         [](const Scene& s) {
             write_file(s.in_work("script"), "0 0\n");
             fs::resize_file(s.in_work("script"), (size_t{16} << 20) + 1);
         },
         "larger than a button script may be (16 MiB at most)"},
    };
    for (const Script& sc : scripts)
        cases.push_back({std::string("--input ") + sc.what, sc.make,
                         [](const Scene& s) { return headless(s, {"--input", "script"}); }, 2,
                         [=](const Scene&) { return std::string("tennis-headless: script: ") + sc.says + "\n"; }});
    if (!std::string(PNG_INSPECT_BIN).empty()) {
        struct Inspected {
            const char* what;
            std::function<void(const Scene&)> make;   // makes work/x.png
            std::string says;
        } inspected[] = {
            {"a FIFO", [](const Scene& s) { make_fifo(s.in_work("x.png")); }, "not a regular file (a FIFO)"},
            {"/dev/zero", [](const Scene& s) { fs::create_symlink("/dev/zero", s.in_work("x.png")); },
             "not a regular file (a device)"},
            {"a header claiming 20000 x 20000",
             [](const Scene& s) {
                 fs::copy_file(s.in_data("background.png"), s.in_work("x.png"));
                 claim_size(s.in_work("x.png"), 20000, 20000);
             },
             cap_line(20000, 20000)},
        };
        for (const Inspected& in : inspected)
            cases.push_back({std::string("png-inspect on ") + in.what, in.make,
                             [=](const Scene&) {
                                 return std::vector<std::string>{"/usr/bin/env", small_allocations, PNG_INSPECT_BIN,
                                                                 "x.png", "5"};
                             },
                             1, [=](const Scene&) { return "x.png: " + in.says + "\npng-inspect: x.png: cannot be loaded\n"; }});
    }
    run_cases(cases);
}

// ---- Lost or overwritten data ----

const std::string OLD_TRACE = "{\"an earlier run\":1}\n";

// No output is made before every argument and everything the run reads has
// been found good, and no output may be an input, another output or a file
// of the game's in its data folder.
TEST(Hardening, OutputsNeverDestroyWhatIsThere) {
    auto with_old_trace = [](const Scene& s) { write_file(s.in_work("old.jsonl"), OLD_TRACE); };
    auto with_script = [](const Scene& s) { write_file(s.in_work("mine.txt"), "100 0x4000\n900 0\n"); };
    auto with_recording = [](const Scene& s) {
        const ProgramResult r = run_program({HEADLESS_BIN, "--data", s.data, "--seed", "1", "--frames", "30",
                                             "--record", s.in_work("match.replay")});
        ASSERT_EQ(r.exit_status, 0) << r.err;
    };
    const std::vector<Case> cases = {
        {"--trace before a data folder that is not there", with_old_trace,
         [](const Scene&) { return std::vector<std::string>{HEADLESS_BIN, "--trace", "old.jsonl", "--data", "/nonexistent"}; },
         2, [](const Scene&) { return std::string("tennis-headless: /nonexistent: No such file or directory\n"); }},
        {"--trace when a picture is missing", [=](const Scene& s) {
             with_old_trace(s);
             fs::remove(s.in_data("map.png"));
         },
         [](const Scene& s) { return headless(s, {"--trace", "old.jsonl", "--dump-frames", "frames", "--record", "m.replay"}); },
         1, [](const Scene& s) { return picture_line(s, "map.png", "No such file or directory"); }},
        {"--trace on the script", with_script,
         [](const Scene& s) { return headless(s, {"--input", "mine.txt", "--trace", "mine.txt"}); }, 2,
         [](const Scene&) {
             return std::string("tennis-headless: --trace mine.txt is the button script (--input mine.txt); it would be overwritten\n");
         }},
        {"--record on the script, by another name", with_script,
         [](const Scene& s) { return headless(s, {"--input", "mine.txt", "--record", "././mine.txt"}); }, 2,
         [](const Scene&) {
             return std::string("tennis-headless: --record ././mine.txt is the button script (--input mine.txt); "
                                "it would be overwritten\n");
         }},
        {"--trace on the recording played", with_recording,
         [](const Scene& s) {
             return std::vector<std::string>{HEADLESS_BIN, "--data", s.data, "--replay", "match.replay", "--trace", "match.replay"};
         },
         2, [](const Scene&) {
             return std::string("tennis-headless: --trace match.replay is the recording to play (--replay match.replay); "
                                "it would be overwritten\n");
         }},
        {"--trace and --record on one file", nothing,
         [](const Scene& s) { return headless(s, {"--trace", "both", "--record", "both"}); }, 2,
         [](const Scene&) { return std::string("tennis-headless: --trace both is the same file as --record both\n"); }},
        {"--trace on a picture of the data folder", nothing,
         [](const Scene& s) { return headless(s, {"--trace", "../data/map.png"}); }, 2,
         [](const Scene& s) {
             return "tennis-headless: --trace ../data/map.png is the game's own \"map.png\" in its data folder " + s.data +
                    "; it would be overwritten\n";
         }},
        {"--record on the ballistics cache", nothing,
         [](const Scene& s) { return headless(s, {"--record", s.in_data(CACHE)}); }, 2,
         [](const Scene& s) {
             return "tennis-headless: --record " + s.in_data(CACHE) + " is the game's own \"" + CACHE +
                    "\" in its data folder " + s.data + "; it would be overwritten\n";
         }},
        {"--trace on a digit through a link", [](const Scene& s) { fs::create_symlink(s.in_data("board/7.png"), s.in_work("seven")); },
         [](const Scene& s) { return headless(s, {"--trace", "seven"}); }, 2,
         [](const Scene& s) {
             return "tennis-headless: --trace seven is the game's own \"board/7.png\" in its data folder " + s.data +
                    "; it would be overwritten\n";
         }},
        {"--dump-frames on a file", with_old_trace,
         [](const Scene& s) { return headless(s, {"--dump-frames", "old.jsonl"}); }, 2,
         [](const Scene&) { return std::string("tennis-headless: old.jsonl: Not a directory\n"); }},
    };
    run_cases(cases);
}

// The programs for a small filesystem of their own (tmpfs in a private mount
// namespace, full or read-only), where the run's outputs go; what the
// filesystem held afterwards is copied out. Skipped where such mounts are
// not permitted (not root, or no namespace rights).
const char* const SMALL_DISK = R"(
mnt=$1 out=$2 how=$3
shift 3
mount -t tmpfs -o size=1m tennis-test "$mnt" 2>/dev/null || exit 97
mkdir "$mnt/frames"
echo "an earlier run" > "$mnt/old.jsonl"
case $how in
  full) cat /dev/zero > "$mnt/filler" 2>/dev/null ;;
  ro) mount -o remount,ro "$mnt" || exit 98 ;;
esac
cd "$mnt"
"$@"
status=$?
cp -a "$mnt/." "$out/"
exit $status
)";

bool small_disk_permitted() {
    static const bool permitted = [] {
        if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) return false;
        TempDir mnt, out;
        return run_program({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", SMALL_DISK,
                            "sh", mnt.path, out.path, "rw", "/bin/true"})
                   .exit_status == 0;
    }();
    return permitted;
}

// An output that cannot be written whole is said in one line naming the
// file, leaves no partial file where that can be avoided, and ends the run
// with status 6; one that cannot be written at all is refused at the start.
TEST(Hardening, FailedOutputsAreSaidAndEndTheRunWithStatusSix) {
    {
        SCOPED_TRACE("outputs on devices that take nothing");
        Scene s;
        ProgramResult r = run_limited(headless(s, {"--trace", "/dev/full"}), s.work);
        EXPECT_EQ(r.exit_status, 6);
        EXPECT_EQ(r.err, "tennis-headless: /dev/full: No space left on device; the trace is incomplete\n");
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        for (const std::string& a : headless(s, {})) argv.push_back(a);
        r = run_limited(argv, s.work);
        EXPECT_EQ(r.exit_status, 6);
        EXPECT_EQ(r.err, "tennis-headless: standard output: No space left on device\n");
    }
    if (!small_disk_permitted()) GTEST_SKIP() << "needs root and a private mount namespace for a small filesystem";
    struct DiskCase {
        const char* what;
        const char* how;                  // "full" or "ro"
        std::vector<std::string> args;
        int status;
        std::string line;                 // with MNT for the filesystem's folder
        std::vector<std::string> gone;    // what the run must not leave, nor a temporary of it
    } cases[] = {
        {"a trace on a full disk", "full", {"--trace", "t.jsonl"}, 6,
         "tennis-headless: MNT/t.jsonl: No space left on device; the trace is incomplete, and removed",
         {"t.jsonl"}},
        {"frame dumps on a full disk", "full", {"--dump-frames", "frames"}, 6,
         "tennis-headless: MNT/frames/frame_000001.png: No space left on device; no more frames are dumped",
         {"frames/frame_000001.png"}},
        {"a recording on a full disk", "full", {"--record", "m.replay"}, 6,
         "tennis-headless: MNT/m.replay: No space left on device; the match is not recorded", {"m.replay"}},
        {"a mix on a full disk", "full", {"--dump-audio", "m.wav"}, 6,
         "tennis-headless: MNT/m.wav: No space left on device; the sound is not written", {"m.wav"}},
        {"a mix on a read-only disk", "ro", {"--dump-audio", "m.wav"}, 2,
         "tennis-headless: m.wav: Read-only file system", {"m.wav"}},
        {"a trace on a read-only disk", "ro", {"--trace", "t.jsonl"}, 2,
         "tennis-headless: t.jsonl: Read-only file system", {"t.jsonl"}},
        {"frame dumps on a read-only disk", "ro", {"--dump-frames", "frames"}, 2,
         "tennis-headless: frames: Read-only file system", {"frames/frame_000001.png"}},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        TempDir mnt, out;
        std::vector<std::string> argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh",
                                         "-c", SMALL_DISK, "sh", mnt.path, out.path, c.how};
        for (const std::string& a : headless(s, c.args)) argv.push_back(a);
        const ProgramResult r = run_limited(argv, s.work);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        std::string line = c.line;
        if (const size_t at = line.find("MNT"); at != std::string::npos) line.replace(at, 3, mnt.path);
        EXPECT_EQ(r.err, line + "\n");
        for (const std::string& name : c.gone) {
            const fs::path file = out.file(name);
            for (const auto& e : fs::directory_iterator(file.parent_path()))
                EXPECT_NE(e.path().filename().string().rfind(file.filename().string(), 0), 0u) << e.path();
        }
        // What was there before is as it was.
        EXPECT_EQ(read_file(out.file("old.jsonl")), "an earlier run\n");
        EXPECT_TRUE(fs::is_directory(out.file("frames")));
    }
}

// A start killed while it wrote the cache leaves its temporary file; a later
// start removes every such file that no writer holds locked, and leaves
// another game's, still being written, alone.
TEST(Hardening, StaleCacheTemporariesAreRemovedUnlessAWriterHoldsThem) {
    if (access("/usr/bin/flock", X_OK) != 0) GTEST_SKIP() << "needs flock(1) to hold a lock as another game would";
    Scene s;
    const std::string writing = "ballistics_lut.dat.tmp-Lk34Mn";                        // a build under way
    const char* const stale[] = {"ballistics_lut.dat.tmp-Qw12Er", "ballistics_lut.dat.sum.tmp-Zz99Yy",
                                 "ballistics_lut.dat.Ab12Cd"};                           // killed builds (the last, an older build's)
    for (const char* name : stale) write_file(s.in_data(name), std::string(100000, 'x'));
    write_file(s.in_data(writing), std::string(5000, 'y'));
    // Someone's own copies, named like no temporary file.
    write_file(s.in_data("ballistics_lut.dat.backup"), "a copy");
    write_file(s.in_data("ballistics_lut.dat.old"), "a copy");
    const pid_t holder = fork();
    if (holder == 0) {
        execl("/usr/bin/flock", "flock", s.in_data(writing).c_str(), "sleep", "60",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the other "game" holds its lock.
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        const int fd = open(s.in_data(writing).c_str(), O_RDONLY);
        held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) close(fd);
        if (!held) usleep(10000);
    }
    ASSERT_TRUE(held);
    auto expected = snapshot(s.root.path);
    for (const char* name : stale) expected.erase(std::string("data/") + name);
    const ProgramResult r = run_limited(headless(s, {}), s.work);
    kill(holder, SIGTERM);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, LOADING);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(changes(expected, snapshot(s.root.path)), "");
}

// Bits flipped within the ranges the loader checks pass those checks; the
// checksum beside the cache catches them, and the table is built anew. A
// cache without a checksum is checked as before and gets one; the cache
// file itself is the same bytes as ever.
TEST(Hardening, TheChecksumBesideTheCacheCatchesWhatItsChecksCannot) {
    const std::string good = read_file(warm_data_dir() + "/" + CACHE);
    const std::string good_sum = read_file(warm_data_dir() + "/" + SUM);
    ASSERT_EQ(good_sum.size(), 26u);
    // The low bit of every speed that aiming may read, each staying in range.
    std::string flipped = good;
    const size_t record = 2 + 146 * 6;
    for (size_t cell = 0; cell < 2048; ++cell) {
        const size_t at = 84 + cell * record;
        const int first = static_cast<int16_t>(uint8_t(good[at]) | uint8_t(good[at + 1]) << 8);
        for (int k = first; k < 146; ++k) {
            const size_t speed = at + 2 + 6 * size_t(k);
            const int32_t v = int32_t(uint32_t(uint8_t(good[speed])) | uint32_t(uint8_t(good[speed + 1])) << 8 |
                                      uint32_t(uint8_t(good[speed + 2])) << 16);
            if (v > 1600 && v < 10880) flipped[speed] = static_cast<char>(flipped[speed] ^ 1);
        }
    }
    ASSERT_NE(flipped, good);
    Scene reference;
    const ProgramResult first_serve =
        run_program({HEADLESS_BIN, "--data", reference.data, "--seed", "3", "--frames", "200", "--trace",
                     reference.in_work("good.jsonl")});
    ASSERT_EQ(first_serve.exit_status, 0);
    const std::string rebuild_line = CACHE + ": does not agree with its checksum in " + SUM + "; building the table anew\n";
    struct SumCase {
        const char* what;
        std::string cache;
        const char* sum;                 // null: no checksum file
        std::string out, err;
        std::string cache_after, sum_after;
    } cases[] = {
        {"flipped speeds with the checksum", flipped, "good", GENERATION, rebuild_line, good, good_sum},
        {"a checksum that is not one", good, "words-64 nonsense\n", GENERATION, rebuild_line, good, good_sum},
        {"as built, with its checksum", good, "good", LOADING, "", good, good_sum},
        {"as built, without a checksum", good, nullptr, LOADING, "", good, good_sum},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        write_file(s.in_data(CACHE), c.cache);
        fs::remove(s.in_data(SUM));
        if (c.sum) write_file(s.in_data(SUM), std::string(c.sum) == "good" ? good_sum : std::string(c.sum));
        auto expected = snapshot(s.root.path);
        expected["data/" + CACHE] = "file " + c.cache_after;
        expected["data/" + SUM] = "file " + c.sum_after;
        expected["work/t.jsonl"] = "file " + read_file(reference.in_work("good.jsonl"));
        const ProgramResult r =
            run_limited({HEADLESS_BIN, "--data", s.data, "--seed", "3", "--frames", "200", "--trace", "t.jsonl"}, s.work);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.out.substr(c.out.size()), first_serve.out.substr(LOADING.size())) << "the match differs";
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(changes(expected, snapshot(s.root.path)), "");
    }
    // A cache without a checksum is trusted as before its checksum existed,
    // and from then on held to the checksum it gets.
    Scene s;
    write_file(s.in_data(CACHE), flipped);
    fs::remove(s.in_data(SUM));
    ProgramResult r = run_limited(headless(s, {}), s.work);
    EXPECT_EQ(r.out, LOADING);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(s.in_data(CACHE)), flipped);
    const std::string sum_of_flipped = read_file(s.in_data(SUM));
    EXPECT_EQ(sum_of_flipped.rfind("words-64 ", 0), 0u);
    EXPECT_NE(sum_of_flipped, good_sum);
    r = run_limited(headless(s, {}), s.work);
    EXPECT_EQ(r.out, LOADING);
    EXPECT_EQ(r.err, "");
}

// The virtual clock is 32 bits of milliseconds: a frame costing 2^31 ms or
// more would read as time running backwards, and a run of known length must
// not carry the clock past its end. Such values are refused; the largest
// that are not run with the clock always moving forward.
TEST(Hardening, FrameCostsThatWouldWrapTheClockAreRefused) {
    const struct {
        std::vector<std::string> args;
        std::string says;                 // empty: the run goes ahead
    } cases[] = {
        {{"--frame-ms", "4294967295"},
         "--frame-ms 4294967295: a frame may cost at most 2147483647 ms, or the clock would seem to run backwards"},
        {{"--frame-ms", "2147483648"},
         "--frame-ms 2147483648: a frame may cost at most 2147483647 ms, or the clock would seem to run backwards"},
        {{"--jitter", "2147483648"},
         "--jitter 2147483648: a frame may cost at most 2147483647 ms, or the clock would seem to run backwards"},
        {{"--frame-ms", "2147483647", "--jitter", "1"},
         "--frame-ms 2147483647 with --jitter 1: a frame may cost at most 2147483647 ms, or the clock would seem "
         "to run backwards"},
        {{"--frame-ms", "1000000", "--frames", "4295"},
         "--frame-ms 1000000: 4295 frames would carry the clock past 4294967295 ms (at most 4294 frames at that cost)"},
        {{"--frame-ms", "2147483647", "--frames", "3"},
         "--frame-ms 2147483647: 3 frames would carry the clock past 4294967295 ms (at most 2 frames at that cost)"},
        {{"--frame-ms", "2147483647", "--frames", "2"}, ""},
        {{"--frame-ms", "1000000", "--frames", "4294"}, ""},
        {{"--jitter", "2147483647", "--frames", "2"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] + " " + c.args[3] : ""));
        Scene s;
        write_file(s.in_work("old.jsonl"), OLD_TRACE);
        std::vector<std::string> argv = {HEADLESS_BIN, "--data", s.data, "--seed", "2", "--trace", "old.jsonl"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramResult r = run_limited(argv, s.work);
        if (!c.says.empty()) {
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.err, "tennis-headless: " + c.says + "\n");
            EXPECT_EQ(read_file(s.in_work("old.jsonl")), OLD_TRACE);
            continue;
        }
        EXPECT_EQ(r.exit_status, 0) << r.err;
        const std::vector<Json> trace = read_trace(s.in_work("old.jsonl"));
        ASSERT_GE(trace.size(), 3u);
        for (size_t f = 2; f < trace.size(); ++f) EXPECT_GT(trace[f]["now"].i(), trace[f - 1]["now"].i()) << f;
    }
}

// ---- Unclear or misleading ----

// What is wrong is said exactly: what the file in a picture's place is, a
// header's real size, where the game looked, and in a script the bytes that
// cannot be seen and what separates fields.
TEST(Hardening, MessagesSayExactlyWhatIsWrong) {
    std::vector<Case> cases = {
        {"a folder as a picture", [](const Scene& s) {
             fs::remove(s.in_data("map.png"));
             fs::create_directory(s.in_data("map.png"));
         },
         [](const Scene& s) { return headless(s, {}); }, 1,
         [](const Scene& s) { return picture_line(s, "map.png", "a folder, not a file"); }},
        {"an empty picture", [](const Scene& s) { write_file(s.in_data("ball.png"), ""); },
         [](const Scene& s) { return headless(s, {}); }, 1,
         [](const Scene& s) { return picture_line(s, "ball.png", "an empty file"); }},
        {"/dev/zero as a picture", [](const Scene& s) {
             fs::remove(s.in_data("board/a.png"));
             fs::create_symlink("/dev/zero", s.in_data("board/a.png"));
         },
         [](const Scene& s) { return headless(s, {}); }, 1,
         [](const Scene& s) { return picture_line(s, "board/a.png", "not a regular file (a device)"); }},
        {"a picture 70000 pixels wide", [](const Scene& s) { claim_size(s.in_data("splash.png"), 70000, 1); },
         [](const Scene& s) { return headless(s, {}); }, 1,
         [](const Scene&) { return std::string("The picture \"splash.png\" is 70000 x 1; the game needs 320 x 240.\n"); }},
        {"a digit 70000 pixels wide", [](const Scene& s) { claim_size(s.in_data("board/3.png"), 70000 + 7, 10); },
         [](const Scene& s) { return headless(s, {}); }, 1,
         [](const Scene& s) {
             const std::string header = read_file(s.in_data("board/0.png")).substr(16, 8);
             auto be32 = [&](size_t at) {
                 uint32_t v = 0;
                 for (size_t n = 0; n < 4; ++n) v = v << 8 | static_cast<uint8_t>(header[at + n]);
                 return v;
             };
             return "The picture \"board/3.png\" is 70007 x 10, but \"board/0.png\" is " + std::to_string(be32(0)) + " x " +
                    std::to_string(be32(4)) + "; they must match.\n";
         }},
    };
    struct Script {
        const char* what;
        std::string text;
        std::string says;
    } scripts[] = {
        {"a byte-order mark inside", "100 0x4000\n\xEF\xBB\xBF" "200 0\n",
         "line 2: bad time \"\\xef\\xbb\\xbf200\" (decimal milliseconds, at most 4294967295)"},
        {"a vertical tab between fields", "100\v0x4000\n",
         "line 1: expected \"TIME_MS WORD\", two fields separated by spaces or tabs; got one, \"100\\x0b0x4000\""},
        {"a form feed between fields", "0 0\n100\f0x4000\n",
         "line 2: expected \"TIME_MS WORD\", two fields separated by spaces or tabs; got one, \"100\\x0c0x4000\""},
        {"three fields", "0 0 0\n", "line 1: expected \"TIME_MS WORD\", two fields separated by spaces or tabs; got 3"},
        {"a non-ASCII digit", "1\xD9\xA0 0\n", "line 1: bad time \"1\\xd9\\xa0\" (decimal milliseconds, at most 4294967295)"},
    };
    for (const Script& sc : scripts)
        cases.push_back({std::string("a script with ") + sc.what,
                         [=](const Scene& s) { write_file(s.in_work("s.txt"), sc.text); },
                         [](const Scene& s) { return headless(s, {"--input", "s.txt"}); }, 2,
                         [=](const Scene&) { return "tennis-headless: s.txt: " + sc.says + "\n"; }});
    run_cases(cases);
}

// A script saved by an editor that begins UTF-8 files with a byte-order mark
// plays exactly as the same script without it.
TEST(Hardening, AScriptMayBeginWithAByteOrderMark) {
    const std::string script = "# player 2 crawls, then jumps\n100 0x4000\n900 0x0800\n1100 0\n";
    const HeadlessRun plain = run_headless({"--seed", "4", "--frames", "120"}, script);
    const HeadlessRun marked = run_headless({"--seed", "4", "--frames", "120"}, "\xEF\xBB\xBF" + script);
    ASSERT_EQ(plain.result.exit_status, 0) << plain.result.err;
    EXPECT_EQ(marked.result.exit_status, 0) << marked.result.err;
    EXPECT_EQ(marked.result.err, "");
    EXPECT_EQ(marked.trace_text, plain.trace_text);
    EXPECT_EQ(plain.trace[10]["buttons"].i(), 0x4000);
}

}  // namespace
