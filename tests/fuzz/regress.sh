#!/usr/bin/env bash
# Runs every fuzz target once over its corpus (seeds and the inputs that once
# found a fault): a regression run of seconds that makes no new inputs.
#   regress.sh [BUILD_DIR]     (default build-fuzz/; test.sh gives build-asan/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-fuzz}" && pwd)
status=0
# The targets find the data files the build writes (the catalogue) there.
cd "$build/testdata"
for dir in "$here"/corpus/*/; do
    target=fuzz_$(basename "$dir")
    if [[ ! -x "$build/$target" ]]; then
        echo "regress: $target not built in $build" >&2
        status=1
        continue
    fi
    # Files, not the folder: libFuzzer then runs each once and adds nothing.
    if "$build/$target" -runs=1 "$dir"* >"$build/$target.regress.log" 2>&1; then
        echo "regress: $target ok ($(find "$dir" -type f | wc -l) inputs)"
    else
        echo "regress: $target FAILED, see $build/$target.regress.log" >&2
        tail -n 30 "$build/$target.regress.log" >&2
        status=1
    fi
done
exit $status
