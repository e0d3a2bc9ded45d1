// The look at who uses a disk, over the machine's own tables, on a loop
// device of its own: with nothing holding it, beside a process that holds
// it open, and beside one that mapped it and closed the descriptor, in
// alternating rounds. For each: the median wall and CPU time of a look as a
// write action takes it (at least six scans over at least 80 ms, and the
// second look half a second later where a holder is seen), and of a bare
// look: one scan of every process (two where a holder is seen, the second
// at once). Prints the number of processes scanned. Last, nothing held
// again, each round once with the machine as it is and once beside a crowd
// of processes that each map small files of their own and closed them
// (200 processes of 20 files unless told otherwise), with the ratio of the
// two looks' medians.
//
//   device_use_look_benchmark [--rounds=N] [--crowd=PROCESSES] [--files=N]
//
// Needs root (loop device, every process's files).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// Processes that each map `files` small files of their own (a page each)
// and closed them, as a busy desktop's programs map their libraries and
// data: the look reads every one's mappings. Killed and reaped at the end.
class Crowd {
public:
    Crowd(const std::string& folder, int processes, int files) {
        for (int p = 0; p < processes; ++p) {
            int ready[2];
            if (::pipe(ready) != 0) return;
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Its own standard descriptors, as a program has, and the files it maps.
                wipertest::CloseInherited(ready[1]);
                bool made = true;
                for (int f = 0; f < files && made; ++f) {
                    const std::string name = folder + "/" + std::to_string(p) + "-" + std::to_string(f);
                    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    made = fd >= 0 && ::ftruncate(fd, 4096) == 0 &&
                           ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
                    if (fd >= 0) ::close(fd);
                }
                const char byte = made ? 1 : 0;
                (void)!::write(ready[1], &byte, 1);
                ::close(ready[1]);
                ::pause();
                ::_exit(0);
            }
            ::close(ready[1]);
            char byte = 0;
            if (pid > 0) pids_.push_back(pid);
            ok_ = ok_ && pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
            ::close(ready[0]);
        }
    }
    ~Crowd() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    std::vector<pid_t> pids_;
    bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9, crowd = 200, files = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--crowd=", 8) == 0)
            crowd = std::max(0, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--files=", 8) == 0)
            files = std::max(1, std::atoi(argv[i] + 8));
        else
            return std::fprintf(stderr, "usage: device_use_look_benchmark [--rounds=N] [--crowd=N] [--files=N]\n"), 2;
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
    if (crowd == 0)
        return 0;

    // Idle against beside the crowd, turn about.
    Timings idle, busy;
    int counted = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 2; ++step) {
            const bool beside = (step + round) % 2 == 1;
            std::unique_ptr<Crowd> others;
            if (beside) {
                const std::string folder = dir.file("crowd" + std::to_string(round));
                ::mkdir(folder.c_str(), 0700);
                others = std::make_unique<Crowd>(folder, crowd, files);
                if (!others->ok()) return std::fprintf(stderr, "device_use_look_benchmark: the crowd failed\n"), 1;
                counted = processes();
            }
            if (!measure(loop.device(), real, false, beside ? &busy : &idle))
                std::printf("round %d, %s: the look answered otherwise\n", round, beside ? "beside" : "idle");
        }
    }
    std::printf("beside %d processes mapping %d files each (%d processes): look %.3f s wall, %.1f ms CPU;"
                " idle %.3f s wall, %.1f ms CPU; %.2fx\n",
                crowd, files, counted, median(busy.wall), median(busy.cpu) * 1e3, median(idle.wall),
                median(idle.cpu) * 1e3, median(busy.wall) / median(idle.wall));
    return 0;
}
