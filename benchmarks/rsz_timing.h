#pragma once
// Timing of rsz against a file system's own tool, shared by the resizer
// benchmarks: each runs a shell command, times it and prints both times with
// their ratio; Rounds runs both sides in alternating order, round by round,
// so that both share whatever else loads the machine, and judges the median
// of the per-round ratios.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

// One side of a comparison: prepare (untimed), run (timed; negative seconds
// when it failed), judge the result (untimed; false when it is wrong).
struct Side {
    std::function<bool()> prepare;
    std::function<double()> run;
    std::function<bool()> judge;
};

// Runs ours and theirs `rounds` times, ours first in even rounds and second
// in odd ones, prints every round and the median ratio against the target.
// True when every run succeeded, was judged sound and the median met the target.
inline bool Rounds(const char* what, const char* tool, int rounds, double target, const Side& ours, const Side& theirs) {
    std::vector<double> ratios;
    bool sound = true;
    for (int r = 0; r < rounds; ++r) {
        double seconds[2] = {-1, -1};
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (r % 2 == 0) == (turn == 0) ? 0 : 1;
            const Side& side = which == 0 ? ours : theirs;
            if (!side.prepare()) {
                std::printf("%s: preparing round %d failed\n", what, r + 1);
                return false;
            }
            seconds[which] = side.run();
            if (seconds[which] >= 0 && !side.judge()) {
                std::printf("%s: round %d: the result of %s is not sound\n", what, r + 1, which == 0 ? "rsz" : tool);
                sound = false;
            }
        }
        if (seconds[0] < 0 || seconds[1] < 0) {
            std::printf("%s: round %d failed\n", what, r + 1);
            return false;
        }
        ratios.push_back(seconds[0] / seconds[1]);
        std::printf("%s: round %d: rsz %.3f s, %s %.3f s, ratio %.2f\n", what, r + 1, seconds[0], tool, seconds[1],
                    ratios.back());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    const bool met = sound && median <= target;
    std::printf("%s: median ratio %.2f over %zu rounds, target %.2f: %s\n", what, median, n, target,
                met ? "met" : sound ? "NOT MET" : "UNSOUND RESULT");
    std::fflush(stdout);
    return met;
}

// Reads [--size-mib=N] [--fill=PERCENT] [--rounds=N] over the defaults
// given (rounds may be null); false, after printing the usage, on anything else.
inline bool SizeAndFill(int argc, char** argv, const char* name, std::uint64_t* mebibytes, std::uint64_t* fill,
                        int* rounds = nullptr) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0) {
            *mebibytes = std::strtoull(arg.c_str() + 11, nullptr, 10);
        } else if (arg.rfind("--fill=", 0) == 0) {
            *fill = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else if (rounds != nullptr && arg.rfind("--rounds=", 0) == 0) {
            *rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else {
            std::fprintf(stderr, "usage: %s [--size-mib=N] [--fill=PERCENT]%s\n", name,
                         rounds != nullptr ? " [--rounds=N]" : "");
            return false;
        }
    }
    return true;
}

}  // namespace rszbench
