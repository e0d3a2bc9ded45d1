// Speed of the FAT resizer on a filled FAT32 volume inside a partition
// table, against the tools a user would pick: `rsz`'s copy onto a new sparse
// image file against dd copying the whole partition (conv=sparse,fdatasync),
// for 4096-byte and for 512-byte clusters, and its in-place shrink to the
// fill + 10 % against fatresize. Each round runs both sides on fresh images
// in alternating order (side_by_side.h); each of rsz's results is judged by
// `fsck.fat -n`, the first round's also by the hashes of its files read back
// with mtools. Prints every round, the median ratio against its target and
// the peak resident sizes (the copy with 512-byte clusters must stay under
// 16 MB).
//
//   fat_copy_benchmark [--size-mib=N] [--fill=PERCENT] [--rounds=N]
//
// The images lie under TMPDIR (TMPDIR=/dev/shm for tmpfs). Needs mkfs.fat,
// fsck.fat, mtools and sfdisk; fatresize for its row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "side_by_side.h"
#include "temp_dir.h"

namespace {

using sidebyside::Side;
using wipertest::run_command;
using wipertest::shell_quote;

constexpr std::uint64_t kStart = 2048;  // the partition's first sector
constexpr long kResidentLimitKib = 16 * 1024;

bool Run(const std::string& command) { return run_command(command) == 0; }

// A disk image with one FAT32 partition from sector 2048, filled to fill %
// with 24 MiB files of odd sizes and a directory of 2,000 small ones.
bool MakeSource(const std::string& image, const std::string& scratch, std::uint64_t volumeSectors,
                int clusterSectors, std::uint64_t fill) {
    const std::string img = shell_quote(image);
    const std::string mtools = shell_quote(image + "@@" + std::to_string(kStart * 512));
    const std::uint64_t bytes = volumeSectors * 512;
    if (!Run("truncate -s " + std::to_string(bytes + kStart * 512) + " " + img) ||
        !Run("echo 'start=" + std::to_string(kStart) + ", type=c' | sfdisk -q " + img) ||
        !Run("mkfs.fat -F 32 -s " + std::to_string(clusterSectors) + " --offset " + std::to_string(kStart) + " " +
             img + " " + std::to_string(bytes / 1024) + " >/dev/null"))
        return false;
    const std::uint64_t big = 24u << 20;
    const std::uint64_t target = bytes / 100 * fill;
    const std::uint64_t count = target > (8u << 20) ? (target - (8u << 20)) / big : 0;
    const std::string files = shell_quote(scratch);
    if (!Run("rm -rf " + files + " && mkdir -p " + files + "/small && head -c " + std::to_string(big) +
             " /dev/urandom > " + files + "/big && cd " + files +
             " && for i in $(seq 1 2000); do head -c $((i * 37 % 4000 + 1)) big > small/s$i.txt; done") ||
        !Run("mcopy -s -i " + mtools + " " + files + "/small ::/"))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Odd sizes, so that last clusters are partly used.
        if (!Run("head -c " + std::to_string(big - i * 4097 % (1u << 20)) + " " + files + "/big | mcopy -i " +
                 mtools + " - ::/f" + std::to_string(i) + ".bin"))
            return false;
    }
    return Run("rm -rf " + files);
}

