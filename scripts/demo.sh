#!/usr/bin/env bash
# Installs what is needed, builds into build/, and converts the bundled
# sample pictures into a trace, a PNG and an SVG each, in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target gdfconv
mkdir -p out
for format in trace png svg; do
  build/gdfconv --format "$format" --output-dir out samples/*.gdf
done
echo
echo "Converted the samples in samples/ with build/gdfconv:"
for sample in samples/*.gdf; do
  name=$(basename "$sample" .gdf)
  echo "  $sample -> out/$name.trace out/$name.png out/$name.svg"
done
echo "Open out/showcase.png to see one; 'build/gdfconv --help' lists the options."
