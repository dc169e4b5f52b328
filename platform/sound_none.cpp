// A machine without sound (the browser page, a console build without
// SDL_mixer): nothing is played, and nothing is said about it.
#include "platform/sound.hpp"

void sound_set_volume(int32_t, bool) {}
bool sound_open(std::string& why) {
    why.clear();
    return false;
}
int32_t sound_load(const int16_t*, int32_t, std::string& why) {
    why = "no sound device";
    return -1;
}
void sound_play(int32_t, int32_t, int32_t, uint32_t) {}
void sound_change_volume(int32_t, uint32_t) {}
void sound_toggle_mute(uint32_t) {}
void sound_feed() {}
bool sound_close() { return true; }
