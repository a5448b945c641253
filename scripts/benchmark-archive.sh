#!/usr/bin/env bash
# The archive benchmark: many small pictures and some large ones, converted
# by gdfconv -j W --output-dir and by python3 -m zared.archive with W local
# Dask workers, on the same files; prints each one's seconds and the Dask
# job's throughput as a share of gdfconv's (the cluster's start included).
#
#   scripts/benchmark-archive.sh [--small N] [--large N] [--workers W] [--format F] [BUILD_DIR]
#
# Defaults: 10000 small, 100 large (1 MB each), one worker a core, SVG.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
small=10000
large=100
workers=$(nproc)
format=svg
build=""
while (( $# > 0 )); do
    case "$1" in
    --small) small=$2; shift ;;
    --large) large=$2; shift ;;
    --workers) workers=$2; shift ;;
    --format) format=$2; shift ;;
    *) build=$1 ;;
    esac
    shift
done
if [[ -z "$build" ]]; then
    build=$root/build-bench
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARED_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j6 --target gdfconv gdfbench zaredconvert >/dev/null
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

echo "workers: $workers, format: $format"
for set in small large; do
    count=$(ls "$work/$set" | wc -l)
    rm -rf "$work/out-gdfconv" "$work/out-dask"
    mkdir -p "$work/out-gdfconv"
    # gdfconv takes its inputs on the command line: a list read by xargs would split the batch.
    g=$(seconds "$conv" -q -f "$format" -j "$workers" --output-dir "$work/out-gdfconv" "$work/$set"/*.gdf)
    d=$(seconds env ZARED_LIBRARY="$library" PYTHONPATH="$root/python" \
        "$python" -m zared.archive "$work/$set" --to "$work/out-dask" --format "$format" --workers "$workers")
    rows=$(wc -l < "$work/out-dask/manifest.jsonl")
    awk -v n="$count" -v g="$g" -v d="$d" -v set="$set" -v rows="$rows" 'BEGIN{
        printf "%s: %d pictures: gdfconv %.2f s (%.0f/s), Dask %.2f s (%.0f/s, %d rows); Dask at %.2fx of gdfconv\n",
               set, n, g, n / g, d, n / d, rows, g / d }'
done