// "hash  path" of every file of a FAT volume (an image, with "@@offset" when
// the volume starts inside it), sorted.
std::string Hashes(const std::string& volume, const std::string& scratch) {
    const std::string out = shell_quote(scratch);
    std::string listing;
    if (!Run("rm -rf " + out + " && mkdir -p " + out + " && mcopy -s -n -i " + shell_quote(volume) + " ::/ " + out) ||
        wipertest::run_captured("cd " + out + " && find . -type f | sort | xargs -d '\\n' sha256sum", &listing) != 0)
        listing.clear();
    Run("rm -rf " + out);
    return listing;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mebibytes = 2048;
    std::uint64_t fill = 70;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0) {
            mebibytes = std::strtoull(arg.c_str() + 11, nullptr, 10);
        } else if (arg.rfind("--fill=", 0) == 0) {
            fill = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else {
            std::fprintf(stderr,
                         "usage: fat_copy_benchmark [--size-mib=N] [--fill=PERCENT] [--rounds=N]\n");
            return 64;
        }
    }
    if (mebibytes < 512 || fill == 0 || fill > 85) {
        std::fprintf(stderr, "--size-mib must be at least 512, --fill between 1 and 85\n");
        return 64;
    }
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "sfdisk"})
        if (!wipertest::have_program(tool)) {
            std::fprintf(stderr, "%s is missing\n", tool);
            return 1;
        }
    benchclean::own_folder("fat_copy_benchmark");
    wipertest::TempDir dir;
    const std::string base = dir.path();
    const auto file = [&](const std::string& name) { return dir.file(name); };
    const std::string rsz = RSZ_PATH;
    const std::uint64_t volumeSectors = mebibytes * 2048;
    const std::uint64_t shrunk = volumeSectors / 100 * (fill + 10);
    const std::uint64_t diskBytes = (kStart + volumeSectors) * 512;
    const std::string ours = file("ours.img"), theirs = file("theirs.img");
    std::printf("FAT32 in a partition of %llu MiB, %llu %% full, images in %s\n",
                static_cast<unsigned long long>(mebibytes), static_cast<unsigned long long>(fill), base.c_str());

    bool all = true;
    for (int cluster : {8, 1}) {
        const std::string pristine = file("source-" + std::to_string(cluster) + ".img");
        std::printf("Filling the volume of %d-byte clusters...\n", cluster * 512);
        std::fflush(stdout);
        if (!MakeSource(pristine, file("files"), volumeSectors, cluster, fill)) {
            std::fprintf(stderr, "could not make the source volume\n");
            return 1;
        }
        const std::string expected = Hashes(pristine + "@@" + std::to_string(kStart * 512), file("hashes"));
        if (expected.empty()) {
            std::fprintf(stderr, "could not read the source's files\n");
            return 1;
        }
        const std::string sizes = std::to_string(cluster * 512);

        // A copy of the partition onto a new sparse image holding the volume alone.
        const auto empty = [&](const std::string& image, bool made) {
            Run("rm -f " + shell_quote(image) +
                (made ? " && truncate -s " + std::to_string(volumeSectors * 512) + " " + shell_quote(image) : ""));
        };
        const auto judgeCopy = [&](int round) {
            if (!Run("fsck.fat -n " + shell_quote(ours) + " >/dev/null 2>&1")) {
                std::printf("fsck.fat -n finds faults in the copy\n");
                return false;
            }
            if (round == 0 && Hashes(ours, file("hashes")) != expected) {
                std::printf("the copy's files differ from the source's\n");
                return false;
            }
            return true;
        };
        const Side copyOurs{"rsz",
                            rsz + " copy --fs fat32 --cluster " + sizes + " --exact " +
                                shell_quote(pristine + "@" + std::to_string(kStart) + ":" +
                                            std::to_string(volumeSectors)) +
                                " " + shell_quote(ours),
                            [&] { empty(ours, true); }};
        const Side copyDd{"dd",
                          "dd if=" + shell_quote(pristine) + " of=" + shell_quote(theirs) +
                              " bs=1M iflag=skip_bytes skip=" + std::to_string(kStart * 512) +
                              " conv=sparse,fdatasync status=none",
                          [&] { empty(theirs, false); }};
        const std::string what = "FAT32 copy to a new image, " + sizes + "-byte clusters";
        std::printf("%s\n", what.c_str());
        const sidebyside::Result copy = sidebyside::Alternate(copyOurs, copyDd, rounds, judgeCopy);
        const double target = cluster == 1 ? 1.2 : 1.0;
        all &= sidebyside::Report(what.c_str(), copyOurs, copyDd, copy, target);
        if (cluster == 1 && copy.ok) {
            const bool small = copy.oursPeakKib < kResidentLimitKib;
            std::printf("%s: resident %ld KiB, limit %ld KiB: %s\n", what.c_str(), copy.oursPeakKib,
                        kResidentLimitKib, small ? "met" : "missed");
            all &= small;
        }
        std::fflush(stdout);
        if (cluster != 8) continue;

        // The in-place shrink to the fill + 10 %, against fatresize.
        if (!wipertest::have_program("fatresize")) {
            std::printf("fatresize is missing: no shrink row\n");
            continue;
        }
        const auto fresh = [&](const std::string& image) {
            Run("cp --sparse=always " + shell_quote(pristine) + " " + shell_quote(image) + " && truncate -s " +
                std::to_string(diskBytes) + " " + shell_quote(image));
        };
        const std::string range = ours + "@" + std::to_string(kStart) + ":";
        const Side shrinkOurs{"rsz",
                              rsz + " copy --fs fat32 " + shell_quote(range + std::to_string(volumeSectors)) + " " +
                                  shell_quote(range + std::to_string(shrunk)),
                              [&] { fresh(ours); }};
        const Side shrinkTheirs{"fatresize",
                                "fatresize -f -q -n 1 -s " + std::to_string(shrunk * 512) + " " + shell_quote(theirs),
                                [&] { fresh(theirs); }};
        const auto judgeShrink = [&](int round) {
            const std::string volume = ours + "@@" + std::to_string(kStart * 512);
            if (!Run("dd if=" + shell_quote(ours) + " of=" + shell_quote(file("part.img")) +
                     " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(kStart * 512) +
                     " count=" + std::to_string(shrunk * 512) + " status=none && fsck.fat -n " +
                     shell_quote(file("part.img")) + " >/dev/null 2>&1")) {
                std::printf("fsck.fat -n finds faults in the shrunk volume\n");
                return false;
            }
            Run("rm -f " + shell_quote(file("part.img")));
            if (round == 0 && Hashes(volume, file("hashes")) != expected) {
                std::printf("the shrunk volume's files differ from the source's\n");
                return false;
            }
            return true;
        };
        std::printf("FAT32 in-place shrink, 4096-byte clusters\n");
        const sidebyside::Result shrink = sidebyside::Alternate(shrinkOurs, shrinkTheirs, rounds, judgeShrink);
        all &= sidebyside::Report("FAT32 in-place shrink, 4096-byte clusters", shrinkOurs, shrinkTheirs, shrink, 1.0);
        std::fflush(stdout);
        Run("rm -f " + shell_quote(ours) + " " + shell_quote(theirs) + " " + shell_quote(pristine));
    }
    return all ? 0 : 1;
}
