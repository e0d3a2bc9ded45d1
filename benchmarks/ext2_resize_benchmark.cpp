// Speed of the ext2/ext3 resizer on a volume this machine's kernel filled:
// an in-place shrink of a 70 % full volume against `resize2fs`, and a copy
// to a new image file against `e2image -ra`. Each runs rsz, as a user's tool
// would, on a fresh copy of the filled volume, and prints the ratio of the
// times.
//
//   ext2_resize_benchmark [--size-mib=N] [--fill=PERCENT]
//
// Needs root (a loop mount) and e2fsprogs.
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

bool Fresh(const std::string& from, const std::string& to) {
    return wipertest::run_command("cp --sparse=always " + shell_quote(from) + " " + shell_quote(to) + " && sync") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mebibytes = 4096;
    std::uint64_t fill = 70;
    if (!rszbench::SizeAndFill(argc, argv, "ext2_resize_benchmark", &mebibytes, &fill)) return 64;
    if (const std::string why = wipertest::ext_mount_unavailable(); !why.empty()) {
        std::fprintf(stderr, "ext2_resize_benchmark: %s\n", why.c_str());
        return 1;
    }
    benchclean::own_folder("ext2_resize_benchmark");
    wipertest::TempDir dir;
    const std::string pristine = dir.file("pristine.img"), scratch = dir.file("scratch.img"),
                      copy = dir.file("copy.img");
    if (!wipertest::make_image(pristine, mebibytes << 20, "mke2fs -F -q -t ext3 -I 128 -O ^resize_inode,^dir_index")
             .empty())
        return 1;
    // Large files in 64 MiB pieces and a tree of small ones, up to the fill.
    const std::uint64_t dataMib = mebibytes * fill / 100;
    const std::string script =
        "head -c 67108864 /dev/urandom > piece\n"
        "mkdir small; i=0; while [ $i -lt 5000 ]; do head -c $((i * 37 % 8000 + 1)) piece > small/s$i; i=$((i+1)); done\n"
        "n=1; while [ $n -lt " + std::to_string(dataMib / 64) + " ]; do cp piece big$n; n=$((n+1)); done\n"
        "rm -f big3 big7\n";

    wipertest::MountRequest m;
    m.kind = wipertest::MountKind::Ext;
    m.image = pristine;
    m.mount_point = dir.file("mnt");
    if (const std::string why = wipertest::in_mount(m, script); !why.empty()) {
        std::fprintf(stderr, "filling failed: %s\n", why.c_str());
        return 1;
    }
    const std::string rsz = RSZ_PATH;
    const std::uint64_t sectors = (mebibytes << 20) / 512;
    const std::uint64_t shrunk = sectors * (fill + 10) / 100;

    if (!Fresh(pristine, scratch)) return 1;
    const double ours = Time(rsz + " copy --fs ext3 " + shell_quote(scratch + "@0:" + std::to_string(sectors)) + " " +
                             shell_quote(scratch + "@0:" + std::to_string(shrunk)) + " >/dev/null && sync");
    if (!Fresh(pristine, scratch)) return 1;
    const double theirs = Time("resize2fs -f " + shell_quote(scratch) + " " + std::to_string(shrunk / 2) + "K && sync");
    Report("ext3 in-place shrink", ours, "resize2fs", theirs);

    wipertest::run_command("rm -f " + shell_quote(copy) + " && truncate -s " + std::to_string(mebibytes) + "M " +
                           shell_quote(copy));
    const double oursCopy =
        Time(rsz + " copy --fs ext3 " + shell_quote(pristine) + " " + shell_quote(copy) + " >/dev/null && sync");
    wipertest::run_command("rm -f " + shell_quote(copy));
    const double theirsCopy = Time("e2image -ra " + shell_quote(pristine) + " " + shell_quote(copy) + " && sync");
    Report("ext3 copy to a new image", oursCopy, "e2image -ra", theirsCopy);
    return ours < 0 || theirs < 0 || oursCopy < 0 || theirsCopy < 0 ? 1 : 0;
}
