/*
 * Keeps the two machines' help pauses in step by frame number: a close, made here or heard from
 * the other, marks its frame so the pause there ends or never starts.
 */
#include "shell/net_pause.hpp"

#include "shell/net_protocol.hpp"

bool pause_before(NetPause& p, int64_t f) {
    if (p.resumed_at == f) return false;
    if (p.resume_asked == f) {
        p.resumed_at = f;
        return false;
    }
    p.paused = true;
    p.pause_at = f;
    p.select_released = false;
    return true;
}

bool resumed_by_other(NetPause& p, int64_t frame, int64_t confirmed) {
    if (p.paused && p.pause_at == frame) {
        p.paused = false;
        p.resumed_at = frame;
        return true;
    }
    // Kept for pause_before, which then skips the pause; a frame already confirmed needs no note.
    if (frame > confirmed) p.resume_asked = frame;
    return false;
}

bool resumed_here(NetPause& p, bool help_down) {
    // The opening press may still be held, so a release must come first.
    if (!help_down) p.select_released = true;
    if (!help_down || !p.select_released) return false;
    p.paused = false;
    p.resumed_at = p.pause_at;
    p.hide_select = true;
    return true;
}

uint8_t without_closing_press(NetPause& p, uint8_t intent) {
    if (!p.hide_select) return intent;
    if (!(intent & INTENT_HELP)) p.hide_select = false;
    return static_cast<uint8_t>(intent & ~INTENT_HELP);
}
