// One pass of zeros over a 2 GiB loop device on tmpfs through the disk-tool
// application (diskappdrv wipe, its pending dialog updating on a 1024x768x32
// screen in memory) against dd writing 128 KiB blocks with O_DIRECT and
// conv=fdatasync, in alternating rounds: prints each round, the median of
// the per-round ratios, and fails above 1.05. Before each of our rounds
// marks are written at the start, middle and end of the device; after it the
// whole device must read back as zeros.
//
//   gui_wipe_benchmark [--size-mib=N] [--rounds=N]
//
// Needs root (tmpfs mount and loop device).
#include <sys/mount.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "exit_cleanup.h"
#include "loop_device.h"
#include "side_by_side.h"
#include "temp_dir.h"

namespace {

constexpr double kAllowedRatio = 1.05;

}  // namespace

int main(int argc, char** argv) {
    uint64_t mib = 2048;
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size-mib=", 11) == 0) mib = std::strtoull(argv[i] + 11, nullptr, 10);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        else return std::fprintf(stderr, "usage: gui_wipe_benchmark [--size-mib=N] [--rounds=N]\n"), 2;
    }
    if (mib < 3) return std::fprintf(stderr, "gui_wipe_benchmark: at least 3 MiB\n"), 2;
    if (const std::string reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) {
        std::fprintf(stderr, "gui_wipe_benchmark: %s\n", reason.c_str());
        return 0;
    }
    benchclean::own_folder("gui_wipe_benchmark");
    wipertest::TempDir dir;
    const std::string mount_point = dir.file("tmpfs");
    std::system(("mkdir -p " + mount_point).c_str());
    const std::string size = "size=" + std::to_string(mib + 64) + "m";
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        std::perror("gui_wipe_benchmark: tmpfs");
        return 1;
    }
    bool met = false, wiped = true;
    {
        wipertest::LoopDevice loop(mount_point + "/disk.img", mib << 20);
        if (!loop.ok()) {
            ::umount(mount_point.c_str());
            return std::fprintf(stderr, "gui_wipe_benchmark: no loop device\n"), 1;
        }
        const std::string device = loop.device();
        std::ofstream(dir.file("algoritm.ini")) << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Zeros]\r\nwrite = 0x00\r\n";
        // A MiB of random bytes at the start, the middle and the end.
        std::string mark;
        for (uint64_t at : {uint64_t{0}, mib / 2, mib - 1})
            mark += "head -c 1048576 /dev/urandom | dd of=" + device + " bs=1M seek=" + std::to_string(at) +
                    " conv=notrunc,fdatasync status=none; ";
        const sidebyside::Side app{
            "diskappdrv wipe",
            "sh -c 'cd " + dir.path() + " && WIPER_DISKS=" + device +
                " WIPER_SCREEN=mem:1024x768x32 exec " DISKAPPDRV_PATH " wipe --file algoritm.ini --algorithm Zeros 1'",
            [&] { std::system(mark.c_str()); }};
        const sidebyside::Side dd{"dd conv=fdatasync",
                                  "dd if=/dev/zero of=" + device + " bs=128K oflag=direct count=" +
                                      std::to_string(mib * 8) + " conv=fdatasync status=none",
                                  nullptr};
        const auto judge = [&](int) {
            const std::string check = "cmp -s -n " + std::to_string(mib << 20) + " /dev/zero " + device;
            const bool zeros = std::system(check.c_str()) == 0;
            if (!zeros) std::fprintf(stderr, "gui_wipe_benchmark: the device is not all zeros after the wipe\n");
            wiped = wiped && zeros;
            return zeros;
        };
        // tmpfs takes its pages on the first write: once before the rounds, so
        // that no round pays for it.
        sidebyside::Measure(dd.command);
        std::printf("one pass of zeros over %llu MiB\n", static_cast<unsigned long long>(mib));
        const auto result = sidebyside::Alternate(app, dd, rounds, judge);
        met = sidebyside::Report("wipe through the disk-tool application", app, dd, result, kAllowedRatio);
        std::printf("judged: the whole device read back as zeros after every wipe: %s\n",
                    wiped && result.ok ? "yes" : "NO");
    }
    ::umount(mount_point.c_str());
    return met && wiped ? 0 : 1;
}
