// What every program of the game answers before it does anything: --help,
// --version, and one line with exit status 2 for an option it does not know.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"
#include "tennis_version.hpp"

namespace {

struct Program {
    const char* name;
    const char* path;             // empty where this build cannot run it
};

const Program PROGRAMS[] = {
    {"tennis", DESKTOP_BIN},          {"tennis-console", CONSOLE_BIN},
    {"tennis-headless", HEADLESS_BIN}, {"png-inspect", PNG_INSPECT_BIN},
    {"tennis-soak", SOAK_BIN},        {"tennis-alloc-count", ALLOC_COUNT_BIN},
    {"paint-pictures", PAINTER_BIN},
};

size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(Programs, AnswerHelpVersionAndUnknownOptions) {
    // The display is taken away: none of these may need a window.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out_start;    // null: nothing on standard output
        const char* err_part;     // null: nothing on standard error
    };
    for (const Program& p : PROGRAMS) {
        if (std::string(p.path).empty()) continue;
        const std::string name = p.name;
        const std::string version = name + " " + TENNIS_VERSION + "\n";
        const Case cases[] = {
            {{"--help"}, 0, "usage: ", nullptr},
            {{"--version"}, 0, version.c_str(), nullptr},
            {{"--no-such-option"}, 2, nullptr, "\"--no-such-option\""},
            {{"--no-such\noption"}, 2, nullptr, "\"--no-such\\noption\""},
        };
        for (const Case& c : cases) {
            std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", p.path};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const ProgramResult r = run_program(argv);
            const std::string what = name + " " + c.args[0];
            EXPECT_EQ(r.exit_status, c.status) << what << ": " << r.err;
            if (c.out_start) {
                EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << what << ": " << r.out;
            } else {
                EXPECT_EQ(r.out, "") << what;
            }
            if (c.err_part) {
                EXPECT_EQ(count_lines(r.err), 1u) << what << ": " << r.err;
                EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << what << ": " << r.err;
                EXPECT_NE(r.err.find(c.err_part), std::string::npos) << what << ": " << r.err;
            } else {
                EXPECT_EQ(r.err, "") << what;
            }
        }
        // The usage names the program and every line of it ends.
        const ProgramResult help = run_program({p.path, "--help"});
        EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
        EXPECT_EQ(help.out.back(), '\n') << name;
    }
}

}  // namespace
