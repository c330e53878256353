#pragma once

// The machine's load as /proc/loadavg gives it, printed beside a benchmark's
// figures: on a shared machine they mean little without it.

#include <cstdio>
#include <string>

inline std::string loadAverage() {
    std::string text;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            text = line;
        std::fclose(f);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
