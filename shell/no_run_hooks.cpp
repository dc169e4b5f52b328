// The run hooks of a program that only plays.
#include "shell/run_hooks.hpp"

bool startup_finished(const FrameRecord&, const MatchState&) { return false; }
bool frame_finished(const FrameRecord&, const MatchState&) { return false; }
