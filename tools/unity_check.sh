#!/usr/bin/env bash
# Builds the tests with unity batches and file by file, runs both, and
# compares what ran: every test executable's list of tests and every test's
# result must be the same both ways.
#   tools/unity_check.sh [BUILD_DIR_PREFIX] [-- CMAKE_ARGS...]
# builds in PREFIX-unity/ and PREFIX-files/ (default build-check); arguments
# after -- go to both configures (a sanitizer build, say). Run it after
# changing how the tests compile, before landing.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=build-check
if [[ $# -gt 0 && "$1" != "--" ]]; then prefix=$1; shift; fi
[[ "${1:-}" == "--" ]] && shift
jobs=$(nproc)
export LC_ALL=C.UTF-8

for mode in unity files; do
    dir=$prefix-$mode
    unity=ON; [[ $mode == files ]] && unity=OFF
    cmake -S . -B "$dir" -G Ninja -DWIPER_UNITY_BUILD=$unity "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    # Each executable's tests, as GoogleTest lists them.
    for exe in $(ctest --test-dir "$dir" --show-only=json-v1 |
        python3 -c 'import json,sys; print("\n".join(sorted({t["command"][0] for t in json.load(sys.stdin)["tests"]})))'); do
        "$exe" --gtest_list_tests | sed -e 's/  # GetParam() = .*//' -e "s|^|$(basename "$exe"): |"
    done >"$dir/test-list.txt"
    # Each test's result (passed, failed, skipped), in name order.
    ctest --test-dir "$dir" -j "$jobs" >"$dir/ctest.log" 2>&1 || true
    # (A parameterised test's line carries its parameter's bytes: only the
    # name and the result before the time count.)
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { r = $(NF - 2); gsub(/[*]/, "", r); print $4, r }' \
        "$dir/ctest.log" | sort >"$dir/test-results.txt"
done

status=0
for what in test-list test-results; do
    if diff -u "$prefix-files/$what.txt" "$prefix-unity/$what.txt"; then
        echo "unity_check: $what the same ($(wc -l <"$prefix-unity/$what.txt") lines)"
    else
        echo "unity_check: $what differ" >&2
        status=1
    fi
done
exit $status
