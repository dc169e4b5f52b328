// Recordings: every committed scenario recorded and played back gives its
// live trace, and a bad recording gets a clear answer, never a wrong match.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_run.hpp"
#include "support/scenarios.hpp"

namespace {

// Counts newline characters, so text after the last newline adds nothing: "a\nb" counts as 1. A
// message therefore has to end its line to be counted.
size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Steps past one newline per pass and returns everything up to and including the nth. For
// "a\nb\nc" and n = 2 the position goes 0, 2, 4 and the result is "a\nb\n". Text with fewer than n
// newlines comes back whole, and n = 0 gives an empty string.
std::string first_lines(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

HeadlessRun replay(const std::string& path, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--replay", path};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(args);
}

TEST(Recording, EveryScenarioPlaysBackToItsLiveTrace) {
    for (const Scenario& s : load_scenarios()) {
        SCOPED_TRACE(s.name);
        TempDir work;
        std::vector<std::string> args;
        // Only an argument that is exactly the placeholder is replaced. Its output path lies in
        // this scenario's own temporary folder, so scenarios don't share files.
        for (const auto& a : s.args) args.push_back(a == "@FRAMES@" ? work.file("live") : a);
        args.insert(args.end(), {"--record", work.file("match.replay")});
        const HeadlessRun live = run_headless(args, s.script);
        // An ASSERT leaves the whole test, so a failed live run also skips the scenarios after it.
        ASSERT_EQ(live.result.exit_status, 0) << live.result.err;
        const HeadlessRun back = replay(work.file("match.replay"));
        EXPECT_EQ(back.result.exit_status, 0) << back.result.err;
        EXPECT_EQ(back.result.err, "");
        EXPECT_EQ(back.result.out, live.result.out);
        // Compared inside EXPECT_TRUE so that a mismatch prints this message and not two whole
        // traces.
        EXPECT_TRUE(back.trace_text == live.trace_text) << "the replay's trace differs from the live one";
    }
}

// The records of a recording as the format lays them out, read here on their
// own so that the cases below can damage exactly the record they mean.
struct Record {
    // Byte offsets from the start of the file: the tag is at `at`, and `end` is one past the
    // record's last byte.
    size_t at, end;
    uint8_t tag;
    int64_t last_frame;           // the frame the record ends on (for a check: the one before)
    // Both stay 0 for a record that holds no run.
    size_t word_at = 0, word_end = 0;   // a frame record's first run's word
};

// Reads seven bits per byte, lowest group first, until a byte with its high bit clear, and leaves
// p just past it. The bytes 80 80 01 give 1 << 14 = 0x4000. Running off the end throws, because
// at() checks the index.
uint32_t varint(const std::string& b, size_t& p) {
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t c = static_cast<uint8_t>(b.at(p++));
        v |= static_cast<uint32_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) return v;
    }
}

// Walks an undamaged recording from the header to its last byte, keeping a running frame number.
// Each branch must consume exactly its record's body, since the next tag is read wherever p stops.
std::vector<Record> records(const std::string& b) {
    std::vector<Record> out;
    // The header takes 30 bytes. The cases below overwrite its format at byte 8 and its rules
    // version at byte 10.
    size_t p = 8 + 2 + 4 + 4 + 8 + 4;
    int64_t frame = 0;
    while (p < b.size()) {
        Record r{p, 0, static_cast<uint8_t>(b[p]), 0};
        ++p;
        // A tag below 0x80 is a complete one-byte record and covers one frame.
        if (r.tag < 0x80) {
            ++frame;
        } else if (r.tag == 0x80) {
            varint(b, p);
            bool first = true;
            // Runs are pairs of count and word, and a count of zero closes the list. One more
            // number follows it before the record ends.
            for (uint32_t count; (count = varint(b, p)) != 0;) {
                const size_t w = p;
                varint(b, p);
                if (first) r.word_at = w, r.word_end = p, first = false;
            }
            varint(b, p);
            ++frame;
        } else if (r.tag == 0x83) {
            // One such record can cover many frames, so the counter moves by the stored number.
            frame += varint(b, p);
            ++p;
        } else if (r.tag == 0x81) {
            // A check has eight bytes after its tag and advances no frame.
            p += 8;
        } else {
            varint(b, p);
        }
        r.end = p;
        r.last_frame = frame;
        out.push_back(r);
    }
    return out;
}

