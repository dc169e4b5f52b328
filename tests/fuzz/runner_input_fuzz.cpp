// The headless runner's button script and command line on arbitrary bytes.
// The input is the script text; split at NUL bytes it is also an argument
// list. Every fault must come back as a one-line message, every accepted
// script must keep its times in order and read back the same. The script is
// also read as a file, through the runner's own reader with a size cap small
// enough for inputs to pass it: it must take exactly what the parser takes,
// up to the cap, and nothing past it. An accepted command line never lets
// the virtual clock run backwards or past its end.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/step.hpp"
#include "tools/headless/command_line.hpp"

namespace {

constexpr size_t SMALL_CAP = 1024;
int script_fd = -1;
std::string script_path;

void check_message(const std::string& error) {
    if (error.empty() || error.find('\n') != std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    script_fd = memfd_create("script.txt", 0);
    if (script_fd < 0) {
        perror("memfd_create");
        abort();
    }
    script_path = "/proc/self/fd/" + std::to_string(script_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (ftruncate(script_fd, 0) != 0 || (size && pwrite(script_fd, data, size, 0) != ssize_t(size))) abort();
    std::vector<ScriptLine> from_file, from_text;
    std::string file_error, text_error;
    const bool file_taken = read_button_script(script_path, from_file, file_error, SMALL_CAP);
    const bool text_taken = parse_button_script(text, from_text, text_error);
    if (!file_taken) check_message(file_error);
    if (size > SMALL_CAP ? file_taken : file_taken != text_taken) abort();
    if (file_taken && from_file.size() != from_text.size()) abort();

    std::vector<ScriptLine> lines;
    std::string error;
    if (parse_button_script(text, lines, error)) {
        std::string again;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0 && lines[i].time_ms < lines[i - 1].time_ms) abort();
            again += std::to_string(lines[i].time_ms) + " " + std::to_string(lines[i].word) + "\n";
        }
        std::vector<ScriptLine> reread;
        if (!parse_button_script(again, reread, error) || reread.size() != lines.size()) abort();
        for (size_t i = 0; i < lines.size(); ++i)
            if (reread[i].time_ms != lines[i].time_ms || reread[i].word != lines[i].word) abort();
    } else {
        check_message(error);
    }

    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    RunnerOptions options;
    error.clear();
    if (!parse_command_line(args, options, error)) {
        check_message(error);
    } else {
        if (options.run.every == 0) abort();
        const uint64_t cost = uint64_t{options.run.frame_ms} + options.run.jitter_ms;
        if (cost > INT32_MAX) abort();
        if (cost && options.run.frames > 0 &&
            std::max<uint64_t>(cost, FRAME_MS) * static_cast<uint64_t>(options.run.frames) > UINT32_MAX)
            abort();
    }
    return 0;
}
