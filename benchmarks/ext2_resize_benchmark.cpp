// Speed of the ext2/ext3 resizer on a volume this machine's kernel filled,
// against the tool a user would pick: an in-place grow to twice the size and
// an in-place shrink to the fill plus 10 % against `resize2fs`, and a copy to
// a new image file against `e2image -ra`. Each round runs both sides on a
// fresh copy of the filled volume, in alternating order (side_by_side.h);
// each of rsz's results is judged by `e2fsck -fn`, and in the first round by
// the files' hashes read through a mount. Prints every round and the median
// ratio against the target (1.0). Each tool flushes what it wrote itself.
//
//   ext2_resize_benchmark [--size-mib=N] [--fill=PERCENT] [--rounds=N]
//
// Needs root (a loop mount) and e2fsprogs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "mounted_volume.h"
#include "rsz_timing.h"
#include "side_by_side.h"
#include "temp_dir.h"

namespace {

using sidebyside::Side;
using wipertest::run_command;
using wipertest::shell_quote;

bool Fresh(const std::string& from, const std::string& to, std::uint64_t bytes) {
    return run_command("cp --sparse=always " + shell_quote(from) + " " + shell_quote(to) + " && truncate -s " +
                       std::to_string(bytes) + " " + shell_quote(to) + " && sync " + shell_quote(to)) == 0;
}

// e2fsck finds nothing to mend; in the first round the files read through a
// mount are the source's.
bool Sound(const std::string& image, const std::string& mountPoint, const wipertest::Manifest& expected, int round) {
    if (run_command("e2fsck -fn " + shell_quote(image) + " >/dev/null 2>&1") != 0) {
        std::printf("e2fsck -fn finds faults in %s\n", image.c_str());
        return false;
    }
    if (round != 0) return true;
    wipertest::Manifest got;
    const std::string why =
        wipertest::mount_manifest(wipertest::mount_request(wipertest::MountKind::Ext, image, mountPoint), &got);
    if (!why.empty() || got.comparable() != expected.comparable()) {
        std::printf("the files of %s differ from the source's %s\n", image.c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mebibytes = 2048;
    std::uint64_t fill = 70;
    int rounds = 5;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    if (!rszbench::SizeAndFill(static_cast<int>(rest.size()), rest.data(), "ext2_resize_benchmark", &mebibytes, &fill))
        return 64;
    if (const std::string why = wipertest::ext_mount_unavailable(); !why.empty()) {
        std::fprintf(stderr, "ext2_resize_benchmark: %s\n", why.c_str());
        return 1;
    }
    benchclean::own_folder("ext2_resize_benchmark");
    wipertest::TempDir dir;
    const std::string pristine = dir.file("pristine.img"), ours = dir.file("ours.img"), theirs = dir.file("theirs.img");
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
    wipertest::MountRequest m = wipertest::mount_request(wipertest::MountKind::Ext, pristine, dir.file("mnt"));
    if (const std::string why = wipertest::in_mount(m, script); !why.empty()) {
        std::fprintf(stderr, "filling failed: %s\n", why.c_str());
        return 1;
    }
    wipertest::Manifest source;
    if (const std::string why = wipertest::mount_manifest(m, &source); !why.empty()) {
        std::fprintf(stderr, "reading the source's files failed: %s\n", why.c_str());
        return 1;
    }
    const std::string rsz = RSZ_PATH;
    const std::uint64_t bytes = mebibytes << 20;
    const std::uint64_t sectors = bytes / 512;
    const std::uint64_t shrunk = sectors * (fill + 10) / 100;
    const std::string mnt = dir.file("mnt");
    bool all = true;
    const auto row = [&](const char* what, const Side& o, const Side& t) {
        std::printf("%s\n", what);
        const sidebyside::Result r =
            sidebyside::Alternate(o, t, rounds, [&](int round) { return Sound(ours, mnt, source, round); });
        all &= sidebyside::Report(what, o, t, r, 1.0);
        std::fflush(stdout);
    };
    const std::string rangeOurs = ours + "@0:" + std::to_string(sectors);

    // Grow in place to twice the size.
    row("ext3 in-place grow, filled",
        Side{"rsz", rsz + " copy --fs ext3 " + shell_quote(rangeOurs) + " " +
                        shell_quote(ours + "@0:" + std::to_string(2 * sectors)),
             [&] { Fresh(pristine, ours, 2 * bytes); }},
        Side{"resize2fs", "resize2fs -f " + shell_quote(theirs), [&] { Fresh(pristine, theirs, 2 * bytes); }});

    // Shrink in place to the fill plus 10 %.
    row("ext3 in-place shrink, filled",
        Side{"rsz", rsz + " copy --fs ext3 " + shell_quote(rangeOurs) + " " +
                        shell_quote(ours + "@0:" + std::to_string(shrunk)),
             [&] { Fresh(pristine, ours, bytes); }},
        Side{"resize2fs", "resize2fs -f " + shell_quote(theirs) + " " + std::to_string(shrunk / 2) + "K",
             [&] { Fresh(pristine, theirs, bytes); }});

    // A copy to a new image file.
    const auto empty = [&](const std::string& image, bool made) {
        run_command("rm -f " + shell_quote(image) +
                    (made ? " && truncate -s " + std::to_string(bytes) + " " + shell_quote(image) : ""));
    };
    row("ext3 copy to a new image",
        Side{"rsz", rsz + " copy --fs ext3 " + shell_quote(pristine) + " " + shell_quote(ours),
             [&] { empty(ours, true); }},
        Side{"e2image -ra", "e2image -ra " + shell_quote(pristine) + " " + shell_quote(theirs),
             [&] { empty(theirs, false); }});
    return all ? 0 : 1;
}
