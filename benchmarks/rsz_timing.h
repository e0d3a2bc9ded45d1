#pragma once
// Timing of rsz against a file system's own tool, shared by the resizer
// benchmarks: each runs a shell command, times it and prints both times with
// their ratio.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace rszbench {

// Seconds a shell command takes; negative when it failed.
inline double Time(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    std::string output;
    const int status = wipertest::run_captured(command, &output);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "%s failed (%d): %s\n", command.c_str(), status, output.substr(0, 2000).c_str());
        return -1;
    }
    return seconds;
}

inline void Report(const char* what, double ours, const char* tool, double theirs) {
    if (ours < 0 || theirs < 0) {
        std::printf("%s: failed\n", what);
        return;
    }
    std::printf("%s: rsz %.2f s, %s %.2f s, ratio %.2f\n", what, ours, tool, theirs, ours / theirs);
}

// Reads [--size-mib=N] [--fill=PERCENT] over the defaults given; false,
// after printing the usage, on anything else.
inline bool SizeAndFill(int argc, char** argv, const char* name, std::uint64_t* mebibytes, std::uint64_t* fill) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0) {
            *mebibytes = std::strtoull(arg.c_str() + 11, nullptr, 10);
        } else if (arg.rfind("--fill=", 0) == 0) {
            *fill = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--size-mib=N] [--fill=PERCENT]\n", name);
            return false;
        }
    }
    return true;
}

}  // namespace rszbench
