/*
 * Starts the game without reading options; game_main's result is the exit status.
 */
#include "shell/shell.hpp"
int main() { return game_main(); }
