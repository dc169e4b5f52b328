// What a program may want to see of a run: the game at the end of start-up
// and after every presented frame. A true result from startup_finished ends
// the run before the first frame; from frame_finished it ends the loop as if
// quit had been requested in that frame. The window and the console link the
// hooks that do nothing; the headless runner links its own.
#pragma once
#include "shell/game.hpp"

bool startup_finished(const Game& game);
bool frame_finished(const Game& game);
