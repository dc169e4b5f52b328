// The painter's own pixel lettering: a proportional 5 x 7 face with two rows of
// descenders for the screens, and a 4 x 6 face for the scoreboard's figures.
#pragma once
#include <string_view>

#include "tools/painter/canvas.hpp"

// Codes below the printable range stand for arrows in the text.
constexpr char ARROW_UP = '\x01', ARROW_DOWN = '\x02', ARROW_LEFT = '\x03', ARROW_RIGHT = '\x04';
constexpr char ARROW_UP_RIGHT = '\x05', ARROW_DOWN_LEFT = '\x06';

constexpr int FONT_ASCENT = 7;    // capital height
constexpr int FONT_LINE = 10;     // baseline to baseline, descenders included

// Width in canvas pixels of text drawn at the given block size.
int text_width(std::string_view text, int block = 1);
// Draws text with its top-left corner at (x, y), each font pixel a block x block
// square; returns the width drawn.
int draw_text(Canvas& c, int x, int y, std::string_view text, Rgb colour, int block = 1);
// True when font pixel (col, row) of the glyph is set; widths via glyph_width.
bool glyph_pixel(char ch, int col, int row);
int glyph_width(char ch);

// Scoreboard face: 4 columns x 6 rows, for '0'..'9' and 'A'.
constexpr int SMALL_W = 4, SMALL_H = 6;
bool small_glyph_pixel(char ch, int col, int row);
