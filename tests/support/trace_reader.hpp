// Reads the headless runner's JSON Lines trace: just enough JSON for it
// (objects, arrays, integers, strings).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Json {
    enum Kind { number, string, array, object } kind = number;
    int64_t num = 0;
    std::string str;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& key) const;
    const Json& operator[](size_t index) const;
    int64_t i() const { return num; }
};

Json parse_json(const std::string& text);
// One parsed object per line of the file.
std::vector<Json> read_trace(const std::string& path);
