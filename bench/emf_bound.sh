#!/usr/bin/env bash
# The benchmark's picture at a small scale as a metafile: within BOUND times
# its input (its dot shadings past their budget go row by row, two points a
# row, under one clip for each kind of cell row).
#   bench/emf_bound.sh BUILD_DIR MEGABYTES BOUND
set -euo pipefail
build=$1 megabytes=$2 bound=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/gdfbench" generate "$megabytes" "$work/picture.gdf"
"$build/gdfconv" -q -f emf "$work/picture.gdf" -o "$work/picture.emf"
input=$(stat -c %s "$work/picture.gdf")
output=$(stat -c %s "$work/picture.emf")
awk -v i="$input" -v o="$output" -v b="$bound" 'BEGIN {
    printf "input %d bytes, metafile %d bytes: %.2f times the input (bound %s)\n", i, o, o / i, b
    exit (o <= b * i ? 0 : 1) }'
