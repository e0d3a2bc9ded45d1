// Speed of the FAT resizer on a filled FAT32 volume inside a partition
// table: an in-place shrink against fatresize, and a copy onto a new sparse
// image file against dd copying the whole partition, for the volume's own
// cluster size and for 512-byte clusters; the ratios at the end.
//
//   fat_copy_benchmark [--size-mib=N] [--fill=PERCENT] [benchmark options]
//
// Needs mkfs.fat, mtools and sfdisk; fatresize for its comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disk/disk_u.h"
#include "exit_cleanup.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/fs_none.h"
#include "temp_dir.h"

namespace {

constexpr std::uint64_t kStart = 2048;  // the partition's first sector

wipertest::TempDir* work = nullptr;
std::uint64_t volumeSectors = 0;
std::uint64_t shrunkSectors = 0;

struct Source {
    std::string pristine;  // the filled disk image, never written
    std::string scratch;   // the copy a benchmark works on
};
std::map<int, Source> sources;  // by cluster sectors

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quote(const std::string& s) { return wipertest::shell_quote(s); }

// A disk image with one FAT32 partition from sector 2048, filled to fill %
// with files of mixed sizes and a directory of many small ones.
bool MakeSource(int clusterSectors, unsigned fill) {
    Source s;
    s.pristine = work->file("disk-" + std::to_string(clusterSectors) + ".img");
    s.scratch = work->file("scratch-" + std::to_string(clusterSectors) + ".img");
    const std::string img = Quote(s.pristine);
    const std::string mtools = Quote(s.pristine + "@@" + std::to_string(kStart * 512));
    const std::uint64_t bytes = volumeSectors * 512;
    if (!Run("truncate -s " + std::to_string(bytes + kStart * 512) + " " + img) ||
        !Run("echo 'start=" + std::to_string(kStart) + ", type=c' | sfdisk -q " + img) ||
        !Run("mkfs.fat -F 32 -s " + std::to_string(clusterSectors) + " --offset " + std::to_string(kStart) + " " +
             img + " " + std::to_string(bytes / 1024) + " >/dev/null"))
        return false;
    const std::string files = work->file("files");
    const std::uint64_t target = bytes / 100 * fill;
    const std::uint64_t big = 24u << 20;
    const std::uint64_t count = target > (8u << 20) ? (target - (8u << 20)) / big : 0;
    if (!Run("rm -rf " + Quote(files) + " && mkdir -p " + Quote(files + "/small") + " && head -c " +
             std::to_string(big) + " /dev/urandom > " + Quote(files + "/big") + " && cd " + Quote(files) +
             " && for i in $(seq 1 2000); do head -c $((i * 37 % 4000 + 1)) big > small/s$i.txt; done") ||
        !Run("mcopy -s -i " + mtools + " " + Quote(files + "/small") + " ::/"))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Odd sizes, so that last clusters are partly used.
        const std::string name = "::/f" + std::to_string(i) + ".bin";
        if (!Run("head -c " + std::to_string(big - i * 4097 % (1u << 20)) + " " + Quote(files + "/big") +
                 " | mcopy -i " + mtools + " - " + Quote(name)))
            return false;
    }
    if (!Run("rm -rf " + Quote(files))) return false;
    sources[clusterSectors] = s;
    return true;
}

bool Restore(const Source& s) {
    return Run("cp --sparse=always " + Quote(s.pristine) + " " + Quote(s.scratch) + " && sync");
}

// Copies the partition of source onto target, as the resizer's entry point
// does for the driver; first and count place the target.
bool ResizerCopy(const std::string& source, const std::string& target, std::uint64_t first, std::uint64_t count,
                 int clusterSectors) {
    bool ok = false;
    disk_u from(source, false, &ok);
    if (!ok) return false;
    std::unique_ptr<disk_u> other;
    disk_u* to = &from;
    if (target != source) {
        other = std::make_unique<disk_u>(target, false, &ok);
        if (!ok) return false;
        to = other.get();
    }
    resizer::PartitionParameters src;
    src.disk = &from;
    src.sectorSize = 512;
    src.start = kStart;
    src.partitionSize = volumeSectors;
    src.detect = 1;
    if (resizer::GetPartitionInfo(&src) != nullptr) return false;
    resizer::PartitionParameters out;
    out.disk = to;
    out.sectorSize = 512;
    out.start = first;
    out.partitionSize = count;
    resizer::PartitionOptions opts;
    opts.fsIndex = resizer::kFsFat32;
    opts.blockSize = static_cast<std::uint8_t>(clusterSectors);
    opts.exactStart = 1;
    std::uint8_t modified = 0;
    const resizer::MessageRecord* failed = resizer::CopyPartition(&out, &src, &opts, &modified);
    if (failed != nullptr) std::fprintf(stderr, "copy failed: %s\n", failed->text);
    return failed == nullptr && to->flush();
}

void BM_ResizerShrinkInPlace(benchmark::State& state) {
    const int cluster = static_cast<int>(state.range(0));
    const Source& s = sources.at(cluster);
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = Restore(s);
        state.ResumeTiming();
        if (!restored || !ResizerCopy(s.scratch, s.scratch, kStart, shrunkSectors, cluster)) {
            state.SkipWithError("shrink failed");
            return;
        }
    }
}

