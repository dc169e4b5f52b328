// The game shell: start-up, the paced frame loop, button input, recording and
// playback, shutdown.
#pragma once
#include <cstdint>

#include "shell/game.hpp"

// The exit status of a run that could not write an output the user asked
// for (a trace, a recording, frame dumps, standard output), once it is done.
constexpr int EXIT_OUTPUT_FAILED = 6;

// The whole program: start-up, the loop until quit, the hand-back. Returns
// the exit status.
int game_main(const GameSetup& setup = GameSetup{});


// Start-up steps up to the first ball; false (with a message) when the game
// cannot run.
bool start_up(Game& game);
// The match's play from its first frame on, the frame before it (frame 0)
// at clock reading start_tick - FRAME_MS: the pad fresh, the sound's time 0
// at start_tick, and the state after start-up as the last frame.
void start_play(Game& game, uint32_t start_tick);
// Frames until quit is requested (or a run hook ends the run).
void run_frame_loop(Game& game);
// One pass of the loop: poll, wait, the rules, the score line, drawing and
// presentation. False when the loop should end.
bool run_one_frame(Game& game);
// The frame after its poll, with its clock reading: the frame played from
// what its poll read (shell/frame_seam.hpp), then frame_played. False when
// the loop should end.
bool play_polled_frame(Game& game, uint32_t now, bool show);
// What follows a frame's rules, for every frame played for good: its sounds,
// the score line, drawing (and presenting, when show), the recording, the
// check of a recording played back, the trace and the run hooks. False when
// the loop should end.
bool frame_played(Game& game, const FrameRecord& frame, bool show);

// The button poll of a frame: the input's controls and hand-over requests,
// quit, and the help screen (which blocks until it is closed).
void poll_buttons(Game& game);
void help_screen(Game& game);

// SIGINT and SIGTERM end the run cleanly, after the frame under way.
void stop_on_signals();
bool stop_signalled();

// The same frame in steps, for a program that cannot block (a browser page
// runs one step per call of its own main loop): poll_frame_buttons is the
// poll without the help screen, true when the help screen must come up; then
// open_help_screen, and poll_help_screen (without the pause between polls)
// until it returns false; then finish_frame, the rest of run_one_frame from
// the frame's wait on.
bool poll_frame_buttons(Game& game);
void open_help_screen(Game& game);
bool poll_help_screen(Game& game);
bool finish_frame(Game& game);
