// Speed of writing and reading back one large file on a FAT32 image through
// fsdrv (the FAT driver and its adapters) against mcopy and mtype on the
// same image, and the ratios of the times.
//
//   fat_file_benchmark [--size-mib=N] [benchmark options]   (default 256)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "exit_cleanup.h"
#include "temp_dir.h"

namespace {

// Times one large file copied into and out of a FAT32 image by two sets of tools, each run as a
// shell command. main builds the image and a random source file, then the four registered
// functions hand their command lines to timed, which leaves each result in seconds under the name
// main looks up for the ratios. The reads depend on the writes having run first, since they read
// the files those left in the image.
std::string image, source;
std::uint64_t size_mib = 256;
std::map<std::string, double> seconds;

// The command in before runs with the timer stopped. A nonzero exit from either command ends the
// benchmark with an error and stores no time for that run, so main finds no entry and leaves out
// the ratio.
void timed(benchmark::State& state, const std::string& name, const std::string& command, const std::string& before)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!before.empty() && wipertest::run_command(before) != 0) {
            state.SkipWithError(("failed: " + before).c_str());
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (wipertest::run_command(command) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        seconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Multiplication binds tighter than the shift, so this is (iterations * MiB) << 20: one pass
    // over 256 MiB counts 268435456 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size_mib << 20));
}

std::string q(const std::string& text) { return wipertest::shell_quote(text); }

// The trailing true lets the removal pass when there is no earlier /big.bin, which timed would
// otherwise take as a failure.
void fsdrv_write(benchmark::State& state)
{
    timed(state, "fsdrv write", std::string(FSDRV_PATH) + " " + q(image) + " put " + q(source) + " /big.bin",
          std::string(FSDRV_PATH) + " " + q(image) + " rm /big.bin >/dev/null 2>&1; true");
}
void mcopy_write(benchmark::State& state)
{
    timed(state, "mcopy write", "mcopy -o -i " + q(image) + " " + q(source) + " ::/big2.bin",
          "mdel -i " + q(image) + " ::/big2.bin >/dev/null 2>&1; true");
}
void fsdrv_read(benchmark::State& state)
{
    timed(state, "fsdrv read", std::string(FSDRV_PATH) + " " + q(image) + " cat /big.bin >/dev/null", "");
}
void mtype_read(benchmark::State& state)
{
    timed(state, "mtype read", "mtype -i " + q(image) + " ::/big2.bin >/dev/null", "");
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size-mib=", 11) == 0)
            size_mib = std::strtoull(argv[i] + 11, nullptr, 10);
    benchclean::own_folder("fat_file_benchmark");
    wipertest::TempDir dir;
    image = dir.file("fat32.img");
    source = dir.file("source.bin");
    // Room for both copies, /big.bin and /big2.bin, plus 64 MiB to spare for the file system's own
    // tables: 256 gives 576.
    const std::uint64_t image_mib = size_mib * 2 + 64;
    if (wipertest::run_command("truncate -s " + std::to_string(image_mib) + "M " + q(image) + " && mkfs.fat -F 32 " +
                               q(image) + " >/dev/null && head -c " + std::to_string(size_mib << 20) +
                               " /dev/urandom > " + q(source)) != 0) {
        std::fprintf(stderr, "cannot make the image (mkfs.fat missing?)\n");
        return 1;
    }
    // Benchmarks run in the order registered, writes before reads. Real time is used because the
    // work is done in child processes, outside the CPU time of the benchmark's thread.
    benchmark::RegisterBenchmark("fsdrv_write", fsdrv_write)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("mcopy_write", mcopy_write)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("fsdrv_read", fsdrv_read)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("mtype_read", mtype_read)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.count("mcopy write") && seconds.count("fsdrv write"))
        std::printf("write: fsdrv / mcopy = %.2f\n", seconds["fsdrv write"] / seconds["mcopy write"]);
    if (seconds.count("mtype read") && seconds.count("fsdrv read"))
        std::printf("read: fsdrv / mtype = %.2f\n", seconds["fsdrv read"] / seconds["mtype read"]);
    if (wipertest::run_command(std::string(FSDRV_PATH) + " " + q(image) + " cat /big.bin | cmp -s - " + q(source)) != 0)
        std::printf("the file read back differs\n");
    return 0;
}
