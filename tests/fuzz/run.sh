#!/usr/bin/env bash
# Fuzzes one target by hand for a given time, on a scratch copy of its
# corpus so the kept corpus only grows by choice; a crash, leak or hang
# writes its input into the scratch folder.
#   run.sh TARGET SECONDS [BUILD_DIR]   e.g. run.sh fat 600
# Other work shares the cores: run it as nice -n 10 taskset -c 2-7 run.sh ...;
# a niced run on a loaded machine can stall for seconds, hence the long
# hang limit: rerun a timeout alone before calling it a hang.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?target, e.g. partition_table}
seconds=${2:?seconds}
build=${3:-$here/../../build-fuzz}
build=$(cd "$build" && pwd)
work=$build/fuzz-work/$name
mkdir -p "$work/corpus" "$work/findings"
cp -n "$here/corpus/$name/"* "$work/corpus/" 2>/dev/null || true
# Disk inputs are sparse images: room for a few hundred sectors.
max_len=65536
case $name in markup|tree_stream|list_stream|events_file) max_len=4096 ;; settings_file) max_len=16384 ;; ntfs|ntfs_records) max_len=262144 ;; ntfs_dir|ntfs_growth) max_len=327680 ;; font) max_len=131072 ;; zip) max_len=131072 ;; esac
# The settings readers warn on standard error at every bad line: libFuzzer
# closes it for the target and keeps its own reports.
quiet=()
case $name in settings|settings_file) quiet=(-close_fd_mask=2) ;; esac
cd "$build/testdata"
exec "$build/fuzz_$name" "$work/corpus" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" ${quiet[@]+"${quiet[@]}"}