void BM_FatresizeShrink(benchmark::State& state) {
    const Source& s = sources.at(static_cast<int>(state.range(0)));
    const std::string command = "fatresize -f -q -n 1 -s " + std::to_string(shrunkSectors * 512) + " " +
                                Quote(s.scratch) + " >/dev/null 2>&1 && sync";
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = Restore(s);
        state.ResumeTiming();
        if (!restored || !Run(command)) {
            state.SkipWithError("fatresize failed or is missing");
            return;
        }
    }
}

// A copy onto a new sparse image file: into the same cluster size, and from
// 512-byte clusters into 512-byte clusters.
void BM_ResizerCopyToNewImage(benchmark::State& state) {
    const int cluster = static_cast<int>(state.range(0));
    const Source& s = sources.at(cluster);
    const std::string target = work->file("copy.img");
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = Run("rm -f " + Quote(target) + " && truncate -s " +
                              std::to_string((kStart + volumeSectors) * 512) + " " + Quote(target));
        state.ResumeTiming();
        if (!made || !ResizerCopy(s.pristine, target, kStart, volumeSectors, cluster)) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

// The floor: dd copying the whole partition into a new sparse file, flushed.
void BM_DdCopyToNewImage(benchmark::State& state) {
    const Source& s = sources.at(static_cast<int>(state.range(0)));
    const std::string target = work->file("dd.img");
    const std::string command = "dd if=" + Quote(s.pristine) + " of=" + Quote(target) +
                                " bs=1M iflag=skip_bytes skip=" + std::to_string(kStart * 512) +
                                " conv=sparse,fdatasync status=none";
    for (auto _ : state) {
        state.PauseTiming();
        const bool removed = Run("rm -f " + Quote(target));
        state.ResumeTiming();
        if (!removed || !Run(command)) {
            state.SkipWithError("dd failed");
            return;
        }
    }
}

// Prints the usual table and keeps each run's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The fastest repetition of each.
                const std::string key = run.run_name.function_name + "/" + run.run_name.args;
                const double t = run.GetAdjustedRealTime();
                if (seconds.count(key) == 0 || t < seconds[key]) seconds[key] = t;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 2048;
    unsigned fill = 70;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0)
            mib = std::strtoull(arg.c_str() + 11, nullptr, 10);
        else if (arg.rfind("--fill=", 0) == 0)
            fill = static_cast<unsigned>(std::strtoul(arg.c_str() + 7, nullptr, 10));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (mib < 512 || fill == 0 || fill > 85) {
        std::printf("--size-mib must be at least 512, --fill between 1 and 85\n");
        return 1;
    }
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "sfdisk"})
        if (!wipertest::have_program(tool)) {
            std::printf("%s is missing\n", tool);
            return 1;
        }
    if (!wipertest::have_program("fatresize")) std::printf("fatresize is missing: its runs fail\n");

    resizer::RegisterNoFSProcessor();
    resizer::RegisterFATProcessors();
    benchclean::own_folder("fat_copy_benchmark");
    wipertest::TempDir dir;
    work = &dir;
    volumeSectors = mib * 2048;
    // Shrunk to hold the data with 10 % to spare.
    shrunkSectors = volumeSectors / 100 * (fill + 10);
    std::printf("FAT32 in a partition of %llu MiB, %u %% full; shrink to %llu MiB\n",
                static_cast<unsigned long long>(mib), fill,
                static_cast<unsigned long long>(shrunkSectors / 2048));
    for (int cluster : {8, 1}) {
        std::printf("Filling the volume of %d-byte clusters...\n", cluster * 512);
        std::fflush(stdout);
        if (!MakeSource(cluster, fill)) {
            std::printf("could not make the source volume\n");
            return 1;
        }
    }

    // Each run rewrites the whole volume: one iteration, wall-clock time.
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> bodies[] = {{"ResizerShrinkInPlace", BM_ResizerShrinkInPlace},
                                                   {"FatresizeShrink", BM_FatresizeShrink},
                                                   {"ResizerCopyToNewImage", BM_ResizerCopyToNewImage},
                                                   {"DdCopyToNewImage", BM_DdCopyToNewImage}};
    for (int cluster : {8, 1})
        for (const auto& [name, body] : bodies)
            benchmark::RegisterBenchmark(name, body)
                ->Arg(cluster)
                ->Iterations(1)
                ->Repetitions(2)
                ->ReportAggregatesOnly(false)
                ->UseRealTime()
                ->Unit(benchmark::kSecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const std::string& name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    for (int cluster : {8, 1}) {
        const std::string arg = "/" + std::to_string(cluster);
        const double shrink = time("ResizerShrinkInPlace" + arg), fatresize = time("FatresizeShrink" + arg);
        const double copy = time("ResizerCopyToNewImage" + arg), dd = time("DdCopyToNewImage" + arg);
        if (shrink > 0 && fatresize > 0)
            std::printf("%d-byte clusters: in-place shrink / fatresize: %.2f\n", cluster * 512, shrink / fatresize);
        if (copy > 0 && dd > 0)
            std::printf("%d-byte clusters: copy to a new image / dd: %.2f\n", cluster * 512, copy / dd);
    }
    return 0;
}
