// Not written yet.
#include "shell/shell.hpp"
int game_main() { return 0; }
