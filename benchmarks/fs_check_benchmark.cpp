// Speed of the resizer on volumes their own systems wrote, against those
// systems' tools: the strict check of an NTFS volume of 200,000 files
// against `ntfsresize --check --force`, the strict check of an ext2 volume
// with 200,000 inodes in use against `e2fsck -fn`, and an in-place shrink of
// a filled ReiserFS volume (written by Linux in a qemu guest) against
// `resize_reiserfs`. Each runs rsz, as a user's tool would, and prints the
// ratio of the times.
//
//   fs_check_benchmark [ntfs] [ext2] [reiserfs] [--files=N]
//
// Needs root (mounts), ntfs-3g, e2fsprogs, reiserfsprogs, and for ReiserFS
// qemu, the kernel package and busybox-static (see README).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "linux_guest.h"
#include "mounted_volume.h"
#include "rsz_timing.h"
#include "temp_dir.h"

namespace {

using rszbench::Report;
using rszbench::Time;
using wipertest::shell_quote;

std::uint64_t gFiles = 200000;

// A shell loop writing gFiles small files, 1000 to a directory, without a
// process per file.
std::string ManyFiles() {
    return "n=0; d=0; while [ $n -lt " + std::to_string(gFiles) +
           " ]; do mkdir d$d; i=0; while [ $i -lt 1000 ] && [ $n -lt " + std::to_string(gFiles) +
           " ]; do printf 'file %s\\n' $n > d$d/f$i; i=$((i+1)); n=$((n+1)); done; d=$((d+1)); done\n";
}

std::string Rsz() { return RSZ_PATH; }

bool Ntfs(wipertest::TempDir& dir) {
    const std::string image = dir.file("ntfs.img");
    std::string failed = wipertest::make_image(image, 2ull << 30, "mkntfs -F -f -Q -q -c 4096");
    wipertest::MountRequest m;
    m.image = image;
    m.mount_point = dir.file("mnt");
    if (failed.empty()) failed = wipertest::in_mount(m, ManyFiles());
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return false;
    }
    Time("cat " + shell_quote(image) + " > /dev/null");  // both read from the page cache
    const double ours = Time(Rsz() + " check " + shell_quote(image));
    const double theirs = Time("ntfsresize --check --force " + shell_quote(image));
    Report("NTFS strict check", ours, "ntfsresize --check --force", theirs);
    return true;
}

bool Ext2(wipertest::TempDir& dir) {
    const std::string image = dir.file("ext2.img");
    std::string failed = wipertest::make_image(image, 2ull << 30,
                                               "mke2fs -F -q -t ext2 -I 128 -O ^resize_inode,^dir_index -N " +
                                                   std::to_string(gFiles + gFiles / 4));
    wipertest::MountRequest m;
    m.kind = wipertest::MountKind::Ext;
    m.image = image;
    m.mount_point = dir.file("mnt");
    if (failed.empty()) failed = wipertest::in_mount(m, ManyFiles());
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return false;
    }
    Time("cat " + shell_quote(image) + " > /dev/null");
    const double ours = Time(Rsz() + " check " + shell_quote(image));
    const double theirs = Time("e2fsck -fn " + shell_quote(image));
    Report("ext2 strict check", ours, "e2fsck -fn", theirs);
    return true;
}

bool Reiser(wipertest::TempDir& dir) {
    const std::string why = wipertest::linux_guest_unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "ReiserFS: %s\n", why.c_str());
        return false;
    }
    const std::uint64_t mebibytes = 512;
    const std::string image = dir.file("reiser.img");
    std::string failed = wipertest::make_image(image, mebibytes << 20, "mkreiserfs -f -q");
    // A spacer written first and deleted last leaves the data high up, so
    // the shrink must move it.
    std::string output;
    if (failed.empty())
        failed = wipertest::run_in_guest(
            {image},
            "mkdir -p /mnt/v && mount -t reiserfs /dev/vda /mnt/v && cd /mnt/v\n"
            "head -c 200000000 /dev/zero > spacer\n"
            "i=0; while [ $i -lt 20 ]; do head -c 8000000 /dev/urandom > big$i; i=$((i+1)); done\n"
            "mkdir small; i=0; while [ $i -lt 5000 ]; do echo \"small $i\" > small/s$i; i=$((i+1)); done\n"
            "rm spacer; cd /; umount /mnt/v\n",
            &output);
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return false;
    }
    const std::string copy = dir.file("reiser2.img");
    const std::uint64_t newMebibytes = 300;
    const std::uint64_t sectors = mebibytes << 11, newSectors = newMebibytes << 11;
    Time("cp --sparse=always " + shell_quote(image) + " " + shell_quote(copy));
    const double ours = Time(Rsz() + " copy --fs reiserfs " + shell_quote(image + "@0:" + std::to_string(sectors)) + " " +
                             shell_quote(image + "@0:" + std::to_string(newSectors)));
    const double theirs =
        Time("yes | resize_reiserfs -f -s " + std::to_string(newMebibytes) + "M " + shell_quote(copy));
    Report("ReiserFS in-place shrink", ours, "resize_reiserfs", theirs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> which;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--files=", 0) == 0)
            gFiles = std::strtoull(arg.c_str() + 8, nullptr, 10);
        else if (arg == "ntfs" || arg == "ext2" || arg == "reiserfs")
            which.push_back(arg);
        else {
            std::fprintf(stderr, "usage: fs_check_benchmark [ntfs] [ext2] [reiserfs] [--files=N]\n");
            return 64;
        }
    }
    if (which.empty()) which = {"ntfs", "ext2", "reiserfs"};
    if (!wipertest::is_root()) {
        std::fprintf(stderr, "fs_check_benchmark: needs root for its mounts\n");
        return 1;
    }
    benchclean::own_folder("fs_check_benchmark");
    wipertest::TempDir dir;
    bool ok = true;
    for (const std::string& w : which) ok = (w == "ntfs" ? Ntfs(dir) : w == "ext2" ? Ext2(dir) : Reiser(dir)) && ok;
    return ok ? 0 : 1;
}
