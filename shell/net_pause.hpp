// The help screen in a network match: it pauses both machines before the
// frame whose poll opens it, and either player closes it (the button let go
// and pressed again) for both. The machine that closes it tells the other
// the frame; the other may hear that before its own confirmed frames reach
// the pause, and then does not pause at all.
#pragma once
#include <cstdint>

struct NetPause {
    bool paused = false;          // the help screen is up before frame pause_at
    int64_t pause_at = 0;
    int64_t resumed_at = -1;      // the pause before this frame is over
    int64_t resume_asked = -1;    // the other closed the help screen before this frame
    bool help_guessed = false;    // the newest frame shown is guessed to open the help screen
    bool hide_select = false;     // the press that closed the help screen is still held
    bool select_released = false; // the help button was let go since the pause began
};

// Before confirming frame f, whose poll opens the help screen: true when
// the machines pause here (the help comes up), false when this pause is
// already over.
bool pause_before(NetPause& pause, int64_t f);
// The other machine closed the help screen before `frame`: true when that
// ends the pause this machine is in (no frame after `confirmed` is held).
bool resumed_by_other(NetPause& pause, int64_t frame, int64_t confirmed);
// While paused, this player's help button: true when it closes the help
// screen for both machines (the caller tells the other).
bool resumed_here(NetPause& pause, bool help_down);
// This player's intent for the next frame, without the press that closed
// the help screen while it is still held.
uint8_t without_closing_press(NetPause& pause, uint8_t intent);
