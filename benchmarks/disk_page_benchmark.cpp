// The wiper from its start to the disk page (page 2) shown on a
// 1024x768x32 screen in memory, over one partitioned loop device of its
// own, with the disk held open by another process and with nothing holding
// it, in alternating rounds. Prints the median of each side and of the
// per-round differences, and fails when the held disk costs more than
// 100 ms: reading the disks to show them needs no look at who uses them.
//
//   disk_page_benchmark [--rounds=N]
//
// Needs root (loop device).
#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "held_open.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace {

constexpr double kAllowedSeconds = 0.1;

double seconds_of(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
        std::fprintf(stderr, "disk_page_benchmark: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            return std::fprintf(stderr, "usage: disk_page_benchmark [--rounds=N]\n"), 2;
    }
    if (const std::string reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) {
        std::fprintf(stderr, "disk_page_benchmark: %s\n", reason.c_str());
        return 0;
    }
    benchclean::own_folder("disk_page_benchmark");
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("disk.img"), 64 << 20);
    if (!loop.ok()) return std::fprintf(stderr, "disk_page_benchmark: no loop device\n"), 1;
    std::system(
        ("printf 'label: dos\\n2048,32768,83\\n34816,32768,83\\n' | sfdisk -q " + loop.device() + " >/dev/null 2>&1")
            .c_str());
    std::ofstream(dir.file("events")) << "wait page 0 60\nwait idle 30\nkey-press Return\nkey-release Return\n"
                                         "wait page 2 60\nwait idle 30\n";
    const std::string wiper = "cd " + dir.path() + " && WIPER_SCREEN=mem:1024x768x32 WIPER_DISKS=" + loop.device() +
                              " WIPER_EVENTS=" + dir.file("events") + " " + WIPER_PATH + " >/dev/null 2>&1";
    std::vector<double> free_runs, held_runs, differences;
    for (int round = 0; round < rounds; ++round) {
        double free_time = 0, held_time = 0;
        for (int side = 0; side < 2; ++side) {
            // Which side goes first alternates, so both meet the same load.
            if ((side == 0) == (round % 2 == 0)) {
                free_time = seconds_of(wiper);
            } else {
                wipertest::HeldOpen holder(loop.device(), O_RDONLY);
                if (!holder.opened()) return std::fprintf(stderr, "disk_page_benchmark: cannot hold the disk\n"), 1;
                held_time = seconds_of(wiper);
            }
        }
        free_runs.push_back(free_time);
        held_runs.push_back(held_time);
        differences.push_back(held_time - free_time);
    }
    const double difference = median(differences);
    std::printf(
        "start to the disk page: %.3f s with nothing held, %.3f s with the disk held, "
        "held - free %.3f s (medians of %d rounds; allowed %.3f s)\n",
        median(free_runs), median(held_runs), difference, rounds, kAllowedSeconds);
    return difference <= kAllowedSeconds ? 0 : 1;
}
