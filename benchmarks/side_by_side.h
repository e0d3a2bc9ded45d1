#pragma once
// Side-by-side timing of two commands on a shared, loaded machine: rounds
// alternate which side goes first, so both meet the same load, and the
// result is the median of the per-round ratios, not the best of either side.
// Each command runs as its own process (through `sh -c exec ...`), timed from
// fork to exit, with its peak resident size from wait4.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sidebyside {

struct Run {
    double seconds = -1;  // negative: the command failed
    long peakKib = 0;
};

// Runs a shell command with its output thrown away; its time and peak
// resident size.
inline Run Measure(const std::string& command) {
    Run run;
    const std::string line = "exec " + command + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = took;
    else
        std::fprintf(stderr, "failed (status %d): %s\n", status, command.c_str());
    return run;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side {
    std::string name;
    std::string command;
    std::function<void()> before;  // untimed, before each run (a fresh image)
};

struct Result {
    double oursMedian = 0, theirsMedian = 0, ratioMedian = 0;
    long oursPeakKib = 0, theirsPeakKib = 0;  // largest of the rounds
    bool ok = false;
};

// rounds rounds of both sides, the first going first in even rounds; after
// each of our runs, judge (when given) says whether its result is sound.
inline Result Alternate(const Side& ours, const Side& theirs, int rounds,
                        const std::function<bool(int round)>& judge = nullptr) {
    Result result;
    std::vector<double> mine, peer, ratios;
    for (int round = 0; round < rounds; ++round) {
        Run a, b;
        const auto runOurs = [&] {
            if (ours.before) ours.before();
            a = Measure(ours.command);
            if (a.seconds >= 0 && judge && !judge(round)) a.seconds = -1;
        };
        const auto runTheirs = [&] {
            if (theirs.before) theirs.before();
            b = Measure(theirs.command);
        };
        if (round % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        if (a.seconds < 0 || b.seconds < 0) return result;
        mine.push_back(a.seconds);
        peer.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        result.oursPeakKib = std::max(result.oursPeakKib, a.peakKib);
        result.theirsPeakKib = std::max(result.theirsPeakKib, b.peakKib);
        std::printf("  round %d: %s %.4f s, %s %.4f s, ratio %.3f\n", round + 1, ours.name.c_str(), a.seconds,
                    theirs.name.c_str(), b.seconds, a.seconds / b.seconds);
    }
    result.oursMedian = Median(mine);
    result.theirsMedian = Median(peer);
    result.ratioMedian = Median(ratios);
    result.ok = true;
    return result;
}

// Prints the row and whether it meets its target; false when it failed or
// missed it.
inline bool Report(const char* what, const Side& ours, const Side& theirs, const Result& r, double target) {
    if (!r.ok) {
        std::printf("%s: failed\n", what);
        return false;
    }
    const bool met = r.ratioMedian <= target;
    std::printf("%s: %s %.4f s (%ld KiB), %s %.4f s (%ld KiB), median ratio %.3f, target %.2f: %s\n", what,
                ours.name.c_str(), r.oursMedian, r.oursPeakKib, theirs.name.c_str(), r.theirsMedian, r.theirsPeakKib,
                r.ratioMedian, target, met ? "met" : "missed");
    return met;
}

}  // namespace sidebyside
