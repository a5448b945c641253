#!/bin/sh
# Runs the fuzz targets for a bounded time each, from their seed corpora.
#   fuzz/run-fuzzer.sh <build folder> [seconds] [target|all] [libFuzzer options...]
# target: gdf (the default), entry, profile, segments or render; all runs each in turn
# for the given seconds. Each target keeps its growing corpus in
# <build>/fuzz/work-<target>; findings (crash-*, timeout-*, leak-*, oom-*)
# land in <build>/fuzz/findings/<target>/. The exit status is the first
# failing target's.
set -eu
build=${1:?usage: run-fuzzer.sh <build folder> [seconds] [target|all] [libFuzzer options...]}
seconds=${2:-600}
target=gdf
if [ $# -ge 3 ]; then
    case $3 in -*) ;; *) target=$3 ;; esac
fi
[ $# -ge 2 ] && shift 2 || shift 1
[ $# -ge 1 ] && [ "$1" = "$target" ] && shift 1
here=$(cd "$build/fuzz" && pwd)

run_one() {
    name=$1
    shift
    case $name in
    gdf) seeds=seeds dict=gdf.dict ;;
    profile) seeds=seeds-profile dict=profile.dict ;;
    entry | segments | render) seeds=seeds-$name dict=gdf.dict ;;
    *) echo "run-fuzzer.sh: unknown target $name" >&2; return 2 ;;
    esac
    mkdir -p "$here/work-$name" "$here/findings/$name"
    (cd "$here" && "./${name}_fuzzer" -dict="$dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$here/findings/$name/" "$@" "work-$name" "$seeds")
}

if [ "$target" = all ]; then
    status=0
    for each in gdf entry profile segments render; do
        rc=0
        run_one "$each" "$@" || rc=$?
        [ $status -ne 0 ] || status=$rc
    done
    exit $status
fi
run_one "$target" "$@"
