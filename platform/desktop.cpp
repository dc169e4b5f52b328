// The desktop: an SDL window showing the 320 x 240 framebuffer at twice its
// size, the keyboard (and a gamepad if one is plugged in) standing in for the
// pad, SDL's millisecond timer. Closing the window ends the program at once.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/buttons.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"

namespace {

constexpr int WINDOW_SCALE = 2;
uint16_t framebuffer_memory[SCREEN_PIXELS];
SDL_Surface* window = nullptr;
SDL_Joystick* pad = nullptr;

struct KeyBit {
    SDLKey key;
    PadBit bit;
};

// Two players share one keyboard: player 1 on the left hand, player 2 on the
// arrows. Each key stands for the pad button that does the same in the game.
// On screen, +x runs toward the lower left.
constexpr KeyBit KEY_MAP[] = {
    {SDLK_w, PAD_UP},         {SDLK_a, PAD_LEFT},   {SDLK_s, PAD_DOWN},  {SDLK_d, PAD_RIGHT},
    {SDLK_q, PAD_L},          {SDLK_RCTRL, PAD_R},  {SDLK_UP, PAD_B},    {SDLK_RIGHT, PAD_B},
    {SDLK_DOWN, PAD_X},       {SDLK_LEFT, PAD_X},   {SDLK_1, PAD_A},     {SDLK_2, PAD_Y},
    {SDLK_ESCAPE, PAD_START}, {SDLK_F1, PAD_SELECT},
};

// A gamepad plays the pad's buttons in this order.
constexpr PadBit PAD_BUTTON_BITS[] = {PAD_A, PAD_B, PAD_X, PAD_Y, PAD_L, PAD_R, PAD_START, PAD_SELECT};

// The stick's bit for a direction (dx, dy each -1, 0 or 1; y down).
uint32_t stick_bits(int dx, int dy) {
    constexpr int NONE = -1;
    static const int bit_of[3][3] = {{PAD_UP_LEFT, PAD_LEFT, PAD_DOWN_LEFT},
                                     {PAD_UP, NONE, PAD_DOWN},
                                     {PAD_UP_RIGHT, PAD_RIGHT, PAD_DOWN_RIGHT}};
    int b = bit_of[dx + 1][dy + 1];
    return b == NONE ? 0u : 1u << b;
}

uint32_t pad_word() {
    if (!pad) return 0;
    uint32_t word = 0;
    int n = SDL_JoystickNumButtons(pad);
    for (int i = 0; i < n && i < static_cast<int>(std::size(PAD_BUTTON_BITS)); ++i)
        if (SDL_JoystickGetButton(pad, i)) word |= pad_bit(PAD_BUTTON_BITS[i]);
    int dx = 0, dy = 0;
    if (SDL_JoystickNumAxes(pad) >= 2) {
        int ax = SDL_JoystickGetAxis(pad, 0), ay = SDL_JoystickGetAxis(pad, 1);
        dx = ax < -16000 ? -1 : ax > 16000 ? 1 : 0;
        dy = ay < -16000 ? -1 : ay > 16000 ? 1 : 0;
    }
    if (SDL_JoystickNumHats(pad) >= 1) {
        Uint8 hat = SDL_JoystickGetHat(pad, 0);
        if (hat & SDL_HAT_LEFT) dx = -1;
        if (hat & SDL_HAT_RIGHT) dx = 1;
        if (hat & SDL_HAT_UP) dy = -1;
        if (hat & SDL_HAT_DOWN) dy = 1;
    }
    return word | stick_bits(dx, dy);
}

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) exit(0);
}

}  // namespace

int buttons_open() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0)
        pad = SDL_JoystickOpen(0);
    return 0;
}

void buttons_read(int, uint32_t* word) {
    pump_events();
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    uint32_t w = 0;
    for (const KeyBit& k : KEY_MAP)
        if (k.key < count && keys[k.key]) w |= pad_bit(k.bit);
    *word = w | pad_word();
}

int screen_open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return -1;
    }
    SDL_WM_SetCaption("Inchworm Tennis", "Inchworm Tennis");
    window = SDL_SetVideoMode(SCREEN_W * WINDOW_SCALE, SCREEN_H * WINDOW_SCALE, 16, SDL_SWSURFACE);
    if (!window) {
        fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return -1;
    }
    return 0;
}

uint16_t* screen_map(int) { return framebuffer_memory; }

void screen_title(const char* title) { SDL_WM_SetCaption(title, "Inchworm Tennis"); }

void screen_shown(Shown) {
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
    const SDL_PixelFormat* f = window->format;
    bool rgb565 = f->BytesPerPixel == 2 && f->Rmask == 0xF800 && f->Gmask == 0x07E0 &&
                  f->Bmask == 0x001F;
    for (int y = 0; y < SCREEN_H * WINDOW_SCALE; ++y) {
        uint8_t* row = static_cast<uint8_t*>(window->pixels) + y * window->pitch;
        const uint16_t* src = framebuffer_memory + (y / WINDOW_SCALE) * SCREEN_W;
        for (int x = 0; x < SCREEN_W * WINDOW_SCALE; ++x) {
            uint16_t p = src[x / WINDOW_SCALE];
            if (rgb565) {
                reinterpret_cast<uint16_t*>(row)[x] = p;
            } else {
                Uint32 c = SDL_MapRGB(window->format, static_cast<Uint8>((p >> 11) << 3),
                                      static_cast<Uint8>(((p >> 5) & 63) << 2),
                                      static_cast<Uint8>((p & 31) << 3));
                SDL_PixelFormat* pf = window->format;
                uint8_t* dst = row + x * pf->BytesPerPixel;
                if (pf->BytesPerPixel == 2) *reinterpret_cast<uint16_t*>(dst) = static_cast<uint16_t>(c);
                else if (pf->BytesPerPixel == 4) *reinterpret_cast<uint32_t*>(dst) = c;
            }
        }
    }
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    SDL_UpdateRect(window, 0, 0, 0, 0);
    pump_events();
}

// There is no launcher on a desktop: the game simply ends.
void launcher_exec() {}

PlaybackKeys playback_keys() {
    pump_events();
    static bool space_was_down = false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    auto down = [&](SDLKey k) { return k < count && keys[k] != 0; };
    PlaybackKeys p{};
    const bool space = down(SDLK_SPACE);
    p.pause = space && !space_was_down;
    space_was_down = space;
    p.fast = down(SDLK_RIGHT);
    p.end = down(SDLK_ESCAPE);
    return p;
}
