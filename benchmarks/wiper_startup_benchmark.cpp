// The wiper from its start to page 0 shown on a 1024x768x32 screen in
// memory, over one loop device of its own, against the disk-tool driver's
// scan of the same device (application start, screen and disk scan, no
// wizard); prints both and their difference, and fails when the wiper
// takes more than 1 s beyond the scan. Each run ends as soon as page 0
// shows, so the times include the way out of both programs.
//
//   wiper_startup_benchmark [--runs=N]
//
// Needs root (loop device).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "exit_cleanup.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace {

constexpr double kAllowedSeconds = 1.0;

double startup_seconds_of(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
        std::fprintf(stderr, "wiper_startup_benchmark: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::atoi(argv[i] + 7);
        else return std::fprintf(stderr, "usage: wiper_startup_benchmark [--runs=N]\n"), 2;
    }
    if (const std::string reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) {
        std::fprintf(stderr, "wiper_startup_benchmark: %s\n", reason.c_str());
        return 0;
    }
    benchclean::own_folder("wiper_startup_benchmark");
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("disk.img"), 64 << 20);
    if (!loop.ok()) return std::fprintf(stderr, "wiper_startup_benchmark: no loop device\n"), 1;
    std::system(("printf 'label: dos\\n2048,32768,83\\n' | sfdisk -q " + loop.device() + " >/dev/null 2>&1").c_str());
    std::ofstream(dir.file("events")) << "wait page 0 60\n";
    const std::string environment = "cd " + dir.path() + " && WIPER_SCREEN=mem:1024x768x32 WIPER_DISKS=" +
                                    loop.device() + " ";
    const std::string wiper = environment + "WIPER_EVENTS=" + dir.file("events") + " " + WIPER_PATH + " >/dev/null 2>&1";
    const std::string scan = environment + DISKAPPDRV_PATH + " list >/dev/null 2>&1";
    double best_wiper = 0, best_scan = 0;
    for (int run = 0; run < runs; ++run) {
        const double w = startup_seconds_of(wiper), s = startup_seconds_of(scan);
        if (run == 0 || w < best_wiper) best_wiper = w;
        if (run == 0 || s < best_scan) best_scan = s;
    }
    const double beyond = best_wiper - best_scan;
    std::printf("wiper to page 0: %.3f s, scan alone: %.3f s, beyond the scan: %.3f s (allowed %.1f s)\n",
                best_wiper, best_scan, beyond, kAllowedSeconds);
    return beyond <= kAllowedSeconds ? 0 : 1;
}
