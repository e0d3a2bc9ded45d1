// One pass of zeros over a 1 GiB loop device on tmpfs through the disk-tool
// application (diskappdrv wipe, its dialog updating on a 1024x768x32 screen
// in memory) against dd writing 128 KiB blocks with O_DIRECT, in the same
// run; prints both times and their ratio, and fails above 1.05.
//
//   gui_wipe_benchmark [--size-mib=N] [--runs=N]
//
// Needs root (tmpfs mount and loop device).
#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "loop_device.h"
#include "temp_dir.h"

namespace {

constexpr double kAllowedRatio = 1.05;

double seconds_of(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
        std::fprintf(stderr, "gui_wipe_benchmark: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t mib = 1024;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size-mib=", 11) == 0) mib = std::strtoull(argv[i] + 11, nullptr, 10);
        else if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::atoi(argv[i] + 7);
        else return std::fprintf(stderr, "usage: gui_wipe_benchmark [--size-mib=N] [--runs=N]\n"), 2;
    }
    if (const std::string reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) {
        std::fprintf(stderr, "gui_wipe_benchmark: %s\n", reason.c_str());
        return 0;
    }
    wipertest::TempDir dir;
    const std::string mount_point = dir.file("tmpfs");
    std::system(("mkdir -p " + mount_point).c_str());
    const std::string size = "size=" + std::to_string(mib + 64) + "m";
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        std::perror("gui_wipe_benchmark: tmpfs");
        return 1;
    }
    double best_app = 0, best_dd = 0;
    {
        wipertest::LoopDevice loop(mount_point + "/disk.img", mib << 20);
        if (!loop.ok()) {
            ::umount(mount_point.c_str());
            return std::fprintf(stderr, "gui_wipe_benchmark: no loop device\n"), 1;
        }
        std::ofstream(dir.file("algoritm.ini")) << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Zeros]\r\nwrite = 0x00\r\n";
        const std::string app = "cd " + dir.path() + " && WIPER_DISKS=" + loop.device() +
                                " WIPER_SCREEN=mem:1024x768x32 " DISKAPPDRV_PATH " wipe --file algoritm.ini"
                                " --algorithm Zeros 1 >/dev/null";
        const std::string dd = "dd if=/dev/zero of=" + loop.device() + " bs=128K oflag=direct count=" +
                               std::to_string(mib * 8) + " conv=fdatasync status=none";
        for (int run = 0; run < runs; ++run) {
            const double a = seconds_of(app);
            const double d = seconds_of(dd);
            if (run == 0 || a < best_app) best_app = a;
            if (run == 0 || d < best_dd) best_dd = d;
        }
    }
    ::umount(mount_point.c_str());
    const double ratio = best_app / best_dd;
    std::printf("diskappdrv %.3f s, dd %.3f s, ratio %.3f (at most %.2f)\n", best_app, best_dd, ratio, kAllowedRatio);
    return ratio <= kAllowedRatio ? 0 : 1;
}
