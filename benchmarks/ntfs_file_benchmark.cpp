// Speed of the NTFS driver through fsdrv against ntfs-3g (cp and cat into
// and out of a mount) on two like images: one large file written and read
// back, and many small files made in one directory; the ratios of the
// times. The ntfs-3g times include its mount and unmount.
//
//   ntfs_file_benchmark [--size-mib=N] [--files=N] [benchmark options]
//   (defaults 256 and 10000; needs root, /dev/fuse, mkntfs and ntfs-3g)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "exit_cleanup.h"
#include "temp_dir.h"

namespace {

// Each benchmark hands one shell command to timed, which stores its wall time in seconds under a
// fixed label. main prepares both images and the input files, registers the benchmarks so that the
// writes come before the reads of the same file, runs them, and then has ratio pair the labels.
// The paths and sizes here are shared by all of them and must be set before the benchmarks run.
std::string ours, theirs, mnt, source, small, script;
std::uint64_t size_mib = 256;
std::uint64_t files = 10000;
std::map<std::string, double> seconds;

// A failed command leaves no entry under name, so ratio later prints nothing for that pair. A
// repeated run overwrites the earlier time.
void timed(benchmark::State& state, const std::string& name, const std::string& command)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (wipertest::run_command(command) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        seconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

std::string q(const std::string& text) { return wipertest::shell_quote(text); }
std::string fsdrv(const std::string& arguments) { return std::string(FSDRV_PATH) + " " + q(ours) + " " + arguments; }
// The commands run in a subshell, so its cd ends with it and the mount point is not kept busy when
// umount runs. Their exit status is saved across the umount, and a failed umount turns it into 1,
// so either failure reaches timed.
std::string mounted(const std::string& commands)
{
    return "ntfs-3g " + q(theirs) + " " + q(mnt) + " && { (cd " + q(mnt) + " && " + commands +
           "); status=$?; umount " + q(mnt) + " || status=1; exit $status; }";
}

void fsdrv_write(benchmark::State& state) { timed(state, "fsdrv write", fsdrv("put " + q(source) + " /big.bin")); }
void cp_write(benchmark::State& state) { timed(state, "cp write", mounted("cp " + q(source) + " big.bin")); }
void fsdrv_read(benchmark::State& state) { timed(state, "fsdrv read", fsdrv("cat /big.bin > /dev/null")); }
void cat_read(benchmark::State& state) { timed(state, "cat read", mounted("cat big.bin > /dev/null")); }
void fsdrv_create(benchmark::State& state) { timed(state, "fsdrv create", fsdrv("script " + q(script) + " > /dev/null")); }
void shell_create(benchmark::State& state)
{
    timed(state, "shell create",
          mounted("mkdir many && for i in $(seq 1 " + std::to_string(files) + "); do printf x > many/f$i; done"));
}

void ratio(const char* what, const std::string& a, const std::string& b)
{
    // Looking up a missing label with [] would insert a zero, so both are checked first. With
    // times of 2 s and 4 s the line ends in 0.50; below 1 means the first is faster.
    if (seconds.count(a) && seconds.count(b))
        std::printf("%s: %s / %s = %.2f\n", what, a.c_str(), b.c_str(), seconds[a] / seconds[b]);
}

}  // namespace

int main(int argc, char** argv)
{
    // Other options are passed over here and left for benchmark::Initialize.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size-mib=", 11) == 0)
            size_mib = std::strtoull(argv[i] + 11, nullptr, 10);
        if (std::strncmp(argv[i], "--files=", 8) == 0)
            files = std::strtoull(argv[i] + 8, nullptr, 10);
    }
    benchclean::own_folder("ntfs_file_benchmark");
    wipertest::TempDir dir;
    ours = dir.file("ours.img");
    theirs = dir.file("theirs.img");
    mnt = dir.file("mnt");
    source = dir.file("source.bin");
    small = dir.file("small");
    script = dir.file("script.txt");
    // Room for the large file twice over plus 256 MiB: the default 256 gives 768 MiB.
    const std::string image_mib = std::to_string(size_mib * 2 + 256);
    // The second image is a copy of the freshly formatted first, so both sides start from the same
    // volume.
    if (wipertest::run_command("mkdir -p " + q(mnt) + " && truncate -s " + image_mib + "M " + q(ours) +
                               " && mkntfs -F -f -Q -q " + q(ours) + " >/dev/null 2>&1 && cp " + q(ours) + " " +
                               q(theirs) + " && head -c " + std::to_string(size_mib << 20) + " /dev/urandom > " +
                               q(source) + " && printf x > " + q(small)) != 0) {
        std::fprintf(stderr, "cannot make the images (mkntfs missing?)\n");
        return 1;
    }
    {
        // The inner block closes the stream, so the script is fully written before fsdrv reads it.
        std::ofstream out(script);
        out << "mkdir /many\n";
        for (std::uint64_t i = 1; i <= files; ++i) out << "put " << small << " /many/f" << i << "\n";
    }
    // One iteration each, because a second mkdir of the same folder would fail. Real time is used
    // because the work happens in child processes, whose CPU time this process's own does not
    // show.
    benchmark::RegisterBenchmark("fsdrv_write", fsdrv_write)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("cp_write", cp_write)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("fsdrv_read", fsdrv_read)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("cat_read", cat_read)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("fsdrv_create", fsdrv_create)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("shell_create", shell_create)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ratio("write", "fsdrv write", "cp write");
    ratio("read", "fsdrv read", "cat read");
    ratio("create", "fsdrv create", "shell create");
    // Untimed check that the data survived the write; the pipeline's status is that of cmp, so a
    // difference gives nonzero.
    if (wipertest::run_command(fsdrv("cat /big.bin") + " | cmp -s - " + q(source)) != 0)
        std::printf("the file read back differs\n");
    return 0;
}
