/*
 * Each run gets its own scratch directory, while all share one data directory that a zero-frame
 * run has prepared.
 */
#include "support/headless_run.hpp"

#include <stdexcept>

const std::string& warm_data_dir() {
    static TempDir dir;
    static bool ready = false;
    // The flag is set only after success, so when the warm-up throws, the next call copies over
    // the same directory and tries again.
    if (!ready) {
        copy_data_dir(dir.path);
        ProgramResult r = run_program({HEADLESS_BIN, "--frames", "0", "--data", dir.path});
        if (r.exit_status != 0) throw std::runtime_error("warm-up run failed: " + r.err);
        ready = true;
    }
    return dir.path;
}

HeadlessRun run_headless(std::vector<std::string> args, const std::string& script) {
    TempDir work;
    std::vector<std::string> argv = {HEADLESS_BIN, "--data", warm_data_dir(), "--trace",
                                     work.file("trace.jsonl")};
    if (!script.empty()) {
        write_file(work.file("script.txt"), script);
        argv.push_back("--input");
        argv.push_back(work.file("script.txt"));
    }
    argv.insert(argv.end(), args.begin(), args.end());
    HeadlessRun run;
    run.result = run_program(argv);
    // The trace must be read before returning, which removes the work directory.
    run.trace_text = read_file(work.file("trace.jsonl"));
    run.trace = read_trace(work.file("trace.jsonl"));
    return run;
}
