// The disk editor's search over a loop device on tmpfs, for a text that is
// not there, against LC_ALL=C grep -c -F -a on the same device in the same
// run. The target: at most twice grep's time.
//
//   desearch_benchmark [--size-mib=N]   (default 1024; needs root for the loop device)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "disk/computer.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/search_request.h"
#include "exit_cleanup.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace {

// Times the disk editor's search against grep over the same pseudo-random loop device. main fills
// the backing file, times grep, then limits disk discovery to that device, selects it as disk 1
// and runs de_search twice, first exact and then ignoring case. The slower search is held against
// twice grep's time. The search runs under a host whose specimen refuses editing and says it is no
// main window; that host is released before the disk layer shuts down. The result is only printed:
// a missed target does not change the exit status.
class bench_specimen : public de_specimen {
public:
    bool may_edit() override { return false; }
    bool is_main_window() override { return false; }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bytes that look like data: no long runs for a skip search to jump over.
void fill_image(const std::string& path, std::uint64_t bytes) {
    // Opening for both reading and writing without truncation needs an existing file and keeps its
    // size, so the loop device must have been made first.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // 262,144 words of four bytes make 1 MiB a write, so a size in whole MiB is filled exactly.
    std::vector<std::uint32_t> block(1 << 18);
    // The shifts and xors below would turn a zero state into zero for ever, so the start must not
    // be zero. Being fixed, it gives the same image on every run.
    std::uint64_t x = 88172645463325252ull;
    for (std::uint64_t done = 0; done < bytes; done += block.size() * 4) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = static_cast<std::uint32_t>(x);
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Matches the prefix only; its 11 characters are skipped to reach the number, so
        // --size-mib=64 gives 64.
        if (arg.rfind("--size-mib=", 0) == 0)
            mib = std::strtoull(arg.c_str() + 11, nullptr, 10);
    }
    // Asked before anything is created, so this exit leaves nothing behind.
    if (const std::string why = wipertest::LoopDevice::unavailable_reason(); !why.empty()) {
        std::printf("No loop device: %s\n", why.c_str());
        return 1;
    }
    std::string shm = "/dev/shm/desearch-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so shm names the real folder only from
    // here on.
    if (!::mkdtemp(shm.data()))
        return 1;
    // The loop device and its 1 GiB file go however the run ends.
    benchclean::remove_at_exit(shm);
    const std::string image = shm + "/bench.img";
    // Kept outside the block so that the loop device is destroyed at the closing brace, before the
    // folder with its backing file is removed.
    int status = 0;
    {
        wipertest::LoopDevice loop(image, mib << 20);
        // Filled through the backing file, which the loop device reads.
        if (loop.ok())
            fill_image(image, mib << 20);
        if (!loop.ok()) {
            std::printf("Could not attach a loop device.\n");
            status = 1;
        } else {
            const std::string needle = "absent-needle-of-the-benchmark";
            std::printf("Target: %s, %llu MiB, text \"%s\"\n", loop.device().c_str(),
                        static_cast<unsigned long long>(mib), needle.c_str());

            auto start = std::chrono::steady_clock::now();
            std::string out;
            // With -c grep counts instead of stopping at a match, and -a keeps it from treating
            // the device as binary, so it reads to the end. The time includes starting the
            // command.
            wipertest::run_captured("LC_ALL=C grep -c -F -a " + wipertest::shell_quote(needle) + " " + loop.device(),
                                    &out);
            const double grep_seconds = seconds_since(start);

            // Set before da_init, with the loop device alone on the allow list and the other
            // sources emptied or pointed at a path that should not exist, so the machine's own
            // disks stay out of the run.
            discovery_config config;
            config.allow_list = std::vector<std::string>{loop.device()};
            config.devfs_roots.clear();
            config.sys_root = config.cmdline_path = config.memory_path = "/nonexistent";
            da_set_discovery_config(config);
            da_init(DA_INIT_LOGGED);
            da_command(DA_DISK_NUMBER, 1);
            stddisk* disk = da_find_disk(da_get_value(DA_DISK));
            bench_specimen specimen;
            de_set_host(nullptr, &specimen);
            double editor_seconds[2] = {0, 0};
            // The pass number serves both as the ignore_case flag and as the index of its time.
            for (int folded = 0; folded < 2 && disk; ++folded) {
                de_search_request request;
                request.setPattern(reinterpret_cast<const std::uint8_t*>(needle.data()),
                                   static_cast<std::uint32_t>(needle.size()));
                request.code_page = de_codepage_by_name("windows-1252");
                request.ignore_case = static_cast<std::uint8_t>(folded);
                de_position from, at;
                from.init(disk, 0, 0);
                start = std::chrono::steady_clock::now();
                // The search starts at the beginning of the disk and may go up to its last sector.
                // As the text is absent, no early match should shorten it; one that does turn up
                // is printed.
                const bool found = de_search(at, from, disk->last_sector, request, false, de_folding_collator());
                editor_seconds[folded] = seconds_since(start);
                if (found)
                    std::printf("unexpected match at %llu\n", static_cast<unsigned long long>(at.sector));
            }
            // The host was given the address of the local specimen, so it is released while that
            // object still exists.
            de_release_host();
            da_shutdown();
            std::printf("grep -c -F -a: %.3f s\n", grep_seconds);
            std::printf("editor search, exact: %.3f s (%.2f x grep)\n", editor_seconds[0],
                        editor_seconds[0] / grep_seconds);
            std::printf("editor search, case folded: %.3f s (%.2f x grep)\n", editor_seconds[1],
                        editor_seconds[1] / grep_seconds);
            // Both searches have to meet the target. With grep at 0.50 s, searches of 0.80 s and
            // 0.95 s meet it, as 0.95 is within 1.00.
            const double worst = std::max(editor_seconds[0], editor_seconds[1]);
            std::printf("target (at most 2 x grep): %s\n", worst <= 2 * grep_seconds ? "met" : "missed");
        }
    }
    wipertest::run_command("rm -rf " + wipertest::shell_quote(shm));
    return status;
}
