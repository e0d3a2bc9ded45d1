#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the normal
# build in build/, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and the test executables
# labelled "threads" (code that runs threads) under ThreadSanitizer in
# build-tsan/, which builds only those.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh

jobs=$(nproc)
export LC_ALL=C.UTF-8

# Test processes per core: the tests wait on disk flushes and the
# file-system tools they call. The optimised build's short cases leave the
# cores idle a third of the time at two per core and a tenth at four; the
# sanitizer builds' tests keep them busy at two.
build_and_test() {
    local dir=$1 per_core=$2; shift 2
    local label_args=() target_args=()
    if [[ "${1:-}" == "--label" ]]; then label_args=(-L "$2"); shift 2; fi
    if [[ "${1:-}" == "--target" ]]; then target_args=(--target "$2"); shift 2; fi
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs" ${target_args[@]+"${target_args[@]}"}
    ctest --test-dir "$dir" --output-on-failure -j "$((per_core * jobs))" "${label_args[@]}"
}

# The benchmarks are run by hand and build only when asked for
# (-DWIPER_BENCHMARKS=ON, the default of a plain configure).
build_and_test build 4 -DWIPER_BENCHMARKS=OFF
# Sanitizer builds keep assertions and skip optimisation they don't need:
# UndefinedBehaviorSanitizer at -O2 takes four times as long to compile.
build_and_test build-asan 2 -DWIPER_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1"
# The fuzz targets (built there too, with a plain entry in place of the
# fuzzer's) run once over their corpora: seeds and every input that once
# found a fault, under both sanitizers, in seconds. Fuzzing proper needs the
# clang build (-DWIPER_FUZZ=ON, build-fuzz/): tests/fuzz/run.sh.
tests/fuzz/regress.sh build-asan
build_and_test build-tsan 2 --label threads --target threaded_tests -DWIPER_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
