#!/usr/bin/env bash
# Regenerates players/src/font_advances.cpp from the installed Liberation
# faces (metric twins of Arial, Times New Roman and Courier New). Needs
# libfreetype-dev and fonts-liberation2; run after a font package update.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dir=/usr/share/fonts/truetype/liberation2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -o "$tmp/generate" "$here/generate.cpp" $(pkg-config --cflags --libs freetype2)
faces=()
# The order of FontFace in font_advances.h.
for family in Sans Serif Mono; do
  for style in Regular Bold Italic BoldItalic; do faces+=("$dir/Liberation$family-$style.ttf"); done
done
"$tmp/generate" "${faces[@]}" > "$root/players/src/font_advances.cpp"
