// A new ext2 volume on a fresh sparse image through rsz against `mke2fs -E
// nodiscard` making the same layout: the peer's options (block size, blocks
// per group, inode count and size, features) are read from a volume rsz
// made, and both volumes must place every group's bitmaps and inode table
// alike before the clock starts. Rounds alternate which side goes first
// (side_by_side.h); every one of rsz's volumes is judged by `e2fsck -fn`,
// and the peer's last one too. Both flush what they wrote themselves.
//
//   ext2_format_benchmark [--size-mib=N] [--rounds=N]
//
// Needs e2fsprogs; no root (image files only).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "exit_cleanup.h"
#include "side_by_side.h"
#include "temp_dir.h"

namespace {

using sidebyside::Side;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

std::string Dump(const std::string& image) {
    std::string out;
    run_captured("dumpe2fs " + shell_quote(image) + " 2>/dev/null", &out);
    return out;
}

std::string Field(const std::string& dump, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(dump, m, std::regex(name + R"(:\s+(\S.*))"))) return "";
    return m[1];
}

// What must agree for the two volumes to be the same layout.
std::string Layout(const std::string& dump) {
    std::string layout;
    for (const char* name : {"Filesystem features", "Inode count", "Block count", "Block size", "Blocks per group",
                             "Inodes per group", "Inode size", "First block"})
        layout += std::string(name) + ": " + Field(dump, name) + "\n";
    const std::regex places(R"((Primary superblock|Backup superblock|Block bitmap|Inode bitmap|Inode table) at [0-9-]+)");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), places); it != std::sregex_iterator(); ++it)
        layout += it->str() + "\n";
    return layout;
}

bool Clean(const std::string& image) {
    std::string out;
    if (run_captured("e2fsck -fn " + shell_quote(image), &out) == 0) return true;
    std::fprintf(stderr, "e2fsck -fn finds faults in %s:\n%s\n", image.c_str(), out.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mebibytes = 2048;
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size-mib=", 11) == 0) {
            mebibytes = std::strtoull(argv[i] + 11, nullptr, 10);
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else {
            std::fprintf(stderr, "usage: ext2_format_benchmark [--size-mib=N] [--rounds=N]\n");
            return 64;
        }
    }
    for (const char* tool : {"mke2fs", "dumpe2fs", "e2fsck"}) {
        if (!wipertest::have_program(tool)) {
            std::fprintf(stderr, "ext2_format_benchmark: %s missing\n", tool);
            return 1;
        }
    }
    benchclean::own_folder("ext2_format_benchmark");
    wipertest::TempDir dir;
    const std::string ours = dir.file("ours.img"), theirs = dir.file("theirs.img");
    const std::string rsz = std::string(RSZ_PATH) + " format --fs ext2 " + shell_quote(ours);
    const auto fresh = [&](const std::string& image) {
        run_command("rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(mebibytes << 20) + " " +
                    shell_quote(image));
    };

    // The peer's options from a volume of ours.
    fresh(ours);
    if (run_command(rsz + " >/dev/null") != 0) {
        std::fprintf(stderr, "rsz format failed\n");
        return 1;
    }
    const std::string dump = Dump(ours);
    std::string features = Field(dump, "Filesystem features");
    std::replace(features.begin(), features.end(), ' ', ',');
    const std::string mke2fs = "mke2fs -F -q -t ext2 -E nodiscard -m 5 -b " + Field(dump, "Block size") + " -g " +
                               Field(dump, "Blocks per group") + " -N " + Field(dump, "Inode count") + " -I " +
                               Field(dump, "Inode size") + " -O none," + features + " " + shell_quote(theirs);
    fresh(theirs);
    if (run_command(mke2fs + " >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "%s failed\n", mke2fs.c_str());
        return 1;
    }
    if (Layout(dump) != Layout(Dump(theirs))) {
        std::fprintf(stderr, "the layouts differ:\n%s\nagainst\n%s\n", Layout(dump).c_str(),
                     Layout(Dump(theirs)).c_str());
        return 1;
    }
    std::printf("ext2 format, %llu MiB sparse image; peer: %s\n", static_cast<unsigned long long>(mebibytes),
                mke2fs.c_str());

    const Side o{"rsz format", rsz, [&] { fresh(ours); }};
    const Side t{"mke2fs", mke2fs, [&] { fresh(theirs); }};
    bool sound = true;
    const sidebyside::Result r = sidebyside::Alternate(o, t, rounds, [&](int) { return sound = Clean(ours) && sound; });
    const bool met = sidebyside::Report("ext2 format", o, t, r, 1.0);
    sound = sound && Clean(theirs);
    std::printf("judged: e2fsck -fn clean after every round of ours and the peer's last: %s\n",
                sound && r.ok ? "yes" : "NO");
    return met && sound ? 0 : 1;
}
