// What one frame was, as one value: when its poll came, every button word it
// read, what its rules read and what happened. The recording, the trace, the
// sound, the run hooks and network play each take this record (with the
// match as the frame left it) and their own state, and nothing else of the
// game.
#pragma once
#include <cstdint>
#include <vector>

#include "shell/pad_state.hpp"
#include "sim/frame.hpp"

// Button reads in a row that gave the same word.
struct WordRun {
    uint32_t word, count;
};

// The words one frame read, in order: its poll's, then the help screen's
// when the poll opened it, as runs. Room for many runs is kept from
// start-up; a help screen held up through more changes than that grows it
// (the match stands still meanwhile).
struct FrameReads {
    std::vector<WordRun> runs;
    uint64_t total = 0;

    void clear() {
        runs.clear();
        total = 0;
    }
    void add(uint32_t word) {
        if (!runs.empty() && runs.back().word == word) ++runs.back().count;
        else runs.push_back(WordRun{word, 1});
        ++total;
    }
    uint32_t first() const { return runs.empty() ? 0 : runs.front().word; }
    uint32_t last() const { return runs.empty() ? 0 : runs.back().word; }
};

struct FrameRecord {
    int64_t frame;                // 1 for a match's first; 0 is the state after start-up
    uint32_t poll_ms;             // the clock when the frame's poll came
    uint32_t delta;               // its clock reading less the previous frame's
    uint32_t poll_word;           // the first word its poll read
    FrameInput input;             // what its rules read
    FrameEvents events;           // and what happened in it
    PadState pad;                 // the pad as the frame left it
    const FrameReads* reads;      // every word it read (null after start-up)
};
