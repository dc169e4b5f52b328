// Standard output to /dev/null while it lives: the game's own messages (the
// table's progress, score lines) stay out of the benchmark report.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietStdout {
    int saved = -1;
    QuietStdout() {
        fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0) return;
        saved = dup(1);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};
