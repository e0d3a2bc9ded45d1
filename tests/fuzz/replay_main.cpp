// The fuzz targets' entry, without the fuzzer: runs the target once over
// each file named on the command line (options of the fuzzer's form,
// "-runs=1" say, are ignored). The AddressSanitizer build links the targets
// with it, so regress.sh replays every corpus over that build's libraries
// under AddressSanitizer and UndefinedBehaviorSanitizer, as a fuzzer run
// with -runs=1 does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Like the fuzzer, an allocation beyond 2 GiB is a finding, not a slow run.
// Undefined behaviour traps in this build: the trap is reported with its
// stack and line.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048:handle_sigill=1"; }

int main(int argc, char** argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", argv[i], input.size());
        // An empty vector's data() may be null; the fuzzer passes a pointer.
        static const std::uint8_t empty = 0;
        LLVMFuzzerTestOneInput(input.empty() ? &empty : input.data(), input.size());
        ++runs;
    }
    std::fprintf(stderr, "replay: %d inputs run\n", runs);
    return 0;
}
