// The desktop: an SDL window showing the 320 x 240 framebuffer enlarged by the
// largest whole factor that fits it, centred on black; the window can be
// resized, and F11 or Alt+Enter switch fullscreen on and off. Keys (and a
// gamepad if one is plugged in) hold the pad's buttons as the program's
// settings bind them; a press shorter than a frame still counts once. SDL's
// millisecond timer is the clock. Closing the window ends the program at once.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/buttons.hpp"
#include "platform/desktop.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/scaled_picture.hpp"
#include "platform/screen.hpp"

namespace {

uint16_t framebuffer_memory[SCREEN_PIXELS];
// The picture as the window shows it now.
uint16_t shown_picture[SCREEN_PIXELS];
SDL_Joystick* pad = nullptr;

// --- The settings as the program gave them --------------------------------

int32_t chosen_scale = 0;
bool start_fullscreen = false;
// The pad bits each key holds, and the keys that hold any (so a read looks
// only at those).
uint32_t key_bits[SDLK_LAST];
std::vector<SDLKey> bound_keys;
std::vector<DesktopBinding> gamepad_bindings;
// The bits each gamepad button holds outside the stick, for the latch.
uint32_t gamepad_button_bits[256];

// The keys and gamepad buttons that mute, and their presses not yet counted.
bool key_mutes[SDLK_LAST];
bool gamepad_button_mutes[256];
int32_t mute_pressed = 0;

// Presses seen since the last read: each counts as held in the next read
// even when it was released before, so that no tap is lost between polls.
uint32_t latched = 0;

bool is_stick_direction(PadBit bit) {
    return bit == PAD_UP || bit == PAD_DOWN || bit == PAD_LEFT || bit == PAD_RIGHT;
}

// --- The window -------------------------------------------------------------

SDL_Surface* window = nullptr;
int32_t screen_w = 0, screen_h = 0;       // the desktop's own size, taken before any mode is set
int32_t windowed_w = 0, windowed_h = 0;   // the window's size when it is not fullscreen
bool fullscreen = false;
ColourTables colours;
Placement placement{1, 0, 0};

// The stick's bit for a direction (dx, dy each -1, 0 or 1; y down).
uint32_t stick_bits(int dx, int dy) {
    constexpr int NONE = -1;
    static const int bit_of[3][3] = {{PAD_UP_LEFT, PAD_LEFT, PAD_DOWN_LEFT},
                                     {PAD_UP, NONE, PAD_DOWN},
                                     {PAD_UP_RIGHT, PAD_RIGHT, PAD_DOWN_RIGHT}};
    int b = bit_of[dx + 1][dy + 1];
    return b == NONE ? 0u : 1u << b;
}

bool gamepad_input_held(const DesktopInput& in) {
    switch (in.kind) {
        case DesktopInputKind::gamepad_button:
            return in.number < SDL_JoystickNumButtons(pad) && SDL_JoystickGetButton(pad, in.number);
        case DesktopInputKind::gamepad_hat:
            return in.number < SDL_JoystickNumHats(pad) &&
                   (SDL_JoystickGetHat(pad, in.number) & in.direction) != 0;
        case DesktopInputKind::gamepad_axis: {
            if (in.number >= SDL_JoystickNumAxes(pad)) return false;
            const int v = SDL_JoystickGetAxis(pad, in.number);
            return in.direction < 0 ? v < -16000 : v > 16000;
        }
        case DesktopInputKind::key: break;
    }
    return false;
}

// The gamepad's word. Its directions bound to the stick's four main bits
// make one stick direction, of eight: a hat or button overrules an axis on
// the same line (left-right or up-down), and of two opposite ways the right
// or the down one is taken.
uint32_t gamepad_word() {
    if (!pad) return 0;
    uint32_t word = 0;
    bool axis[4] = {}, digital[4] = {};   // left, right, up, down
    for (const DesktopBinding& b : gamepad_bindings) {
        if (!gamepad_input_held(b.input)) continue;
        if (!is_stick_direction(b.bit)) {
            word |= pad_bit(b.bit);
            continue;
        }
        const int way = b.bit == PAD_LEFT ? 0 : b.bit == PAD_RIGHT ? 1 : b.bit == PAD_UP ? 2 : 3;
        (b.input.kind == DesktopInputKind::gamepad_axis ? axis : digital)[way] = true;
    }
    auto line = [](const bool* a, const bool* d, int neg, int pos) {
        if (d[neg] || d[pos]) return d[pos] ? 1 : -1;
        return a[pos] ? 1 : a[neg] ? -1 : 0;
    };
    return word | stick_bits(line(axis, digital, 0, 1), line(axis, digital, 2, 3));
}

// Paints the whole window: black bars, the picture, and shows it.
void repaint_all() {
    memcpy(shown_picture, framebuffer_memory, sizeof shown_picture);
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    draw_scaled_picture(framebuffer_memory, colours, window->format->BytesPerPixel, placement,
                        static_cast<uint8_t*>(window->pixels), window->pitch, window->w, window->h);
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    SDL_UpdateRect(window, 0, 0, 0, 0);
}

// Opens the window (or the fullscreen) at this size in the display's own
// pixel format, so that SDL converts nothing on the way.
bool set_mode(int32_t w, int32_t h, bool full) {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    int bpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 32;
    if (bpp != 16 && bpp != 24 && bpp != 32) bpp = 32;
    const Uint32 flags = SDL_SWSURFACE | (full ? SDL_FULLSCREEN : SDL_RESIZABLE);
    SDL_Surface* s = SDL_SetVideoMode(w, h, bpp, flags);
    if (!s) {
        fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return false;
    }
    window = s;
    fullscreen = full;
    const SDL_PixelFormat* f = s->format;
    const WindowFormat format{f->BytesPerPixel, f->Rloss, f->Gloss, f->Bloss,
                              f->Rshift, f->Gshift, f->Bshift, f->Amask};
    make_colour_tables(format, colours);
    placement = place_picture(s->w, s->h);
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
    repaint_all();
    return true;
}

void toggle_fullscreen() {
    if (fullscreen) {
        set_mode(windowed_w, windowed_h, false);
    } else if (!set_mode(screen_w, screen_h, true)) {
        set_mode(windowed_w, windowed_h, false);
    }
}

void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            exit(0);
        case SDL_KEYDOWN: {
            const SDLKey key = event.key.keysym.sym;
            latched |= key < SDLK_LAST ? key_bits[key] : 0;
            if (key < SDLK_LAST && key_mutes[key]) ++mute_pressed;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
                toggle_fullscreen();
            break;
        }
        case SDL_JOYBUTTONDOWN:
            if (event.jbutton.which == 0) {
                latched |= gamepad_button_bits[event.jbutton.button];
                if (gamepad_button_mutes[event.jbutton.button]) ++mute_pressed;
            }
            break;
        case SDL_VIDEORESIZE:
            if (!fullscreen && (event.resize.w != window->w || event.resize.h != window->h)) {
                windowed_w = event.resize.w;
                windowed_h = event.resize.h;
                set_mode(windowed_w, windowed_h, false);
            }
            break;
        case SDL_VIDEOEXPOSE:
            repaint_all();
            break;
        default:
            break;
    }
}

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

}  // namespace

