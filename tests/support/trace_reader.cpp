/*
 * Reads a trace as one JSON value per line, using a small recursive parser. Its methods share the
 * position p and each leaves it just past what it consumed, so nested values continue where the
 * inner one ended. Malformed input throws.
 */
#include "support/trace_reader.hpp"

#include <fstream>
#include <stdexcept>

namespace {

struct Parser {
    // A reference, so the text must outlive the parser.
    const std::string& s;
    size_t p = 0;

    void ws() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
    }
    void expect(char c) {
        ws();
        if (p >= s.size() || s[p] != c) throw std::runtime_error(std::string("expected ") + c);
        ++p;
    }
    // Copies up to the next quote; a backslash has no special meaning.
    std::string str() {
        expect('"');
        std::string out;
        while (p < s.size() && s[p] != '"') out += s[p++];
        expect('"');
        return out;
    }
    Json value() {
        ws();
        Json j;
        if (p >= s.size()) throw std::runtime_error("unexpected end");
        if (s[p] == '{') {
            j.kind = Json::object;
            ++p;
            ws();
            // Indexing at p == s.size() yields a null character, so on cut-off text these tests
            // fail and expect throws.
            if (s[p] == '}') { ++p; return j; }
            for (;;) {
                std::string key = str();
                expect(':');
                j.fields[key] = value();
                ws();
                // After a comma another key must follow, so {"a":1,} throws in str().
                if (s[p] == ',') { ++p; continue; }
                expect('}');
                return j;
            }
        }
        if (s[p] == '[') {
            j.kind = Json::array;
            ++p;
            ws();
            if (s[p] == ']') { ++p; return j; }
            for (;;) {
                j.items.push_back(value());
                ws();
                if (s[p] == ',') { ++p; continue; }
                expect(']');
                return j;
            }
        }
        if (s[p] == '"') {
            j.kind = Json::string;
            j.str = str();
            return j;
        }
        size_t start = p;
        if (s[p] == '-') ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        // Nothing was consumed, as with true or null. For [-12,3], start is 1 and p stops at 4,
        // giving -12.
        if (p == start) throw std::runtime_error("bad value");
        j.num = std::stoll(s.substr(start, p - start));
        return j;
    }
};

}  // namespace

// A missing key throws instead of yielding a default, so a mistyped name fails the test.
const Json& Json::operator[](const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::runtime_error("no key " + key);
    return it->second;
}

const Json& Json::operator[](size_t index) const { return items.at(index); }

Json parse_json(const std::string& text) {
    Parser parser{text};
    return parser.value();
}

// Blank lines are skipped, and a file that cannot be opened gives an empty list.
std::vector<Json> read_trace(const std::string& path) {
    std::ifstream in(path);
    std::vector<Json> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(parse_json(line));
    return lines;
}
