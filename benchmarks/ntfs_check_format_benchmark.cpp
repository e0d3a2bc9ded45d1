// The NTFS check and format of rsz against the tools a user would pick, in
// alternating rounds (median of the per-round ratios):
//   - the strict check of a volume ntfs-3g filled to 70 % (8 MiB files and
//     small ones) against `ntfsfix -n`; the same image through a short and a
//     long path, whose times and peak resident sizes must not differ; the
//     image's hash before and after shows the check wrote nothing; and the
//     start of rsz alone (`rsz --help`) against the same peer, the floor;
//   - a new volume on a fresh sparse image against `mkntfs -Q`, each of ours
//     judged by ntfsfix -n, ntfsresize --check and rsz's own strict check.
//
//   ntfs_check_format_benchmark [check] [format] [--size-mib=N] [--fill=PERCENT]
//                               [--files=N] [--rounds=N]
//
// Needs root and /dev/fuse (ntfs-3g mounts) and the ntfs-3g tools.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "mounted_volume.h"
#include "side_by_side.h"
#include "temp_dir.h"

namespace {

using sidebyside::Side;
using wipertest::shell_quote;

std::uint64_t gMebibytes = 2048;
std::uint64_t gFill = 70;
std::uint64_t gFiles = 2000;
int gRounds = 7;

std::string Rsz() { return RSZ_PATH; }

std::string Sha256Of(const std::string& path) {
    std::string out;
    if (wipertest::run_captured("sha256sum " + shell_quote(path), &out) != 0) return "";
    return out.substr(0, 64);
}

bool Check(wipertest::TempDir& dir) {
    const std::string image = dir.file("c.img");
    const std::uint64_t bytes = gMebibytes << 20;
    if (const std::string failed = wipertest::make_image(image, bytes, "mkntfs -F -f -Q -q"); !failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return false;
    }
    const std::uint64_t big = 8u << 20;
    const std::uint64_t count = bytes / 100 * gFill / big;
    const std::string files = std::to_string(gFiles);
    const std::string script =
        "mkdir small && i=0; while [ $i -lt " + files + " ]; do [ $((i % 1000)) -eq 0 ] && mkdir small/d$i; "
        "printf 'small %s\\n' $i > small/d$((i / 1000 * 1000))/s$i; i=$((i+1)); done\n"
        "head -c " + std::to_string(big) + " /dev/urandom > ../seed\n"
        "i=0; while [ $i -lt " + std::to_string(count) + " ]; do head -c $((" + std::to_string(big) +
        " - i * 4097 % 65536)) ../seed > f$i.bin; i=$((i+1)); done\nrm ../seed\n";
    wipertest::MountRequest m;
    m.image = image;
    m.mount_point = dir.file("mnt");
    if (const std::string failed = wipertest::in_mount(m, script); !failed.empty()) {
        std::fprintf(stderr, "filling failed: %s\n", failed.c_str());
        return false;
    }
    // The same image under a long name: the path's length must not matter.
    const std::string longName = dir.file(std::string(64, 'n') + ".img");
    if (wipertest::run_command("ln -f " + shell_quote(image) + " " + shell_quote(longName)) != 0) return false;
    const std::string before = Sha256Of(image);
    wipertest::run_command("cat " + shell_quote(image) + " > /dev/null");  // both read from the page cache

    std::string shortOut, longOut;
    wipertest::run_captured(Rsz() + " check " + shell_quote(image), &shortOut);
    wipertest::run_captured(Rsz() + " check " + shell_quote(longName), &longOut);
    const auto strip = [](std::string text) { return text.substr(text.find('\n') + 1); };  // past "disk: PATH"
    bool sound = shortOut.find("\nchecked: 1\n") != std::string::npos &&
                 shortOut.find("\nlastError: none\n") != std::string::npos && strip(shortOut) == strip(longOut);
    if (!sound) std::fprintf(stderr, "rsz check:\n%s\nthrough the long path:\n%s\n", shortOut.c_str(), longOut.c_str());

    const Side ours{"rsz check", Rsz() + " check " + shell_quote(image), nullptr};
    const Side fix{"ntfsfix -n", "ntfsfix -n " + shell_quote(image), nullptr};
    const Side oursLong{"rsz check (" + std::to_string(longName.size()) + "-character path)",
                        Rsz() + " check " + shell_quote(longName), nullptr};
    const Side oursShort{"rsz check (" + std::to_string(image.size()) + "-character path)", ours.command, nullptr};
    std::printf("NTFS check, %llu MiB filled to %llu %% with %llu small files\n",
                static_cast<unsigned long long>(gMebibytes), static_cast<unsigned long long>(gFill),
                static_cast<unsigned long long>(gFiles));
    const auto r = sidebyside::Alternate(ours, fix, gRounds);
    bool met = sidebyside::Report("NTFS check of a filled volume", ours, fix, r, 1.0);
    // The floor under any check through rsz: the process's start with its
    // libraries, doing nothing.
    const Side start{"rsz --help", Rsz() + " --help", nullptr};
    sidebyside::Report("rsz's start alone", start, fix, sidebyside::Alternate(start, fix, gRounds), 1.0);
    const auto paths = sidebyside::Alternate(oursLong, oursShort, gRounds);
    sidebyside::Report("the same check through a long and a short path", oursLong, oursShort, paths, 1.1);
    // The resident size must not follow the path: within 1 MiB of each other.
    const bool sameMemory = paths.ok && std::labs(paths.oursPeakKib - paths.theirsPeakKib) <= 1024;
    const std::string after = Sha256Of(image);
    sound = sound && !before.empty() && before == after && sameMemory;
    std::printf("judged: rsz check clean and the same through both paths, image unchanged (%s), "
                "resident size independent of the path: %s\n",
                after.substr(0, 16).c_str(), sound ? "yes" : "NO");
    return met && sound;
}

bool Format(wipertest::TempDir& dir) {
    const std::string image = dir.file("f.img");
    const std::string fresh = "rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(gMebibytes << 20) +
                              " " + shell_quote(image);
    const Side ours{"rsz format", Rsz() + " format --fs ntfs " + shell_quote(image),
                    [&] { wipertest::run_command(fresh); }};
    const Side theirs{"mkntfs -Q", "mkntfs -F -Q -q " + shell_quote(image), [&] { wipertest::run_command(fresh); }};
    bool sound = true;
    const auto judge = [&](int) {
        std::string out;
        const bool clean = wipertest::run_captured("ntfsfix -n " + shell_quote(image), &out) == 0 &&
                           wipertest::run_captured("ntfsresize --check --force " + shell_quote(image), &out) == 0 &&
                           wipertest::run_captured(Rsz() + " check " + shell_quote(image), &out) == 0 &&
                           out.find("\nchecked: 1\n") != std::string::npos;
        if (!clean) std::fprintf(stderr, "the new volume is not clean:\n%s\n", out.c_str());
        sound = sound && clean;
        return clean;
    };
    std::printf("NTFS format, %llu MiB\n", static_cast<unsigned long long>(gMebibytes));
    const auto r = sidebyside::Alternate(ours, theirs, gRounds, judge);
    const bool met = sidebyside::Report("NTFS format", ours, theirs, r, 1.0);
    std::printf("judged: ntfsfix -n, ntfsresize --check and rsz check clean after every round: %s\n",
                sound && r.ok ? "yes" : "NO");
    return met && sound;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> which;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0)
            gMebibytes = std::strtoull(arg.c_str() + 11, nullptr, 10);
        else if (arg.rfind("--fill=", 0) == 0)
            gFill = std::strtoull(arg.c_str() + 7, nullptr, 10);
        else if (arg.rfind("--files=", 0) == 0)
            gFiles = std::strtoull(arg.c_str() + 8, nullptr, 10);
        else if (arg.rfind("--rounds=", 0) == 0)
            gRounds = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg == "check" || arg == "format")
            which.push_back(arg);
        else {
            std::fprintf(stderr, "usage: ntfs_check_format_benchmark [check] [format] [--size-mib=N] "
                                 "[--fill=PERCENT] [--files=N] [--rounds=N]\n");
            return 64;
        }
    }
    if (which.empty()) which = {"check", "format"};
    if (const std::string why = wipertest::ntfs_mount_unavailable(); !why.empty()) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        return 0;
    }
    benchclean::own_folder("ntfs_check_format_benchmark");
    wipertest::TempDir dir;
    bool ok = true;
    for (const std::string& w : which) ok = (w == "check" ? Check(dir) : Format(dir)) && ok;
    return ok ? 0 : 1;
}
