// The ballistics table, built once per test process in a scratch directory
// (so no cache file is left behind) and kept in memory for every test after.
#pragma once
#include <unistd.h>

#include <memory>
#include <string>

#include "ballistics/table.hpp"
#include "shell/ballistics_cache.hpp"
#include "support/run_program.hpp"

// Null while the table cannot be had (then tests that need it skip).
inline const BallisticsTable* test_ballistics_table() {
    static const std::unique_ptr<BallisticsTable> table = []() -> std::unique_ptr<BallisticsTable> {
        TempDir dir;
        char old_dir[4096];
        if (!getcwd(old_dir, sizeof old_dir)) return nullptr;
        if (chdir(dir.path.c_str()) != 0) return nullptr;
        std::unique_ptr<BallisticsTable> made = prepare_ballistics_table();
        if (chdir(old_dir) != 0) return nullptr;
        return made;
    }();
    return table.get();
}

inline bool ballistics_table_ready() { return test_ballistics_table() != nullptr; }
// The table itself, for tests that have checked it is ready.
inline const BallisticsTable& test_table() { return *test_ballistics_table(); }
