#!/usr/bin/env bash
# Builds the WebAssembly module and the viewer page into build-web/web/
# (open build-web/web/index.html, or serve the folder:
# python3 -m http.server -d build-web/web). Needs Debian's emscripten
# (scripts/install-web-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds its JavaScript helpers (acorn) among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DZARED_WERROR=ON "$@"
cmake --build build-web -j "$jobs"
echo "build-web/web/: $(cd build-web/web && ls index.html app.js worker.js style.css zared.js | tr '\n' ' ')"
