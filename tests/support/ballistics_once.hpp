// The ballistics table, built once per test process in a scratch directory
// (so no cache file is left behind) and kept in memory for every test after.
#pragma once
#include <unistd.h>

#include <string>

#include "shots/shots.hpp"
#include "support/run_program.hpp"

// False while the table cannot be had (then tests that need it skip).
inline bool ballistics_table_ready() {
    static const bool ready = [] {
        if (lut != nullptr) return true;
        TempDir dir;
        char old_dir[4096];
        if (!getcwd(old_dir, sizeof old_dir)) return false;
        if (chdir(dir.path.c_str()) != 0) return false;
        bool ok = prepare_ballistics_table();
        if (chdir(old_dir) != 0) return false;
        return ok && lut != nullptr && min_angle != nullptr;
    }();
    return ready;
}
