// Where the scoreboard's stamps go in the back buffer: the points word, the
// last digit of the games and of the sets, each with player 1 above player 2.
// The court picture paints the board's slots around these same places.
#pragma once
#include <cstdint>

struct BoardSpot {
    int32_t left, top;
};

constexpr BoardSpot BOARD_POINTS[2] = {{23, 18}, {23, 25}};
constexpr BoardSpot BOARD_GAMES[2] = {{33, 16}, {33, 23}};
constexpr BoardSpot BOARD_SETS[2] = {{38, 13}, {38, 20}};
