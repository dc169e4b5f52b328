// Whole matches replayed from fixed seeds and scripts, compared with what
// they gave when last regenerated on purpose (scripts/regenerate-golden):
// the printed score lines, the last trace line, a hash of the whole trace
// and, for the scene, hashes of dumped frames. Any change to the rules of
// play or to drawing shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ballistics/table_file.hpp"
#include "images/images.hpp"
#include "sim/rules_version.hpp"
#include "support/headless_run.hpp"
#include "support/scenarios.hpp"

namespace {

std::string hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

uint32_t fnv(const std::string& bytes, uint32_t h = 0x811c9dc5u) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

// The dumped frame's pixels as the game's own loader reads them back.
std::string frame_pixels_hash(const std::string& path) {
    uint16_t w = 0, h = 0;
    uint8_t bits = 0;
    auto* px = static_cast<uint8_t*>(load_png(path.c_str(), &w, &h, &bits, LOAD_RGBX));
    if (!px) return "unreadable";
    std::string rgb;
    for (size_t i = 0; i < size_t(w) * h; ++i) rgb.append(reinterpret_cast<char*>(px + 4 * i), 3);
    free(px);
    return hex(fnv(rgb));
}

struct Outcome {
    std::map<std::string, std::string> files;  // expected file suffix -> contents
};

Outcome replay(const Scenario& s) {
    TempDir frames;
    std::vector<std::string> args;
    for (const auto& a : s.args) args.push_back(a == "@FRAMES@" ? frames.path : a);
    HeadlessRun run = run_headless(args, s.script);
    EXPECT_EQ(run.result.exit_status, 0) << s.name << ": " << run.result.err;
    Outcome o;
    o.files["out"] = run.result.out;
    size_t last_start = run.trace_text.rfind('\n', run.trace_text.size() - 2);
    o.files["last"] = run.trace_text.substr(last_start == std::string::npos ? 0 : last_start + 1);
    o.files["trace_hash"] = hex(fnv(run.trace_text)) + "\n";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(frames.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string hashes;
    for (const auto& n : names) hashes += n + " " + frame_pixels_hash(frames.file(n)) + "\n";
    if (!hashes.empty()) o.files["frames"] = hashes;
    return o;
}

TEST(Golden, ReplaysMatchWhatWasRecorded) {
    const bool regenerate = getenv("TENNIS_REGENERATE_GOLDEN") != nullptr;
    const std::string dir = std::string(TEST_SOURCE_DIR) + "/expected/";
    for (const Scenario& s : load_scenarios()) {
        SCOPED_TRACE(s.name);
        Outcome o = replay(s);
        for (const auto& [suffix, contents] : o.files) {
            std::string path = dir + s.name + "." + suffix;
            if (regenerate) {
                write_file(path, contents);
                printf("wrote %s\n", path.c_str());
            } else {
                ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
                EXPECT_EQ(contents, read_file(path)) << "differs from " << path;
            }
        }
    }
}

TEST(Golden, ComputerAgainstComputerScoresAtBothEnds) {
    // Guards the recordings themselves: a replay in which one side never wins
    // a point would make a poor witness.
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/expected/both_computers_jitter.out");
    const std::vector<std::string> order = {"0", "15", "30", "40", "A"};
    auto rank = [&](const std::string& label) {
        return std::find(order.begin(), order.end(), label) - order.begin();
    };
    std::string line;
    int won[2] = {0, 0};
    long prev_points[2] = {0, 0}, prev_games[2] = {0, 0};
    while (std::getline(in, line)) {
        if (line.find(" - ") == std::string::npos || line.find('\t') == std::string::npos) continue;
        char a[4] = {}, b[4] = {};
        int g0 = 0, g1 = 0, s0 = 0, s1 = 0;
        ASSERT_EQ(sscanf(line.c_str(), "%3s - %3s\t%d - %d\t%d - %d", a, b, &g0, &g1, &s0, &s1), 6)
            << line;
        long points[2] = {rank(a), rank(b)}, games[2] = {g0 + 100L * s0, g1 + 100L * s1};
        for (int i = 0; i < 2; ++i) {
            int o = 1 - i;
            bool gained = games[i] > prev_games[i] || points[i] > prev_points[i] ||
                          (prev_points[o] == 4 && points[o] == 3);
            won[i] += gained;
        }
        for (int i = 0; i < 2; ++i) prev_points[i] = points[i], prev_games[i] = games[i];
    }
    EXPECT_GT(won[0], 0);
    EXPECT_GT(won[1], 0);
}

// Whenever a recorded match or the ballistics table's parameters change, the
// rules version must change with them: recordings and network peers of the
// old rules would otherwise be taken for the new. The version is kept with
// the trace hash of every recorded scenario and a hash of the parameters; a
// scenario added later joins the list without a new version.
TEST(Golden, TheRulesVersionChangesWithTheRules) {
    const std::string dir = std::string(TEST_SOURCE_DIR) + "/expected/";
    const std::string path = dir + "rules_version";
    std::map<std::string, std::string> now;
    now["table_params"] = hex(fnv(std::string(reinterpret_cast<const char*>(table_params), sizeof table_params)));
    for (const Scenario& s : load_scenarios()) {
        const std::string hash = read_file(dir + s.name + ".trace_hash");
        now[s.name] = hash.substr(0, hash.find('\n'));
    }
    std::stringstream kept(read_file(path));
    unsigned version = 0;
    std::string line;
    std::getline(kept, line);
    ASSERT_EQ(sscanf(line.c_str(), "rules version %u", &version), 1) << path;
    std::vector<std::string> changed;
    for (std::string name, hash; kept >> name >> hash;)
        if (now.count(name) && now[name] != hash) changed.push_back(name);
    if (version == RULES_VERSION && !changed.empty()) {
        FAIL() << changed.front() << " (and " << changed.size() - 1 << " more) changed, but the rules "
               << "version is still " << RULES_VERSION << ": raise RULES_VERSION in "
               << "sim/rules_version.hpp, then run scripts/regenerate-golden";
    }
    std::string written = "rules version ";
    written += std::to_string(RULES_VERSION) + "\n";
    for (const auto& [name, hash] : now) written += name + " " + hash + "\n";
    if (getenv("TENNIS_REGENERATE_GOLDEN") != nullptr) {
        write_file(path, written);
        printf("wrote %s\n", path.c_str());
        return;
    }
    EXPECT_EQ(version, RULES_VERSION) << "tests/expected was recorded with rules version " << version
                                      << ": run scripts/regenerate-golden";
    EXPECT_EQ(read_file(path), written) << "a scenario is missing from " << path
                                        << ": run scripts/regenerate-golden";
}

}  // namespace
