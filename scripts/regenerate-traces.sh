#!/usr/bin/env bash
# Rewrites the kept trace of every corpus picture (tests/corpus/NAME.trace)
# from the converter, after a change to the traces has been reviewed.
# Usage: scripts/regenerate-traces.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j "$(nproc)" --target gdfconv
changed=0
for picture in tests/corpus/*.gdf; do
  trace=${picture%.gdf}.trace
  new=$(mktemp)
  "$build/gdfconv" --format trace "$picture" -o - >"$new"
  if [ -f "$trace" ] && cmp -s "$new" "$trace"; then
    rm -f "$new"
  else
    mv "$new" "$trace"
    echo "rewrote $trace"
    changed=$((changed + 1))
  fi
done
echo "$changed trace(s) rewritten; review them with git diff tests/corpus before committing."
