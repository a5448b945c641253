#!/usr/bin/env bash
# Builds the Windows release (no tests, no test hooks in the drawing library)
# into build-win32-release/ and installs it into a folder: release-win32/ by
# default.
# Usage: scripts/release-windows.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-release-win32}
jobs=${ZARED_JOBS:-$(nproc)}
cmake -S . -B build-win32-release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZARED_BUILD_TESTS=OFF >/dev/null
cmake --build build-win32-release -j "$jobs" >/dev/null
cmake --install build-win32-release --prefix "$folder" --strip >/dev/null
echo "Windows release in $folder"
