// The keys that steer a recording played back in a window: pause and go on,
// play fast while held, end. Machines without them answer with nothing pressed.
#pragma once

struct PlaybackKeys {
    bool pause;                   // pressed since the last look: pause or go on
    bool fast;                    // held: four times as fast
    bool end;                     // pressed: stop playing
};

PlaybackKeys playback_keys();
