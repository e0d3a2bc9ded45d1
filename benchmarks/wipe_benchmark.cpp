// Speed of a whole-device wipe pass by the engine against dd writing 128 KiB
// blocks with O_DIRECT on the same loop device, and the ratio of the two.
//
//   wipe_benchmark [--size-mib=N] [benchmark options]
//
// Needs root for the loop device; without it both run on an image file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_u.h"
#include "diskaccess/device_use.h"
#include "diskaccess/wipe_algorithm.h"
#include "exit_cleanup.h"
#include "wipe/wipe_engine.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace {

// Runs the engine and dd over the same target and compares their times per iteration. main picks
// the target and stores it with its size in the two variables here, which the benchmarks read when
// they run, not when they are registered at program start. The library passes each result to
// ratio_reporter, which files it by function name, and main looks the names up to print the
// ratios.
std::string target;          // loop device, or image file without root
std::uint64_t target_bytes;  // its size

// One pass of zeros, optionally verified.
std::unique_ptr<WAlgorithm> zeros(bool verify) {
    // The algorithm is given the pattern and both passes; zero is a plain pointer that the write
    // and verify passes share, so the check compares against what was written.
    auto algorithm = std::make_unique<WAlgorithm>(0, "zeros", nullptr);
    WPattern* zero = algorithm->AppendPattern(algorithm->byte_pattern(0, {}));
    auto write = std::make_unique<WPass>();
    write->Init(1, WPass::write);
    write->SetPattern(zero, 1);
    algorithm->AppendPass(std::move(write));
    if (verify) {
        auto check = std::make_unique<WPass>();
        check->Init(2, WPass::verify);
        check->SetPattern(zero, 1);
        algorithm->AppendPass(std::move(check));
    }
    return algorithm;
}

void engine_wipe(benchmark::State& state, bool verify) {
    bool ok = false;
    // The disk, algorithm and guard are set up once, outside the timed loop, and stay alive for
    // all iterations. The guard is declared after the disk and so is destroyed before it.
    disk_u disk(target, false, &ok);
    if (!ok) {
        state.SkipWithError("cannot open the target");
        return;
    }
    auto algorithm = zeros(verify);
    // The engine writes only what its action's guard looked at.
    da_device_use_scope guard;
    // A nonzero result means the target must not be written, so the benchmark stops before its
    // first pass.
    if (guard.guard(&disk, 0, 0)) {
        state.SkipWithError("the target is in use");
        return;
    }
    for (auto _ : state) {
        // A new wipe object is made for each iteration, so its construction counts in the time;
        // the run covers the device from sector 0 to its end.
        da_algorithm_wipe wipe(&disk, algorithm.get());
        if (!wipe.run(0, disk.sector_count())) {
            state.SkipWithError("wipe failed");
            return;
        }
    }
    // Verifying reads everything back, so each iteration then counts twice the size: 512 MiB for a
    // 256 MiB target.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target_bytes * (verify ? 2 : 1)));
}

void BM_EngineWipe(benchmark::State& state) { engine_wipe(state, false); }
void BM_EngineWipeAndVerify(benchmark::State& state) { engine_wipe(state, true); }

void dd_wipe(benchmark::State& state, const char* extra) {
    // The size is a whole number of MiB, so the division leaves no remainder: 256 MiB gives 2048
    // blocks.
    const std::string command = "dd if=/dev/zero of='" + target + "' bs=128K oflag=direct count=" +
                                std::to_string(target_bytes / (128 * 1024)) + " " + extra +
                                " status=none";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dd failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target_bytes));
}

// dd as commonly run, and with the flush at the end that every wipe pass makes.
void BM_Dd(benchmark::State& state) { dd_wipe(state, ""); }
void BM_DdWithFlush(benchmark::State& state) { dd_wipe(state, "conv=fdatasync"); }

// Real time matters for the dd runs, which work in a child process. All four share one time unit,
// which the ratios rely on, since the reporter keeps times in the unit of each run.
BENCHMARK(BM_EngineWipe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Dd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DdWithFlush)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineWipeAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints the usual table and keeps each benchmark's time per iteration.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as means, and runs that failed, are left out. The key is the bare
        // function name, because the full name also carries suffixes for the minimum time and real
        // time. With repetitions the last one stays.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 256;
    std::vector<char*> args;
    // Starts at 0 because Initialize expects the program name first; the size option is taken out
    // and the rest is passed on.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size-mib=", 0) == 0)
            mib = std::strtoull(arg.c_str() + 11, nullptr, 10);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    target_bytes = mib << 20;
    benchclean::own_folder("wipe_benchmark");
    wipertest::TempDir dir;
    // Declared after dir, so the loop device is destroyed before the folder object that its image
    // path comes from.
    std::unique_ptr<wipertest::LoopDevice> loop;
    // An empty reason means that loop devices can be used.
    if (const std::string why = wipertest::LoopDevice::unavailable_reason(); why.empty()) {
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("bench.img"), target_bytes);
        target = loop->device();
    } else {
        std::printf("No loop device (%s): using an image file.\n", why.c_str());
        target = dir.file("bench.img");
        if (wipertest::run_command("truncate -s " + std::to_string(target_bytes) + " '" + target + "'") != 0)
            return 1;
    }
    // An empty device name is how a failed attach shows up here.
    if (target.empty()) {
        std::printf("Could not attach a loop device.\n");
        return 1;
    }
    std::printf("Target: %s, %llu MiB\n", target.c_str(), static_cast<unsigned long long>(mib));

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Gives 0 for a benchmark that failed or was filtered out, and the checks below then skip its
    // ratio, which also avoids dividing by zero.
    auto time_of = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    // Engine at 300 ms against dd at 200 ms prints 1.50, so above 1 the engine is slower. The
    // verifying run appears only in the table.
    const double engine = time_of("BM_EngineWipe"), dd = time_of("BM_Dd"),
                 dd_flush = time_of("BM_DdWithFlush");
    if (engine > 0 && dd > 0)
        std::printf("Engine wipe time / dd bs=128K oflag=direct time: %.2f\n", engine / dd);
    if (engine > 0 && dd_flush > 0)
        std::printf("Engine wipe time / dd with conv=fdatasync time: %.2f\n", engine / dd_flush);
    return 0;
}
