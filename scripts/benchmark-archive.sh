#!/usr/bin/env bash
# The archive benchmark: many small pictures and some large ones, converted
# by gdfconv -j W --output-dir and by python3 -m zared.archive with W local
# Dask workers, on the same files; prints each one's seconds and the Dask
# job's throughput as a share of gdfconv's (the cluster's start included).
# --before DIR runs the Dask job also with the zared package in DIR (another
# checkout's python/ folder), on the same files, in turn with this one's:
# a change measured against what it changes, on the machine as loaded then.
# --rounds R runs each R times in turn and tells the median.
#
#   scripts/benchmark-archive.sh [--small N] [--large N] [--workers W] [--format F]
#                                [--before DIR] [--rounds R] [BUILD_DIR]
#
# Defaults: 10000 small, 100 large (1 MB each), one worker a core, SVG, 1 round.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
small=10000
large=100
workers=$(nproc)
format=svg
before=""
rounds=1
build=""
while (( $# > 0 )); do
    case "$1" in
    --small) small=$2; shift ;;
    --large) large=$2; shift ;;
    --workers) workers=$2; shift ;;
    --format) format=$2; shift ;;
    --before) before=$(cd "$2" && pwd); shift ;;
    --rounds) rounds=$2; shift ;;
    *) build=$1 ;;
    esac
    shift
done
if [[ -z "$build" ]]; then
    build=$root/build-bench
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARED_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j4 --target gdfconv gdfbench zaredconvert >/dev/null
fi
conv=$build/gdfconv
bench=$build/gdfbench
library=$(ls "$build"/render/libzaredconvert.so | head -n 1)
python=/usr/bin/python3
[[ -x $python ]] || python=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/small" "$work/large"
"$bench" small "$small" "$work/small" >/dev/null
"$bench" generate 1 "$work/large/picture-0.gdf" >/dev/null
for ((i = 1; i < large; i++)); do cp "$work/large/picture-0.gdf" "$work/large/picture-$i.gdf"; done

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null 2>&1 || true; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.3f", b - a}'; }
median() { tr ' ' '\n' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
dask() {  # dask PACKAGE_DIR SET: the job's seconds, its rows checked
    rm -rf "$work/out-dask"
    local took
    took=$(seconds env ZARED_LIBRARY="$library" PYTHONPATH="$1" \
        "$python" -m zared.archive "$work/$2" --to "$work/out-dask" --format "$format" --workers "$workers")
    local rows
    rows=$(wc -l < "$work/out-dask/manifest.jsonl" 2>/dev/null || echo 0)
    (( rows == count )) || echo "the Dask job of $1 wrote $rows rows for $count pictures" >&2
    echo "$took"
}

echo "workers: $workers, format: $format, rounds: $rounds, load (1, 5, 15 min) before: $(load)"
for set in small large; do
    count=$(ls "$work/$set" | wc -l)
    g_all="" d_all="" b_all=""
    for ((round = 0; round < rounds; round++)); do
        rm -rf "$work/out-gdfconv"
        mkdir -p "$work/out-gdfconv"
        # gdfconv takes its inputs on the command line: a list read by xargs would split the batch.
        g_all+=" $(seconds "$conv" -q -f "$format" -j "$workers" --output-dir "$work/out-gdfconv" "$work/$set"/*.gdf)"
        d_all+=" $(dask "$root/python" "$set")"
        [[ -n $before ]] && b_all+=" $(dask "$before" "$set")"
    done
    g=$(echo $g_all | median)
    d=$(echo $d_all | median)
    awk -v n="$count" -v g="$g" -v d="$d" -v set="$set" 'BEGIN{
        printf "%s: %d pictures: gdfconv %.2f s (%.0f/s), Dask %.2f s (%.0f/s); Dask at %.2fx of gdfconv\n",
               set, n, g, n / g, d, n / d, g / d }'
    if [[ -n $before ]]; then
        b=$(echo $b_all | median)
        awk -v n="$count" -v g="$g" -v b="$b" -v set="$set" 'BEGIN{
            printf "%s: before: Dask %.2f s (%.0f/s); at %.2fx of gdfconv\n", set, b, n / b, g / b }'
    fi
done
echo "load (1, 5, 15 min) after: $(load)"