// Returns the first match as a reference into rs, so rs must outlive it. Throwing when there is
// none fails the test before a wrong record can be damaged.
const Record& find(const std::vector<Record>& rs, std::function<bool(const Record&)> wanted) {
    for (const Record& r : rs)
        if (wanted(r)) return r;
    throw std::runtime_error("the recording has no such record");
}

// The inverse of varint(). 0x0400 becomes the two bytes 80 08, and 0x80000 the three bytes 80 80
// 20. The do loop makes zero yield one byte instead of none.
std::string varint_bytes(uint32_t v) {
    std::string s;
    do {
        const uint8_t b = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
        // v is already shifted here, so a nonzero v means more bytes follow and the high bit is
        // set.
        s += static_cast<char>(v ? b | 0x80 : b);
    } while (v);
    return s;
}

TEST(Recording, BadRecordingsGetAClearAnswerNeverAWrongMatch) {
    // A match with presses and releases and the help screen, over 700 frames.
    TempDir work;
    const std::string good = work.file("good.replay");
    const char* script =
        "300 0x4000\n900 0\n"               // player 2 crawls
        "1200 0x200\n1300 0\n1400 0x200\n1500 0\n"   // the help screen, open and closed
        "4000 0x2000\n4500 0\n";            // and crawls back
    const HeadlessRun live = run_headless({"--seed", "99", "--frames", "700", "--record", good}, script);
    ASSERT_EQ(live.result.exit_status, 0) << live.result.err;
    const std::string bytes = read_file(good);
    const std::vector<Record> rs = records(bytes);
    const Record& first_check = find(rs, [](const Record& r) { return r.tag == 0x81; });
    const Record& end = rs.back();
    ASSERT_EQ(end.tag, 0x82);
    // Lies before the first check, so that check is the one to notice changed buttons. The word
    // must be three bytes long because the cases replace exactly three.
    const Record& pressed = find(rs, [&](const Record& r) {
        return r.tag == 0x80 && r.last_frame > 10 && r.last_frame < first_check.last_frame &&
               r.word_end - r.word_at == 3;
    });
    // Far enough in that many frames must play correctly before the damage is met. A 0x80 record
    // has at least four bytes, so cutting two bytes after its start always lands inside it.
    const Record& later = find(rs, [&](const Record& r) { return r.tag == 0x80 && r.last_frame > 200; });

    struct Case {
        const char* name;
        std::function<std::string()> damage;   // the file's bytes ("" with folder: a folder)
        bool folder;
        // In the table, 2 goes with a recording refused before play, 0 with one that merely ends
        // early, and 4 with one found wrong during play or after its end mark.
        int status;
        std::string says;                      // part of the one line on standard error
        // -1 marks a refused recording, which must leave no trace at all, not even the first line.
        int64_t frames;                        // frames played (trace lines after the first)
        bool same_match = true;                // those frames are the recorded match's
    };
    // Builds a function that replaces n bytes at `at` with put. The inner lambda copies what it
    // uses, because put may refer to a temporary that is gone before the case runs. A put of
    // another length shifts every later byte.
    auto with = [&](size_t at, size_t n, const std::string& put) {
        return [=] { return bytes.substr(0, at) + put + bytes.substr(at + n); };
    };
    const std::string at_later = std::to_string(later.at);
    const std::string at_check = std::to_string(first_check.at);
    const Case cases[] = {
        {"not a recording", [] { return std::string("0 0x4000\n100 0\n"); }, false, 2,
         "is not a recording of this game", -1},
        {"empty", [] { return std::string(); }, false, 2, "is not a recording of this game", -1},
        {"a folder", nullptr, true, 2, "not a regular file", -1},
        {"another format", with(8, 1, std::string(1, '\x02')), false, 2,
         "is a recording of format 2; this game reads format 1", -1},
        {"another rules version", with(10, 4, std::string("\x63\0\0\0", 4)), false, 2,
         "was recorded with rules version 99; this game plays rules version 1", -1},
        {"only the header", [&] { return bytes.substr(0, rs.front().at); }, false, 0,
         "recording ends at frame 0", 0},
        {"cut inside a frame's record", [&] { return bytes.substr(0, later.at + 2); }, false, 0,
         "recording ends at frame " + std::to_string(later.last_frame - 1), later.last_frame - 1},
        {"no end mark, as after a crash", [&] { return bytes.substr(0, end.at); }, false, 0,
         "recording ends at frame 700", 700},
        {"a byte no record begins with", with(later.at, 1, std::string(1, '\x9c')), false, 4,
         "frame " + std::to_string(later.last_frame) + " (byte " + at_later + "): no record begins with byte 0x9c",
         later.last_frame - 1},
        {"a match hash that disagrees", with(first_check.at + 3, 1, std::string(1, '\x5a')), false, 4,
         "frame 64 (byte " + at_check + "): the match no longer follows the recording", 64},
        // Two bytes where there were three: the check comes a byte earlier.
        {"other buttons than the match was played with",
         with(pressed.word_at, 3, varint_bytes(0x0400)), false, 4,
         "frame 64 (byte " + std::to_string(first_check.at - 1) +
             "): the match no longer follows the recording",
         64, false},
        {"a button word beyond the pad's bits", with(pressed.word_at, 3, varint_bytes(0x80000)), false, 4,
         "frame " + std::to_string(pressed.last_frame) + " (byte ", pressed.last_frame - 1},
        {"bytes after the end mark", [&] { return bytes + '\0'; }, false, 4, "bytes after the end mark", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.folder ? dir.path : dir.file("match.replay");
        // The folder case has no damage function to call; the temporary folder itself is handed
        // over as the recording.
        if (!c.folder) write_file(path, c.damage());
        const HeadlessRun back = replay(path);
        EXPECT_EQ(back.result.exit_status, c.status) << back.result.err;
        // Even a recording that ends early with status 0 must say so, in exactly one line.
        EXPECT_EQ(count_lines(back.result.err), 1u) << back.result.err;
        EXPECT_NE(back.result.err.find(c.says), std::string::npos) << back.result.err;
        if (c.frames < 0) {
            EXPECT_TRUE(back.trace_text.empty()) << "a refused recording plays nothing";
        } else {
            // Up to where it stops, the very match that was recorded.
            EXPECT_EQ(count_lines(back.trace_text), static_cast<size_t>(c.frames) + 1);
            // The trace has one line ahead of the first frame, so stopping at frame 64 means
            // comparing 65 lines. With same_match false the traces must differ, which shows the
            // changed buttons really altered play.
            EXPECT_EQ(back.trace_text == first_lines(live.trace_text, static_cast<size_t>(c.frames) + 1),
                      c.same_match);
        }
    }
}

// Each option is tried alone beside --replay and must be refused by name. The recording named here
// is never created, so the clash has to be reported even though there is nothing to play.
TEST(Recording, AReplayTakesNoScriptSeedOrClockOfItsOwn) {
    TempDir work;
    // The script does exist, so a missing input file can't be the cause of the refusal.
    write_file(work.file("s.txt"), "0 0\n");
    for (const std::vector<std::string>& clash :
         {std::vector<std::string>{"--input", work.file("s.txt")}, {"--seed", "3"}, {"--frame-ms", "5"},
          {"--jitter", "5"}, {"--record", work.file("again.replay")}}) {
        std::vector<std::string> argv = {HEADLESS_BIN, "--replay", work.file("none.replay")};
        argv.insert(argv.end(), clash.begin(), clash.end());
        const ProgramResult r = run_program(argv);
        EXPECT_EQ(r.exit_status, 2) << clash[0];
        EXPECT_NE(r.err.find(clash[0] + " has no place beside --replay"), std::string::npos) << r.err;
    }
}

}  // namespace