void desktop_configure(const DesktopSettings& s) {
    chosen_scale = s.scale;
    start_fullscreen = s.fullscreen;
    for (uint32_t& bits : key_bits) bits = 0;
    for (uint32_t& bits : gamepad_button_bits) bits = 0;
    bound_keys.clear();
    gamepad_bindings.clear();
    for (bool& m : key_mutes) m = false;
    for (bool& m : gamepad_button_mutes) m = false;
    for (size_t i = 0; i < s.mute_count; ++i) {
        const DesktopInput& in = s.mute[i];
        if (in.kind == DesktopInputKind::key && in.number >= 0 && in.number < SDLK_LAST) key_mutes[in.number] = true;
        if (in.kind == DesktopInputKind::gamepad_button && in.number >= 0 && in.number < 256)
            gamepad_button_mutes[in.number] = true;
    }
    for (size_t i = 0; i < s.binding_count; ++i) {
        const DesktopBinding& b = s.bindings[i];
        const DesktopInput& in = b.input;
        if (in.kind == DesktopInputKind::key) {
            if (in.number < 0 || in.number >= SDLK_LAST) continue;
            if (!key_bits[in.number]) bound_keys.push_back(static_cast<SDLKey>(in.number));
            key_bits[in.number] |= pad_bit(b.bit);
        } else {
            gamepad_bindings.push_back(b);
            if (in.kind == DesktopInputKind::gamepad_button && in.number < 256 && !is_stick_direction(b.bit))
                gamepad_button_bits[in.number] |= pad_bit(b.bit);
        }
    }
}

