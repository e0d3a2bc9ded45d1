// Speed of the NTFS resizer on a volume that ntfs-3g filled to 70 %: a copy
// onto a new sparse image against `ntfsclone --overwrite`, and an in-place
// shrink against `ntfsresize`. Each runs rsz, as a user's tool would, and
// prints the ratio of the times.
//
//   ntfs_copy_benchmark [--size-mib=N] [--fill=PERCENT]
//
// Needs root and /dev/fuse (ntfs-3g mounts) and the ntfs-3g tools.
#include <cstdio>
#include <string>

#include "exit_cleanup.h"
#include "mounted_volume.h"
#include "rsz_timing.h"
#include "temp_dir.h"

namespace {

using rszbench::Report;
using rszbench::Time;
using wipertest::shell_quote;

// Drops what the page cache holds of the images, so both tools read from disk.
void Settle() { wipertest::run_command("sync && echo 3 > /proc/sys/vm/drop_caches"); }

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mebibytes = 2048;
    std::uint64_t fill = 70;
    if (!rszbench::SizeAndFill(argc, argv, "ntfs_copy_benchmark", &mebibytes, &fill)) return 64;
    const std::string why = wipertest::ntfs_mount_unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        return 0;
    }
    benchclean::own_folder("ntfs_copy_benchmark");
    wipertest::TempDir dir;
    const std::string source = dir.file("source.img");
    const std::uint64_t bytes = mebibytes << 20;
    if (!wipertest::make_image(source, bytes, "mkntfs -F -f -Q -q -c 4096").empty()) return 1;
    // Files of 8 MiB with odd tails, and a directory of 2000 small ones.
    const std::uint64_t big = 8u << 20;
    const std::uint64_t count = bytes / 100 * fill / big;
    wipertest::MountRequest m;
    m.image = source;
    m.mount_point = dir.file("mnt");
    const std::string script = "mkdir small && i=0; while [ $i -lt 2000 ]; do head -c $((i * 37 % 4000 + 1)) "
                               "/dev/zero > small/s$i; i=$((i+1)); done\n"
                               "head -c " + std::to_string(big) + " /dev/urandom > ../seed\n"
                               "i=0; while [ $i -lt " + std::to_string(count) + " ]; do head -c $((" +
                               std::to_string(big) + " - i * 4097 % 65536)) ../seed > f$i.bin; i=$((i+1)); done\n"
                               "rm ../seed\n";
    m.mount_point = dir.file("mnt");
    if (const std::string failed = wipertest::in_mount(m, script); !failed.empty()) {
        std::fprintf(stderr, "filling failed: %s\n", failed.c_str());
        return 1;
    }
    const std::string rsz = RSZ_PATH;

    // A copy onto a new sparse image of the same size.
    const std::string copy = dir.file("copy.img");
    const std::string fresh = "rm -f " + shell_quote(copy) + " && truncate -s " + std::to_string(bytes) + " " +
                              shell_quote(copy);
    wipertest::run_command(fresh);
    Settle();
    const double ours = Time(rsz + " copy --fs ntfs " + shell_quote(source) + " " + shell_quote(copy) + " && sync");
    wipertest::run_command(fresh);
    Settle();
    const double theirs =
        Time("ntfsclone -q --overwrite " + shell_quote(copy) + " " + shell_quote(source) + " && sync");
    Report("copy to a new image", ours, "ntfsclone --overwrite", theirs);

    // An in-place shrink to 80 % of the used space plus the rest, on a fresh
    // copy of the source each time.
    const std::uint64_t shrunk = bytes / 100 * (fill + (100 - fill) / 2);
    const std::string scratch = dir.file("scratch.img");
    const std::string restore = "cp --sparse=always " + shell_quote(source) + " " + shell_quote(scratch);
    wipertest::run_command(restore);
    Settle();
    const double shrinkOurs = Time(rsz + " copy --fs ntfs " + shell_quote(scratch + "@0:" + std::to_string(bytes / 512)) +
                                   " " + shell_quote(scratch + "@0:" + std::to_string(shrunk / 512)) + " && sync");
    wipertest::run_command(restore);
    Settle();
    const double shrinkTheirs =
        Time("ntfsresize -f -f -s " + std::to_string(shrunk) + " " + shell_quote(scratch) + " && sync");
    Report("in-place shrink", shrinkOurs, "ntfsresize", shrinkTheirs);
    return 0;
}
