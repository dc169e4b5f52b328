// The two whole-screen pictures: the splash and the help screen.
#include "tools/painter/font.hpp"
#include "tools/painter/pictures.hpp"

Canvas paint_splash() {
    Canvas c = make_canvas(SCREEN_W, SCREEN_H, Rgb{0, 0, 0});
    const Canvas court = paint_court(-SCREEN_MARGIN / 2, SCREEN_W / 2);
    paste_enlarged(c, court, 0, 0, 2);
    const char* title = "Inchworm Tennis";
    draw_text(c, (SCREEN_W - text_width(title, 3)) / 2, 40, title, Rgb{255, 240, 120}, 3);
    return c;
}

Canvas paint_help() {
    Canvas c = make_canvas(SCREEN_W, SCREEN_H, Rgb{20, 30, 40});
    draw_text(c, 20, 20, "Help", Rgb{255, 255, 255}, 2);
    return c;
}
