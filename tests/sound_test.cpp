// The match heard: the headless machine's offline mix (--dump-audio) of a long
// computer-against-computer match with hand-overs and the help screen, checked
// against what its trace says happened: each event's effect starts at its
// frame, and is the effect the table below names; nothing sounds where
// nothing happened; a strike is louder than a bounce. The volume buttons are
// heard and never change the match; a missing or damaged sound file is one
// line and the game plays on.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "support/headless_run.hpp"

namespace {

constexpr int64_t RATE = 22050;

struct Sound {
    int channels = 0;
    int64_t rate = 0;
    std::vector<int16_t> samples;   // interleaved
    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

uint32_t little(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
    return v;
}

// A 16-bit PCM WAV file, read chunk by chunk.
Sound read_sound(const std::string& path) {
    const std::string b = read_file(path);
    Sound s;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return s;
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = little(b, at + 4, 4);
        if (b.compare(at, 4, "fmt ") == 0) {
            EXPECT_EQ(little(b, at + 8, 2), 1u) << path << ": not PCM";
            EXPECT_EQ(little(b, at + 22, 2), 16u) << path << ": not 16-bit";
            s.channels = static_cast<int>(little(b, at + 10, 2));
            s.rate = little(b, at + 12, 4);
        } else if (b.compare(at, 4, "data") == 0) {
            for (size_t i = 0; i + 1 < size && at + 9 + i < b.size(); i += 2)
                s.samples.push_back(static_cast<int16_t>(little(b, at + 8 + i, 2)));
        }
        at += 8 + size + (size & 1);
    }
    return s;
}

// How loud a stretch of a stereo mix is: the largest length of a (left,
// right) pair, which a stereo position does not change.
double loudest(const Sound& mix, int64_t from, int64_t to) {
    double most = 0;
    for (int64_t n = std::max<int64_t>(from, 0); n < std::min(to, mix.frames()); ++n) {
        const double l = mix.samples[2 * n], r = mix.samples[2 * n + 1];
        most = std::max(most, std::sqrt(l * l + r * r));
    }
    return most;
}

// How much a stretch of the mix, both sides added, looks like an effect's
// first samples: 1 for the same shape at any loudness.
double likeness(const Sound& mix, int64_t at, const Sound& effect, int64_t count) {
    double xy = 0, xx = 0, yy = 0;
    for (int64_t i = 0; i < count && at + i < mix.frames() && i < effect.frames(); ++i) {
        const double x = mix.samples[2 * (at + i)] + mix.samples[2 * (at + i) + 1];
        const double y = effect.samples[i];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

const char* const EFFECTS[] = {"serve",       "strike_soft",   "strike_medium", "strike_hard",
                               "lob",         "ground_bounce", "wall_bounce",   "point_won",
                               "game_won",    "set_won",       "help_opened",   "help_closed",
                               "to_computer", "to_human"};

std::map<std::string, Sound> effect_files(const std::string& data) {
    std::map<std::string, Sound> out;
    for (const char* name : EFFECTS) out[name] = read_sound(data + "/sounds/" + name + ".wav");
    return out;
}

// What a frame's events should be heard as: an event, and its effect.
struct Heard {
    int64_t ms;                   // on the game's clock, from the first frame
    std::string effect;
    bool strike = false, bounce = false;
};

// The table of events and their effects. A strike's strength is its launch
// speed: soft below 7400, medium below 8800, hard from there on.
std::vector<Heard> heard_in(const std::vector<Json>& trace) {
    std::vector<Heard> out;
    const int64_t origin = trace.at(1)["now"].i();
    for (size_t f = 1; f < trace.size(); ++f) {
        const Json& line = trace[f];
        const Json& e = line["events"];
        const int64_t t = line["now"].i() - origin;
        if (e["served"].i()) out.push_back({t, "serve"});
        for (const Json& s : e["strikes"].items) {
            const int64_t speed = s["speed"].i();
            out.push_back({t, s["lob"].i() ? "lob" : speed >= 8800 ? "strike_hard" : speed >= 7400 ? "strike_medium" : "strike_soft", true});
        }
        if (e["ground_bounce"].i()) out.push_back({t, "ground_bounce", false, true});
        if (e["wall_bounce"].i()) out.push_back({t, "wall_bounce", false, true});
        if (e["point_to"].i())
            out.push_back({t, e["set_to"].i() ? "set_won" : e["game_to"].i() ? "game_won" : "point_won"});
        for (size_t p = 0; p < 2; ++p)
            if (e["cpu_toggled"][p].i())
                out.push_back({t, line["players"][p]["cpu_controlled"].i() ? "to_computer" : "to_human"});
    }
    return out;
}

int64_t sample_at(int64_t ms) { return ms * RATE / 1000; }

// Both players on the computer (player 2 handed over 100 ms in), as the
// golden match both_computers_jitter plays, which wins a set at 292 s; then
// player 1 is taken back and handed over again, and the help screen opens
// and closes.
const char MATCH_SCRIPT[] =
    "0 0\n100 0x8000\n200 0\n"
    "293000 0x1000\n293100 0\n295500 0x1000\n295600 0\n"
    "297000 0x200\n297100 0\n298000 0x200\n298100 0\n";
constexpr int64_t HELP_OPENS_MS = 297000, HELP_CLOSES_MS = 298000;

struct DumpedMatch {
    HeadlessRun run;
    Sound mix;
    std::vector<Heard> heard;
};

const DumpedMatch& dumped_match() {
    static const DumpedMatch m = [] {
        DumpedMatch d;
        TempDir t;
        d.run = run_headless({"--seed", "20261221", "--jitter", "9", "--frames", "20000", "--trace-events",
                              "--dump-audio", t.file("match.wav")},
                             MATCH_SCRIPT);
        d.mix = read_sound(t.file("match.wav"));
        if (d.run.trace.size() > 1) d.heard = heard_in(d.run.trace);
        return d;
    }();
    return m;
}

TEST(Sound, EachEventIsHeardAtItsFrameAndNothingElse) {
    const DumpedMatch& m = dumped_match();
    ASSERT_EQ(m.run.result.exit_status, 0) << m.run.result.err;
    EXPECT_EQ(m.run.result.err, "");
    ASSERT_EQ(m.mix.channels, 2);
    ASSERT_EQ(m.mix.rate, RATE);
    const std::map<std::string, Sound> effects = effect_files(warm_data_dir());
    ASSERT_GT(m.heard.size(), 400u);

    // Within 20 ms of its frame, every event is heard.
    int quiet = 0;
    for (const Heard& h : m.heard) {
        const double l = loudest(m.mix, sample_at(h.ms), sample_at(h.ms + 20));
        if (l < 150 && ++quiet <= 5) ADD_FAILURE() << h.effect << " at " << h.ms << " ms: loudest " << l;
    }
    EXPECT_EQ(quiet, 0) << "events not heard within 20 ms";

    // Where no effect can still sound, the mix is silent: from the end of
    // the longest one since the last event (the help screen's two included)
    // to the next event.
    std::vector<std::pair<int64_t, int64_t>> sounding;
    for (const Heard& h : m.heard)
        sounding.push_back({sample_at(h.ms), sample_at(h.ms) + effects.at(h.effect).frames()});
    for (int64_t ms : {HELP_OPENS_MS, HELP_CLOSES_MS})
        sounding.push_back({sample_at(ms), sample_at(ms + 40) + effects.at("help_opened").frames()});
    std::sort(sounding.begin(), sounding.end());
    int64_t silent_samples = 0, loud_gaps = 0, until = 0;
    for (const auto& [from, to] : sounding) {
        if (from > until) {
            const double l = loudest(m.mix, until, from);
            if (l >= 16 && ++loud_gaps <= 5)
                ADD_FAILURE() << "sound at " << until * 1000 / RATE << ".." << from * 1000 / RATE << " ms: " << l;
            silent_samples += from - until;
        }
        until = std::max(until, to);
    }
    EXPECT_EQ(loud_gaps, 0);
    EXPECT_GT(silent_samples, m.mix.frames() / 4) << "the match should be mostly quiet between its sounds";
    EXPECT_LE(m.mix.frames(), until + 1) << "the mix runs past its last effect";
}

TEST(Sound, EachEventSoundsAsTheTableSays) {
    const DumpedMatch& m = dumped_match();
    ASSERT_EQ(m.run.result.exit_status, 0) << m.run.result.err;
    const std::map<std::string, Sound> effects = effect_files(warm_data_dir());
    for (const auto& [name, s] : effects) ASSERT_GT(s.frames(), 0) << name;

    // An event with no other within 250 ms before it or 40 ms after it: its
    // first 40 ms are most like its own effect, of all of them.
    const int64_t window = sample_at(40);
    std::map<std::string, int> checked;
    for (size_t i = 0; i < m.heard.size(); ++i) {
        const Heard& h = m.heard[i];
        bool alone = true;
        for (size_t k = 0; k < m.heard.size(); ++k)
            if (k != i && m.heard[k].ms >= h.ms - 250 && m.heard[k].ms < h.ms + 40) alone = false;
        if (!alone) continue;
        std::string best;
        double best_likeness = -1;
        for (const auto& [name, effect] : effects) {
            const double l = likeness(m.mix, sample_at(h.ms), effect, window);
            if (l > best_likeness) best_likeness = l, best = name;
        }
        EXPECT_EQ(best, h.effect) << "at " << h.ms << " ms (likeness " << best_likeness << ")";
        ++checked[h.effect];
    }
    // The help screen's two, at the polls that open and close it (a poll
    // comes every 15 ms while it is up).
    for (const auto& [ms, name] : {std::pair<int64_t, std::string>{HELP_OPENS_MS, "help_opened"},
                                   {HELP_CLOSES_MS, "help_closed"}}) {
        std::string best;
        double best_likeness = -1;
        for (int64_t at = sample_at(ms); at <= sample_at(ms + 30); ++at)
            for (const char* other : {"help_opened", "help_closed", "to_computer", "to_human"}) {
                const double l = likeness(m.mix, at, effects.at(other), window);
                if (l > best_likeness) best_likeness = l, best = other;
            }
        EXPECT_EQ(best, name) << "near " << ms << " ms";
        EXPECT_GT(best_likeness, 0.9) << name;
        ++checked[name];
    }
    for (const char* name : EFFECTS) EXPECT_GT(checked[name], 0) << name << " was never heard alone";
}

TEST(Sound, AStrikeIsLouderThanABounce) {
    const DumpedMatch& m = dumped_match();
    ASSERT_EQ(m.run.result.exit_status, 0) << m.run.result.err;
    const std::map<std::string, Sound> effects = effect_files(warm_data_dir());
    double softest_strike = 1e9, loudest_bounce = 0;
    int strikes = 0, bounces = 0;
    // Each on its own: no other effect sounds in its first 60 ms.
    for (size_t i = 0; i < m.heard.size(); ++i) {
        const Heard& h = m.heard[i];
        bool alone = true;
        for (size_t k = 0; k < m.heard.size(); ++k) {
            const Heard& o = m.heard[k];
            if (k != i && sample_at(o.ms) + effects.at(o.effect).frames() > sample_at(h.ms) && o.ms < h.ms + 60)
                alone = false;
        }
        if (!alone || (!h.strike && !h.bounce)) continue;
        const double l = loudest(m.mix, sample_at(h.ms), sample_at(h.ms + 60));
        if (h.strike) softest_strike = std::min(softest_strike, l), ++strikes;
        else loudest_bounce = std::max(loudest_bounce, l), ++bounces;
    }
    ASSERT_GT(strikes, 20);
    ASSERT_GT(bounces, 20);
    EXPECT_GT(softest_strike, loudest_bounce);
}

// The volume buttons (the console's, which a window's - and = hold): all
// the way down, the match is silent; up again, it is heard. The match is
// the same as without them, frame for frame.
TEST(Sound, TheVolumeButtonsAreHeardAndNeverChangeTheMatch) {
    std::string presses;
    for (int i = 0; i < 10; ++i)   // down ten times: from the default level to 0
        presses += std::to_string(200 + 40 * i) + " 0x10000\n" + std::to_string(220 + 40 * i) + " 0\n";
    for (int i = 0; i < 4; ++i)    // and at 20 s up four steps
        presses += std::to_string(20000 + 40 * i) + " 0x20000\n" + std::to_string(20020 + 40 * i) + " 0\n";
    TempDir t;
    HeadlessRun plain = run_headless({"--seed", "3", "--frames", "2400", "--dump-audio", t.file("plain.wav")});
    HeadlessRun pressed = run_headless({"--seed", "3", "--frames", "2400", "--dump-audio", t.file("pressed.wav")},
                                       "0 0\n" + presses);
    ASSERT_EQ(plain.result.exit_status, 0) << plain.result.err;
    ASSERT_EQ(pressed.result.exit_status, 0) << pressed.result.err;
    ASSERT_EQ(plain.trace.size(), pressed.trace.size());
    // The match's own record, byte for byte: every field the trace gives
    // besides the buttons, in the same order.
    auto match_part = [](const std::string& line) { return line.substr(line.find("\"ball\"")); };
    std::vector<std::string> a, b;
    for (size_t at = 0, nl; (nl = plain.trace_text.find('\n', at)) != std::string::npos; at = nl + 1)
        a.push_back(match_part(plain.trace_text.substr(at, nl - at)));
    for (size_t at = 0, nl; (nl = pressed.trace_text.find('\n', at)) != std::string::npos; at = nl + 1)
        b.push_back(match_part(pressed.trace_text.substr(at, nl - at)));
    EXPECT_EQ(a, b) << "the volume buttons changed the match";

    const Sound loud = read_sound(t.file("plain.wav")), turned = read_sound(t.file("pressed.wav"));
    ASSERT_GT(loud.frames(), sample_at(30000));
    EXPECT_GT(loudest(loud, sample_at(1000), sample_at(19000)), 1000);
    EXPECT_EQ(loudest(turned, sample_at(1000), sample_at(19900)), 0) << "at volume 0 nothing is heard";
    // Four steps up from 0 is level 4, a quarter of the default's gain (64 to 16).
    const double before = loudest(loud, sample_at(20200), loud.frames());
    const double after = loudest(turned, sample_at(20200), turned.frames());
    EXPECT_GT(after, 0);
    EXPECT_NEAR(after / before, 0.25, 0.02);
}

// A recorded match played back is heard as it was live, sample for sample
// (a match without the help screen, whose closing a replay places at its
// opening poll).
TEST(Sound, AReplayIsHeardAsItsLiveRun) {
    TempDir t;
    const std::string script = read_file(TEST_SOURCE_DIR "/scenarios/human_rally.txt");
    const HeadlessRun live = run_headless({"--seed", "7", "--frames", "1500", "--record", t.file("m.replay"),
                                           "--dump-audio", t.file("live.wav")},
                                          script);
    ASSERT_EQ(live.result.exit_status, 0) << live.result.err;
    const HeadlessRun back = run_headless({"--replay", t.file("m.replay"), "--dump-audio", t.file("back.wav")});
    ASSERT_EQ(back.result.exit_status, 0) << back.result.err;
    const std::string heard = read_file(t.file("live.wav"));
    EXPECT_GT(heard.size(), 44u + 4u * RATE * 10);
    EXPECT_TRUE(heard == read_file(t.file("back.wav")));
}

// A sound file missing or damaged: one line that names it, and the game
// starts and plays as it would have, without that effect.
TEST(Sound, AMissingOrDamagedSoundFileIsOneLineAndTheGamePlaysOn) {
    const HeadlessRun whole = run_headless({"--seed", "7", "--frames", "300"});
    ASSERT_EQ(whole.result.exit_status, 0) << whole.result.err;
    ASSERT_EQ(whole.result.err, "");
    struct Damage {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        const char* says;
    };
    const Damage damages[] = {
        {"missing", [](const std::string& p) { std::filesystem::remove(p); }, "No such file or directory"},
        {"empty", [](const std::string& p) { write_file(p, ""); }, "not a WAV file"},
        {"a picture", [](const std::string& p) { write_file(p, read_file(DATA_DIR "/ball.png")); }, "not a WAV file"},
        {"cut short", [](const std::string& p) { write_file(p, read_file(p).substr(0, 100)); }, "cut short"},
        {"at another rate",
         [](const std::string& p) {
             std::string b = read_file(p);
             b[24] = static_cast<char>(0x44);   // 22050 Hz becomes 44100 Hz
             b[25] = static_cast<char>(0xAC);
             write_file(p, b);
         },
         "not 16-bit mono PCM at 22050 Hz"},
        // Neither of these may keep start-up waiting or reading.
        {"a FIFO", [](const std::string& p) { std::filesystem::remove(p), mkfifo(p.c_str(), 0644); },
         "not a regular file"},
        {"/dev/zero", [](const std::string& p) { std::filesystem::remove(p), std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"past the cap", [](const std::string& p) { write_file(p, read_file(p) + std::string(1 << 20, '\0')); },
         "larger than an effect may be (1 MiB)"},
    };
    // Each file missing, and each damaged in one of the other ways.
    constexpr size_t KINDS = sizeof damages / sizeof damages[0];
    for (size_t e = 0; e < std::size(EFFECTS); ++e) {
        const char* name = EFFECTS[e];
        for (const Damage* d : {&damages[0], &damages[1 + e % (KINDS - 1)]}) {
            SCOPED_TRACE(std::string(name) + ", " + d->what);
            TempDir t;
            std::filesystem::copy(warm_data_dir(), t.path, std::filesystem::copy_options::recursive |
                                                               std::filesystem::copy_options::overwrite_existing);
            const std::string file = "sounds/" + std::string(name) + ".wav";
            d->spoil(t.file(file));
            ProgramResult r = run_program({HEADLESS_BIN, "--seed", "7", "--frames", "300", "--data", t.path});
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.out, whole.result.out);
            EXPECT_EQ(r.err, "tennis-headless: the sound \"" + file + "\": " + d->says + "; it is not played\n");
        }
    }
}

}  // namespace
