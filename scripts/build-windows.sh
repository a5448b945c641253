#!/usr/bin/env bash
# Cross-builds the Windows DLLs (zared32.oro, QZGDI32.DLL, pqmut.dll),
# gdfconv.exe and the test host into build-win32/bin/ with MinGW-w64.
# Usage: scripts/build-windows.sh [extra cmake configure arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZARED_JOBS:-$(nproc)}
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build-win32 -j "$jobs"
