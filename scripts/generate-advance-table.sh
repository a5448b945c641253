#!/usr/bin/env bash
# Remakes render/web/advance_table.inc, the text advances of the build without
# Cairo, from what the Linux build measures with the installed fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 6 --target zrender_advance_table
build/render/zrender_advance_table > render/web/advance_table.inc
