#!/usr/bin/env bash
# Builds the WebAssembly module and the viewer page into build-web/web/
# (open build-web/web/index.html, or serve the folder:
# python3 -m http.server -d build-web/web). Needs Debian's emscripten
# (scripts/install-web-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds its JavaScript helpers (acorn) among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs=${ZARED_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
# An older build made the module inside web/ and left its build files there;
# now web/ holds the page alone and the module is built in web-module/.
if [[ -d build-web/web/CMakeFiles ]]; then rm -rf build-web/web; fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DZARED_WERROR=ON "$@"
cmake --build build-web -j "$jobs"
echo "build-web/web/: $(cd build-web/web && ls | tr '\n' ' ')"
