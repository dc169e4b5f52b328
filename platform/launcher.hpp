// Hands the machine back when the game quits. Returns only when it cannot.
#pragma once

void launcher_exec();
