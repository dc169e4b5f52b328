// A file written whole or not at all: its temporary beside the final name,
// what a failure leaves (nothing), what commit_as_new refuses, and which
// temporaries a later program may take away.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/output_file.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A limit on the size of any file the process writes, for as long as it lives.
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        old_handler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
};

}  // namespace

TEST(OutputFile, IsWrittenBesideItsNameAndTakesItOnlyWhenWhole) {
    TempDir dir;
    const std::string name = dir.file("out.bin");
    write_file(name, "the previous file");
    OutputFile out;
    ASSERT_TRUE(out.open(name));
    ASSERT_TRUE(out.write("new ", 4));
    ASSERT_TRUE(out.write("bytes", 5));
    // Until the commit the final name is the previous file's, and the new one
    // is a temporary of it, readable as a file made by fopen would be.
    EXPECT_EQ(read_file(name), "the previous file");
    const std::vector<std::string> during = names_in(dir.path);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(is_temporary_of(during[1].c_str(), "out.bin")) << during[1];
    struct stat st {};
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_EQ(stat(dir.file(during[1]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(read_file(name), "new bytes");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, AFailureLeavesNothingBehind) {
    const std::string big(200000, 'x');
    struct Case {
        const char* what;
        bool previous;          // a file had the name before
        bool discarded;         // written in full, then given up
    } cases[] = {
        {"cut short by a full disk, nothing before", false, false},
        {"cut short by a full disk, a file before", true, false},
        {"given up, a file before", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file("out.bin");
        if (c.previous) write_file(name, "the previous file");
        {
            OutputFile out;
            ASSERT_TRUE(out.open(name));
            if (c.discarded) {
                ASSERT_TRUE(out.write(big.data(), big.size()));
                out.discard();
            } else {
                FileSizeLimit limit(100000);
                errno = 0;
                EXPECT_FALSE(out.write(big.data(), big.size()));
                EXPECT_EQ(errno, EFBIG);
            }
        }
        EXPECT_EQ(names_in(dir.path), c.previous ? std::vector<std::string>{"out.bin"} : std::vector<std::string>{});
        if (c.previous) {
            EXPECT_EQ(read_file(name), "the previous file");
        }
    }
    // A file that cannot be made at all says why.
    TempDir dir;
    errno = 0;
    EXPECT_FALSE(write_whole_file(dir.file("none/out.bin"), "x", 1));
    EXPECT_EQ(errno, ENOENT);
}

TEST(OutputFile, ANewFileNeverReplacesOne) {
    TempDir dir;
    const std::string name = dir.file("settings");
    ASSERT_TRUE(write_whole_file(name, "first", 5, false));
    EXPECT_EQ(read_file(name), "first");
    errno = 0;
    EXPECT_FALSE(write_whole_file(name, "second", 6, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(name), "first");
    // Nor a link that leads nowhere.
    const std::string link = dir.file("link");
    fs::create_symlink(dir.file("nowhere"), link);
    errno = 0;
    EXPECT_FALSE(write_whole_file(link, "third", 5, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"link", "settings"}));
    // Replacing is what write_whole_file does otherwise.
    ASSERT_TRUE(write_whole_file(name, "second", 6));
    EXPECT_EQ(read_file(name), "second");
}

TEST(OutputFile, AFileToRemoveGoesJustBeforeTheRename) {
    TempDir dir;
    write_file(dir.file("cache"), "old");
    write_file(dir.file("cache.sum"), "old's sum");
    OutputFile out;
    ASSERT_TRUE(out.open(dir.file("cache")));
    ASSERT_TRUE(out.write("new", 3));
    ASSERT_TRUE(out.commit(dir.file("cache.sum").c_str()));
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"cache"});
    EXPECT_EQ(read_file(dir.file("cache")), "new");
    // One that is not there is no failure.
    ASSERT_TRUE(out.open(dir.file("cache")));
    ASSERT_TRUE(out.commit(dir.file("cache.sum").c_str()));
    EXPECT_EQ(read_file(dir.file("cache")), "");
}

TEST(OutputFile, TemporariesAreKnownByTheirNames) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {"out.bin.tmp-Ab12Cd", true},   {"out.bin.tmp-abcdef", true},  {"out.bin.tmp-123456", true},
        {"out.bin", false},             {"out.bin.tmp-Ab12C", false},  {"out.bin.tmp-Ab12Cde", false},
        {"out.bin.tmp-Ab12C.", false},  {"out.bin.Ab12Cd", false},     {"out.bin.sum.tmp-Ab12Cd", false},
        {"xout.bin.tmp-Ab12Cd", false}, {"out.bi.tmp-Ab12Cd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_temporary_of(c.name, "out.bin"), c.temporary) << c.name;
}

TEST(OutputFile, OnlyAbandonedTemporariesAreRemoved) {
    TempDir dir;
    char old_dir[4096];
    ASSERT_TRUE(getcwd(old_dir, sizeof old_dir));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // One being written (its writer holds it), one whose writer is gone.
    OutputFile writing;
    ASSERT_TRUE(writing.open("a"));
    write_file("a.tmp-Gone12", "abandoned");
    std::vector<std::string> names = names_in(".");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) remove_abandoned_temporary(name.c_str());
    names = names_in(".");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0], "a.tmp-Gone12");
    EXPECT_TRUE(writing.commit());
    EXPECT_EQ(names_in("."), std::vector<std::string>{"a"});
    ASSERT_EQ(chdir(old_dir), 0);
}
