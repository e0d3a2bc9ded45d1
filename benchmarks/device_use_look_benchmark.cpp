// The look at who uses a disk, over the machine's own tables, on a loop
// device of its own: with nothing holding it, beside a process that holds
// it open, and beside one that mapped it and closed the descriptor, in
// alternating rounds. For each: the median wall and CPU time of a look as a
// write action takes it (at least six scans over at least 80 ms, and the
// second look half a second later where a holder is seen), and of a bare
// look: one scan of every process (two where a holder is seen, the second
// at once). Prints the number of processes scanned.
//
//   device_use_look_benchmark [--rounds=N]
//
// Needs root (loop device, every process's files).
#include <dirent.h>
#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device_holders.h"
#include "diskaccess/device_use.h"
#include "exit_cleanup.h"
#include "held_open.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace {

double cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int processes() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] >= '1' && entry->d_name[0] <= '9';
        ::closedir(dir);
    }
    return count;
}

struct Timings {
    std::vector<double> wall, cpu;
};

// One look with `sources`; false when its answer is not the one expected.
bool measure(const std::string& device, const da_device_use_sources& sources, bool held, Timings* into) {
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const da_device_use use = da_find_device_use(device, 0, 0, sources);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    into->wall.push_back(took.count());
    into->cpu.push_back(cpu_seconds() - cpu);
    return static_cast<bool>(use) == held;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            return std::fprintf(stderr, "usage: device_use_look_benchmark [--rounds=N]\n"), 2;
    }
    if (const std::string reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) {
        std::fprintf(stderr, "device_use_look_benchmark: %s\n", reason.c_str());
        return 0;
    }
    benchclean::own_folder("device_use_look_benchmark");
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("disk.img"), 16 << 20);
    if (!loop.ok()) return std::fprintf(stderr, "device_use_look_benchmark: no loop device\n"), 1;

    const da_device_use_sources real = da_device_use_sources::from_environment();
    // One scan of every process, no floor and no settling.
    da_device_use_sources one_scan = real;
    one_scan.look_scans = 1;
    one_scan.look_ms = 0;
    one_scan.settle_ms = 0;

    const char* const names[] = {"nothing held", "held open", "mapped"};
    Timings looks[3], scans[3];
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 3; ++step) {
            // Which side goes first turns with the rounds, so all meet the same load.
            const int side = (step + round) % 3;
            std::unique_ptr<wipertest::HeldOpen> open;
            std::unique_ptr<wipertest::HeldMapped> mapped;
            if (side == 1) open = std::make_unique<wipertest::HeldOpen>(loop.device(), O_RDONLY);
            if (side == 2) mapped = std::make_unique<wipertest::HeldMapped>(loop.device(), O_RDONLY);
            const bool held = side != 0;
            const bool bare_right = measure(loop.device(), one_scan, held, &scans[side]);
            const bool look_right = measure(loop.device(), real, held, &looks[side]);
            if (!bare_right || !look_right)
                std::printf("round %d, %s: the look answered otherwise\n", round, names[side]);
        }
    }
    std::printf("%d processes; medians of %d rounds\n", processes(), rounds);
    for (int side = 0; side < 3; ++side)
        std::printf("%-13s look %.3f s wall, %.1f ms CPU; bare %.2f ms wall, %.2f ms CPU\n", names[side],
                    median(looks[side].wall), median(looks[side].cpu) * 1e3, median(scans[side].wall) * 1e3,
                    median(scans[side].cpu) * 1e3);
    return 0;
}
