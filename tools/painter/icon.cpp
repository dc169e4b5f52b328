// The game's icon for the desktop's menus: a box of the game on the court,
// the ball in the air above the net, on a rounded tile. Drawn from shapes in
// a unit square, so each size is painted anew (smoothed, 4 x 4 samples a
// pixel) rather than enlarged.
#include <cmath>

#include "tools/painter/pictures.hpp"

namespace {

struct Point {
    double x, y;
};

struct Rgba {
    double r, g, b, a;
};

constexpr Rgb TILE_TOP{40, 116, 104}, TILE_BOTTOM{22, 70, 64};
constexpr Rgb COURT{46, 92, 164}, LINE{236, 240, 232}, NET{24, 26, 30};
constexpr Rgb FACE_FRONT{132, 140, 0}, FACE_SIDE{181, 190, 8}, FACE_TOP{239, 247, 16};
constexpr Rgb OUTLINE{0, 0, 0};
constexpr Rgb BALL{204, 232, 60}, BALL_RIM{92, 110, 20}, BALL_LIGHT{250, 255, 200};

double cross(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Inside a convex polygon given in either turning direction.
template <size_t N>
bool inside(const Point (&q)[N], Point p) {
    int sign = 0;
    for (size_t k = 0; k < N; ++k) {
        const double c = cross(q[k], q[(k + 1) % N], p);
        if (c == 0) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

double segment_distance(Point a, Point b, Point p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

template <size_t N>
bool near_edge(const Point (&q)[N], Point p, double half_width) {
    for (size_t k = 0; k < N; ++k)
        if (segment_distance(q[k], q[(k + 1) % N], p) < half_width) return true;
    return false;
}

Rgba opaque(Rgb c) { return Rgba{double(c.r), double(c.g), double(c.b), 1}; }

// The icon's colour at one point of the unit square (y down).
Rgba at(Point p, double pixel) {
    // The tile: a square with rounded corners, darker toward its foot.
    const double radius = 0.19, lo = 0.03, hi = 0.97;
    const double cx = p.x < lo + radius ? lo + radius : p.x > hi - radius ? hi - radius : p.x;
    const double cy = p.y < lo + radius ? lo + radius : p.y > hi - radius ? hi - radius : p.y;
    if (std::hypot(p.x - cx, p.y - cy) > radius) return Rgba{0, 0, 0, 0};
    const int t = static_cast<int>(256 * (p.y - lo) / (hi - lo));
    Rgba c = opaque(mix(TILE_TOP, TILE_BOTTOM, t < 0 ? 0 : t > 256 ? 256 : t));

    // The court as the game sees it, from above at an angle, its lines at
    // least a pixel wide at every size.
    const double line = std::fmax(0.012, pixel * 0.6);
    const Point court[4] = {{0.50, 0.42}, {0.93, 0.63}, {0.50, 0.86}, {0.07, 0.63}};
    if (inside(court, p)) c = opaque(COURT);
    if (near_edge(court, p, line)) c = opaque(LINE);
    const Point net_a{0.285, 0.525}, net_b{0.715, 0.745};
    if (segment_distance(net_a, net_b, p) < line * 1.4) c = opaque(NET);

    // The ball's shadow on the near half, then a box on the far half,
    // stretched out as it crawls: three lit faces in the game's colours,
    // outlined, the near edges catching the light.
    const double sx = (p.x - 0.34) / 0.075, sy = (p.y - 0.69) / 0.035;
    if (sx * sx + sy * sy < 1) c = opaque(mix(COURT, Rgb{0, 0, 0}, 110));
    const Point a{0.42, 0.54}, b{0.66, 0.66}, cc{0.78, 0.60};
    const Point a2{0.42, 0.42}, b2{0.66, 0.54}, c2{0.78, 0.48}, d2{0.54, 0.36};
    const Point front[4] = {a, b, b2, a2};
    const Point side[4] = {b, cc, c2, b2};
    const Point top[4] = {a2, b2, c2, d2};
    if (inside(front, p)) c = opaque(FACE_FRONT);
    if (inside(side, p)) c = opaque(FACE_SIDE);
    if (inside(top, p)) c = opaque(FACE_TOP);
    const double edge = std::fmax(0.012, pixel * 0.7);
    if (near_edge(front, p, edge) || near_edge(side, p, edge) || near_edge(top, p, edge)) c = opaque(OUTLINE);
    if (segment_distance(b, b2, p) < edge * 0.5 || segment_distance(a2, b2, p) < edge * 0.5 ||
        segment_distance(b2, c2, p) < edge * 0.5)
        c = opaque(Rgb{255, 255, 255});

    // The ball in the air above the near half, lit from the upper left.
    const double d = std::hypot(p.x - 0.27, p.y - 0.30);
    if (d < 0.095) {
        c = opaque(d > 0.077 ? BALL_RIM : BALL);
        if (std::hypot(p.x - 0.245, p.y - 0.275) < 0.028) c = opaque(BALL_LIGHT);
    }
    return c;
}

}  // namespace

void paint_icon(int size, Canvas& colour, Canvas& alpha) {
    colour = make_canvas(size, size, Rgb{0, 0, 0});
    alpha = make_canvas(size, size, Rgb{0, 0, 0});
    constexpr int SAMPLES = 4;
    const double pixel = 1.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < SAMPLES; ++j)
                for (int i = 0; i < SAMPLES; ++i) {
                    const Rgba s = at(Point{(x + (i + 0.5) / SAMPLES) * pixel, (y + (j + 0.5) / SAMPLES) * pixel}, pixel);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            // Colours unweighted by coverage, so the rim keeps its colour as
            // it fades out.
            const auto ch = [a](double v) { return static_cast<uint8_t>(a > 0 ? std::lround(v / a) : 0); };
            put(colour, x, y, Rgb{ch(r), ch(g), ch(b)});
            const auto cover = static_cast<uint8_t>(std::lround(255 * a / (SAMPLES * SAMPLES)));
            put(alpha, x, y, Rgb{cover, cover, cover});
        }
}
