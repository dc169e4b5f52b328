// What a program may want to see of a run: the match at the end of start-up
// and after every frame played for good, with the frame's record. A true
// result from startup_finished ends the run before the first frame; from
// frame_finished it ends the loop as if quit had been requested in that
// frame. The window and the console link the hooks that do nothing; the
// headless runner links its own.
#pragma once
#include "shell/frame_record.hpp"
#include "sim/match_state.hpp"

bool startup_finished(const FrameRecord& start, const MatchState& match);
bool frame_finished(const FrameRecord& frame, const MatchState& match);
