// The browser, through emscripten's SDL 1.2: the framebuffer drawn on the
// page's canvas at its own size (the page scales it), the keyboard standing in
// for the pad, the page's millisecond clock. A replay swaps the clock and the
// keyboard for the headless machine's virtual clock and scripted buttons.
#include "platform/web.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"

namespace {

uint16_t framebuffer_memory[SCREEN_PIXELS];
SDL_Surface* canvas = nullptr;
// Each RGB565 value as the canvas surface's pixel, every 5- or 6-bit field
// spread over the whole 8-bit range by bit replication, as the headless
// runner's frame dumps spread it, so that the canvas holds the dump's colours.
uint32_t canvas_pixel[65536];
double clock_origin = 0;

struct KeyBit {
    SDL_Keycode key;
    PadBit bit;
};

// The desktop's keys. Enter jumps for player 2 as well: in a browser, Ctrl
// together with player 1's W closes the page.
constexpr KeyBit KEY_MAP[] = {
    {SDLK_w, PAD_UP},         {SDLK_a, PAD_LEFT},   {SDLK_s, PAD_DOWN},     {SDLK_d, PAD_RIGHT},
    {SDLK_q, PAD_L},          {SDLK_RCTRL, PAD_R},  {SDLK_RETURN, PAD_R},   {SDLK_UP, PAD_B},
    {SDLK_RIGHT, PAD_B},      {SDLK_DOWN, PAD_X},   {SDLK_LEFT, PAD_X},     {SDLK_1, PAD_A},
    {SDLK_2, PAD_Y},          {SDLK_ESCAPE, PAD_START}, {SDLK_F1, PAD_SELECT},
};

// The replay: the headless machine's rules, line for line.
struct ScriptLine {
    uint32_t time_ms;
    uint32_t word;
};
bool replaying = false;
uint32_t replay_seed = 0;
uint32_t virtual_ms = 0;
std::vector<ScriptLine> script;
size_t script_pos = 0;
bool help_up = false;
uint32_t last_word = 0;

uint32_t word_at(uint32_t t) {
    while (script_pos < script.size() && script[script_pos].time_ms <= t) ++script_pos;
    return script_pos == 0 ? 0u : script[script_pos - 1].word;
}

bool script_changes_after(uint32_t t) {
    for (size_t i = script_pos; i < script.size(); ++i)
        if (script[i].time_ms > t) return true;
    return false;
}

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The page going away needs nothing of the game.
    }
}

uint32_t keyboard_word() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    uint32_t w = 0;
    for (const KeyBit& k : KEY_MAP)
        if (k.key >= 0 && k.key < count && keys[k.key]) w |= pad_bit(k.bit);
    return w;
}

uint32_t spread(uint32_t field, int bits) { return (field << (8 - bits)) | (field >> (2 * bits - 8)); }

}  // namespace

void web_replay(uint32_t seed) {
    replaying = true;
    replay_seed = seed;
    virtual_ms = 0;
    script.clear();
    script_pos = 0;
}

bool web_replay_line(uint32_t time_ms, uint32_t word) {
    if (!script.empty() && time_ms < script.back().time_ms) return false;
    script.push_back(ScriptLine{time_ms, word});
    return true;
}

bool web_replaying() { return replaying; }
uint32_t web_replay_ms() { return virtual_ms; }

void clock_start() { clock_origin = emscripten_get_now(); }

uint32_t ticks() {
    if (replaying) return virtual_ms;
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now() - clock_origin));
}

// The page's main loop never lets the game wait; should it ever, the wait
// spins, since the page's thread cannot sleep (unless ASYNCIFY unwinds it).
void delay(uint32_t ms) {
    if (replaying) {
        virtual_ms += ms;
        return;
    }
#ifdef TENNIS_WEB_ASYNCIFY
    emscripten_sleep(ms);
    return;
#endif
    const double until = emscripten_get_now() + ms;
    while (emscripten_get_now() < until) {
    }
}

time_t calendar_time() { return replaying ? static_cast<time_t>(replay_seed) : time(nullptr); }

int buttons_open() { return 0; }

void buttons_read(int, uint32_t* word) {
    pump_events();
    if (!replaying) {
        *word = keyboard_word();
        return;
    }
    const uint32_t w = word_at(virtual_ms);
    // As on the headless machine: a help screen that waits for a change the
    // script never gives ends the replay.
    if (help_up && (w & PAD_MASK) == (last_word & PAD_MASK) && !script_changes_after(virtual_ms)) {
        fflush(nullptr);
        fprintf(stderr,
                "The help screen waits at %u ms for a button change that the script never "
                "gives; the replay ends.\n",
                virtual_ms);
        emscripten_cancel_main_loop();
        exit(3);
    }
    last_word = w;
    *word = w;
}

int screen_open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return -1;
    }
    // Asked for the pad's 16 bits, the page gives a 32-bit surface.
    canvas = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, SDL_SWSURFACE);
    if (!canvas || canvas->format->BytesPerPixel != 4) {
        fprintf(stderr, "SDL canvas: %s\n", canvas ? "not a 32-bit surface" : SDL_GetError());
        return -1;
    }
    // Every frame writes every pixel: the surface need not read the canvas
    // back when it is locked, nor make its pixels opaque (each carries its alpha).
    EM_ASM({
        SDL.defaults.copyOnLock = false;
        SDL.defaults.discardOnLock = true;
        SDL.defaults.opaqueFrontBuffer = false;
    });
    for (uint32_t p = 0; p < 65536; ++p)
        canvas_pixel[p] = SDL_MapRGB(canvas->format, static_cast<Uint8>(spread(p >> 11, 5)),
                                     static_cast<Uint8>(spread((p >> 5) & 63, 6)),
                                     static_cast<Uint8>(spread(p & 31, 5))) |
                         canvas->format->Amask;
    return 0;
}

uint16_t* screen_map(int) { return framebuffer_memory; }

void screen_shown(Shown what) {
    if (what == Shown::help) help_up = true;
    if (what == Shown::frame) help_up = false;
    // The canvas takes the surface's pixels when the surface is unlocked.
    if (SDL_LockSurface(canvas) != 0) return;
    for (int y = 0; y < SCREEN_H; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas->pixels) +
                                                    y * canvas->pitch);
        const uint16_t* src = framebuffer_memory + y * SCREEN_W;
        for (int x = 0; x < SCREEN_W; ++x) row[x] = canvas_pixel[src[x]];
    }
    SDL_UnlockSurface(canvas);
    SDL_Flip(canvas);
}

// A page has nothing to hand back to.
void launcher_exec() {}

// The page has its own title and no recordings to steer.
void screen_title(const char*) {}
PlaybackKeys playback_keys() { return PlaybackKeys{}; }

// The page plays no sound.
int32_t mute_presses() { return 0; }
