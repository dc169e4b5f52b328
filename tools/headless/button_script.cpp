// Button scripts: "TIME_MS WORD" per line, times never decreasing, '#' to the
// end of a line is a comment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/headless/command_line.hpp"

namespace {

// Accepts digits alone, since strtoull by itself would also take leading spaces, a sign or a 0x
// prefix: "-1" would come back as a huge number. On failure out keeps its value.
bool parse_u32(const std::string& token, int base, uint32_t& out) {
    if (token.empty()) return false;
    for (char c : token) {
        bool ok = base == 16 ? isxdigit(static_cast<unsigned char>(c)) != 0
                             : (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    // strtoull reports overflow through errno and never clears it, so an old error has to be wiped
    // first. A value such as 4294967296 still fits 64 bits and is caught by the comparison
    // instead.
    errno = 0;
    unsigned long long v = strtoull(token.c_str(), nullptr, base);
    if (errno != 0 || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// "0x1F" gives 31, while "010" is decimal ten, not octal. A bare "0x" is too short for the hex
// branch and fails as decimal on its x.
bool parse_word(const std::string& token, uint32_t& out) {
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return parse_u32(token.substr(2), 16, out);
    return parse_u32(token, 10, out);
}

// Fields are separated by spaces and tabs; a carriage return (a line ending
// written elsewhere) counts as one too.
bool separates(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separates(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !separates(line[i])) ++i;
        // Separators at the end of a line leave start equal to i, so no empty field is added.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A field as a message shows it: a script is plain ASCII, so every other
// byte (an invisible mark left by an editor included) is written as \xHH.
std::string shown_field(const std::string& field) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : field) {
        // Plain char may be signed; without the cast a byte such as 0xEF could be negative, pass
        // the ASCII test and never reach the hex branch, which writes it as \xef.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += shown(std::string(1, ch));
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

}  // namespace

bool parse_u32_decimal(const std::string& token, uint32_t& out) { return parse_u32(token, 10, out); }

// Stops at the first bad line: error then names it, and lines still holds the entries before it.
// Empty text, or text of comments alone, succeeds with no entries.
bool parse_button_script(const std::string& text, std::vector<ScriptLine>& lines,
                         std::string& error) {
    lines.clear();
    // Some editors begin a UTF-8 file with an invisible byte-order mark.
    size_t pos = text.compare(0, 3, UTF8_BOM) == 0 ? 3 : 0;
    int line_no = 0;
    // The bound includes text.size() so that empty text, or the empty piece after a final newline,
    // still makes one pass; the checks of end against text.size() finish the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count as well, so the number in a message matches the one an
        // editor shows.
        ++line_no;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> f = split_fields(line);
        if (f.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // Returns false so that each check can set the message and leave in one statement.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        };
        if (f.size() != 2) {
            const std::string got = f.size() == 1 ? "one, \"" + shown_field(f[0]) + "\""
                                                  : std::to_string(f.size());
            return fail("expected \"TIME_MS WORD\", two fields separated by spaces or tabs; got " + got);
        }
        ScriptLine entry{};
        if (!parse_u32(f[0], 10, entry.time_ms))
            return fail("bad time \"" + shown_field(f[0]) + "\" (decimal milliseconds, at most 4294967295)");
        if (!parse_word(f[1], entry.word))
            return fail("bad button word \"" + shown_field(f[1]) + "\" (0x hex or decimal, 32 bits)");
        // Equal times pass; only a step backwards is refused.
        if (!lines.empty() && entry.time_ms < lines.back().time_ms)
            return fail("time " + shown_field(f[0]) + " is earlier than the line before");
        lines.push_back(entry);
        if (end == text.size()) break;
    }
    return true;
}

// Problems after the open are gathered in refusal, where an empty string means none so far, so
// that every path goes through the single close below. Each message is prefixed with the path in
// printable form.
bool read_button_script(const std::string& path, std::vector<ScriptLine>& lines, std::string& error,
                        size_t max_bytes) {
    const std::string name = shown(path);
    // A FIFO or a device must not hold the run, and /dev/zero would never end.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = name + ": " + strerror(errno);
        return false;
    }
    // Examining the open descriptor rather than the path makes sure the file checked is the file
    // read.
    struct stat st {};
    std::string refusal;
    if (fstat(fd, &st) != 0) refusal = strerror(errno);
    else if (S_ISDIR(st.st_mode)) refusal = "a folder, not a button script";
    else if (!S_ISREG(st.st_mode))
        refusal = std::string("not a regular file (") + (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISSOCK(st.st_mode) ? "a socket" : "a device") +
                  "), so not a button script";
    // A cap that is a whole number of MiB is shown as such: 2097152 gives "2 MiB", 1000 gives
    // "1000 bytes".
    const std::string too_large = "larger than a button script may be (" +
                                  (max_bytes % (size_t{1} << 20) == 0 ? std::to_string(max_bytes >> 20) + " MiB"
                                                                      : std::to_string(max_bytes) + " bytes") +
                                  " at most)";
    // Turns an oversized file away before any of it is read.
    if (refusal.empty() && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > max_bytes) refusal = too_large;
    std::string text;
    if (refusal.empty()) {
        // Read to the end, and never past the cap should the file grow meanwhile.
        char buffer[1 << 14];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal has failed for no lasting reason and is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) refusal = strerror(errno);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            // Tested after each block, so text never exceeds the cap by more than one buffer,
            // 16384 bytes.
            if (text.size() > max_bytes) {
                refusal = too_large;
                break;
            }
        }
    }
    close(fd);
    if (!refusal.empty()) {
        error = name + ": " + refusal;
        return false;
    }
    // The parser knows only line numbers; its message is kept apart here so that the file name can
    // go in front.
    std::string why;
    if (!parse_button_script(text, lines, why)) {
        error = name + ": " + why;
        return false;
    }
    return true;
}
