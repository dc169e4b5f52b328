// Button scripts: "TIME_MS WORD" per line, times never decreasing, '#' to the
// end of a line is a comment.
#include <cerrno>
#include <cstdlib>

#include "tools/headless/command_line.hpp"

namespace {

bool parse_u32(const std::string& token, int base, uint32_t& out) {
    if (token.empty()) return false;
    for (char c : token) {
        bool ok = base == 16 ? isxdigit(static_cast<unsigned char>(c)) != 0
                             : (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    errno = 0;
    unsigned long long v = strtoull(token.c_str(), nullptr, base);
    if (errno != 0 || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool parse_word(const std::string& token, uint32_t& out) {
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return parse_u32(token.substr(2), 16, out);
    return parse_u32(token, 10, out);
}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

}  // namespace

bool parse_u32_decimal(const std::string& token, uint32_t& out) { return parse_u32(token, 10, out); }

bool parse_button_script(const std::string& text, std::vector<ScriptLine>& lines,
                         std::string& error) {
    lines.clear();
    size_t pos = 0;
    int line_no = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> f = split_fields(line);
        if (f.empty()) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        };
        if (f.size() != 2) return fail("expected \"TIME_MS WORD\", got " + std::to_string(f.size()) + " fields");
        ScriptLine entry{};
        if (!parse_u32(f[0], 10, entry.time_ms))
            return fail("bad time \"" + shown(f[0]) + "\" (decimal milliseconds, at most 4294967295)");
        if (!parse_word(f[1], entry.word))
            return fail("bad button word \"" + shown(f[1]) + "\" (0x hex or decimal, 32 bits)");
        if (!lines.empty() && entry.time_ms < lines.back().time_ms)
            return fail("time " + shown(f[0]) + " is earlier than the line before");
        lines.push_back(entry);
        if (end == text.size()) break;
    }
    return true;
}
