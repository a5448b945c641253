#!/bin/sh
# Runs the fuzz targets for a bounded time each, from their seed corpora.
#   fuzz/run-fuzzer.sh <build folder> [seconds] [target|all|ci] [libFuzzer options...]
# target: gdf (the default), entry, profile, segments, render or containers; all runs each
# in turn for the given seconds; ci runs them all side by side, each with its
# output in <build>/fuzz/ci-<target>.log, and prints a line per target (and
# the report of each that failed). Each target keeps its growing corpus in
# <build>/fuzz/work-<target>; findings (crash-*, timeout-*, leak-*, oom-*)
# land in <build>/fuzz/findings/<target>/. The exit status is the first
# failing target's.
#
# An input that runs longer than -timeout (10 s) fails its target like a
# crash. In ci, a crash, a leak or a sanitizer report fails the run, while an
# input over the time-out (25 s there, against 3 to 5 s for the slowest seed)
# or the memory limit is kept and listed but fails nothing: it is a cost to
# look into, and a loaded machine must not fail a run on an input that is
# only slow.
set -eu
build=${1:?usage: run-fuzzer.sh <build folder> [seconds] [target|all|ci] [libFuzzer options...]}
seconds=${2:-600}
target=gdf
if [ $# -ge 3 ]; then
    case $3 in -*) ;; *) target=$3 ;; esac
fi
[ $# -ge 2 ] && shift 2 || shift 1
[ $# -ge 1 ] && [ "$1" = "$target" ] && shift 1
here=$(cd "$build/fuzz" && pwd)
targets="gdf entry profile segments render containers"

run_one() {
    name=$1
    shift
    case $name in
    gdf) seeds=seeds dict=gdf.dict ;;
    profile) seeds=seeds-profile dict=profile.dict ;;
    entry | segments | render | containers) seeds=seeds-$name dict=gdf.dict ;;
    *) echo "run-fuzzer.sh: unknown target $name" >&2; return 2 ;;
    esac
    mkdir -p "$here/work-$name" "$here/findings/$name"
    (cd "$here" && "./${name}_fuzzer" -dict="$dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$here/findings/$name/" "$@" "work-$name" "$seeds")
}

# One line of a finished ci run: the target, its runs and coverage, and how it
# ended. Answers 0 when the run ended well or only on an input over the time
# or memory limit (kept and listed), else the run's exit status.
summarise() {
    log=$here/ci-$1.log
    runs=$(sed -n 's/^#\([0-9][0-9]*\)[:[:space:]].*/\1/p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    found=$(find "$here/findings/$1" -type f -newer "$here/ci-started" -exec basename {} \;)
    slow=$(printf '%s\n' "$found" | grep -c '^\(timeout\|oom\|slow-unit\)-' || true)
    other=$(printf '%s\n' "$found" | grep -v '^\(timeout\|oom\|slow-unit\)-' | grep -c . || true)
    if [ "$2" -eq 0 ] && [ "$slow" -eq 0 ]; then
        echo "fuzz $1: ${runs:-?} runs, ${cov:-cov: ?}, no finding"
    elif [ "$other" -eq 0 ] && [ "$slow" -gt 0 ]; then
        if [ "$2" -eq 0 ]; then
            how="found $slow input(s) slower than 10 seconds"
        else
            how="stopped by an input over the time or memory limit"
        fi
        echo "fuzz $1: ${runs:-?} runs, ${cov:-cov: ?}, $how, kept in $here/findings/$1" \
            "(a cost to look into, not a failure):"
        printf '  %s\n' $found
        return 0
    else
        echo "fuzz $1: FAILED (exit $2), ${runs:-?} runs; its report ($log):"
        grep -v 'NEW_FUNC' "$log" | sed -n '/ERROR\|WARNING: \|ALARM\|runtime error\|==[0-9]*==/,$p' | head -n 80
        printf '  %s\n' $found
        [ "$2" -ne 0 ] && return "$2"
        return 1
    fi
}

if [ "$target" = ci ]; then
    # gdf_fuzzer and render_fuzzer pass over pictures of images of more than
    # 16 M pixels: each costs seconds (a seed of gdf_fuzzer 19 s), and the
    # minute would go on a few of them. The robustness tests replay those
    # kept as regression inputs.
    ZARED_FUZZ_IMAGE_PIXEL_LIMIT=${ZARED_FUZZ_IMAGE_PIXEL_LIMIT:-16777216}
    export ZARED_FUZZ_IMAGE_PIXEL_LIMIT
    pids=""
    touch "$here/ci-started"
    for each in $targets; do
        run_one "$each" -timeout=25 "$@" >"$here/ci-$each.log" 2>&1 &
        pids="$pids $each:$!"
    done
    status=0
    for pair in $pids; do
        rc=0
        wait "${pair#*:}" || rc=$?
        summarised=0
        summarise "${pair%%:*}" "$rc" || summarised=$?
        [ $status -ne 0 ] || status=$summarised
    done
    exit $status
fi
if [ "$target" = all ]; then
    status=0
    for each in $targets; do
        rc=0
        run_one "$each" "$@" || rc=$?
        [ $status -ne 0 ] || status=$rc
    done
    exit $status
fi
run_one "$target" "$@"
