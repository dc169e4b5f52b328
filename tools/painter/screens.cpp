// The two whole-screen pictures. Both are laid over the court scene itself,
// continued past the court picture's edges, because their outer ten columns
// stay on screen beside the enlarged court during play.
#include <cmath>
#include <string_view>

#include "tools/painter/font.hpp"
#include "tools/painter/pictures.hpp"

namespace {

// Both pictures start in screen_court, which paints the court at half size with spare columns,
// lets an optional function add to it, and doubles the result. The splash adds its bodies and ball
// before the doubling, so they share the court's coarse pixels, while titles and text go on
// afterwards at screen resolution. Shapes in the small scene are placed in back-buffer columns,
// and subtracting first turns such a column into a canvas column. The help picture darkens the
// middle of the scene, then lays out its text and keycaps with running x and y positions.
constexpr Rgb EDGE_WHITE{255, 255, 255};
constexpr Rgb EDGE_BLACK{0, 0, 0};
// In the order draw_box uses them: the face at x_max, the face at y_max, then the top.
constexpr Rgb BODY_FACES[3] = {{132, 140, 0}, {181, 190, 8}, {239, 247, 16}};
constexpr Rgb TITLE_TOP{255, 240, 110};
constexpr Rgb TITLE_BOTTOM{244, 150, 36};
constexpr Rgb TITLE_OUTLINE{14, 18, 32};
constexpr Rgb INK{232, 236, 228};
constexpr Rgb INK_DIM{150, 170, 170};
constexpr Rgb HEADING{255, 214, 90};
constexpr Rgb KEYCAP{210, 214, 206};
constexpr Rgb KEYCAP_SHADE{120, 126, 122};
constexpr Rgb KEYCAP_INK{20, 24, 30};
// Shared by the buttons on the pad drawing and the control names beside it, so the two match in
// colour.
constexpr Rgb PAD_A{230, 120, 110}, PAD_B{240, 200, 90}, PAD_X{120, 160, 230}, PAD_Y{120, 200, 120};

// Continuous screen position of a world point in back-buffer pixels.
struct Spot {
    double col, row;
};
// Keeps the fraction that a whole pixel number would lose, by dividing in double. The faces and
// shadows are tested against pixel centres, so their corners need this finer position.
Spot project(double x, double y, double z) {
    return Spot{(y - x + COLUMN_OFFSET) / double{WORLD_PER_PIXEL},
                ((x + y) / 2 - z + ROW_OFFSET) / double{WORLD_PER_PIXEL}};
}

// Takes the cross product of each side with the point and asks that all have the same sign, so the
// corners may turn either way but must form a convex shape. A zero is skipped, which makes a point
// on an edge count as inside. For corners (0,0), (4,0), (4,4), (0,4) the point (2,1) gives 4, 8,
// 12, 8 and is in; (5,1) gives 4, then -4, and is out.
bool inside_quad(const Spot q[4], double px, double py) {
    int sign = 0;
    for (int k = 0; k < 4; ++k) {
        const Spot& a = q[k];
        const Spot& b = q[(k + 1) % 4];
        const double cross = (b.col - a.col) * (py - a.row) - (b.row - a.row) * (px - a.col);
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// Tests every canvas pixel at its centre, so the corners may lie off the canvas. Adding first
// turns the canvas column back into the back-buffer column that q is given in. Where two faces
// share an edge, the one filled later wins.
void fill_world_quad(Canvas& c, int first, const Spot q[4], Rgb colour) {
    for (int r = 0; r < c.h; ++r)
        for (int i = 0; i < c.w; ++i)
            if (inside_quad(q, first + i + 0.5, r + 0.5)) put(c, i, r, colour);
}

// Bresenham's line with whole numbers in every direction, both ends included. From (0,0) to (4,2)
// it sets (0,0), (1,1), (2,1), (3,2) and (4,2).
void line_pixels(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        put(c, x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        // Taken once before either step, because the x step changes err and the y step must still
        // judge by the old value. Both steps may happen in one pass, which gives a diagonal move.
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// A body as the game draws one: three lit faces, white near edges, black outline.
struct Box {
    // The z range stands before the y range, and dress_splash fills the fields by position, so
    // changing the order here would silently turn its boxes.
    int32_t x_min, x_max, z_min, z_max, y_min, y_max;
};

// Draws from back to front: shadow, faces, edges. Rows grow with x and y, so the faces at x_max
// and y_max and the top are the ones in view. The three edges meeting at the hidden corner (x_min,
// y_min, z_min) are left out.
void draw_box(Canvas& c, int first, const Box& b) {
    // Its shadow first, cast toward +x by half the height as in play.
    const double xs0 = b.x_min + b.z_min / 2.0, xs1 = b.x_max + b.z_max / 2.0;
    const Spot sh[4] = {project(xs1, b.y_max, 0), project(xs1, b.y_min, 0), project(xs0, b.y_min, 0),
                        project(xs0, b.y_max, 0)};
    // One pass over the whole shadow darkens each pixel just once, to about two thirds. The faces
    // painted next cover the part under the body.
    for (int r = 0; r < c.h; ++r)
        for (int i = 0; i < c.w; ++i)
            if (inside_quad(sh, first + i + 0.5, r + 0.5)) put(c, i, r, scale(get(c, i, r), 170, 256));
    auto at = [&](int32_t x, int32_t y, int32_t z) { return project(x, y, z); };
    const Spot front[4] = {at(b.x_max, b.y_max, b.z_min), at(b.x_max, b.y_min, b.z_min), at(b.x_max, b.y_min, b.z_max),
                           at(b.x_max, b.y_max, b.z_max)};
    const Spot side[4] = {at(b.x_max, b.y_max, b.z_min), at(b.x_min, b.y_max, b.z_min), at(b.x_min, b.y_max, b.z_max),
                          at(b.x_max, b.y_max, b.z_max)};
    const Spot top[4] = {at(b.x_max, b.y_max, b.z_max), at(b.x_min, b.y_max, b.z_max), at(b.x_min, b.y_min, b.z_max),
                         at(b.x_max, b.y_min, b.z_max)};
    fill_world_quad(c, first, front, BODY_FACES[0]);
    fill_world_quad(c, first, side, BODY_FACES[1]);
    fill_world_quad(c, first, top, BODY_FACES[2]);
    // Edges go through the whole-pixel projection that the court's markings use, then lose first
    // to become canvas columns.
    auto edge = [&](int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb, Rgb colour) {
        line_pixels(c, project_column(xa, ya) - first, project_row(xa, ya, za), project_column(xb, yb) - first,
                    project_row(xb, yb, zb), colour);
    };
    // The white edges meet at the near top corner. They come before the black ones, so the outline
    // keeps the end pixels the two share.
    edge(b.x_max, b.y_max, b.z_min, b.x_max, b.y_max, b.z_max, EDGE_WHITE);
    edge(b.x_max, b.y_min, b.z_max, b.x_max, b.y_max, b.z_max, EDGE_WHITE);
    edge(b.x_min, b.y_max, b.z_max, b.x_max, b.y_max, b.z_max, EDGE_WHITE);
    edge(b.x_max, b.y_max, b.z_min, b.x_max, b.y_min, b.z_min, EDGE_BLACK);
    edge(b.x_max, b.y_min, b.z_max, b.x_max, b.y_min, b.z_min, EDGE_BLACK);
    edge(b.x_max, b.y_min, b.z_max, b.x_min, b.y_min, b.z_max, EDGE_BLACK);
    edge(b.x_min, b.y_max, b.z_max, b.x_min, b.y_min, b.z_max, EDGE_BLACK);
    edge(b.x_min, b.y_max, b.z_max, b.x_min, b.y_max, b.z_min, EDGE_BLACK);
    edge(b.x_max, b.y_max, b.z_min, b.x_min, b.y_max, b.z_min, EDGE_BLACK);
}

// The ball sprite laid on the canvas centred at back-buffer pixel (col, row).
void draw_ball(Canvas& c, int first, int col, int row, int opacity) {
    // Opacity 256 leaves the sprite's own soft edge as it is, and smaller values fade it evenly:
    // at 50 a fully covered pixel is mixed in with 255 * 50 / 256 = 49 parts of 256. With a
    // 7-pixel ball the sprite reaches three pixels to each side of the centre.
    const Canvas ball = paint_ball(), alpha = paint_ball_alpha();
    for (int j = 0; j < ball.h; ++j)
        for (int i = 0; i < ball.w; ++i)
            blend(c, col - first - ball.w / 2 + i, row - ball.h / 2 + j, get(ball, i, j),
                  get(alpha, i, j).r * opacity / 256);
}

// The game's scene continued across the whole screen, doubled: back-buffer
// column k lands on screen columns 10 + 2k and 11 + 2k.
Canvas screen_court(void (*dress)(Canvas&, int)) {
    // Half the margin, since each court pixel becomes two screen pixels: five extra columns fill
    // the ten at the left.
    const int first = -SCREEN_MARGIN / 2;
    Canvas court = paint_court(first, SCREEN_W / 2);
    // Dressing must come before the enlargement, as it draws in back-buffer pixels. A null
    // function leaves the plain court.
    if (dress) dress(court, first);
    Canvas c = make_canvas(SCREEN_W, SCREEN_H, Rgb{0, 0, 0});
    paste_enlarged(c, court, 0, 0, 2);
    return c;
}

// Bold lettering: outline, drop shadow, then a fill that warms toward the foot.
void draw_title(Canvas& c, int x, int y, std::string_view text, int block, int wave) {
    int pen = x;
    for (size_t k = 0; k < text.size(); ++k) {
        const char ch = text[k];
        const int gw = glyph_width(ch);
        // The wave lifts or lowers whole letters. With wave 3 the first letter stays put, the
        // third rises 3 pixels and the sixth drops 3.
        const int lift = wave ? static_cast<int>(std::lround(wave * std::sin(k * 0.9))) : 0;
        const int top = y - lift;
        // Each pass covers the whole letter before the next begins. Done pixel by pixel instead,
        // the outline of one font pixel would paint over the finished fill of its neighbour.
        for (int pass = 0; pass < 3; ++pass)
            for (int row = 0; row < 9; ++row)
                for (int col = 0; col < gw; ++col) {
                    if (!glyph_pixel(ch, col, row)) continue;
                    const int px = pen + col * block, py = top + row * block;
                    if (pass == 0) {
                        // The square reaches three pixels further right and down than the outline
                        // drawn over it, and that strip is what shows as the shadow. Squares of
                        // neighbouring font pixels overlap, so the shade deepens inside the
                        // letter's shape.
                        for (int j = -2; j < block + 5; ++j)
                            for (int i = -2; i < block + 5; ++i) blend(c, px + i, py + j, Rgb{0, 0, 0}, 60);
                    } else if (pass == 1) {
                        fill_rect(c, px - 2, py - 2, block + 4, block + 4, TITLE_OUTLINE);
                    } else {
                        for (int j = 0; j < block; ++j) {
                            // Runs from 0 at the top to 256 at the foot of a capital: with block
                            // 6, row 3 and j 3 it is 21 * 256 / 42 = 128, halfway. The two
                            // descender rows would go past 256, so they are held at the bottom
                            // colour.
                            const int t = (row * block + j) * 256 / (FONT_ASCENT * block);
                            Rgb fill = mix(TITLE_TOP, TITLE_BOTTOM, t > 256 ? 256 : t);
                            for (int i = 0; i < block; ++i) put(c, px + i, py + j, fill);
                        }
                        // A highlight along the top of each stroke.
                        if (row == 0 || !glyph_pixel(ch, col, row - 1))
                            fill_rect(c, px, py, block, 1, mix(TITLE_TOP, EDGE_WHITE, 160));
                    }
                }
        // One blank font column between letters. The centring in paint_splash relies on this
        // advance agreeing with text_width.
        pen += (gw + 1) * block;
    }
}

// Measures the lettering alone; the rim and shadow that draw_title adds are not counted, so the
// title is centred by its fill.
int title_width(std::string_view text, int block) { return text_width(text, block); }

// Text with a one-pixel dark rim so it reads over any part of the scene.
void draw_outlined(Canvas& c, int x, int y, std::string_view text, Rgb colour, Rgb rim) {
    // Eight copies in the rim colour, each shifted one pixel, go down first. The text in its own
    // colour must come last, or the copies would cover it.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) draw_text(c, x + dx, y + dy, text, rim);
    draw_text(c, x, y, text, colour);
}

void dress_splash(Canvas& court, int first) {
    // Player 1 mid-crawl, stretched toward the lower left; player 2 squeezed
    // tall before a jump; the ball on its way between them.
    draw_box(court, first, Box{-448, 448, 0, 480, -(END_LINE + BODY_DEPTH), -END_LINE});
    // Drawn second because larger y is nearer the viewer, so this body would cover the other where
    // they met.
    draw_box(court, first, Box{-224, 224, 0, 896, END_LINE, END_LINE + BODY_DEPTH});
    // A few fading ghosts behind the ball show which way it flies.
    const auto spot = [](double t, int32_t& col, int32_t& row) {
        // At t = 0 the ball is at (0, 2816, 500) and at t = 1 at (-700, -2600, 300). The term 4 *
        // t * (1 - t) is 0 at both ends and 1 in the middle, which gives the arc its 1000 units of
        // extra height.
        const double x = -700 * t, y = 2816 - 5416 * t;
        const double z = 500 + 1000 * 4 * t * (1 - t) - 200 * t * t;
        col = project_column(static_cast<int32_t>(x), static_cast<int32_t>(y));
        row = project_row(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
    };
    int32_t col, row;
    // The ghosts sit at t = 0.78, 0.83 and 0.88 with opacity 50, 90 and 130. The faintest and
    // oldest goes first, so newer ones lie over it, and the solid ball at 0.95 covers them all.
    for (int k = 0; k < 3; ++k) {
        spot(0.78 + 0.05 * k, col, row);
        draw_ball(court, first, col, row, 50 + 40 * k);
    }
    spot(0.95, col, row);
    draw_ball(court, first, col, row, 256);
}

}  // namespace

// The lettering goes on the doubled canvas, so its size and place are in screen pixels. The second
// line sits 44 pixels right of centre, stepped away from the first.
Canvas paint_splash() {
    Canvas c = screen_court(dress_splash);
    const int block = 6;
    const std::string_view line1 = "Inchworm", line2 = "Tennis";
    draw_title(c, (SCREEN_W - title_width(line1, block)) / 2, 16, line1, block, 3);
    draw_title(c, (SCREEN_W - title_width(line2, block)) / 2 + 44, 72, line2, block, 0);
    const std::string_view hint = "SELECT or F1: buttons";
    draw_outlined(c, (SCREEN_W - text_width(hint)) / 2, SCREEN_H - 14, hint, INK, TITLE_OUTLINE);
    return c;
}

namespace {

// A key of the keyboard with its legend; returns its width.
int draw_key(Canvas& c, int x, int y, std::string_view legend) {
    // Three pixels of cap on each side of the legend. Callers add the returned width to their x to
    // place what follows.
    const int w = text_width(legend) + 6;
    // Two overlapping rectangles, one narrower and one shorter, leave out the four corner pixels
    // and so round the cap. The shade then covers the bottom two rows as the key's front edge.
    fill_rect(c, x + 1, y, w - 2, 12, KEYCAP);
    fill_rect(c, x, y + 1, w, 10, KEYCAP);
    fill_rect(c, x + 1, y + 10, w - 2, 2, KEYCAP_SHADE);
    draw_text(c, x + 3, y + 2, legend, KEYCAP_INK);
    return w;
}

// A round pad button with its letter.
void draw_pad_button(Canvas& c, int cx, int cy, char letter, Rgb colour) {
    for (int j = -6; j <= 6; ++j)
        for (int i = -6; i <= 6; ++i) {
            // Squared distance from the centre, so no root is needed: up to 36 is a disc of radius
            // 6, and beyond 25 is its darker rim.
            const int d = i * i + j * j;
            if (d <= 36) put(c, cx + i, cy + j, d > 25 ? scale(colour, 60, 100) : colour);
        }
    // The closing zero is needed because the array is turned into a string_view, which finds its
    // length by looking for it.
    const char s[2] = {letter, 0};
    draw_text(c, cx - glyph_width(letter) / 2, cy - 3, s, KEYCAP_INK);
}

// Size of the pad's body alone; the shoulder buttons rise 11 rows above it. paint_help also uses
// the width to place its column of text.
constexpr int PAD_W = 118, PAD_H = 70;

void draw_pad(Canvas& c, int x, int y) {
    const Rgb shell{64, 74, 84}, shell_light{92, 104, 114}, shell_dark{36, 42, 50};
    const Rgb court_line{236, 240, 232};
    // Shoulder buttons.
    for (int sx : {x + 6, x + PAD_W - 32}) {
        // Reaches down into the body's first row, which is painted over it later, so no gap shows
        // between button and shell.
        fill_rect(c, sx, y - 10, 26, 11, KEYCAP_SHADE);
        fill_rect(c, sx + 1, y - 11, 24, 1, KEYCAP);
    }
    draw_text(c, x + 17, y - 9, "L", KEYCAP_INK);
    draw_text(c, x + PAD_W - 21, y - 9, "R", KEYCAP_INK);
    // Body with rounded corners, lit along its upper rim.
    for (int j = 0; j < PAD_H; ++j)
        for (int i = 0; i < PAD_W; ++i) {
            // Distance into a corner zone, 8 at the outer edge down to 1, and 0 along the middle.
            // Pixel (2,2) gives 36 + 36 = 72, over 64, and is cut away; (3,3) gives 50 and stays.
            const int cx = i < 8 ? 8 - i : (i >= PAD_W - 8 ? i - (PAD_W - 9) : 0);
            const int cy = j < 8 ? 8 - j : (j >= PAD_H - 8 ? j - (PAD_H - 9) : 0);
            if (cx * cx + cy * cy > 64) continue;
            Rgb col = shell;
            // The light rim is the top two rows and the outer curve of the upper half. On the
            // straight sides it takes the two outermost columns, where the squared distance is 64
            // and 49.
            if (j < 2 || (cy * cy + cx * cx > 40 && j < PAD_H / 2)) col = shell_light;
            if (j >= PAD_H - 2) col = shell_dark;
            put(c, x + i, y + j, col);
        }
    // The screen, with a court seen from above on it.
    fill_rect(c, x + 31, y + 7, 50, 40, Rgb{20, 26, 30});
    fill_rect(c, x + 33, y + 9, 46, 36, Rgb{46, 92, 164});
    frame_rect(c, x + 38, y + 13, 36, 28, court_line);
    fill_rect(c, x + 38, y + 26, 36, 2, court_line);
    fill_rect(c, x + 55, y + 18, 2, 18, court_line);
    fill_rect(c, x + 46, y + 18, 20, 1, court_line);
    fill_rect(c, x + 46, y + 35, 20, 1, court_line);
    // Stick on the left.
    for (int j = -10; j <= 10; ++j)
        for (int i = -10; i <= 10; ++i) {
            const int d = i * i + j * j;
            // The base of the stick goes first and the smaller cap over it, each with its own
            // outer ring in another shade.
            if (d <= 100) put(c, x + 16 + i, y + 26 + j, d > 72 ? shell_dark : Rgb{44, 50, 58});
            if (d <= 30) put(c, x + 16 + i, y + 26 + j, d > 20 ? KEYCAP_SHADE : KEYCAP);
        }
    // Face buttons in a diamond.
    const int bx = x + PAD_W - 19, by = y + 26;
    draw_pad_button(c, bx, by - 12, 'Y', PAD_Y);
    draw_pad_button(c, bx - 12, by, 'A', PAD_A);
    draw_pad_button(c, bx + 12, by, 'B', PAD_B);
    draw_pad_button(c, bx, by + 12, 'X', PAD_X);
    // SELECT and START under the screen.
    fill_rect(c, x + 30, y + 51, 14, 5, KEYCAP_SHADE);
    fill_rect(c, x + 71, y + 51, 14, 5, KEYCAP_SHADE);
    draw_text(c, x + 21, y + 59, "SELECT", INK_DIM);
    draw_text(c, x + 66, y + 59, "START", INK_DIM);
}

void dim_panel(Canvas& c, int x, int y, int w, int h) {
    // Darkens the scene to 24 percent, then mixes it 150/256 toward a dark blue. About a tenth of
    // the scene's contrast is left: a channel of 200 falls to 48 and ends near 28 in red, so the
    // court still shows faintly behind the text.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(c, i, j, mix(scale(get(c, i, j), 24, 100), Rgb{14, 20, 28}, 150));
}

}  // namespace

Canvas paint_help() {
    Canvas c = screen_court(nullptr);
    // Only the part between the margins is dimmed, because the outer strips stay in view beside
    // the court during play.
    dim_panel(c, SCREEN_MARGIN, 0, SCREEN_W - 2 * SCREEN_MARGIN, SCREEN_H);
    const int left = SCREEN_MARGIN + 8;
    draw_text(c, left, 6, "Inchworm Tennis: buttons", HEADING, 2);

    // The console pad: a drawing on the left, what each control does beside it.
    draw_text(c, left, 30, "Console pad", INK_DIM);
    draw_pad(c, left, 54);
    const int lx = left + PAD_W + 8;
    int ly = 30;
    // Each control in the colour it has on the drawing, then what it does.
    const auto say = [&](std::string_view control, Rgb colour, const std::string& action) {
        draw_text(c, lx, ly, control, colour);
        draw_text(c, lx + 58, ly, action, INK);
        ly += 10;
    };
    // The std::string is needed: adding an arrow to a bare literal would move the pointer instead
    // of joining the text.
    say(std::string("Stick ") + ARROW_LEFT + ARROW_DOWN_LEFT + ARROW_DOWN, KEYCAP,
        std::string("P1 crawls ") + ARROW_DOWN_LEFT);
    say(std::string("Stick ") + ARROW_UP + ARROW_UP_RIGHT + ARROW_RIGHT, KEYCAP,
        std::string("P1 crawls ") + ARROW_UP_RIGHT);
    say("L   R", KEYCAP, "P1 jumps, P2 jumps");
    say("X", PAD_X, std::string("P2 crawls ") + ARROW_DOWN_LEFT);
    say("B", PAD_B, std::string("P2 crawls ") + ARROW_UP_RIGHT);
    say("A", PAD_A, "P1 to/from computer");
    say("Y", PAD_Y, "P2 to/from computer");
    say("START", KEYCAP, "quit");
    say("SELECT", KEYCAP, "help (again: close)");
    say("VOL -  +", KEYCAP, "volume down, up");

    // Desktop keys as keycaps.
    int y = 134;
    draw_text(c, left, y, "Desktop keys", INK_DIM);
    y += 13;
    // Takes y by reference, so it labels whichever row is current when called. It returns the x
    // where the keys begin, the same for both players, so their rows line up.
    const auto row_start = [&](std::string_view who) {
        draw_text(c, left, y + 2, who, HEADING);
        return left + 22;
    };
    int x = row_start("P1");
    // Each call draws at the current x, then its width and a gap are added: 2 between keys of a
    // pair, 3 before the text, 8 or more before the next group. Changing a legend thus shifts
    // everything after it on the row.
    x += draw_key(c, x, y, "A") + 2;
    x += draw_key(c, x, y, "S") + 3;
    x += draw_text(c, x, y + 2, std::string("crawl ") + ARROW_DOWN_LEFT, INK) + 8;
    x += draw_key(c, x, y, "W") + 2;
    x += draw_key(c, x, y, "D") + 3;
    x += draw_text(c, x, y + 2, std::string("crawl ") + ARROW_UP_RIGHT, INK) + 8;
    x += draw_key(c, x, y, "Q") + 3;
    draw_text(c, x, y + 2, "jump", INK);
    y += 16;
    x = row_start("P2");
    // A legend is text, so the single arrow character is wrapped in a string of length one.
    x += draw_key(c, x, y, std::string(1, ARROW_DOWN)) + 2;
    x += draw_key(c, x, y, std::string(1, ARROW_LEFT)) + 3;
    x += draw_text(c, x, y + 2, std::string("crawl ") + ARROW_DOWN_LEFT, INK) + 8;
    x += draw_key(c, x, y, std::string(1, ARROW_UP)) + 2;
    x += draw_key(c, x, y, std::string(1, ARROW_RIGHT)) + 3;
    x += draw_text(c, x, y + 2, std::string("crawl ") + ARROW_UP_RIGHT, INK) + 8;
    x += draw_key(c, x, y, "Right Ctrl") + 3;
    draw_text(c, x, y + 2, "jump", INK);
    // A keycap is 12 high, so a step of 16 leaves 4 clear rows; 18 sets the next group a little
    // further apart.
    y += 18;
    x = left;
    x += draw_key(c, x, y, "1") + 3;
    x += draw_text(c, x, y + 2, "P1 to/from computer", INK) + 12;
    x += draw_key(c, x, y, "2") + 3;
    draw_text(c, x, y + 2, "P2 to/from computer", INK);
    y += 16;
    x = left;
    x += draw_key(c, x, y, "Esc") + 3;
    x += draw_text(c, x, y + 2, "quit", INK) + 12;
    x += draw_key(c, x, y, "F1") + 3;
    draw_text(c, x, y + 2, "help (again: close)", INK);
    y += 16;
    x = left;
    x += draw_key(c, x, y, "M") + 3;
    x += draw_text(c, x, y + 2, "sound off/on", INK) + 12;
    x += draw_key(c, x, y, "-") + 2;
    x += draw_key(c, x, y, "=") + 3;
    draw_text(c, x, y + 2, "volume down, up", INK);
    y += 18;
    draw_text(c, left, y, "Against the computer, either jump key jumps.", INK_DIM);
    return c;
}
