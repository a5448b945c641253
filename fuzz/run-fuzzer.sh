#!/bin/sh
# Runs the GDF fuzzer for a bounded time from its seed corpus.
#   fuzz/run-fuzzer.sh <build folder> [seconds] [extra libFuzzer options...]
# Findings (crash-*, timeout-*, leak-*, oom-*) land in <build>/fuzz/findings.
set -eu
build=${1:?usage: run-fuzzer.sh <build folder> [seconds]}
seconds=${2:-600}
[ $# -ge 2 ] && shift 2 || shift 1
here=$(cd "$build/fuzz" && pwd)
mkdir -p "$here/work-corpus" "$here/findings"
cd "$here"
exec ./gdf_fuzzer -dict=gdf.dict -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$here/findings/" "$@" work-corpus seeds
