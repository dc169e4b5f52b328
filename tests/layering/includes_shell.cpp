// Builds only where the room it is compiled for may include shell/.
#include "shell/game.hpp"
