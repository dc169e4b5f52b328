// The headless runner's button script and command line on arbitrary bytes.
// The input is the script text; split at NUL bytes it is also an argument
// list. Every fault must come back as a one-line message, every accepted
// script must keep its times in order and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/headless/command_line.hpp"

namespace {

void check_message(const std::string& error) {
    if (error.empty() || error.find('\n') != std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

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
    } else if (options.run.every == 0) {
        abort();
    }
    return 0;
}
