// Arbitrary bytes as a recording, played through the reader the way the game
// plays one: every frame it begins is read word by word, and its end is
// checked against a match that changes as the frames go. Every refusal must
// be one line, and a frame may only begin from a record that is whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/pad.hpp"
#include "shell/recording.hpp"

namespace {

void check_message(const std::string& text) {
    if (text.empty() || text.find('\n') != std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Replay replay{};
    replay.path = "fuzz.replay";
    std::string error;
    if (!open_replay_bytes(replay, data, size, error)) {
        check_message(error);
        return 0;
    }
    MatchState match{};
    for (int64_t frames = 0; frames < 100000; ++frames) {
        const ReplayStatus begun = replay_begin_frame(replay);
        if (begun == ReplayStatus::corrupt) check_message(replay.problem);
        if (begun != ReplayStatus::frame) break;
        if (replay.delta < 15 || replay.pos > size) abort();
        // A frame may hold millions of reads (a help screen left up); a few
        // thousand are enough to see how they are read.
        uint32_t word = 0;
        uint32_t taken = 0;
        while (taken < 4096 && replay_next_word(replay, word)) {
            if (word > PAD_MASK) abort();
            ++taken;
        }
        if (taken == 0) abort();
        match.ball.x += static_cast<int32_t>(word);
        const ReplayStatus ended = replay_end_frame(replay, match);
        if (ended == ReplayStatus::corrupt) {
            check_message(replay.problem);
            break;
        }
    }
    return 0;
}
