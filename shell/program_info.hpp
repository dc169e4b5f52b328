// What every program of the game answers when asked: --help with its usage,
// --version with the version.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "tennis_version.hpp"

// True when arg asks for the usage or the version, which is then printed on
// standard output; the program should end with status 0.
inline bool answered_help_or_version(const char* arg, const char* name, const char* usage) {
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
        fputs(usage, stdout);
        return true;
    }
    if (strcmp(arg, "--version") == 0) {
        printf("%s %s\n", name, TENNIS_VERSION);
        return true;
    }
    return false;
}

// A token of the user's as a message shows it: control characters written
// as escapes (\n, \t, \r, \xHH), so that a message stays on one line.
inline std::string shown(const std::string& token) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : token) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