int buttons_open() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0) {
        pad = SDL_JoystickOpen(0);
        SDL_JoystickEventState(SDL_ENABLE);
    }
    return 0;
}

void buttons_read(int, uint32_t* word) {
    pump_events();
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    uint32_t w = latched;
    latched = 0;
    for (SDLKey k : bound_keys)
        if (k < count && keys[k]) w |= key_bits[k];
    *word = w | gamepad_word();
}

int screen_open() {
    // Without a display SDL falls back on drivers that draw with text on the
    // terminal; unless the user chose a driver, only a window will do.
    const char* chosen = getenv("SDL_VIDEODRIVER");
    const bool user_chose = chosen && *chosen;
    if (!user_chose) setenv("SDL_VIDEODRIVER", "x11", 1);
    const int video = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (!user_chose) unsetenv("SDL_VIDEODRIVER");
    if (video != 0) {
        const char* display = getenv("DISPLAY");
        if (user_chose)
            fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        else if (display && *display)
            fprintf(stderr, "cannot open a window: no display at DISPLAY=%s (%s)\n", display, SDL_GetError());
        else
            fputs("cannot open a window: no display (DISPLAY is not set)\n", stderr);
        return -1;
    }
    SDL_WM_SetCaption("Inchworm Tennis", "Inchworm Tennis");
    // Before the first mode is set, SDL tells the desktop's own size.
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo(); info && info->current_w > 0) {
        screen_w = info->current_w;
        screen_h = info->current_h;
    } else {
        screen_w = SCREEN_W * 2;
        screen_h = SCREEN_H * 2;
    }
    // Room is left for the desktop's panels and the window's title bar.
    constexpr int32_t ROOM_ABOVE_AND_BELOW = 64;
    const int32_t scale =
        chosen_scale > 0 ? chosen_scale : largest_fitting_scale(screen_w, screen_h - ROOM_ABOVE_AND_BELOW);
    windowed_w = SCREEN_W * scale;
    windowed_h = SCREEN_H * scale;
    if (start_fullscreen && set_mode(screen_w, screen_h, true)) return 0;
    return set_mode(windowed_w, windowed_h, false) ? 0 : -1;
}

uint16_t* screen_map(int) { return framebuffer_memory; }

void screen_title(const char* title) { SDL_WM_SetCaption(title, "Inchworm Tennis"); }

// Most of a frame of play is the court as it was: only what changed since
// the last picture is drawn and sent to the display, in a few bands of rows.
void screen_shown(Shown) {
    constexpr int32_t MAX_PARTS = 8;
    PictureRect parts[MAX_PARTS];
    const int32_t n = changed_parts(framebuffer_memory, shown_picture, parts, MAX_PARTS);
    if (n == 0) {
        pump_events();
        return;
    }
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
    SDL_Rect rects[MAX_PARTS];
    int count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const WindowRect r = draw_scaled_part(framebuffer_memory, colours, window->format->BytesPerPixel,
                                              placement, static_cast<uint8_t*>(window->pixels),
                                              window->pitch, window->w, window->h, parts[i]);
        if (r.w > 0 && r.h > 0)
            rects[count++] = SDL_Rect{static_cast<Sint16>(r.x), static_cast<Sint16>(r.y),
                                      static_cast<Uint16>(r.w), static_cast<Uint16>(r.h)};
    }
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    SDL_UpdateRects(window, count, rects);
    pump_events();
}

int32_t mute_presses() {
    const int32_t n = mute_pressed;
    mute_pressed = 0;
    return n;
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
