// The version of the game's rules: raised whenever a rule of play, the
// ballistics table's parameters or anything else that changes a match from
// the same seed and buttons changes. A recording or a network peer of another
// rules version cannot play the same match.
#pragma once
#include <cstdint>

constexpr uint32_t RULES_VERSION = 1;
