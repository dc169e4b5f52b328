#include "shell/frame_seam.hpp"

#include <cstddef>

#include "sim/step.hpp"

bool opens_help(const PadState& pad, uint32_t word) {
    PadState trial = pad;
    FrameInput in{};
    return take_poll_word(trial, word, in);
}

FrameRecord play_read_frame(MatchPlay& play, const FrameReads& reads, uint32_t poll_ms, uint32_t now) {
    FrameRecord r{};
    r.poll_ms = poll_ms;
    r.poll_word = reads.first();
    r.reads = &reads;
    // The poll's word, then the help screen's; a word read again changes
    // nothing, so each run is taken once.
    for (std::size_t i = 0; i < reads.runs.size(); ++i) {
        if (i == 0) take_poll_word(play.pad, reads.runs[i].word, r.input);
        else take_help_word(play.pad, reads.runs[i].word);
    }
    r.input.now = now;
    r.delta = now - play.last_tick;
    r.input.step = step_for(r.delta);
    play.last_tick = now;
    hand_over_requests(play.pad, r.input);
    r.events = play_frame(play.match, r.input, *play.table);
    r.frame = ++play.frame;
    r.pad = play.pad;
    return r;
}
