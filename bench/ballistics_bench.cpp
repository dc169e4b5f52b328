// The ballistics table: the game's builder against the plain one-run-per-
// probe builder, and a start that finds the cache.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "ballistics/table_builder.hpp"
#include "ballistics_oracle.hpp"
#include "shell/ballistics_cache.hpp"
#include "quiet_stdout.hpp"

namespace {

// The thread count stays at its default, so the builder may use several threads. The library's CPU
// column counts the calling thread alone; the wall time is the one to compare.
void BM_BuildTable(benchmark::State& state) {
    auto table = std::make_unique<BallisticsTable>();
    for (auto _ : state) {
        build_ballistics_table(*table);
        benchmark::DoNotOptimize(table->lut[63][31][145].speed);
    }
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

// The table is made anew in each pass, so its allocation and release are timed too. The count is
// fixed at three passes.
void BM_BuildTablePlain(benchmark::State& state) {
    for (auto _ : state) {
        OracleTable table = build_oracle_table();
        benchmark::DoNotOptimize(table.entries.data());
    }
}
BENCHMARK(BM_BuildTablePlain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs prepare_ballistics_table in a scratch directory, its messages kept
// off the benchmark's own output.
struct ScratchDirectory {
    std::string path, previous;
    ScratchDirectory() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tennis-bench-XXXXXX").string();
        // mkdtemp writes the real name into tmpl, so path is copied only afterwards. An empty path
        // tells the users of this type that there is no scratch directory.
        if (mkdtemp(tmpl.data())) path = tmpl;
        previous = std::filesystem::current_path().string();
        if (path.empty() || chdir(path.c_str()) != 0) path.clear();
    }
    ~ScratchDirectory() {
        // Leaves the directory before removing it. The error_code form of remove_all is used
        // because a destructor must not throw.
        if (chdir(previous.c_str()) != 0) return;
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};


void BM_LoadCache(benchmark::State& state) {
    ScratchDirectory dir;
    QuietStdout quiet;
    // The path is tested first, so that without a scratch directory nothing is built in the
    // directory the program was started from.
    if (dir.path.empty() || !prepare_ballistics_table()) {  // builds the cache
        state.SkipWithError("no scratch directory");
        return;
    }
    auto table = std::make_unique<BallisticsTable>();
    for (auto _ : state) {
        bool rebuild = true;
        const bool ok = load_ballistics_cache(*table, rebuild);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond);

void BM_BuildAndWriteCache(benchmark::State& state) {
    ScratchDirectory dir;
    if (dir.path.empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, later passes could find the cache written by the one before. In the first
        // pass there is nothing to remove, and the failure is ignored.
        std::remove(LUT_FILE_NAME);
        state.ResumeTiming();
        const std::unique_ptr<BallisticsTable> table = prepare_ballistics_table();
        benchmark::DoNotOptimize(table.get());
    }
}
BENCHMARK(BM_BuildAndWriteCache)->Unit(benchmark::kMillisecond);

}  // namespace
